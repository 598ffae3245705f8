#include "captureapp/capture_app_messages.h"

BOOL SendToCaptureApp(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    DWORD_PTR answer = 0;
    // No SMTO_BLOCK: while blocked we could not answer CaptureApp's own sends
    // to our windows, and both sides would wait out the bound.
    LRESULT delivered = SendMessageTimeoutA(window, msg, wParam, lParam, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                                            CaptureAppSendTimeoutMs, &answer);
    if (!delivered) return FALSE;
    if (result) *result = (LRESULT)answer;
    return TRUE;
}

namespace {

// Registered messages lie above WM_USER, which the filter of an elevated
// process turns away unless it lets them through, and no window does anything
// with this one: delivered, it is answered by the default procedure.
UINT ProbeMessage() {
    static UINT message = RegisterWindowMessageA("TarvolinReachProbe");
    return message;
}

const UINT ProbeTimeoutMs = 100;

}  // namespace

LRESULT(WINAPI* SendProbe)(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                           PDWORD_PTR result) = SendMessageTimeoutA;

BOOL CaptureAppRefuses(HWND window) {
    if (!window || !IsWindow(window) || IsHungAppWindow(window)) return FALSE;
    const UINT probe = ProbeMessage();
    if (!probe) return FALSE;
    DWORD_PTR answer = 0;
    SetLastError(0);
    if (SendProbe(window, probe, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG, ProbeTimeoutMs, &answer))
        return FALSE;
    return GetLastError() == ERROR_ACCESS_DENIED;
}
