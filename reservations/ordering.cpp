#include "reservations/ordering.h"

#include <stdlib.h>

#include "reservations/reservation.h"
#include "reservations/reservation_table.h"

int32_t SortKeys[5] = {1, 2, 3, 4, 5};

namespace {

// The next character of text[at..size) as one value, folded to lower case.
unsigned NextCharacter(const char* text, size_t size, size_t* at) {
    if (*at >= size) return 0;
    unsigned first = (unsigned char)text[*at];
    if (first == 0) return 0;
    ++*at;
    // No byte below 0x80 leads a double-byte character in any code page.
    if (first >= 0x80 && IsDBCSLeadByte((BYTE)first) && *at < size && text[*at] != '\0') {
        unsigned value = first * 256 + (unsigned char)text[(*at)++];
        if (value >= 0x8260 && value <= 0x8279) value += 0x8281 - 0x8260;  // Ａ-Ｚ as ａ-ｚ
        return value;
    }
    if (first >= 'A' && first <= 'Z') first += 'a' - 'A';
    return first;
}

int Sign(uint64_t a, uint64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

}  // namespace

int CompareFileNames(const char* a, const char* b, size_t size) {
    size_t atA = 0, atB = 0;
    for (;;) {
        unsigned ca = NextCharacter(a, size, &atA);
        unsigned cb = NextCharacter(b, size, &atB);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

namespace {

// What the comparison needs of Start and KindAndResult, which RecorderThread
// may rewrite during a sort: read whole, and only when a key needs them.
struct RecordState {
    uint64_t Start;
    int32_t Word;
};

RecordState ReadState(const Reservation* record) {
    FILETIME start;
    DWORD word;
    ReadRecordState(record, &start, &word);
    return RecordState{FileTimeTicks(start), (int32_t)word};
}

}  // namespace

int CALLBACK CompareReservations(LPARAM a, LPARAM b, LPARAM) {
    const Reservation* items = (const Reservation*)Reservations.Items.load();
    int32_t count = Reservations.Count;
    if (!items || a < 0 || b < 0 || a >= count || b >= count) return 0;
    // Names and lengths are written by the UI thread only, which is sorting.
    const Reservation* ra = &items[a];
    const Reservation* rb = &items[b];
    RecordState sa = {0, 0}, sb = {0, 0};
    bool haveState = false;

    for (int i = 0; i < 5; ++i) {
        int32_t key = SortKeys[i];
        int k = abs(key);
        if ((k == 2 || k == 3 || k == 5) && !haveState) {
            sa = ReadState(ra);
            sb = ReadState(rb);
            haveState = true;
        }
        int d;
        switch (k) {
        case 1: d = CompareFileNames(ra->FileName, rb->FileName, sizeof ra->FileName); break;
        case 2:
            d = Sign(sa.Start - ra->LeadSeconds * TicksPerSecond, sb.Start - rb->LeadSeconds * TicksPerSecond);
            break;
        case 3:
            d = Sign(sa.Start + ra->LengthMinutes * TicksPerMinute, sb.Start + rb->LengthMinutes * TicksPerMinute);
            break;
        case 4: d = (int)ra->LengthMinutes - (int)rb->LengthMinutes; break;
        case 5: d = sa.Word < sb.Word ? -1 : sa.Word > sb.Word ? 1 : 0; break;
        default: d = 0; break;
        }
        int s = key < 0 ? -1 : 1;
        if (s * d != 0) return s * d;
    }
    return 0;
}

int UpdateSortKeys(int column) {
    // Refused before any arithmetic on it: column + 1 must not overflow.
    if (column < 0 || column > 4) return 0;
    int p = 0;
    while (p < 5 && abs(SortKeys[p]) != column + 1) ++p;
    if (p == 5) return 0;
    int32_t key = -SortKeys[p];
    for (int i = p; i > 0; --i) SortKeys[i] = SortKeys[i - 1];
    SortKeys[0] = key;
    return 1;
}
