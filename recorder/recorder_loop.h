// RecorderThread's outer loop: the tick, the states and their transitions, the
// choice of the next reservation, the countdown and launch, and the
// write-backs of results into the record that carries the reservation's Id.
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

// Write-backs into the first record whose Id is CurrentReservation.Id; nothing
// when it has been deleted.
void WriteBackRecording(const UiPort* ui);
void WriteBackOutcome(const UiPort* ui, uint32_t result);
