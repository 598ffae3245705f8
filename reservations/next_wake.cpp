/*
 * Finds the earliest coming start among the records and turns a start into a wake time; 0 means
 * nothing ahead in both.
 */
#include "reservations/next_wake.h"

#include "reservations/occurrences.h"
#include "reservations/reservation_table.h"

uint64_t NextRecordingStart(const Reservation* records, int32_t count, uint64_t now, int32_t* index) {
    uint64_t best = 0;
    for (int32_t i = 0; i < count; ++i) {
        Reservation r;
        // Advancing may change r, so it works on a copy.
        CopyRecord(&r, &records[i]);
        if (!WillRecordAgain(&r) || !AdvanceUntilStartAfter(&r, now)) continue;
        // Strict, so of equal starts the lower index wins, as in the recorder.
        if (best == 0 || RecordingStart(&r) < best) {
            best = RecordingStart(&r);
            if (index) *index = i;
        }
    }
    return best;
}

uint64_t WakeTimeFor(uint64_t start, uint64_t now) {
    if (start == 0) return 0;
    const uint64_t offsets[] = {LaunchLeadTicks + WakeMarginTicks, LaunchLeadTicks};
    // With the start 400 s ahead, 480 s fails and 300 s fits: wake in 100 s.
    for (uint64_t offset : offsets)
        if (start > offset && start - offset > now) return start - offset;
    return start;
}
