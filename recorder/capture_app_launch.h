// Bringing CaptureApp up for a recording: the launch within the lead, or again
// after it vanished, and the camera-link box cleared once it is up.
#pragma once

#include "recorder/ports.h"
#include "recorder/tick_time.h"

// Starts CaptureApp and takes its window as CaptureAppWindow, with whatever the
// old one owed or failed to answer forgotten; then clears a ticked camera-link
// box when the settings ask for it. Logs the launch or its failure (but not a
// launch that the stop request cut short); 1 when CaptureApp is up.
int LaunchCaptureAppStep(const RecorderPorts* ports, const TickTime* tick);
