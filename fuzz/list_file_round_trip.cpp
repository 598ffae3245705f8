// Save and load again: any records the program can hold (names of printable
// bytes without a '|' of their own, any numbers at all) come back from the
// list file exactly (but for a repeated Id, which the load replaces), one line
// of at most 312 bytes each. A name ending in half
// a double-byte character comes back without that half, as the saver writes it.
//
// Input: records, each a name length (1 byte), the name's bytes, then 20
// bytes: Start (8, low half first), LeadSeconds, LengthMinutes (2 each),
// KindAndResult, Id (4 each), little-endian.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "reservations/list_file.h"
#include "reservations/list_view_port.h"
#include "reservations/reservation_table.h"
#include "support/fuzz_support.h"

namespace {

uint32_t Little(const uint8_t* bytes, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

// A name as a user could give it: control bytes (never in a file name) and a
// '|' that starts a character are left out; at most 259 bytes.
void MakeName(const uint8_t* bytes, size_t count, char* name) {
    size_t n = 0;
    bool trail = false;  // the next byte kept is the second byte of a character
    for (size_t i = 0; i < count && n < 259; ++i) {
        char c = (char)bytes[i];
        if ((unsigned char)c < 0x20 || (c == '|' && !trail)) continue;
        name[n++] = c;
        trail = !trail && IsDBCSLeadByte((BYTE)c);
    }
    name[n] = '\0';
    // Cut to 259 bytes it may end in a lead byte whose second byte was cut.
}

std::string ExpectedName(const char* name) {
    size_t length = strlen(name);
    size_t at = 0;
    while (at < length) {
        if (IsDBCSLeadByte((BYTE)name[at]) && at + 1 == length) return std::string(name, at);
        at += IsDBCSLeadByte((BYTE)name[at]) ? 2 : 1;
    }
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetListViewPort(nullptr);
    std::string host = ScratchHostFolder() + "list.lst";
    remove(host.c_str());
    CopyText(ReservationListPath, sizeof ReservationListPath, (ScratchFolder() + "list.lst").c_str());
    FUZZ_CHECK(LoadReservationList() == 1 && Reservations.Count == 0);

    std::vector<Reservation> records;
    size_t at = 0;
    while (at < size) {
        size_t nameLength = data[at++];
        if (at + nameLength + 20 > size) break;
        Reservation record;
        memset(&record, 0, sizeof record);
        MakeName(data + at, nameLength, record.FileName);
        at += nameLength;
        record.Start.dwLowDateTime = Little(data + at, 4);
        record.Start.dwHighDateTime = Little(data + at + 4, 4);
        record.LeadSeconds = (WORD)Little(data + at + 8, 2);
        record.LengthMinutes = (WORD)Little(data + at + 10, 2);
        record.KindAndResult = Little(data + at + 12, 4);
        record.Id = Little(data + at + 16, 4);
        at += 20;
        FUZZ_CHECK(AppendRecord(&Reservations, &record));
        records.push_back(record);
    }
    FUZZ_CHECK(SaveReservationList() == 1);
    CloseReservationList();

    // One line per record, none longer than 312 bytes.
    FILE* file = fopen(host.c_str(), "rb");
    FUZZ_CHECK(file);
    size_t lines = 0, lineLength = 0;
    for (int c; (c = fgetc(file)) != EOF;) {
        ++lineLength;
        if (c == '\n') {
            FUZZ_CHECK(lineLength <= 312);
            ++lines;
            lineLength = 0;
        }
    }
    fclose(file);
    FUZZ_CHECK(lineLength == 0 && lines == records.size());

    FUZZ_CHECK(LoadReservationList() == 1);
    FUZZ_CHECK(Reservations.Count == (int32_t)records.size());
    ReplaceRepeatedIds(&records);  // the one change a load makes
    const Reservation* items = (const Reservation*)LockTable(&Reservations);
    FUZZ_CHECK(records.empty() || items);
    for (size_t i = 0; i < records.size(); ++i) {
        const Reservation& want = records[i];
        const Reservation& got = items[i];
        FUZZ_CHECK(ExpectedName(want.FileName) == got.FileName);
        FUZZ_CHECK(FileTimeTicks(got.Start) == FileTimeTicks(want.Start));
        FUZZ_CHECK(got.LeadSeconds == want.LeadSeconds && got.LengthMinutes == want.LengthMinutes);
        FUZZ_CHECK(got.KindAndResult == want.KindAndResult && got.Id == want.Id);
    }
    if (items) UnlockTable(&Reservations);
    CloseReservationList();
    return 0;
}
