// The time taken at the start of a tick, as every step of the tick sees it.
#pragma once
#include <stdint.h>

#include "platform/win32.h"
#include "recorder/ports.h"
#include "reservations/reservation.h"

// Calendar fields for log stamps and date-and-time names, and the same
// instant in ticks.
struct TickTime {
    SYSTEMTIME Local;
    uint64_t Now;
};

// The clock read again, in ticks, for a decision that must not rest on the
// tick's own time after a step that waited (a box that took seconds to
// close, a slow CaptureApp); fallback when it cannot be converted.
inline uint64_t FreshTicks(const ClockPort* clock, uint64_t fallback) {
    SYSTEMTIME local;
    clock->GetLocalTime(clock->Context, &local);
    FILETIME fresh;
    return SystemTimeToFileTime(&local, &fresh) ? FileTimeTicks(fresh) : fallback;
}
