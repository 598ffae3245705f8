/*
 * Holds the option values and the table that ties each one to a section and key of the INI file.
 * Rows point straight at these variables, so ReadSetting and WriteSetting work on the live values.
 * The rows must stay in the order of SettingRow.
 */
#include "settings/options.h"

// With 0 as the value before the read, ReadYesNo turns a flag on only for "Yes", in any case.
std::atomic<int32_t> LogEnabled{0};
std::atomic<int32_t> SequenceNaming{0};
std::atomic<int32_t> TrackFileSize{0};
std::atomic<int32_t> AlwaysOnTop{0};
std::atomic<int32_t> UncheckCamLink{0};
std::atomic<int32_t> WakeForReservations{0};
// Starting from 1 reverses the test: only "No" turns it off, so "0" or an empty value leaves it
// on.
std::atomic<int32_t> NotifyUserEnabled{1};
std::atomic<int32_t> KeepFreeEnabled{0};
// Text without a leading number keeps the default, while "50GB" reads as 50.
std::atomic<int32_t> KeepFreeGB{KeepFreeGBDefault};

// Zeroed at start; each edge is read by its own row, so one missing key leaves only that edge
// unchanged.
ScreenRect WindowRect;
char CaptureAppPath[CaptureAppPathSize];
char AfterRecordingPath[AfterRecordingPathSize];

// Each row's default is its own variable, so a missing key keeps what the
// variable holds before the read.
SettingDescriptor SettingsTable[SettingRowCount] = {
    {"Program", "Log", &LogEnabled, &LogEnabled, nullptr, SettingYesNo},
    {"Program", "Serial", &SequenceNaming, &SequenceNaming, nullptr, SettingYesNo},
    {"Program", "TrackSize", &TrackFileSize, &TrackFileSize, nullptr, SettingYesNo},
    {"Window", "AlwaysTop", &AlwaysOnTop, &AlwaysOnTop, nullptr, SettingYesNo},
    {"Window", "UncheckDVCam", &UncheckCamLink, &UncheckCamLink, nullptr, SettingYesNo},
    {"Window", "Left", &WindowRect.left, &WindowRect.left, nullptr, SettingSigned | SettingLong},
    {"Window", "Top", &WindowRect.top, &WindowRect.top, nullptr, SettingSigned | SettingLong},
    {"Window", "Right", &WindowRect.right, &WindowRect.right, nullptr, SettingSigned | SettingLong},
    {"Window", "Bottom", &WindowRect.bottom, &WindowRect.bottom, nullptr, SettingSigned | SettingLong},
    {"Path", nullptr, CaptureAppPath, CaptureAppPath, nullptr, SettingText | CaptureAppPathSize},
    {"Program", "WakeUp", &WakeForReservations, &WakeForReservations, nullptr, SettingYesNo},
    {"Program", "Notify", &NotifyUserEnabled, &NotifyUserEnabled, nullptr, SettingYesNo},
    {"Program", "AfterRecording", AfterRecordingPath, AfterRecordingPath, nullptr,
     SettingText | AfterRecordingPathSize},
    {"Program", "KeepFree", &KeepFreeEnabled, &KeepFreeEnabled, nullptr, SettingYesNo},
    {"Program", "KeepFreeGB", &KeepFreeGB, &KeepFreeGB, nullptr, SettingLong},
};
