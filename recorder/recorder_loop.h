// RecorderThread's outer loop: the tick, the states and their transitions, the
// choice of the next reservation (and the catch-up of the ones that went by),
// the countdown and the launch lead.
#pragma once
#include <stdint.h>

#include "recorder/ports.h"

// One tick: the local time, the CaptureApp watch, the state step, the 500 ms
// sleep and the stop request. 0 when the thread is to end (RecorderThreadId
// has been set to 0), else 1.
int RecorderTick(const RecorderPorts* ports);

// The thread procedure's body: ticks until the thread is to end.
void RunRecorder(const RecorderPorts* ports);

// Every piece of recorder state, shared and private, back to its value at
// program start.
void ResetRecorder(void);
