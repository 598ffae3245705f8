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
