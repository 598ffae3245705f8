// The machine's sleep and the clock, as Windows tells MainWindow of them.
// Windows broadcasts a resume twice when a user woke the machine (the
// automatic one, then the one for the user), once when a timer did: one
// resume makes one log line.
#include <windows.h>

#include "recorder/early_look.h"
#include "settings/event_log.h"
#include "ui/ui.h"

namespace {

// A resume has been told since the latest suspend.
bool ResumeTold;

}  // namespace

void OnPowerBroadcast(WPARAM event, const ClockPort* recorderClock) {
    if (event == PBT_APMSUSPEND) {
        ResumeTold = false;
        return;
    }
    if (event != PBT_APMRESUMEAUTOMATIC && event != PBT_APMRESUMESUSPEND) return;
    // The user's resume after the automatic one is the same resume: one
    // line. The look and the re-arm cost nothing when they find nothing new,
    // so every resume asks for them (a suspend this window missed included).
    if (event == PBT_APMRESUMEAUTOMATIC || !ResumeTold) {
        SYSTEMTIME now;
        GetLocalTime(&now);
        WriteLogLine(&now, ResumedText);
    }
    ResumeTold = true;
    AskRecorderToLook(recorderClock);
    // The moment the timer went off for has passed: the next one is armed
    // now, before the user may put the machine back to sleep.
    RearmWakeTimer();
}

void OnTimeChange(void) { RearmWakeTimer(); }
