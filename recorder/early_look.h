// The UI's request that RecorderThread look at once instead of at the end of
// its tick's sleep: after the machine has resumed from sleep the clock may
// already be at a reservation's start, and its recording is to begin then,
// not a sleep later.
#pragma once
#include "recorder/ports.h"

// Any thread: the next tick comes at once, cutting short the tick's sleep
// under way through the clock's EndTickWait.
void AskRecorderToLook(const ClockPort* clock);

// RecorderThread: whether a look was asked since the last call; clears it.
int TakeLookRequest(void);

// The tick's sleep: ms through WaitForTick (Sleep when the clock has none),
// none when a look was asked meanwhile.
void SleepForTick(const ClockPort* clock, DWORD milliseconds);
