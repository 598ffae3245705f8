/*
 * Connects the recorder's CaptureAppPort to the real CaptureApp windows, by way of thin adapters
 * over the search, text, click and launch functions. RealCaptureAppPort hands out the filled
 * table, and its callers then reach CaptureApp through the pointers. The adapters keep no state
 * and ignore their context argument. Messages sent directly from here go through SendToCaptureApp,
 * so a hung CaptureApp delays a call but cannot block it forever.
 */
#include "captureapp/capture_app_port.h"

#include <windows.h>

#include "captureapp/capture_app_messages.h"
#include "captureapp/capture_app_text.h"
#include "captureapp/control_actions.h"
#include "captureapp/launcher.h"
#include "captureapp/window_search.h"
#include "recorder/capture_app_controls.h"

namespace {

const int MessageTextId = 0xFFFF;

// WM_GETTEXT of at most size - 1 bytes, always terminated; the length read,
// or -1 when the window did not answer (or has gone meanwhile).
int ReadText(HWND window, char* text, int size) { return ReadCaptureAppText(window, SentText, text, size); }

// #32770 is the system's class for every dialog, so the title is what narrows the search to
// CaptureApp's boxes.
HWND FindMessageBox(void*, HWND after) { return FindCaptureAppWindow(after, "#32770", CaptureAppTitle); }

int GetMessageBoxText(void*, HWND box, char* text, int size) {
    return ReadText(GetDlgItem(box, MessageTextId), text, size);
}

// Non-zero means that the box answered the close command, not that it has gone.
BOOL CloseMessageBox(void*, HWND box) { return SendToCaptureApp(box, WM_SYSCOMMAND, SC_CLOSE, 0, nullptr); }

// Windows reuses handles, so a kept handle can in time name a different window and still pass.
BOOL IsCaptureAppWindow(void*, HWND window) { return IsWindow(window); }

// The platform's test costs nothing but only says "hung" after some seconds
// without an answer; the bounded WM_NULL covers the seconds before.
BOOL IsAnswering(void*, HWND window) {
    // A CaptureApp that stopped a second ago still passes this test; the send below then waits up
    // to CaptureAppSendTimeoutMs, 3 seconds, before giving FALSE.
    if (!window || IsHungAppWindow(window)) return FALSE;
    return SendToCaptureApp(window, WM_NULL, 0, 0, nullptr);
}

HWND FindCaptureAppControl(void*, HWND parent, const char* className, int id) {
    return FindControl(parent, className, nullptr, id, 0, 0, TRUE);
}

// Asks the system without sending a message, so it does not wait on a hung CaptureApp. A handle
// that is no longer valid also gives FALSE.
BOOL IsControlEnabled(void*, HWND control) { return IsWindowEnabled(control); }

int GetControlText(void*, HWND control, char* text, int size) { return ReadText(control, text, size); }

int GetCheck(void*, HWND control) {
    LRESULT state = BST_UNCHECKED;
    // -1 keeps "no answer" apart from BST_UNCHECKED, which is 0; a caller testing only for
    // non-zero would take silence for a tick.
    if (!SendToCaptureApp(control, BM_GETCHECK, 0, 0, &state)) return -1;
    return (int)state;
}

BOOL Click(void*, HWND parent, const char* className, const char* windowText, int id, int x, int y) {
    return ClickControl(parent, className, windowText, (uint32_t)id, x, y);
}

BOOL EnterFileName(void*, const char* path) { return SetCaptureFileName(path); }

HWND Launch(void*, const char* title, const char* className, const char* exeName) {
    return LaunchCaptureApp(title, className, exeName);
}

BOOL Refuses(void*, HWND window) { return CaptureAppRefuses(window); }

BOOL NeededElevation(void*) { return LaunchNeededElevation(); }

}  // namespace

CaptureAppPort RealCaptureAppPort(void) {
    // Members not assigned below stay null, so a function added to CaptureAppPort needs its line
    // here before anything calls it.
    CaptureAppPort port = {};
    port.Context = nullptr;
    port.FindMessageBox = FindMessageBox;
    port.GetMessageBoxText = GetMessageBoxText;
    port.CloseMessageBox = CloseMessageBox;
    port.IsWindow = IsCaptureAppWindow;
    port.IsAnswering = IsAnswering;
    port.FindControl = FindCaptureAppControl;
    port.IsWindowEnabled = IsControlEnabled;
    port.GetControlText = GetControlText;
    port.GetCheck = GetCheck;
    port.ClickControl = Click;
    port.SetCaptureFileName = EnterFileName;
    port.LaunchCaptureApp = Launch;
    port.RefusesMessages = Refuses;
    port.LaunchNeededElevation = NeededElevation;
    return port;
}
