#include "reservations/overlap.h"

#include "reservations/occurrences.h"
#include "reservations/reservation_table.h"

namespace {

// A day on top of the week, for an occurrence that begins inside the week
// and ends after it.
const uint64_t Horizon = TicksPerWeek + TicksPerDay;
// More than a week's occurrences even of a daily reservation longer than a
// day (lengths run to 65535 minutes, over 45 days).
const int MaxOccurrences = 64;

struct Window {
    uint64_t Start;
    uint64_t End;
    uint64_t Nominal;  // the occurrence's Start
};

// The occurrences of first (already at its first one ending after now) that
// end after from and begin before to.
int Occurrences(const Reservation* first, uint64_t from, uint64_t to, Window* windows) {
    Reservation r = *first;
    if (!AdvanceUntilEndAfter(&r, from)) return 0;
    int n = 0;
    while (n < MaxOccurrences && RecordingStart(&r) < to) {
        windows[n++] = Window{RecordingStart(&r), RecordingEnd(&r), FileTimeTicks(r.Start)};
        const uint64_t before = FileTimeTicks(r.Start);
        AdvanceOccurrence(&r);
        if (FileTimeTicks(r.Start) == before) break;
    }
    return n;
}

// The earliest overlap of a and b's occurrences; 0 when there is none.
int FirstOverlap(const Reservation* a, const Reservation* b, Window* at, uint64_t* from, uint64_t* to) {
    const uint64_t begin = RecordingStart(a) > RecordingStart(b) ? RecordingStart(a) : RecordingStart(b);
    const uint64_t end = begin + Horizon < begin ? UINT64_MAX : begin + Horizon;
    Window as[MaxOccurrences], bs[MaxOccurrences];
    const int na = Occurrences(a, begin, end, as);
    const int nb = Occurrences(b, begin, end, bs);
    int found = 0;
    for (int i = 0; i < na; ++i) {
        for (int j = 0; j < nb; ++j) {
            if (!(as[i].Start < bs[j].End && bs[j].Start < as[i].End)) continue;
            const uint64_t f = as[i].Start > bs[j].Start ? as[i].Start : bs[j].Start;
            if (found && f >= *from) continue;
            *from = f;
            *to = as[i].End < bs[j].End ? as[i].End : bs[j].End;
            *at = bs[j];
            found = 1;
        }
    }
    return found;
}

}  // namespace

int FindOverlap(const Reservation* candidate, const Reservation* records, int32_t count, int32_t skip,
                uint64_t now, Overlap* found) {
    Reservation mine = *candidate;
    if (!WillRecordAgain(&mine) || !AdvanceUntilEndAfter(&mine, now)) return 0;
    int32_t overlapping = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (i == skip) continue;
        Reservation other;
        CopyRecord(&other, &records[i]);
        if (!WillRecordAgain(&other) || !AdvanceUntilEndAfter(&other, now)) continue;
        Window at;
        uint64_t from = 0, to = 0;
        if (!FirstOverlap(&mine, &other, &at, &from, &to)) continue;
        ++overlapping;
        if (overlapping > 1 && from >= found->From) continue;
        found->Index = i;
        found->Other = other;
        found->Other.Start = TicksFileTime(at.Nominal);
        found->From = from;
        found->To = to;
    }
    if (overlapping) found->Count = overlapping;
    return overlapping > 0;
}
