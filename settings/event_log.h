// The event log: "Tarvolin.log" in the program's folder, one stamped line per
// step of RecorderThread's work, written only while LogEnabled is set.
#pragma once
#include <stdio.h>

#include "platform/win32.h"

// Open from the first line written while logging is on until CloseLog.
extern FILE* LogStream;

// Appends "[yyyy-mm-dd hh:mm:ss] text" and CR LF, stamped with the calendar
// fields of the local time, and flushes it to the file. Does nothing while
// LogEnabled is 0; when the file cannot be opened the line is lost and the
// next line tries again.
void WriteLogLine(const SYSTEMTIME* time, const char* text);

// Closes LogStream if it is open (the exit sequence, after RecorderThread ended).
void CloseLog();

// The event texts that take no values.
inline constexpr char CaptureAppLaunchedText[] = "V-Osprin.exe起動";
inline constexpr char CaptureAppLaunchFailedText[] = "V-Osprin.exe起動失敗";
inline constexpr char CaptureAppClosedText[] = "V-Osprin.exeが終了されました";
inline constexpr char CamLinkUncheckFailedText[] = "DVカム連動のチェックを外せません";
inline constexpr char RecordButtonFailedText[] = "録画ボタンを押せません";
inline constexpr char StopButtonFailedText[] = "停止ボタンを押せません";
inline constexpr char RecordingStoppedText[] = "録画が停止されました";
inline constexpr char DeviceLostText[] = "DV機器が切断されました";
// The watched file stopped growing while the device was there (a full disk).
inline constexpr char FileStalledText[] = "録画ファイルが大きくなりません";
// The size watch's file did not grow while CaptureApp did not answer: the
// file, then the silence's seconds and tenths.
inline constexpr char SilenceUnrecordedFormat[] = "%s V-Osprin.exeが応答しなかった%ld.%ld秒間は録画されていません";
// The machine slept (or the program was frozen) for a while during a
// capture, and the file did not go on growing: the file, then the seconds.
inline constexpr char PauseUnrecordedFormat[] =
    "%s パソコンのスリープなどでTarvolinが止まっていた%ld秒間は録画されていません";
// The wall clock moved by other than the time that passed (set by hand,
// synchronised, a time-zone change): forward or back, hours, minutes, seconds.
inline constexpr char ClockStepFormat[] = "パソコンの時計かタイムゾーンが変更され、時刻が%ld時間%ld分%ld秒%s";
inline constexpr char ClockForwardWord[] = "進みました";
inline constexpr char ClockBackWord[] = "戻りました";
// A first start well after its due: the file, then the seconds and tenths late.
inline constexpr char LateStartFormat[] = "%s 録画開始が予定より%ld.%ld秒遅れました";
inline constexpr char CaptureAppNotAnsweringText[] = "V-Osprin.exeが応答しません";
inline constexpr char CaptureAppHungAtStopText[] = "V-Osprin.exeが応答しないため停止ボタンを押せません";
// Past the wait at the end: the stop click waits in CaptureApp's queue.
inline constexpr char CaptureAppHungStopQueuedText[] =
    "V-Osprin.exeが応答しません。停止ボタンを押しました (応答が戻ると録画が止まります)";
// At the exit: the stop click waits in CaptureApp's queue for its answer.
inline constexpr char CaptureAppHungStopPostedText[] =
    "V-Osprin.exeが応答しないまま終了します。停止ボタンを押しました (応答が戻ると録画が止まります)";
inline constexpr char RecordingWillNotStopText[] = "停止ボタンを押しても録画が止まりません";
inline constexpr char FileNameFailedText[] = "ファイル名を入力できません";
// CaptureApp and Tarvolin at different privileges (one run as administrator).
inline constexpr char CaptureAppNeedsElevationText[] = "V-Osprin.exeは管理者として実行する設定のため起動できません";
inline constexpr char CaptureAppRefusesText[] = "V-Osprin.exeが管理者として実行されているため操作できません";
inline constexpr char CaptureAppRefusesAtStopText[] = "V-Osprin.exeが管理者として実行されているため停止ボタンを押せません";
inline constexpr char ElevatedBoxUnreadableText[] = "管理者として実行中のV-Osprin.exeのメッセージを読めません";
