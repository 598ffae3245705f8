// One reservation's dealings with CaptureApp: the watch run on every tick, and
// the start, capture and stop steps.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "platform/win32.h"
#include "recorder/ports.h"
#include "recorder/tick_time.h"


const size_t CollectedMessagesSize = 16384;

// RecorderThread's private state, kept from tick to tick.
extern uint64_t InterruptionStart;   // 0 when no interruption is open
extern uint64_t CaptureStartTime;    // tick time of the latest confirmed record press
extern char CollectedMessages[CollectedMessagesSize];  // " / text" per box not yet logged
extern int32_t WasInterrupted;       // the current reservation was interrupted at least once
extern int32_t CaptureIdle;          // CaptureApp is known not to be recording
// A capture was wound up while CaptureApp did not answer, so its stop could
// not be pressed; it is pressed once CaptureApp answers again.
extern int32_t StopOwed;

// Message-box check, window-gone check, the report in Reporting, and the
// capture checks in Capturing. pressDue: a record or stop press falls due in
// this tick or the next, which nothing that can wait is to delay.
void WatchCaptureApp(const RecorderPorts* ports, const TickTime* tick, int pressDue);
// How long the watch's messages to CaptureApp have taken of late (ms): the
// span before a press in which they are left out.
DWORD CaptureAppCheckCost(void);
// Starting and Resuming: names the output, presses record and confirms it.
void StartStep(const RecorderPorts* ports, const TickTime* tick);
// Idle, within the launch lead, some seconds before due: the status boxes
// read and the output name entered ahead, so that the press at the due
// sends nothing first (a slow CaptureApp would make it late).
void PrepareStartAhead(const RecorderPorts* ports, const TickTime* tick, uint64_t due);
// Capturing: shows the times; at the end or on abort goes on into StopStep.
void CaptureStep(const RecorderPorts* ports, const TickTime* tick);
// Presses stop unless CaptureApp is known idle, writes the outcome back, and
// moves to Reporting (from Capturing) or Completed.
void StopStep(const RecorderPorts* ports, const TickTime* tick);

// The program ends with a stop still owed (CaptureApp did not answer, or
// had no stop button), or with a record press CaptureApp may yet take: a
// stop click is posted, to be taken when it can be.
void PostOwedStop(const RecorderPorts* ports);

// The tick before this one went to sleep gap ago (ticks of 100 ns, by the
// tick count). A gap of seconds means the machine slept or the program was
// frozen: a capture whose file did not grow on through it has lost it, and
// the outcome and the log say so. Without the size watch to tell, only a
// pause of over a minute is taken for one. The watch samples afresh after a
// gap, so that it is not taken for a stalled file.
void NoteTickGap(const RecorderPorts* ports, const TickTime* tick, uint64_t gap);

void CloseSizeWatch(void);
// While CaptureApp cannot be started or driven for its privileges: that
// warning and the time left of the current reservation.
void ShowCaptureAppBlocked(const UiPort* ui, uint64_t now);
// A fresh CaptureApp: whatever the old one owed or failed to answer is over.
void ForgetCaptureAppState(void);
// Private session state back to program start (the size watch closed).
void ResetSession(void);
