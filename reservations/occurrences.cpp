#include "reservations/occurrences.h"

namespace {

// Enough single steps to cross the last two weeks with any rule: the widest
// step is a week, the narrowest a day.
const int MaxSteps = 32;

int AdvanceUntil(Reservation* record, uint64_t moment, uint64_t (*edge)(const Reservation*)) {
    if (edge(record) > moment) return 1;
    const DWORD kind = record->KindAndResult & KindMask;
    if (kind >= Daily && kind <= Weekend) {
        // Every rule repeats within a week, so whole weeks land on an
        // occurrence; one week is kept in hand for a weekday-range record
        // that starts outside its range and enters it by single steps.
        const uint64_t weeks = (moment - edge(record)) / TicksPerWeek;
        if (weeks > 1) record->Start = TicksFileTime(FileTimeTicks(record->Start) + (weeks - 1) * TicksPerWeek);
    }
    for (int step = 0; step < MaxSteps; ++step) {
        const uint64_t before = FileTimeTicks(record->Start);
        AdvanceOccurrence(record);
        if (FileTimeTicks(record->Start) == before) return 0;
        if (edge(record) > moment) return 1;
    }
    return 0;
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
