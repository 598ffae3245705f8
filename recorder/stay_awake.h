// Keeping Windows awake for a recording: from the launch lead until the
// recording has been wound up the system is required, so that sleep settings
// cannot end a recording (or skip its start).
#pragma once
#include "recorder/ports.h"

// Requests (required non-zero) or releases the system through the port, on a
// change only. Runs on RecorderThread: the request belongs to its thread.
void KeepSystemAwake(const SystemPort* system, int required);

// Whether the system is requested now.
int SystemAwakeRequested(void);

// Forgets the request without a port call (program start; the tests' reset).
void ResetStayAwake(void);
