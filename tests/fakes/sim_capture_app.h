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
    HWND FindMessageBox();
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

private:
    // A sent message under the real bound: answered at once; after the hang
    // when it ends within the 3 s bound; else FALSE once the bound has passed
    // (at once when the hang is already older than five seconds).
    BOOL Send();
    HWND FindChild(HWND parent, const char* className, const char* windowText, int id);

    CaptureModel* model_;
    SimClock* clock_;
};
