// A CaptureAppPort over the simulator's model: the recorder's operations on
// CaptureApp's windows, done on the model's windows the way the real ones do
// them on real windows (the same searches, retries and waits, the waits
// through the simulated clock). Counts what the recorder did.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "capturesim/capture_model.h"
#include "platform/win32.h"
#include "recorder/ports.h"
#include "tests/fakes/sim_clock.h"

class SimCaptureApp {
public:
    SimCaptureApp(CaptureModel* model, SimClock* clock) : model_(model), clock_(clock) {}

    CaptureAppPort Port();

    // The port's operations.
    HWND FindMessageBox(HWND after = nullptr);
    int GetMessageBoxText(HWND box, char* text, int size);
    BOOL CloseMessageBox(HWND box);
    BOOL IsWindow(HWND window);
    BOOL IsAnswering(HWND window);
    HWND FindControl(HWND parent, const char* className, int id);
    BOOL IsWindowEnabled(HWND control);
    int GetControlText(HWND control, char* text, int size);
    int GetCheck(HWND control);
    BOOL ClickControl(HWND parent, const char* className, const char* windowText, int id, int x, int y);
    BOOL SetCaptureFileName(const char* path);
    HWND LaunchCaptureApp(const char* title, const char* className, const char* exeName);
    BOOL RefusesMessages(HWND window);
    BOOL LaunchNeededElevation() const { return launchNeededElevation_; }

    // CaptureApp runs as administrator and we do not: every send and post to
    // its windows is refused at once. Only the probe of IsAnswering gets
    // through (the platform may let such a message pass), so a refusal must
    // be told by RefusesMessages. Windows are still found and read as
    // enabled or not, as the platform allows that across privileges.
    bool Elevated = false;
    // CaptureApp is set to run as administrator: every launch fails at once
    // with ERROR_ELEVATION_REQUIRED, and no window shows.
    bool NeedsElevation = false;
    // A box of another copy of CaptureApp, one run as administrator: found
    // before the model's boxes, refusing every message, until hidden.
    bool ElevatedBoxShown = false;
    static HWND ElevatedBox() { return (HWND)(uintptr_t)0xE1E7; }

    // Controls whose clicks find nothing, as when one goes between the
    // search and the click: bit (1 << SimControl).
    uint32_t RefusedClicks = 0;

    // A hang of this many ms that begins the moment a probe has been answered,
    // so the reads right after it are the first to meet it. Once.
    uint32_t HangAfterNextProbeMs = 0;

    // What the recorder did.
    int32_t Launches = 0;                  // LaunchCaptureApp calls
    int32_t Clicks[SimControlCount] = {};  // clicks posted, per control
    int32_t ClickMisses = 0;               // ClickControl calls that found no control
    std::vector<std::string> TextsEntered; // SetCaptureFileName's paths, in order
    int32_t SetTextAttempts = 0;           // WM_SETTEXTs sent to the file-name box
    int32_t CloseRequests = 0;             // SC_CLOSE sent to message boxes
    int32_t AdviceAnswers = 0;             // No sent to the version-advice box
    int32_t UnansweredSends = 0;           // sent messages that a hung CaptureApp did not answer
    int32_t RefusedMessages = 0;           // sends and posts refused for CaptureApp's privileges

private:
    // A sent message under the real bound: answered when CaptureApp's thread
    // gets to it (after a hang, its earlier messages and its answer delay),
    // the clock passing that long; FALSE once the 3 s bound has passed first
    // (at once when the hang is already older than five seconds).
    BOOL Send();
    HWND FindChild(HWND parent, const char* className, const char* windowText, int id);

    // Whether a message to window is refused (and counted as such).
    bool Refused(HWND window);
    bool launchNeededElevation_ = false;
    CaptureModel* model_;
    SimClock* clock_;
};
