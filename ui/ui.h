// The map of the user interface: every entry point one file of ui/ offers the
// others, grouped by the file that owns it. Everything here runs on the UI
// thread unless its comment says otherwise.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "recorder/dv_rate.h"
#include "recorder/ports.h"
#include "reservations/reservation.h"

// The id of the program's one tray icon, in every record sent to the shell.
const UINT TrayIconId = 1;

// The local wall clock now, in the ticks reservations are kept in; 0 when it
// cannot be read.
inline uint64_t LocalNow(void) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    FILETIME time;
    return SystemTimeToFileTime(&now, &time) ? FileTimeTicks(time) : 0;
}

// Private messages of MainWindow.
const UINT WM_APPEXIT = 0x7FFF;     // end the program in order (wParam, lParam 0)
const UINT WM_TRAYNOTIFY = 0x7FFE;  // the tray icon's mouse messages, in lParam
const UINT WM_TRAYRETRY = WM_APP + 1;  // an add of the tray icon failed: retry on a timer
const UINT WM_WAKEREARM = WM_APP + 2;  // RecorderThread wrote a reservation back: arm the wake timer anew
const UINT WM_EDITORFIELDS = WM_APP + 3;  // EnableEditorFields(wParam) on the UI thread, sent by RecorderThread
const UINT WM_CODEPAGENOTICE = WM_APP + 4;  // the start has ended in the tray: ShowCodePageNotice
const UINT WM_USERNOTICE = WM_APP + 20;  // NotifyUser has a notification to show: OnUserNotice
const UINT WM_HOLDCHANGED = WM_APP + 30;  // RecorderThread took or let go the session-end hold: FollowRecordingHold
const UINT WM_SECONDSTART = WM_APP + 31;  // a second start on this list was the user's: OpenFromNotice
const UINT WM_AFTERRECORDING = WM_APP + 40;  // an occurrence's files (lParam) for the program run after it

// dpi.cpp: the DPI windows are laid out at.
const UINT BaseDpi = 96;  // the DPI every figure in pixels is given for
// GetDpiForWindow where the system has it, else the screen's LOGPIXELSX.
UINT WindowDpi(HWND window);
// pixels at fromDpi, at toDpi (rounded to the nearest); unchanged when either
// is 0.
int ScaleToDpi(int pixels, UINT fromDpi, UINT toDpi);
// Icon 103 at the system's small or large icon size (LIM_SMALL, LIM_LARGE):
// by LoadIconMetric, found in comctl32 by name, else LoadImageA at the size
// of SM_CXSMICON or SM_CXICON. The caller destroys it.
const int IconMetricSmall = 0;
const int IconMetricLarge = 1;
HICON LoadAppIcon(int metric);
// How LoadIconMetric is found in comctl32 by name; tests put a stand-in here.
extern FARPROC (*LookUpComctl32Function)(const char* name);
// For a dialog the program lays out itself when its DPI changes: the dialog
// manager told (SetDialogDpiChangeBehavior, found by LookUpUser32Function;
// Windows 10 1703 on) to neither resize it nor move, resize or refont its
// controls. Nothing on a system without the call.
void KeepDialogDpiLayoutOurs(HWND dialog);

// main_window.cpp: MainWindow, its start-up and its exit.
extern HINSTANCE AppInstance;
extern const char* AppCommandLine;
extern HWND MainWindow;          // RecorderThread reads it to reach the window
extern HWND ReservationListView; // control 1401
extern HICON AppIcon;       // large: the window's big icon and the About box
extern HICON AppSmallIcon;  // small: the tray and the window's caption
extern HMENU TrayMenu;
extern int32_t ListMargins[2];   // list view's right and bottom edges to the client area's
extern UINT MainWindowDpi;       // the DPI ListMargins and the list's columns are in
// Start-up's measure of ListMargins, at the window's DPI as it is now.
void MeasureListMargins(HWND window);
// WM_SIZE: the list keeps its top-left corner and its margins.
void OnMainWindowSize(HWND window, WPARAM kind);
// WM_DPICHANGED: every control's place and the font rescaled to dpi (the
// dialog manager is told to leave them alone), the margins and the columns
// too, then the window on the suggested rectangle.
void OnMainWindowDpiChanged(HWND window, UINT dpi, const RECT* suggested);
INT_PTR CALLBACK MainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// At most one pending message for MainWindow or its controls; non-zero when
// one was dispatched. Never waits.
BOOL PumpOneMessage(void);
// Waits up to milliseconds, serving meanwhile the messages other threads send
// to this thread's windows (and returning once it has); posted messages and
// input stay queued. The table's growth waits for pins through it, since
// RecorderThread may hold a pin while it waits for the UI thread.
void WaitServingSentMessages(DWORD milliseconds);

// list_view.cpp: the reservation list.
struct ReportColumn {
    const char* Title;
    int Width;  // pixels at 96 DPI
};
// Left-aligned columns, sub-item number = column number, their widths at the
// list's DPI.
void InsertReportColumns(HWND list, const ReportColumn* columns, int count);
// The first count columns' widths as they are now (a user may have dragged
// them) from fromDpi to toDpi.
void RescaleReportColumns(HWND list, int count, UINT fromDpi, UINT toDpi);
void InsertListColumns(void);
const int ListColumnCount = 5;
// A row at index, its texts from the table on demand; non-zero when inserted.
BOOL InsertListRow(int32_t index);
// Plugs the list view into the list-file code (row removal and insertion).
void AttachListView(void);
// A header click: the rows and the table in the order of the updated keys,
// the editor's reservation selected, focused and in view under its new row.
void SortByColumn(int column);
// WM_NOTIFY from the list view.
void OnListViewNotify(const NMHDR* header);
// For the exit's DestroyWindow, once the list is saved: the list view is
// destroyed without freeing its rows, which the process's end releases.
void LeaveListRowsToProcessEnd(void);

// editor.cpp: the editor at the top of MainWindow.
extern SYSTEMTIME EditorTime;
// EnableWindow on the fields a running recording keeps as they are; a
// focused field that is disabled hands the focus on to the next control.
// Called from RecorderThread too, which has it run on the UI thread.
void EnableEditorFields(BOOL enable);
// WM_COMMAND from the editor's controls (1001-1007, 1101, 9002, 9003, and
// 1302-1308 with EN_CHANGE); non-zero when id was one of them.
BOOL OnEditorCommand(WORD id, WORD notification);

// The message for a chosen path longer than a reservation's 259 bytes.
inline constexpr char NameTooLongText[] = "録画ファイル名が長すぎます.\n";

// drive_panel.cpp: the panel under the file chooser.
struct DriveSpaceEntry {
    int32_t Fixed;
    uint32_t Letter;
    uint64_t FreeBytes;        // all bits set: the free-space query is missing or failed
    int32_t FreeMinutes;       // -1 then
    int32_t RemainingMinutes;  // or MinutesUnavailable
    int32_t ReservedMinutes;   // or MinutesUnavailable
};
const int32_t MinutesUnavailable = (int32_t)0x80000000u;
// One row per letter, filled afresh each time the panel opens, then sorted.
extern DriveSpaceEntry DriveSpaceTable[26];
UINT_PTR CALLBACK DrivePanelHook(HWND panel, UINT message, WPARAM wParam, LPARAM lParam);
// Minutes active reservations will record onto the drive, as the recorder
// counts them: a disabled one and a Once that already has its outcome add
// nothing; the one being recorded adds what is left of it, rounded up.
int32_t ReservedMinutesOn(const Reservation* records, int32_t count, uint32_t letter);
// What stays free once they are recorded: free less reserved, below zero when
// they will not fit; MinutesUnavailable when either figure is unknown (a free
// figure of -1, or MinutesUnavailable).
int32_t RemainingMinutesOf(int32_t freeMinutes, int32_t reservedMinutes);
// Fixed drives first, the most free space at the top, then the fewest
// reserved minutes, then the letter.
bool DriveGoesFirst(const DriveSpaceEntry& a, const DriveSpaceEntry& b);
// The text of one cell of the drive list.
void FormatDriveCell(const DriveSpaceEntry* entry, int column, char* text, int size);
// Decimal with a comma between groups of three digits, at most 26 characters.
const char* FormatByteCount(uint64_t count, char* text, size_t size);

// tray.cpp: the tray icon, its menu and the options it switches.
extern volatile LONG TrayIconAdded;
// A tip (cut to 63 bytes on a character boundary) adds or updates the icon;
// null removes it. Also called from RecorderThread (the status line).
void SetTrayIcon(const char* tip);
// SetTrayIcon with the tip of the status line as it is now.
void ShowStatusInTray(void);
// The shell's notification call; tests put a stand-in here.
extern BOOL(WINAPI* ShellNotifyIcon)(DWORD message, PNOTIFYICONDATAA data);
// The message the shell broadcasts when it (re)creates the taskbar.
extern UINT TaskbarCreatedMessage;
// Registers it, and lets it through to MainWindow from the shell when we run
// with more privileges than the shell (AllowTaskbarCreated).
void RegisterTaskbarCreated(void);
// TaskbarCreatedMessage let through the message filter of window: by
// ChangeWindowMessageFilterEx, else the process-wide ChangeWindowMessageFilter,
// else (systems without a filter) nothing is needed.
void AllowTaskbarCreated(HWND window);
// A function of a module this process has loaded, by name; null without it.
FARPROC LookUpLoadedFunction(const char* module, const char* name);
// How those two are found in user32 by name; tests put a stand-in here.
extern FARPROC (*LookUpUser32Function)(const char* name);
void OnTaskbarCreated(void);
void OnTrayRetry(void);
void OnTrayTimer(void);
void OnTrayNotify(LPARAM mouseMessage);
void OnMainWindowRightButton(void);
// Menu commands 30000-30005, 30010, 30020, 40001, 40003; non-zero when id was one of them.
BOOL OnMenuCommand(WORD id);
// Centres window on the cursor inside the area the taskbar leaves free.
void PlaceNearCursor(HWND window);

// wake_timer.cpp: the waitable timer that wakes the machine for the next
// reservation (option WakeForReservations).
// The platform's waitable-timer calls; tests put stand-ins here.
struct WakeTimerCalls {
    HANDLE(WINAPI* Create)(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, LPCSTR name);
    BOOL(WINAPI* Set)(HANDLE timer, const LARGE_INTEGER* due, LONG period, PTIMERAPCROUTINE completion,
                      LPVOID argument, BOOL resume);
    BOOL(WINAPI* Cancel)(HANDLE timer);
    BOOL(WINAPI* Close)(HANDLE handle);
};
extern WakeTimerCalls WakeTimerApi;
// MainWindow's WM_TIMER id of the minute check (the tray's retry is 1).
const UINT_PTR WakeCheckTimer = 2;
// Arms the timer for the next reservation, or cancels it when the option is
// off or nothing is pending; asks the platform only when the moment changed.
// Called after every change of the table and by the minute check.
void RearmWakeTimer(void);
// The option was switched: the minute check and the timer follow it.
void OnWakeOptionChanged(void);
// The minute check's WM_TIMER: the timer armed anew, the plan checked daily.
void OnWakeCheckTimer(void);
// RecorderThread wrote a reservation back (an outcome, an occurrence moved
// on): posts WM_WAKEREARM, once until it has been handled. Any thread.
void AskWakeRearm(void);
// At exit: the timer cancelled and closed.
void CloseWakeTimer(void);

// start_with_windows.cpp: Windows starts Tarvolin again with this run's list
// at sign-in (the value RunValueName under HKEY_CURRENT_USER's RunKeyPath,
// unless its record of that name under StartupApprovedKeyPath turns it off)
// and after an update restart (the system's application restart).
inline constexpr char RunValueName[] = "Tarvolin";
inline constexpr char StartWriteFailedText[] = "Windowsの起動時にTarvolinを起動する設定を書き込めませんでした。";
inline constexpr char StartRemoveFailedText[] = "Windowsの起動時にTarvolinを起動する設定を削除できませんでした。";
// The question before a value that starts another list or another exe is
// replaced (%s: the value's command now, then this run's).
inline constexpr char StartReplaceFormat[] =
    "Windowsの起動時には、次のように起動する設定になっています。\n%s\n\nこれを次のように置き換えますか?\n%s";
// The Run key and the approval records of its values (Task Manager's and
// Settings' "disabled"); tests point them at keys of their own.
extern const char* RunKeyPath;
extern const char* StartupApprovedKeyPath;
const size_t StartCommandSize = 1024;
// Start-up's list path, taken once, before anything can move the current
// folder (the file chooser does): SetReservationListPath from the arguments,
// made full against the folder the program was started in. The load, the
// log, the Run value and the restart registration all name that file. Sets
// ListPathNamed, and ListCreatedBySave for a list the arguments named. Non-zero
// when the path named was too long, as given or once full (over 291 bytes, or
// more than Windows makes full): the Windows folder's list is set instead.
int TakeListPath(const char* arguments);
// The arguments of this run named a list (they were not blank).
extern int ListPathNamed;
// What a start by Windows is given after the exe: this run's list path,
// quoted, when the run was given one; empty when not. 0 (and empty) when it
// does not fit.
int FormatStartArguments(char* text, size_t size);
// The Run value: the exe's full path quoted, then those arguments.
int FormatStartCommand(char* text, size_t size);
// Non-zero when the Run value starts this exe on this run's list (both
// compared full, without regard to case; a value without a list starts the
// Windows folder's) and its approval record does not turn it off.
int StartsWithWindows(void);
// The menu item's check mark from the registry as it is now (the menu is
// opening: WM_INITMENUPOPUP).
void MarkStartWithWindows(void);
// Menu command IDM_START_WITH_WINDOWS, by what the registry holds now: this
// run's value removed (with its approval record), or turned on again when it
// is turned off; without a value, this run's written; a value that starts
// something else replaced once the user has said Yes. A failure in a message
// box.
void ToggleStartWithWindows(void);
// How RegisterApplicationRestart is found in kernel32 by name; tests put a
// stand-in here.
extern FARPROC (*LookUpKernel32Function)(const char* name);
// At start-up: restarted after an update, with the same arguments. 0 when the
// system has no application restart or refused.
int RegisterForRestart(void);
// wake_check.cpp: whether the power plan lets Windows wake for timers.
const int WakeRefusedOnAc = 1;  // on mains power
const int WakeRefusedOnDc = 2;  // on battery
inline constexpr char WakeRefusedFormat[] =
    "電源プランの「スリープ解除タイマーの許可」が%sに「有効」になっていないため、予約録画の前にスリープから復帰できません。";
const size_t WakeRefusedSize = 256;
// The power calls found by name (powrprof.dll); tests put a stand-in here.
extern FARPROC (*LookUpPowerFunction)(const char* name);
// The box shown when the user has just turned the option on; tests put a
// stand-in here.
extern int(WINAPI* WakeNoticeBox)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// Said once a run instead of the plan's refusals on a machine whose sleep is
// Modern Standby: desktop programs are held there and its timers are not
// the S3/S4 wake the option relies on.
inline constexpr char ModernStandbyWakeText[] =
    "このパソコンのスリープはモダン スタンバイのため、スリープ中は予約録画のために復帰できません。予約録画の前はスリープさせないでください。";
// What the machine's power capabilities (GetPwrCapabilities) say of it.
const int MachineModernStandby = 1;  // its sleep is S0 low-power idle (AoAc)
const int MachineHasBattery = 2;     // a system battery (or a UPS) is there
// Those bits; -1 when the capabilities cannot be read.
int WakeMachineTraits(void);
// The active plan's refusals (WakeRefusedOnAc, WakeRefusedOnDc), 0 when both
// allow; -1 when it cannot be told (no such calls, or none read).
int WakeTimersRefused(void);
// The refusals that matter on a machine of those traits: on battery only
// where there is one (a machine not known is judged on both).
int RefusalsThatMatter(int refused, int traits);
// The notice for refused; 0 (and nothing written) when it is 0 or -1.
int FormatWakeRefusal(int refused, char* text, size_t size);
// Checks now: a refusal not yet told is logged, and shown in a box when
// userTurnedOn, else as a notification from the tray icon.
void CheckWakeTimers(BOOL userTurnedOn);
// Start-up is about to restore the option on: its switch is no user's.
void ExpectWakeOptionRestored(void);
// The option was switched (OnWakeOptionChanged): checked when it went on.
void OnWakeOptionSwitched(void);
// The minute check: again once a day while the option is on.
void CheckWakeTimersDaily(void);
// Said once a run, in the log and from the tray, when Windows takes the timer
// but cannot resume the machine for it.
inline constexpr char WakeUnsupportedText[] =
    "このパソコンはスリープ解除タイマーに対応していないため、予約録画の前にスリープから復帰できません。予約録画の前はスリープさせないでください。";
// Whether what SetWaitableTimer left as the last error, after it succeeded,
// says the machine will not be resumed: ERROR_NOT_SUPPORTED, or the same
// status as its own message (ERROR_TIMER_RESUME_IGNORED, as Wine gives it).
int ResumeIgnored(DWORD lastError);
// RearmWakeTimer's SetWaitableTimer succeeded and left lastError: a timer
// that cannot resume the machine is told, once a run.
void OnWakeTimerArmed(DWORD lastError);
// As at the start of a run: what is said once a run (Modern Standby, a timer
// that cannot resume) is said again. Tests begin each case here.
void ForgetWakeNoticesTold(void);

// power_events.cpp: sleep, resume and clock changes.
// WM_POWERBROADCAST: a resume is logged once, RecorderThread (ticking on
// recorderClock) looks at once, and the wake timer is armed anew.
void OnPowerBroadcast(WPARAM event, const ClockPort* recorderClock);
// WM_TIMECHANGE: the wake timer armed anew for the clock or zone as it is now.
void OnTimeChange(void);
inline constexpr char ResumedText[] = "スリープから復帰しました";

// overlap_question.cpp: Add's and Change's question before a reservation that
// would record while another one does is stored.
// TRUE when candidate may be stored: it overlaps no other reservation (but
// the row at skip), or the user answered Yes.
BOOL ConfirmNoOverlap(const Reservation* candidate, int32_t skip);

// code_page_notice.cpp: the notice that the ANSI code page is not the texts'.
const UINT ProgramCodePage = 932;
inline constexpr char CodePageNoticeFormat[] =
    "コードページが932(日本語)ではありません(%u)。文字や録画ファイル名が化けることがあります。";
const size_t CodePageNoticeSize = 160;
// The code page the ANSI calls use (GetACP); tests put a stand-in here.
extern UINT(WINAPI* ActiveCodePage)(void);
// The shell's wide notification call, for the notice's balloon; tests put a
// stand-in here.
extern BOOL(WINAPI* ShellNotifyIconWide)(DWORD message, PNOTIFYICONDATAW data);
// The notice for the code page in use; 0 (and nothing written) when it is 932.
int FormatCodePageNotice(char* text, size_t size);
// At start-up, once the log option is known and before RecorderThread: the
// notice as a log line. Non-zero when the code page is not 932.
int NoteCodePage(void);
// Once the start has ended in the tray: the notice as a balloon from the
// tray icon. Nothing when the code page is 932.
void ShowCodePageNotice(void);

// shutdown_block.cpp: a session end held back while a recording is in hand.
struct RecordingHold;
inline constexpr char ShutdownReasonRecordingFormat[] = "録画中です: %s 残り %ld分";
inline constexpr char ShutdownReasonLeadFormat[] = "録画の準備中です: %s 開始まで %ld分";
inline constexpr char SessionEndHeldLogFormat[] = "Windowsの終了を保留しました (%s)";
inline constexpr char LogOffHeldLogFormat[] = "ログオフを保留しました (%s)";
const size_t ShutdownReasonSize = 340;
// MainWindow's WM_TIMER id of the reason's refresh (the tray's retry is 1,
// the wake check 2).
const UINT_PTR ShutdownReasonTimer = 9;
// Whether WM_QUERYENDSESSION's lParam says Windows ends the session without
// the user's choice (or for a reason this program does not know).
int SessionEndIsForced(LPARAM flags);
// The reason for hold at local time now (the name part of the reservation's
// template, the minutes left or until the start, a part minute as a full
// one); 0 (and nothing written) when nothing is held.
int FormatShutdownReason(const RecordingHold* hold, uint64_t now, char* text, size_t size);
// RecorderThread took the hold or let it go (published already): posts
// WM_HOLDCHANGED, once until it has been handled. Any thread.
void AskHoldFollow(void);
// WM_HOLDCHANGED, and the refresh timer: while a recording is in hand the
// reason is set (ShutdownBlockReasonCreate, found by LookUpUser32Function)
// with the text of the minute, and the timer runs; once nothing is held the
// reason is cleared (ShutdownBlockReasonDestroy) and the timer stops.
void FollowRecordingHold(void);
// WM_QUERYENDSESSION: FALSE when the session end is held back (the refusal
// logged; the reason is already set), TRUE when it may go on. Sets nothing.
BOOL OnQueryEndSession(LPARAM flags);
// The refresh timer's WM_TIMER: FollowRecordingHold.
void OnShutdownReasonTimer(void);
// notice.cpp: notifications from the tray icon (option NotifyUserEnabled).
// A balloon from the tray icon: title and text in code page 932, turned into
// UTF-16 so that they read right whatever the ANSI code page; infoFlags
// NIIF_INFO or NIIF_WARNING. Nothing on a shell without balloons.
void ShowTrayBalloon(const char* title, const char* text, DWORD infoFlags);
// Whether the shell shows balloons (shell32 5.0 on); tests put a stand-in here.
extern BOOL (*ShellShowsBalloons)(void);
// The milliseconds the joining rule is measured in; tests put a stand-in here.
extern DWORD(WINAPI* NoticeClock)(void);
// MainWindow's WM_TIMER id of the end of a joining minute.
const UINT_PTR NoticeJoinTimer = 20;
// Repeats of one kind this soon after its last notification are joined into
// the next one.
const DWORD NoticeJoinMilliseconds = 60000;
// Tells the user of an event of kind (a NoticeKind) with a 932 text, when
// the option is on. Any thread: it only notes the event and posts
// WM_USERNOTICE; the balloon is shown on the UI thread. The first event of a
// kind is shown at once; repeats within NoticeJoinMilliseconds of it are held
// and shown as one, with their count, when that minute is over (or with the
// next event after it).
void NotifyUser(int32_t kind, const char* text);
// WM_USERNOTICE: the notifications noted, and the timer for those held.
void OnUserNotice(void);
// NoticeJoinTimer: the held notifications whose minute is over.
void OnNoticeTimer(void);
// The option was turned off: whatever is noted or held is dropped.
void DropNotices(void);
// A click on a notification: MainWindow shown, restored and in front.
void OpenFromNotice(void);

// one_copy.cpp: one running copy per reservation list.
// A start on the list this copy runs on was told of, and ends.
inline constexpr char SecondStartLogFormat[] = "同じ予約ファイルでTarvolinがもう一つ起動されました。そちらは終了します (%s)";
// The same, and this copy's window is opened for the user who started it.
inline constexpr char SecondStartOpenedLogFormat[] =
    "同じ予約ファイルでTarvolinがもう一つ起動されました。そちらは終了し、ウインドウを開きます (%s)";
const size_t ListFullPathSize = 1024;  // a list's full path, in bytes
const size_t ListKeySize = 1024;       // its key, in UTF-16 units
// A start this soon after the session's sign-in (or, when the session cannot
// tell, after the system's start) is taken for one Windows made.
const ULONGLONG SignInStartMilliseconds = 5 * 60 * 1000;
// The milliseconds since this session's sign-in; FALSE when the system cannot
// tell. Tests put a stand-in here.
extern BOOL (*SessionSignInAge)(ULONGLONG* milliseconds);
// The milliseconds since the system started. Tests put a stand-in here.
extern ULONGLONG (*SystemUpTime)(void);
// A list path's full path (GetFullPathNameA, as the start-up makes it; the
// path itself when that fails) and its key: that path in UTF-16,
// upper-cased. 0 when there is no path or it does not fit.
int FormatListKey(const char* path, char* full, size_t fullSize, WCHAR* key, size_t keyCount);
// The name of the mutex a copy running on the key's list holds, in the
// session's namespace.
void FormatListMutexName(const WCHAR* key, char* name, size_t size);
// Whether this start came within SignInStartMilliseconds of the sign-in.
int StartedAtSignIn(void);
// WinMain, first: the list of these arguments (by the path rule, made full)
// is claimed for this run. 0 when another copy runs on it and has been told
// (this one then ends); otherwise 1, also when the holder never answered,
// so that the start goes on as it always has.
int ClaimReservationList(const char* arguments);
// Start-up: the window marked as the list's holder, so that a second start
// finds it, and let hear from a start with fewer privileges.
void MarkListOwner(HWND window);
// WM_COPYDATA: a second start on this list; TRUE when it was this run's list
// and this run goes on (it is logged, and the window opened when the user
// started it), FALSE for anything else.
BOOL OnSecondStart(const COPYDATASTRUCT* data);

// history_window.cpp: the recording history window (menu IDM_HISTORY).
inline constexpr char HistoryCountFormat[] = "%ld件  %s";
inline constexpr char HistoryNoneYetFormat[] = "録画履歴はまだありません  %s";
inline constexpr char HistoryUnreadableFormat[] = "録画履歴を読めません  %s";
inline constexpr char HistoryDamagedFormat[] =
    "%ld件  %s\n読めない行が%ld行あります (最初は%ld行目)。その行は表示していません。ファイルは変更していません。";
inline constexpr char HistoryNoFileText[] = "この録画には録画ファイルがありません。";
inline constexpr char HistoryFileGoneFormat[] = "録画ファイルが見つかりません。\n%s";
// At start-up, once the list's path is known: HistoryFilePath for its full
// path (GetFullPathNameA).
void SetUpHistoryFile(void);
// The window, modal, over MainWindow; brought to the front when already open.
void ShowHistoryWindow(void);
INT_PTR CALLBACK HistoryDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Shows a file in its folder, selected (ILCreateFromPathW and
// SHOpenFolderAndSelectItems); tests put a stand-in here.
extern HRESULT(WINAPI* OpenFolderAndSelect)(const wchar_t* path);
// The file of a files field to show: the last that is on disk (1), else the
// first named (-1: it is gone), else none (0).
int ChooseRecordingToShow(const char* files, char* path, size_t size);
// The window's first size: 880 x 420 pixels at 96 DPI scaled to its DPI, no
// larger than its monitor's work area.
void HistoryWindowSize(HWND window, int* width, int* height);
// The selected row's recording shown in its folder, or a box that says why not.
void OpenSelectedRecording(HWND window);

// about_box.cpp
INT_PTR CALLBACK AboutDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void ShowAboutBox(void);

// ui_port.cpp: the recorder's effects on MainWindow, called on RecorderThread.
UiPort MainWindowUiPort(void);

// after_recording.cpp: the program run after each recording, with the files
// the occurrence wrote.
struct OccurrenceFiles;
// The port's RecordingDone, on RecorderThread: a copy of the files posted to
// MainWindow (WM_AFTERRECORDING). Never waits.
void PostRecordingDone(void* context, const OccurrenceFiles* files);
// WM_AFTERRECORDING: the copy handed to RunAfterRecording with the program
// as it is set now; nothing when none is set.
void OnAfterRecordingMessage(LPARAM copy);
// Starts a thread that waits (up to AfterRecordingFileWait) for CaptureApp
// to let go of each file under its full name, leaves out files that are not
// there or hold no data, and runs program with the rest: an exe with them
// as its arguments, a batch file through cmd.exe with a list file and
// TARVOLIN_FILE_COUNT, TARVOLIN_FILE_1... It logs the start and the exit
// code, and logs and tells a failure to start. The thread's handle (the
// caller closes it), or null when it could not be made (logged and told).
HANDLE RunAfterRecording(const char* program, const OccurrenceFiles* files);
extern DWORD AfterRecordingFileWait;
// Where its lines and notifications go (the log and NotifyUser); tests put
// stand-ins here. Any thread.
extern void (*AfterRecordingLog)(const char* text);
extern void (*AfterRecordingNotice)(const char* text);
// CreateProcessW, through which the program is started; tests put a stand-in
// here that notes what it was asked and passes it on.
extern BOOL(WINAPI* AfterRecordingCreateProcess)(LPCWSTR application, LPWSTR commandLine,
                                                  LPSECURITY_ATTRIBUTES process, LPSECURITY_ATTRIBUTES thread,
                                                  BOOL inherit, DWORD flags, LPVOID environment, LPCWSTR folder,
                                                  LPSTARTUPINFOW startup, LPPROCESS_INFORMATION information);

// after_recording_dialog.cpp: the tray menu's "録画後に実行するプログラム...".
// Shows the dialog over MainWindow; OK stores its path in AfterRecordingPath.
void ShowAfterRecordingDialog(void);
INT_PTR CALLBACK AfterRecordingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// keep_free_dialog.cpp: the tray menu's "空き容量を保つ...". Shows the dialog
// over MainWindow; OK stores KeepFreeEnabled and KeepFreeGB.
void ShowKeepFreeDialog(void);
INT_PTR CALLBACK KeepFreeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The floor typed: 1 with gb set when it is a whole number 1..KeepFreeGBLimit.
int ReadKeepFreeGB(const char* text, int32_t* gb);
// The box for any other.
extern const char KeepFreeGBProblem[];
