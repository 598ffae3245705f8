// The recorder's CaptureApp port over CaptureApp's real windows.
#pragma once
#include "recorder/ports.h"

// Every message sent to CaptureApp is bounded (SendToCaptureApp): a hung
// CaptureApp makes reads come back empty (a status box then reads as a lost
// device, the camera-link box as unticked, so it is left alone) and a close
// attempt fail, instead of stalling RecorderThread.
CaptureAppPort RealCaptureAppPort(void);
