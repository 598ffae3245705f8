#include "reservations/occurrences.h"

namespace {

// FileTimeToSystemTime takes no FILETIME from 2^63 ticks on, so no record
// steps from there: a walk that gets that far stops at its first Start there.
const uint64_t CalendarTop = 1ull << 63;

// Every repeating rule repeats within a week: from any Start, stepping on and
// stepping on from a whole number of weeks later meet the same occurrences
// beyond that point. A record that is far behind is therefore moved by whole
// weeks, keeping one week in hand: a weekday-range record that starts outside
// its range enters it by single steps (at most five days of them), and all
// it passes on the way must still lie before the moment. The jump also stops
// a week short of the calendar's top, so that every Start it passes over has
// a weekday and single steps would have passed over it too.
void JumpWholeWeeks(Reservation* record, uint64_t moment, uint64_t edge) {
    const uint64_t start = FileTimeTicks(record->Start);
    if (start >= CalendarTop) return;
    uint64_t weeks = (moment - edge) / TicksPerWeek;
    const uint64_t room = (CalendarTop - start) / TicksPerWeek;
    if (weeks > room) weeks = room;
    if (weeks < 2) return;
    record->Start = TicksFileTime(start + (weeks - 1) * TicksPerWeek);
}

// Lands where single AdvanceOccurrence steps land: the first Start whose edge
// lies after moment, or the first one that a step leaves where it is. Each
// pass either returns or moves Start on by at least a day, and after a jump
// at most about twenty single steps are left, so it is quick and it ends.
int AdvanceUntil(Reservation* record, uint64_t moment, uint64_t (*edge)(const Reservation*)) {
    const DWORD kind = record->KindAndResult & KindMask;
    const bool repeats = kind >= Daily && kind <= Weekend;
    for (;;) {
        const uint64_t at = edge(record);
        if (at > moment) return 1;
        if (repeats) JumpWholeWeeks(record, moment, at);
        const uint64_t before = FileTimeTicks(record->Start);
        AdvanceOccurrence(record);
        if (FileTimeTicks(record->Start) == before) return 0;
    }
}

}  // namespace

bool WillRecordAgain(const Reservation* record) {
    const DWORD kind = record->KindAndResult & KindMask;
    if (kind == Disabled) return false;
    if ((record->KindAndResult & ResultMask) == NoResult) return true;
    if (kind == Once) return false;
    Reservation trial = *record;
    AdvanceOccurrence(&trial);
    return FileTimeTicks(trial.Start) != FileTimeTicks(record->Start);
}

int AdvanceUntilEndAfter(Reservation* record, uint64_t moment) { return AdvanceUntil(record, moment, RecordingEnd); }

int AdvanceUntilStartAfter(Reservation* record, uint64_t moment) {
    return AdvanceUntil(record, moment, RecordingStart);
}
