// The status line: main window title and, while the window is hidden, the
// tray tip. Written by RecorderThread only; read by the UI thread.
#pragma once
#include <stddef.h>

#include "recorder/ports.h"

const size_t StatusTextSize = 340;

// The program's name: MainWindow's caption, the status line's head and the
// About box's version line.
inline constexpr char ProgramTitle[] = "Velmor Osprin Recorder";

// The last line shown. The UI thread reads it through ReadStatusText.
extern char StatusText[StatusTextSize];

// The status formats; each "%ld" takes a long.
inline constexpr char NoReservationStatus[] = "予約なし";
inline constexpr char CountdownStatus[] = "開始まで %ld時間 %ld分 %ld秒";
inline constexpr char CountdownPastStatus[] = "開始まで - %ld時間 %ld分 %ld秒";
inline constexpr char DeviceMissingStatus[] = "DV機器未接続 / 残り %ld時間 %ld分 %ld秒";
inline constexpr char FileStalledStatus[] = "録画ファイル停止 / 残り %ld時間 %ld分 %ld秒";
inline constexpr char CapturingStatus[] = "録画中 %ld時間 %ld分 %ld秒 / 残り %ld時間 %ld分 %ld秒";
inline constexpr char RecordingEndedStatus[] = "録画終了";
inline constexpr char RecordingAbortedStatus[] = "録画中止";
inline constexpr char RemainingStatus[] = "残り %ld時間 %ld分 %ld秒";
// Warnings before the status while CaptureApp cannot be started or driven.
inline constexpr char CaptureAppNeedsElevationWarning[] = "V-Osprin.exe起動不可 (要管理者権限)";
inline constexpr char CaptureAppRefusesWarning[] = "V-Osprin.exe操作不可 (管理者として実行中)";

// "Velmor Osprin Recorder / " + file-name part of CurrentReservation.FileName
// + " " + the status formatted from format and up to eight arguments. Sets the
// title through ui and, while the main window is hidden, the tray tip (the
// same line). Runs on RecorderThread.
void ShowStatus(const UiPort* ui, const char* format, long a1 = 0, long a2 = 0, long a3 = 0,
                long a4 = 0, long a5 = 0, long a6 = 0, long a7 = 0, long a8 = 0);

// The same with a warning before the status. The title keeps its order
// (program, file, warning, status); the tray tip, of which the tray shows
// only 63 bytes, begins with the warning and leaves the program's name out:
// warning + " " + file-name part + " " + status.
void ShowWarnedStatus(const UiPort* ui, const char* warning, const char* format, long a1 = 0, long a2 = 0,
                      long a3 = 0, long a4 = 0, long a5 = 0, long a6 = 0, long a7 = 0, long a8 = 0);

// Whole copies of StatusText and of the tray tip that goes with it (cut to
// size on a character boundary), never a line that is halfway through being
// replaced.
void ReadStatusText(char* out, size_t size);
void ReadTrayTip(char* out, size_t size);
