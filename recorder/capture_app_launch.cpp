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
// A camera-link box not there yet is looked for on every tick for as long as
// the launcher waits for a main window; its controls may come after it.
const uint64_t CamLinkLookFor = 30 * TicksPerSecond;

// The tick time until which the box of the latest launch is still looked
// for; 0 when it has been dealt with (or the option is off).
uint64_t CamLinkLookUntil;
HWND CamLinkLaunchWindow;  // the window that launch gave

// Clears a ticked camera-link box, which would let the camera start and stop
// the recording on its own. 0 when the box is not (yet) there.
int ClearCamLinkBox(const RecorderPorts* ports, const TickTime* tick) {
    const CaptureAppPort* app = &ports->CaptureApp;
    HWND box = FindCaptureAppControl(ports, &CamLinkCheckBox);
    if (!box) return 0;
    int check = app->GetCheck(app->Context, box);
    if (check < 0) {
        // Its state is unknown, and nothing is clicked blind.
        LogText(&tick->Local, CamLinkUncheckFailedText);
        SilentAfterAll(ports, tick, box);
        return 1;
    }
    if ((check & 1) && !ClickCaptureAppControl(ports, &CamLinkCheckBox, CamLinkCaption))
        LogText(&tick->Local, CamLinkUncheckFailedText);
    return 1;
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
    CamLinkLookUntil = 0;
    if (UncheckCamLink && !ClearCamLinkBox(ports, tick)) {
        CamLinkLookUntil = tick->Now + CamLinkLookFor;
        CamLinkLaunchWindow = window;
    }
    return 1;
}

void LookForCamLinkBox(const RecorderPorts* ports, const TickTime* tick) {
    if (!CamLinkLookUntil) return;
    // Another CaptureApp than the launch's: its own launch looks for its box.
    if (!CaptureAppWindow || CaptureAppWindow != CamLinkLaunchWindow) {
        CamLinkLookUntil = 0;
        return;
    }
    if (NoAnswerSince) return;
    if (ClearCamLinkBox(ports, tick)) {
        CamLinkLookUntil = 0;
        return;
    }
    if (tick->Now < CamLinkLookUntil) return;
    CamLinkLookUntil = 0;
    LogText(&tick->Local, CamLinkUncheckFailedText);
}

void ForgetCamLinkLook(void) { CamLinkLookUntil = 0; }
