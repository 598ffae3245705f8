// The recorder's CaptureApp port over CaptureApp's real windows.
#pragma once
#include "recorder/ports.h"

// Every message sent to CaptureApp is bounded (SendToCaptureApp), and a read
// that got no answer says so, so a hung CaptureApp stalls RecorderThread for
// a few seconds at most and is never taken for an empty box or a lost device.
CaptureAppPort RealCaptureAppPort(void);
