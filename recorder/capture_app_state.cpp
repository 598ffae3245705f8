/*
 * Holds the window and layout that control lookups and clicks use.
 */
#include "recorder/capture_app_state.h"

HWND CaptureAppWindow = nullptr;
int32_t CaptureAppLayout = 0;
