// Where a reservation's occurrences lie from a given moment on, as the
// recorder will meet them: which reservations will still record, and a
// record moved on to the occurrence that matters now.
#pragma once
#include <stdint.h>

#include "reservations/reservation.h"

const uint64_t TicksPerDay = 1440 * TicksPerMinute;
const uint64_t TicksPerWeek = 7 * TicksPerDay;

// Whether the recorder will still record the reservation at some time:
// neither Disabled nor settled. Settled is a Once with any result, and any
// other record with a result whose rule cannot move it on (an unknown kind, a
// Start the calendar cannot hold).
bool WillRecordAgain(const Reservation* record);

// Moves the record on by its repeat steps, as the recorder's catch-up does,
// until its RecordingEnd (or its RecordingStart) lies after the moment given.
// 1 when it got there, 0 when it cannot (a rule that does not repeat, a Start
// the calendar cannot hold); the record may have moved on either way. It lands
// exactly where AdvanceOccurrence applied again and again would land, stopping
// too where a step would leave Start unchanged. A record far behind is moved
// whole weeks at a time first, so an old list costs no more than a fresh one.
int AdvanceUntilEndAfter(Reservation* record, uint64_t moment);
int AdvanceUntilStartAfter(Reservation* record, uint64_t moment);
