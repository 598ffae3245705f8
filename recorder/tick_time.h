// The time taken at the start of a tick, as every step of the tick sees it.
#pragma once
#include <stdint.h>

#include "platform/win32.h"

// Calendar fields for log stamps and date-and-time names, and the same
// instant in ticks.
struct TickTime {
    SYSTEMTIME Local;
    uint64_t Now;
};
