// The list's order: after any header clicks the sort keys are still the key
// numbers 1-5 once each, the clicked one first with its direction reversed;
// and CompareReservations over any records under those keys is a strict weak
// ordering (irreflexive, asymmetric, transitive, incomparability transitive)
// whose primary key decides as its column says.
//
// Input: a count of header clicks (1 byte) and the columns clicked (1 signed
// byte each), then records: a name length (1 byte; 255 fills all 260 bytes
// without a terminator), the name, Start (8), LeadSeconds, LengthMinutes (2
// each) and KindAndResult (4), little-endian. At most 12 records.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "reservations/ordering.h"
#include "reservations/reservation.h"
#include "reservations/reservation_table.h"
#include "support/fuzz_support.h"

namespace {

uint64_t Little(const uint8_t* bytes, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

int Sign(int64_t value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }
int Compare(int a, int b) { return Sign(CompareReservations(a, b, 0)); }

void CheckKeys() {
    bool seen[6] = {};
    for (int32_t key : SortKeys) {
        int k = abs(key);
        FUZZ_CHECK(k >= 1 && k <= 5 && !seen[k]);
        seen[k] = true;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const int32_t Initial[5] = {1, 2, 3, 4, 5};
    memcpy(SortKeys, Initial, sizeof SortKeys);
    size_t clicks = data[0] % 16;
    size_t at = 1;
    for (size_t i = 0; i < clicks && at < size; ++i, ++at) {
        int column = (int8_t)data[at];
        int32_t before[5];
        memcpy(before, SortKeys, sizeof before);
        int result = UpdateSortKeys(column);
        FUZZ_CHECK(result == (column >= 0 && column <= 4));
        CheckKeys();
        if (result) {
            FUZZ_CHECK(SortKeys[0] == -*std::find_if(before, before + 5, [&](int32_t k) { return abs(k) == column + 1; }));
        } else {
            FUZZ_CHECK(memcmp(before, SortKeys, sizeof before) == 0);
        }
    }

    Reservations.Count = 0;
    std::vector<Reservation> records;
    while (at < size && records.size() < 12) {
        size_t nameLength = data[at++];
        size_t bytes = nameLength == 255 ? 260 : nameLength;
        if (at + bytes + 16 > size) break;
        Reservation record;
        memset(&record, 0, sizeof record);
        memcpy(record.FileName, data + at, bytes);
        at += bytes;
        record.Start = TicksFileTime(Little(data + at, 8));
        record.LeadSeconds = (WORD)Little(data + at + 8, 2);
        record.LengthMinutes = (WORD)Little(data + at + 10, 2);
        record.KindAndResult = (DWORD)Little(data + at + 12, 4);
        at += 16;
        FUZZ_CHECK(AppendRecord(&Reservations, &record));
        records.push_back(record);
    }
    int n = (int)records.size();
    if (n == 0) return 0;

    // Sorting holds one pin throughout, as the list view's sort does.
    FUZZ_CHECK(LockTable(&Reservations));
    for (int a = 0; a < n; ++a) {
        FUZZ_CHECK(Compare(a, a) == 0);
        for (int b = 0; b < n; ++b) {
            int ab = Compare(a, b);
            FUZZ_CHECK(ab == -Compare(b, a));
            int primary = abs(SortKeys[0]), direction = SortKeys[0] < 0 ? -1 : 1;
            const Reservation& ra = records[a];
            const Reservation& rb = records[b];
            int expected = 0;
            if (primary == 2) expected = RecordingStart(&ra) < RecordingStart(&rb) ? -1 : RecordingStart(&ra) > RecordingStart(&rb);
            if (primary == 3) expected = RecordingEnd(&ra) < RecordingEnd(&rb) ? -1 : RecordingEnd(&ra) > RecordingEnd(&rb);
            if (primary == 4) expected = Sign((int)ra.LengthMinutes - (int)rb.LengthMinutes);
            if (primary == 5) expected = Sign((int64_t)(int32_t)ra.KindAndResult - (int32_t)rb.KindAndResult);
            if (expected != 0) FUZZ_CHECK(ab == direction * expected);
            for (int c = 0; c < n; ++c) {
                int bc = Compare(b, c), ac = Compare(a, c);
                if (ab < 0 && bc < 0) FUZZ_CHECK(ac < 0);
                if (ab == 0 && bc == 0) FUZZ_CHECK(ac == 0);
            }
        }
    }
    UnlockTable(&Reservations);
    return 0;
}
