// CaptureApp's main window and control layout as the launcher found them.
// Written by LaunchCaptureApp and read by RecorderThread (the same thread).
#pragma once
#include <stdint.h>

#include "platform/win32.h"

extern HWND CaptureAppWindow;    // null when CaptureApp is not under our control
extern int32_t CaptureAppLayout; // 0: file version below 3; 1 otherwise. 0 before the first launch
