// The list-file loader over any file: it never fails on an open file unless
// made to, keeps to its 339-byte lines and 259-byte names, and reads exactly
// the records ParseListLine gives for the file's lines, a repeated Id replaced
// by the load's rule. What the saver then
// writes is the records' own lines, followed by the lines that held no record
// (kept as they were read), and it loads back to the same records and saves
// again to the same bytes. A load
// made to stop early (no memory for the table, or a list view that refuses a
// row) loses nothing: the save after it writes back the unread rest, and the
// next load gives every record of the first.
//
// Input: the file's bytes.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/native_hooks.h"
#include "platform/text.h"
#include "reservations/list_file.h"
#include "reservations/list_view_port.h"
#include "reservations/reservation_table.h"
#include "support/fuzz_support.h"

namespace {

const size_t LineLimit = 339;

std::string HostFile() { return ScratchHostFolder() + "list.lst"; }

void WriteHost(const std::string& bytes) {
    FILE* file = fopen(HostFile().c_str(), "wb");
    FUZZ_CHECK(file && fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && fclose(file) == 0);
}

std::string ReadHost() {
    std::string bytes;
    FILE* file = fopen(HostFile().c_str(), "rb");
    FUZZ_CHECK(file);
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    fclose(file);
    return bytes;
}

std::vector<Reservation> TableRecords() {
    std::vector<Reservation> records;
    const Reservation* items = (const Reservation*)LockTable(&Reservations);
    if (!items) return records;
    records.assign(items, items + Reservations.Count);
    UnlockTable(&Reservations);
    return records;
}

bool SameRecords(const std::vector<Reservation>& a, const std::vector<Reservation>& b) {
    return a.size() == b.size() && (a.empty() || memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

// The records the file holds: its lines cut as the loader cuts them, each
// through ParseListLine.
std::vector<Reservation> Expected(const std::string& bytes) {
    std::vector<Reservation> records;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t n = 0;
        char line[LineLimit + 1];
        while (n < LineLimit && at < bytes.size()) {
            line[n++] = bytes[at++];
            if (line[n - 1] == '\n') break;
        }
        Reservation record;
        if (ParseListLine(line, n, &record)) records.push_back(record);
    }
    return records;
}

int32_t RefuseAt = -1;
int InsertRow(void*, int32_t index) { return index != RefuseAt; }

int Load() {
    int result = LoadReservationList();
    // Every record the load kept is well formed.
    for (const Reservation& record : TableRecords()) {
        size_t length = strnlen(record.FileName, sizeof record.FileName);
        FUZZ_CHECK(length <= 259);
        FUZZ_CHECK(IsCharacterBoundary(record.FileName, length, length));
    }
    return result;
}

// After a load that stopped early (and once memory is to be had again): the
// save keeps the unread rest, and a full load then gives every record there was.
void CheckNothingLost(const std::vector<Reservation>& all) {
    SetNativeGlobalMemoryLimit(-1);
    RefuseAt = -1;
    FUZZ_CHECK(SaveReservationList() == 1);
    CloseReservationList();
    FUZZ_CHECK(Load() == 1);
    FUZZ_CHECK(SameRecords(TableRecords(), all));
    CloseReservationList();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ListViewPort Port = {nullptr, nullptr, InsertRow};
    SetListViewPort(&Port);
    CopyText(ReservationListPath, sizeof ReservationListPath, (ScratchFolder() + "list.lst").c_str());
    std::string bytes((const char*)data, size);
    std::vector<Reservation> expected = Expected(bytes);
    ReplaceRepeatedIds(&expected);

    // A plain load reads every record; the save writes exactly their lines.
    WriteHost(bytes);
    FUZZ_CHECK(Load() == 1);
    std::vector<Reservation> loaded = TableRecords();
    FUZZ_CHECK(SameRecords(loaded, expected));
    FUZZ_CHECK(SaveReservationList() == 1);
    CloseReservationList();
    std::string saved = ReadHost();
    std::string lines;
    for (const Reservation& record : loaded) {
        char line[LineLimit + 1];
        size_t n = FormatListLine(&record, line, 313);
        FUZZ_CHECK(n <= 312);
        lines.append(line, n);
    }
    FUZZ_CHECK(saved.compare(0, lines.size(), lines) == 0);
    FUZZ_CHECK(Expected(saved.substr(lines.size())).empty());
    FUZZ_CHECK(Load() == 1);
    FUZZ_CHECK(SameRecords(TableRecords(), loaded));
    FUZZ_CHECK(SaveReservationList() == 1);
    CloseReservationList();
    FUZZ_CHECK(ReadHost() == saved);

    if (loaded.empty()) return 0;
    // The list view refuses the row of the middle record.
    WriteHost(bytes);
    RefuseAt = (int32_t)(loaded.size() / 2);
    FUZZ_CHECK(Load() == 0);
    FUZZ_CHECK(Reservations.Count == RefuseAt);
    CheckNothingLost(loaded);

    // Memory for a hundred records only: the table cannot grow past them.
    WriteHost(bytes);
    FreeTable(&Reservations);
    SetNativeGlobalMemoryLimit(100 * (long long)sizeof(Reservation));
    int result = Load();
    if (loaded.size() > 100) FUZZ_CHECK(!result);
    if (!result && Reservations.Count == 100) {
        CheckNothingLost(loaded);
    } else if (!result) {
        // Too little memory to keep the lines without a record: the save is
        // refused, and the file stays as it was.
        SetNativeGlobalMemoryLimit(-1);
        FUZZ_CHECK(SaveReservationList() == 0);
        CloseReservationList();
        FUZZ_CHECK(ReadHost() == bytes);
    } else {
        CloseReservationList();
    }
    SetNativeGlobalMemoryLimit(-1);
    return 0;
}
