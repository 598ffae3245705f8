// The user's options, the main window's rectangle and CaptureApp's path, and
// the settings table that stores them.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <atomic>

#include "settings/settings_store.h"

// 32-bit flags that the UI thread sets and RecorderThread reads, each read and
// written whole without a lock. 0 at start, which is also their default.
extern std::atomic<int32_t> LogEnabled;
extern std::atomic<int32_t> SequenceNaming;
extern std::atomic<int32_t> TrackFileSize;
extern std::atomic<int32_t> AlwaysOnTop;
extern std::atomic<int32_t> UncheckCamLink;
// The machine is woken from sleep for the next reservation (menu item "予約録画の前にスリープから復帰する").
extern std::atomic<int32_t> WakeForReservations;
// Failures and warnings are told in notifications from the tray icon (menu
// item "録画の失敗や警告をトレイに通知する"). 1 at start: on unless turned off.
extern std::atomic<int32_t> NotifyUserEnabled;

// The store reads and writes these cells as plain 32-bit words with atomic
// operations on their address, which is what the atomic does itself.
static_assert(std::atomic<int32_t>::is_always_lock_free, "option flags must be lock-free");
static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t), "option flags must be plain words");
static_assert(alignof(std::atomic<int32_t>) == alignof(int32_t), "option flags must be plain words");

// The main window's placement in screen coordinates (the layout of RECT).
struct ScreenRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
extern ScreenRect WindowRect;

const size_t CaptureAppPathSize = 521;
extern char CaptureAppPath[CaptureAppPathSize];

// The program run after each recording with its files ("" for none), set in
// the dialog of the tray menu's "録画後に実行するプログラム...". UI thread only.
const size_t AfterRecordingPathSize = 260;
extern char AfterRecordingPath[AfterRecordingPathSize];

// Keeping free space (recorder/space_floor.h): whether the oldest recordings
// may be deleted, and the free GB (10^9 bytes) to keep on the output's disk.
const int32_t KeepFreeGBDefault = 20;
const int32_t KeepFreeGBLimit = 100000;
extern std::atomic<int32_t> KeepFreeEnabled;
extern std::atomic<int32_t> KeepFreeGB;

enum SettingRow {
    LogRow,
    SerialRow,
    TrackSizeRow,
    AlwaysTopRow,
    UncheckDVCamRow,
    LeftRow,
    TopRow,
    RightRow,
    BottomRow,
    PathRow,   // Key: CaptureApp's executable file name, stored by the launcher before each use
    WakeUpRow,
    NotifyRow,
    AfterRecordingRow,
    KeepFreeRow,    // off by default: recordings are deleted only when the user asks
    KeepFreeGBRow,
    SettingRowCount
};
extern SettingDescriptor SettingsTable[SettingRowCount];
