#include "recorder/capture_app_launch.h"

#include "recorder/capture_app_controls.h"
#include "recorder/capture_app_reach.h"
#include "recorder/capture_app_state.h"
#include "recorder/miss_reason.h"
#include "recorder/recorder_log.h"
#include "recorder/recorder_state.h"
#include "recorder/recording_session.h"
#include "recorder/user_notice.h"
#include "settings/event_log.h"
#include "settings/options.h"

namespace {

const DWORD AfterLaunchMilliseconds = 200;

// Clears a ticked camera-link box, which would let the camera start and stop
// the recording on its own.
void ClearCamLinkBox(const RecorderPorts* ports, const TickTime* tick) {
    const CaptureAppPort* app = &ports->CaptureApp;
    HWND box = FindCaptureAppControl(ports, &CamLinkCheckBox);
    if (!box) {
        LogText(&tick->Local, CamLinkUncheckFailedText);
        return;
    }
    int check = app->GetCheck(app->Context, box);
    if (check < 0) {
        // Its state is unknown, and nothing is clicked blind.
        LogText(&tick->Local, CamLinkUncheckFailedText);
        SilentAfterAll(ports, tick, box);
        return;
    }
    if ((check & 1) && !ClickCaptureAppControl(ports, &CamLinkCheckBox, CamLinkCaption))
        LogText(&tick->Local, CamLinkUncheckFailedText);
}

}  // namespace

int LaunchCaptureAppStep(const RecorderPorts* ports, const TickTime* tick) {
    const CaptureAppPort* app = &ports->CaptureApp;
    CloseSizeWatch();
    HWND window = app->LaunchCaptureApp(app->Context, CaptureAppTitle, CaptureAppClass, CaptureAppExeName);
    if (!window) {
        // A launch that the exit cut short did not fail: nothing is said of it.
        if (!StopRequested) {
            // Set to run as administrator: every tick's launch fails the
            // same way until the user changes that (or runs us elevated),
            // so it is said once, and why.
            if (app->LaunchNeededElevation && app->LaunchNeededElevation(app->Context)) {
                if (!ElevationNeeded) {
                    LogText(&tick->Local, CaptureAppNeedsElevationText);
                    NotifyUserOf(&ports->Ui, NoticeCaptureApp, "%s", CaptureAppNeedsElevationText);
                }
                ElevationNeeded = 1;
                NoteLaunchNeedsElevation();
            } else {
                ElevationNeeded = 0;
                LogText(&tick->Local, CaptureAppLaunchFailedText);
                NoteLaunchFailed();
            }
        }
        return 0;
    }
    CaptureAppWindow = window;
    ForgetCaptureAppState();
    LogText(&tick->Local, CaptureAppLaunchedText);
    ports->Clock.Sleep(ports->Clock.Context, AfterLaunchMilliseconds);
    if (UncheckCamLink) ClearCamLinkBox(ports, tick);
    return 1;
}
