// Bringing CaptureApp up for a recording: the launch within the lead, or again
// after it vanished, and the camera-link box cleared once it is up.
#pragma once

#include "recorder/ports.h"
#include "recorder/tick_time.h"

// Starts CaptureApp and takes its window as CaptureAppWindow, with whatever the
// old one owed or failed to answer forgotten; then clears a ticked camera-link
// box when the settings ask for it (or, when its controls are not there yet,
// has LookForCamLinkBox do it). Logs the launch or its failure (but not a
// launch that the stop request cut short); 1 when CaptureApp is up.
int LaunchCaptureAppStep(const RecorderPorts* ports, const TickTime* tick);

// On every tick after a launch whose camera-link box was not there yet:
// clears it once it shows, and logs that it cannot once the launcher's wait
// of 30 s has passed without it.
void LookForCamLinkBox(const RecorderPorts* ports, const TickTime* tick);
// Back to program start.
void ForgetCamLinkLook(void);
