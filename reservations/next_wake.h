// When to wake the machine for the next recording: the earliest recording
// still to begin, less the time CaptureApp is started before it and a margin
// for the machine to come back from sleep.
#pragma once
#include <stdint.h>

#include "reservations/reservation.h"

// The recorder starts CaptureApp this long before RecordingStart.
const uint64_t LaunchLeadTicks = 300 * TicksPerSecond;
// The machine is woken this long before that launch: resuming, and the DV
// device coming back on its bus, take a while on a slow machine.
const uint64_t WakeMarginTicks = 180 * TicksPerSecond;

// The earliest RecordingStart after now among the occurrences of the records
// the recorder will still record (a repeating one moved on as the recorder
// will move it; the occurrence being recorded has begun and does not count),
// and its record's index in index (when given). 0 when none lies ahead.
// Records are read one whole copy at a time: count may be the pinned table's.
uint64_t NextRecordingStart(const Reservation* records, int32_t count, uint64_t now, int32_t* index);

// The moment to wake for a recording that begins at start: WakeMarginTicks
// before the launch, or, once that has gone by, the launch, or the start
// itself; always after now. 0 for a start of 0 (nothing ahead).
uint64_t WakeTimeFor(uint64_t start, uint64_t now);
