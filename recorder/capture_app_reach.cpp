/*
 * Finds and clicks CaptureApp's controls and turns a missing answer into shared state. After a
 * failed read, SilentAfterAll tells a silent CaptureApp from a control that is gone, and passes
 * silence to NoteRefusal or NoteNoAnswer. These keep the first silent tick and log once; nothing
 * here resets that state.
 */
#include "recorder/capture_app_reach.h"

#include "recorder/capture_app_state.h"
#include "recorder/miss_reason.h"
#include "recorder/recorder_log.h"
#include "recorder/status_line.h"
#include "recorder/user_notice.h"
#include "settings/event_log.h"

uint64_t NoAnswerSince;
int32_t MessagesRefused;
int32_t ElevationNeeded;

const char* CaptureAppBlockedWarning(void) {
    if (MessagesRefused) return CaptureAppRefusesWarning;
    if (ElevationNeeded) return CaptureAppNeedsElevationWarning;
    return nullptr;
}

HWND FindCaptureAppControl(const RecorderPorts* ports, const CaptureAppControl* control) {
    return ports->CaptureApp.FindControl(ports->CaptureApp.Context, CaptureAppWindow, control->ClassName,
                                         ControlId(control, CaptureAppLayout));
}

BOOL ClickCaptureAppControl(const RecorderPorts* ports, const CaptureAppControl* control, const char* windowText) {
    return ports->CaptureApp.ClickControl(ports->CaptureApp.Context, CaptureAppWindow, control->ClassName,
                                          windowText, ControlId(control, CaptureAppLayout), 1, 1);
}

void NoteNoAnswer(const RecorderPorts* ports, const TickTime* tick) {
    if (NoAnswerSince) return;
    // 0 means answering, so a tick time of 0 is stored as 1.
    NoAnswerSince = tick->Now ? tick->Now : 1;
    LogText(&tick->Local, CaptureAppNotAnsweringText);
    NotifyUserOf(&ports->Ui, NoticeCaptureApp, "%s", CaptureAppNotAnsweringText);
}

void NoteRefusal(const RecorderPorts* ports, const TickTime* tick) {
    // An earlier silence keeps its start time, yet the refusal is still logged, since
    // MessagesRefused guards that separately.
    if (!NoAnswerSince) NoAnswerSince = tick->Now ? tick->Now : 1;
    if (!MessagesRefused) {
        LogText(&tick->Local, CaptureAppRefusesText);
        NotifyUserOf(&ports->Ui, NoticeCaptureApp, "%s", CaptureAppRefusesText);
    }
    MessagesRefused = 1;
    // Called for repeated refusals too: BeginMissTick clears the mark each tick, and EndMissTick
    // reads it to choose the miss reason.
    NoteMessagesRefused();
}

int SilentAfterAll(const RecorderPorts* ports, const TickTime* tick, HWND unanswered) {
    const CaptureAppPort* app = &ports->CaptureApp;
    if (!CaptureAppWindow || !app->IsWindow(app->Context, CaptureAppWindow)) return 0;
    // Asked first: a refusing CaptureApp may still let the probe of
    // IsAnswering through while it turns away everything that drives it.
    if (app->RefusesMessages && app->RefusesMessages(app->Context, CaptureAppWindow)) {
        NoteRefusal(ports, tick);
        return 1;
    }
    // A live unanswered window proves silence without a probe; a null or vanished one leaves the
    // verdict to IsAnswering.
    if (!(unanswered && app->IsWindow(app->Context, unanswered)) &&
        app->IsAnswering(app->Context, CaptureAppWindow))
        return 0;
    NoteNoAnswer(ports, tick);
    return 1;
}
