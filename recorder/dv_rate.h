// The disk space DV takes: one figure, shared by the file chooser's drive
// panel (minutes that fit on a drive) and the recorder's check that a
// recording will fit before it starts.
#pragma once
#include <stdint.h>

// The bytes one minute of DV recording takes.
const uint64_t DvBytesPerMinute = 227415142ull;

// Whole minutes of DV that fit into bytes, rounded down (at most 0x7FFFFFFF).
int32_t DvMinutesInBytes(uint64_t bytes);

// The bytes a recording of this many seconds takes, rounded up.
uint64_t DvBytesForSeconds(uint64_t seconds);
