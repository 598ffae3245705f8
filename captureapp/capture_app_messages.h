// Messages sent to CaptureApp's windows. CaptureApp is another process and may
// hang; a plain SendMessageA to a hung window would block the caller forever,
// so every sent message is bounded.
#pragma once
#include <windows.h>

// How long one sent message may wait for CaptureApp's answer.
const UINT CaptureAppSendTimeoutMs = 3000;

// Sends msg to window and waits at most CaptureAppSendTimeoutMs, or not at all
// when the window's thread is already known to be hung. While waiting, the
// caller still handles messages sent to its own windows, so CaptureApp
// sending back to us cannot deadlock the two. Returns non-zero with the
// window's answer in *result (when result is not null); 0 when the window
// did not answer in time, is hung or no longer exists.
BOOL SendToCaptureApp(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

// The platform's SendMessageTimeoutA, through which the refusal probe is
// sent: a test puts a refusing one in its place, as nothing under Wine
// refuses a message for a process's privileges.
extern LRESULT(WINAPI* SendProbe)(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                                  PDWORD_PTR result);

// Whether window's process refuses our messages outright, as one running
// elevated refuses those of a process that is not (User Interface Privilege
// Isolation): a probe that only such a process turns away fails at once with
// ERROR_ACCESS_DENIED. A hung window is not taken for a refusing one.
BOOL CaptureAppRefuses(HWND window);
