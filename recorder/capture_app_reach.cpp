#include "recorder/capture_app_reach.h"

#include "recorder/capture_app_state.h"
#include "recorder/recorder_log.h"
#include "settings/event_log.h"

uint64_t NoAnswerSince;

HWND FindCaptureAppControl(const RecorderPorts* ports, const CaptureAppControl* control) {
    return ports->CaptureApp.FindControl(ports->CaptureApp.Context, CaptureAppWindow, control->ClassName,
                                         ControlId(control, CaptureAppLayout));
}

BOOL ClickCaptureAppControl(const RecorderPorts* ports, const CaptureAppControl* control, const char* windowText) {
    return ports->CaptureApp.ClickControl(ports->CaptureApp.Context, CaptureAppWindow, control->ClassName,
                                          windowText, ControlId(control, CaptureAppLayout), 1, 1);
}

void NoteNoAnswer(const TickTime* tick) {
    if (NoAnswerSince) return;
    NoAnswerSince = tick->Now ? tick->Now : 1;
    LogText(&tick->Local, CaptureAppNotAnsweringText);
}

int SilentAfterAll(const RecorderPorts* ports, const TickTime* tick, HWND unanswered) {
    const CaptureAppPort* app = &ports->CaptureApp;
    if (!CaptureAppWindow || !app->IsWindow(app->Context, CaptureAppWindow)) return 0;
    if (!(unanswered && app->IsWindow(app->Context, unanswered)) &&
        app->IsAnswering(app->Context, CaptureAppWindow))
        return 0;
    NoteNoAnswer(tick);
    return 1;
}
