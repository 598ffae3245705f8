// What the recorder relies on in CaptureApp: its window's identity and the
// classes and ids of the controls it drives, per control layout.
#pragma once
#include <stdint.h>

inline constexpr char CaptureAppTitle[] = "Velmor DVビデオキャプチャ";
inline constexpr char CaptureAppClass[] = "ThunderRT6FormDC";
inline constexpr char CaptureAppExeName[] = "V-Osprin.exe";
inline constexpr char CamLinkCaption[] = "DVカム連動";

struct CaptureAppControl {
    const char* ClassName;
    int Ids[2];  // by CaptureAppLayout: 0 for file versions below 3, 1 otherwise
};

extern const CaptureAppControl FileNameBox;
extern const CaptureAppControl RecordButton;
extern const CaptureAppControl StopButton;
extern const CaptureAppControl CamLinkCheckBox;
const int StatusBoxCount = 4;
// Empty while the DV device is gone; checked in this order.
extern const CaptureAppControl StatusBoxes[StatusBoxCount];

// The control's id for the layout of the running CaptureApp (any layout other
// than 0 is taken as 1).
int ControlId(const CaptureAppControl* control, int32_t layout);
