// Reaching the running CaptureApp: its controls under the layout it was
// launched with, and whether it answers. The launch and every step of a
// recording go through these.
#pragma once
#include <stdint.h>

#include "platform/win32.h"
#include "recorder/capture_app_controls.h"
#include "recorder/ports.h"
#include "recorder/tick_time.h"

// CaptureApp that does not answer: the tick time from which it has not (0
// while it answers). Meanwhile nothing is posted to it, nothing is renamed
// and nothing restarted; the capture is taken to go on.
extern uint64_t NoAnswerSince;
// That silence is CaptureApp refusing our messages (it runs elevated and we
// do not): it lasts as long as that CaptureApp does, and is logged once.
extern int32_t MessagesRefused;
// The latest launch failed because CaptureApp is set to run as administrator;
// logged once until a launch succeeds or fails otherwise.
extern int32_t ElevationNeeded;

// The status warning while CaptureApp cannot be driven or started for its
// privileges, or null.
const char* CaptureAppBlockedWarning(void);

// The control in CaptureAppWindow, by the current layout; null when not found.
HWND FindCaptureAppControl(const RecorderPorts* ports, const CaptureAppControl* control);
// A click posted to it (found by its window text too when one is given); 1
// when it was found.
BOOL ClickCaptureAppControl(const RecorderPorts* ports, const CaptureAppControl* control, const char* windowText);

// CaptureApp gave no answer: logged once, and from now on nothing is posted.
void NoteNoAnswer(const RecorderPorts* ports, const TickTime* tick);
// CaptureApp refuses our messages: a silence that says why, logged once.
void NoteRefusal(const RecorderPorts* ports, const TickTime* tick);
// A read that got no answer. From a window that is still there it was a
// send that ran out its bound: CaptureApp was silent for that long, even if
// it answers a moment later. Otherwise (the window went away under the read,
// or the read has no window of its own) one probe tells a CaptureApp that
// does not respond from a control that is gone. A CaptureApp that refuses
// our messages is silent for good, and noted as such. 1 when silent.
int SilentAfterAll(const RecorderPorts* ports, const TickTime* tick, HWND unanswered = nullptr);
