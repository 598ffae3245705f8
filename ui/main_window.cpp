// MainWindow: the modeless dialog that is the program's only top-level
// window. Its procedure only routes messages; the start-up that loads the
// list and starts RecorderThread, the resizing, the close into the tray and
// the orderly exit live here, the rest in the files that own them.
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <algorithm>

#include "captureapp/capture_app_port.h"
#include "captureapp/launcher.h"
#include "captureapp/real_clock.h"
#include "captureapp/real_system.h"
#include "recorder/recorder_loop.h"
#include "recorder/recorder_state.h"
#include "recorder/user_notice.h"
#include "reservations/list_file.h"
#include "reservations/reservation_table.h"
#include "settings/event_log.h"
#include "settings/options.h"
#include "settings/settings_store.h"
#include "ui/resource_ids.h"
#include "ui/ui.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

HINSTANCE AppInstance;
const char* AppCommandLine = "";
HWND MainWindow;
HWND ReservationListView;
HICON AppIcon;
HICON AppSmallIcon;
HMENU TrayMenu;
int32_t ListMargins[2];
UINT MainWindowDpi = BaseDpi;

namespace {

const char AppCaption[] = "Tarvolin";
const char ThreadFailedText[] = "スレッドを作成できませんでした。実行を中止します!";
const size_t LogTextSize = 1024;

HANDLE RecorderThreadHandle;
RecorderPorts Ports;
// How far the exit sequence has got. It pumps messages while RecorderThread
// winds up, and its message boxes do too, so a session end (or a second
// "終了") can come inside it. Windows may end the process as soon as
// WM_ENDSESSION returns, and the first run cannot go on while the nested
// one waits above it on the stack; so every run waits for the thread and then
// takes over whatever step no run has taken yet. A step is taken just before
// it is done; the only waits inside one come after its file is written.
enum ExitStep { ExitNotBegun, ExitListSaved, ExitSettingsSaved, ExitDone };
ExitStep ExitReached = ExitNotBegun;
// The settings rows read from the file in this run. A box of the start-up
// serves messages, so a session end (or "終了") can run the exit before all
// of them are read; the exit writes back only what was read, and never puts
// the defaults over what the user set.
bool SettingRead[SettingRowCount];
// The command line named a list path too long to take.
int ListPathWasTooLong;

DWORD WINAPI RecorderThread(LPVOID) {
    RunRecorder(&Ports);
    return 0;
}

void Warn(const char* text, UINT icon) { MessageBoxA(MainWindow, text, AppCaption, icon); }

int32_t RestoreSetting(SettingRow row) {
    SettingRead[row] = true;
    return ReadSetting(&SettingsTable[row]);
}
void SaveSetting(SettingRow row) {
    if (SettingRead[row]) WriteSetting(&SettingsTable[row]);
}

void SetUpLengthSpin(HWND window) {
    HWND spin = GetDlgItem(window, IDC_LENGTH_SPIN);
    SendMessageA(spin, UDM_SETBUDDY, (WPARAM)GetDlgItem(window, IDC_LENGTH), 0);
    SendMessageA(spin, UDM_SETRANGE, 0, MAKELPARAM(999, 1));
    SendMessageA(spin, UDM_SETPOS, 0, MAKELPARAM(1, 0));
}

void FillKindList(HWND window) {
    HWND kinds = GetDlgItem(window, IDC_KIND);
    for (DWORD kind = Disabled; kind <= Weekend; ++kind)
        SendMessageA(kinds, CB_ADDSTRING, 0, (LPARAM)KindDisplayName(kind));
    SendMessageA(kinds, CB_SETCURSEL, Once, 0);
}

void LoadList(void) {
    // The list that opens is then not the one the command line named.
    if (ListPathWasTooLong && ReservationListPath[0]) {
        char text[LogTextSize];
        snprintf(text, sizeof text, ListPathTooLongFormat, ReservationListPath);
        Warn(text, MB_ICONQUESTION);
        if (ExitReached != ExitNotBegun) return;
    }
    // The list view would lay itself out again after every one of thousands
    // of rows; it is drawn once, when the load is done.
    SendMessageA(ReservationListView, WM_SETREDRAW, FALSE, 0);
    int loaded = LoadReservationList();
    SendMessageA(ReservationListView, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(ReservationListView, nullptr, TRUE);
    if (loaded) return;
    Warn(ListFileHandle == INVALID_HANDLE_VALUE ? ListOpenFailedText : ListReadFailedText, MB_ICONQUESTION);
}

// The load's own line, written once the log option is known and before
// RecorderThread, which writes every other line, exists.
void LogListRepairs(void) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[LogTextSize];
    if (ListPathWasTooLong && ReservationListPath[0]) {
        snprintf(text, sizeof text, ListPathTooLongLogFormat, ReservationListPath);
        WriteLogLine(&now, text);
    }
    // Never silently an empty list: a Run value or a restart would have
    // this run record nothing while the user's list is elsewhere.
    if (ListFileAwaited) {
        snprintf(text, sizeof text, ListMissingFormat, ReservationListPath);
        WriteLogLine(&now, text);
        NotifyUser(NoticeListMissing, text);
    }
    if (ListIdsReplaced <= 0) return;
    snprintf(text, sizeof text, ListIdsReplacedLogFormat, ReservationListPath, (long)ListIdsReplaced);
    WriteLogLine(&now, text);
}

void StartRecorderThread(void) {
    Ports.Clock = RealClockPort();
    Ports.CaptureApp = RealCaptureAppPort();
    Ports.Ui = MainWindowUiPort();
    Ports.System = RealSystemPort();
    DWORD id = 0;
    // Suspended until its id is published: the thread clears the id as its
    // last act and must never find it unset.
    RecorderThreadHandle = CreateThread(nullptr, 0, RecorderThread, nullptr, CREATE_SUSPENDED, &id);
    if (!RecorderThreadHandle) {
        Warn(ThreadFailedText, MB_ICONERROR);
        PostMessageA(MainWindow, WM_APPEXIT, 0, 0);
        return;
    }
    RecorderThreadId = id;
    ResumeThread(RecorderThreadHandle);
}

void KeepWindowRect(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    WindowRect = ScreenRect{rect.left, rect.top, rect.right, rect.bottom};
}

// The smallest window that holds every control of the editor whole, with the
// list's right margin beside the rightmost, and below them the list with its
// heading and its bottom margin; and no smaller than the dialog as created at
// its DPI, so that the list keeps the rows the dialog was made with: the
// window as laid out now, at its DPI.
SIZE FittingWindowSize(HWND window) {
    RECT client, frame, list;
    GetClientRect(window, &client);
    GetWindowRect(window, &frame);
    GetWindowRect(ReservationListView, &list);
    MapWindowPoints(nullptr, window, (POINT*)&list, 2);
    LONG right = 0;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (child == ReservationListView) continue;
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, window, (POINT*)&r, 2);
        if (r.right > right) right = r.right;
    }
    RECT listClient, heading = {};
    GetClientRect(ReservationListView, &listClient);
    HWND header = (HWND)SendMessageA(ReservationListView, LVM_GETHEADER, 0, 0);
    if (header) GetWindowRect(header, &heading);
    const LONG listBorders = (list.bottom - list.top) - listClient.bottom;
    const LONG width = right + ListMargins[0];
    const LONG height = list.top + listBorders + (heading.bottom - heading.top) + ListMargins[1];
    const LONG frameWidth = (frame.right - frame.left) - client.right;
    const LONG frameHeight = (frame.bottom - frame.top) - client.bottom;
    const LONG createdWidth = frame.right - frame.left;
    const LONG createdHeight = frame.bottom - frame.top;
    return SIZE{std::max(width + frameWidth, createdWidth), std::max(height + frameHeight, createdHeight)};
}

// The stored rectangle stays in pixels, and the settings do not say at which
// DPI it was stored. Above 96 DPI it may be one of a run at a lower DPI: one
// too small for the dialog at this DPI grows from its top-left corner until
// the dialog fits. At 96 DPI, the lowest, it is taken as it is.
int32_t EdgeAfter(int32_t edge, LONG size) {
    const int64_t end = (int64_t)edge + size;
    return end > INT32_MAX ? INT32_MAX : (int32_t)end;
}
void FitStoredRect(SIZE fitting) {
    if ((int64_t)WindowRect.right - WindowRect.left < fitting.cx) WindowRect.right = EdgeAfter(WindowRect.left, fitting.cx);
    if ((int64_t)WindowRect.bottom - WindowRect.top < fitting.cy) WindowRect.bottom = EdgeAfter(WindowRect.top, fitting.cy);
}

void RestorePlacement(HWND window) {
    KeepWindowRect(window);
    const SIZE fitting = FittingWindowSize(window);
    RestoreSetting(TopRow);
    RestoreSetting(LeftRow);
    RestoreSetting(RightRow);
    RestoreSetting(BottomRow);
    if (MainWindowDpi > BaseDpi) FitStoredRect(fitting);
    SendMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0);
    MoveWindow(window, WindowRect.left, WindowRect.top, WindowRect.right - WindowRect.left,
               WindowRect.bottom - WindowRect.top, TRUE);
}

void RestoreOptions(HWND window) {
    RestoreSetting(SerialRow);
    CheckDlgButton(window, SequenceNaming ? IDC_SERIAL : IDC_DATE_TIME, BST_CHECKED);
    RestoreSetting(LogRow);
    if (LogEnabled) CheckDlgButton(window, IDC_LOG, BST_CHECKED);
    // Each posted command finds its item unchecked, so it checks the item
    // and leaves the option at 1.
    int32_t alwaysTop = RestoreSetting(AlwaysTopRow);
    int32_t uncheck = RestoreSetting(UncheckDVCamRow);
    int32_t trackSize = RestoreSetting(TrackSizeRow);
    int32_t wakeUp = RestoreSetting(WakeUpRow);
    int32_t notify = RestoreSetting(NotifyRow);
    RestoreSetting(AfterRecordingRow);
    RestoreSetting(KeepFreeRow);
    RestoreSetting(KeepFreeGBRow);
    if (alwaysTop) PostMessageA(window, WM_COMMAND, IDM_ALWAYS_ON_TOP, 0);
    if (uncheck) PostMessageA(window, WM_COMMAND, IDM_UNCHECK_CAMLINK, 0);
    if (trackSize) PostMessageA(window, WM_COMMAND, IDM_TRACK_SIZE, 0);
    // Its command also arms the wake timer for the list just loaded.
    if (wakeUp) {
        ExpectWakeOptionRestored();
        PostMessageA(window, WM_COMMAND, IDM_WAKE_UP, 0);
    }
    if (notify) PostMessageA(window, WM_COMMAND, IDM_NOTIFY, 0);
}

void OnInitDialog(HWND window) {
    MainWindow = window;
    MarkListOwner(window);
    Reservations.PinWait = WaitServingSentMessages;
    ReservationListView = GetDlgItem(window, IDC_RESERVATION_LIST);
    LauncherOwner = window;
    // The program lays the window out itself at a DPI change.
    KeepDialogDpiLayoutOurs(window);
    AppIcon = LoadAppIcon(IconMetricLarge);
    AppSmallIcon = LoadAppIcon(IconMetricSmall);
    SendMessageA(window, WM_SETICON, ICON_BIG, (LPARAM)AppIcon);
    SendMessageA(window, WM_SETICON, ICON_SMALL, (LPARAM)AppSmallIcon);
    TrayMenu = LoadMenuA(AppInstance, MAKEINTRESOURCEA(IDM_TRAY_MENU));
    SetUpLengthSpin(window);
    ListPathWasTooLong = TakeListPath(AppCommandLine);
    SetUpHistoryFile();
    RegisterForRestart();
    MeasureListMargins(window);
    SetWindowLongA(ReservationListView, GWL_STYLE,
                   GetWindowLongA(ReservationListView, GWL_STYLE) | LVS_SHOWSELALWAYS);
    InsertListColumns();
    FillKindList(window);
    AttachListView();
    LoadList();
    // The exit ran inside one of the load's boxes: the window is gone.
    if (ExitReached != ExitNotBegun) return;
    // The log option before the thread, so that its first tick is logged too:
    // that tick marks what went by while the program was not running.
    RestoreSetting(LogRow);
    // And the notification option, so that what that tick finds missed is
    // told, or not, as the user chose.
    RestoreSetting(NotifyRow);
    LogListRepairs();
    const int foreignCodePage = NoteCodePage();
    StartRecorderThread();
    RestorePlacement(window);
    RestoreOptions(window);
    RegisterTaskbarCreated();
    PostMessageA(window, WM_CLOSE, 0, 0);
    // After the close, which adds the tray icon the balloon comes from.
    if (foreignCodePage) PostMessageA(window, WM_CODEPAGENOTICE, 0, 0);
}

void OnClose(HWND window) {
    ShowWindow(window, SW_HIDE);
    ShowStatusInTray();
}

// Dispatches MainWindow's messages (among them the ones RecorderThread sends
// and waits for) until the thread has wound up any recording. Between
// messages it waits for the next one or for the thread's end instead of
// spinning, never longer than a moment. The launcher's chooser, open on
// RecorderThread, would hold the thread (and with it the exit) until a user
// answered it: it is cancelled.
void WaitForRecorderThread(void) {
    while (RecorderThreadId != 0) {
        CancelCaptureAppChooser(RecorderThreadId);
        // The id is set only once the thread's handle is there.
        if (!PumpOneMessage()) MsgWaitForMultipleObjects(1, &RecorderThreadHandle, FALSE, 50, QS_ALLINPUT);
    }
}

void SaveList(void) {
    if (ListFileHandle != INVALID_HANDLE_VALUE || ListFileAwaited) {
        if (!SaveReservationList()) Warn(ListWriteFailedText, MB_ICONQUESTION);
        CloseReservationList();
    } else if (Reservations.Count > 0) {
        Warn(ListNotSavedText, MB_ICONQUESTION);
    }
}

void SaveSettings(HWND window) {
    SaveSetting(LogRow);
    SaveSetting(SerialRow);
    SaveSetting(AlwaysTopRow);
    SaveSetting(UncheckDVCamRow);
    SaveSetting(TrackSizeRow);
    SaveSetting(WakeUpRow);
    SaveSetting(NotifyRow);
    SaveSetting(AfterRecordingRow);
    SaveSetting(KeepFreeRow);
    SaveSetting(KeepFreeGBRow);
    if (!IsIconic(window) && !IsZoomed(window)) {
        KeepWindowRect(window);
        SaveSetting(LeftRow);
        SaveSetting(TopRow);
        SaveSetting(RightRow);
        SaveSetting(BottomRow);
    }
    FlushSettingsFile();
}

// The controls' places and the font as the dialog was made, at the DPI it
// was made at. Every DPI change scales from them, not from the last one, so
// that a window taken to another screen and back has every control on its
// pixel again. The list's size is not kept: its margins give it.
struct ControlPlace {
    HWND Control;
    RECT Rect;
};
const int MadePlaceMax = 64;
ControlPlace MadePlaces[MadePlaceMax];
int MadePlaceCount;
HWND MadeWindow;  // whose they are
LOGFONTA MadeFont;
bool MadeFontKnown;
UINT MadeDpi;
// The font made for the DPI the window is at now; the dialog manager's own
// one it destroys itself.
HFONT ScaledFont;

// A closed drop-down list's window rectangle leaves out the list, whose
// height the control's height sets.
RECT ControlRect(HWND window, HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    char type[16] = "";
    RECT dropped;
    if (GetClassNameA(control, type, sizeof type) && lstrcmpiA(type, "ComboBox") == 0 &&
        SendMessageA(control, CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)&dropped))
        r.bottom = r.top + (dropped.bottom - dropped.top);
    MapWindowPoints(nullptr, window, (POINT*)&r, 2);
    return r;
}

void KeepMadeLayout(HWND window) {
    MadeWindow = window;
    MadeDpi = MainWindowDpi;
    MadePlaceCount = 0;
    for (HWND child = GetWindow(window, GW_CHILD); child && MadePlaceCount < MadePlaceMax;
         child = GetWindow(child, GW_HWNDNEXT))
        MadePlaces[MadePlaceCount++] = ControlPlace{child, ControlRect(window, child)};
    HFONT font = (HFONT)SendMessageA(window, WM_GETFONT, 0, 0);
    MadeFontKnown = font && GetObjectA(font, sizeof MadeFont, &MadeFont) == sizeof MadeFont;
}

void PlaceControlsAt(UINT dpi) {
    for (int i = 0; i < MadePlaceCount; ++i) {
        const ControlPlace& made = MadePlaces[i];
        if (!IsWindow(made.Control)) continue;
        const int left = ScaleToDpi(made.Rect.left, MadeDpi, dpi);
        const int top = ScaleToDpi(made.Rect.top, MadeDpi, dpi);
        int width = ScaleToDpi(made.Rect.right, MadeDpi, dpi) - left;
        int height = ScaleToDpi(made.Rect.bottom, MadeDpi, dpi) - top;
        if (made.Control == ReservationListView) {
            // Its size follows the margins once the window has its new size.
            RECT list;
            GetWindowRect(made.Control, &list);
            width = list.right - list.left;
            height = list.bottom - list.top;
        }
        MoveWindow(made.Control, left, top, width, height, FALSE);
    }
}

void SetFontAt(HWND window, UINT dpi) {
    if (!MadeFontKnown) return;
    LOGFONTA face = MadeFont;
    face.lfHeight = ScaleToDpi(face.lfHeight, MadeDpi, dpi);
    face.lfWidth = ScaleToDpi(face.lfWidth, MadeDpi, dpi);
    HFONT font = CreateFontIndirectA(&face);
    if (!font) return;
    SendMessageA(window, WM_SETFONT, (WPARAM)font, FALSE);
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        SendMessageA(child, WM_SETFONT, (WPARAM)font, FALSE);
    if (ScaledFont) DeleteObject(ScaledFont);
    ScaledFont = font;
}

// Marks step as taken; 0 when a run has taken it already.
int TakeExitStep(ExitStep step) {
    if (ExitReached >= step) return 0;
    ExitReached = step;
    return 1;
}

// Returns only once the list and the settings are written, whichever run
// writes them.
void RunExitSequence(HWND window) {
    if (ExitReached == ExitDone) return;
    StopRequested = 1;
    WaitForRecorderThread();
    if (RecorderThreadHandle) CloseHandle(RecorderThreadHandle);
    RecorderThreadHandle = nullptr;
    if (TakeExitStep(ExitListSaved)) SaveList();
    if (TakeExitStep(ExitSettingsSaved)) SaveSettings(window);
    if (!TakeExitStep(ExitDone)) return;
    // The thread let the hold go as it ended; its word may still be queued.
    FollowRecordingHold();
    CloseWakeTimer();
    CloseLog();
    FreeTable(&Reservations);
    SetTrayIcon(nullptr);
    // Nothing is read from the rows any more; the process's end frees them
    // far faster than the list view would.
    LeaveListRowsToProcessEnd();
    DestroyWindow(window);
    // Once the window that showed them is gone.
    DestroyIcon(AppIcon);
    DestroyIcon(AppSmallIcon);
    if (ScaledFont) DeleteObject(ScaledFont);
    ScaledFont = nullptr;
}

void OnCommand(HWND, WPARAM wParam) {
    WORD id = LOWORD(wParam);
    if (!OnMenuCommand(id)) OnEditorCommand(id, HIWORD(wParam));
}

}  // namespace

void MeasureListMargins(HWND window) {
    MainWindowDpi = WindowDpi(window);
    RECT list, client;
    GetWindowRect(ReservationListView, &list);
    POINT corner = {list.right, list.bottom};
    ScreenToClient(window, &corner);
    GetClientRect(window, &client);
    ListMargins[0] = client.right - corner.x;
    ListMargins[1] = client.bottom - corner.y;
}

// The list view keeps its top-left corner and its right and bottom margins.
// A minimized window has no client area: the list keeps its size then.
void OnMainWindowSize(HWND window, WPARAM kind) {
    if (kind == SIZE_MINIMIZED) return;
    RECT client, list;
    GetClientRect(window, &client);
    POINT origin = {0, 0};
    POINT corner = {client.right, client.bottom};
    ClientToScreen(window, &origin);
    ClientToScreen(window, &corner);
    GetWindowRect(ReservationListView, &list);
    int width = corner.x - list.left - ListMargins[0];
    int height = corner.y - list.top - ListMargins[1];
    MoveWindow(ReservationListView, list.left - origin.x, list.top - origin.y, width > 0 ? width : 0,
               height > 0 ? height : 0, TRUE);
}

// The suggested rectangle is the old one scaled to the new DPI. The dialog
// manager leaves the controls alone (KeepDialogDpiLayoutOurs), so that
// nothing it does comes after this: the controls and their font are scaled
// here, the margins before the resize that uses them.
void OnMainWindowDpiChanged(HWND window, UINT dpi, const RECT* suggested) {
    if (dpi && dpi != MainWindowDpi) {
        if (MadeWindow != window) KeepMadeLayout(window);
        PlaceControlsAt(dpi);
        SetFontAt(window, dpi);
        for (int32_t& margin : ListMargins) margin = ScaleToDpi(margin, MainWindowDpi, dpi);
        RescaleReportColumns(ReservationListView, ListColumnCount, MainWindowDpi, dpi);
        MainWindowDpi = dpi;
    }
    if (suggested)
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    // A window whose size the DPI left as it was gets no WM_SIZE.
    OnMainWindowSize(window, IsIconic(window) ? SIZE_MINIMIZED : SIZE_RESTORED);
    InvalidateRect(window, nullptr, TRUE);
}

BOOL PumpOneMessage(void) {
    MSG message;
    if (!PeekMessageA(&message, MainWindow, 0, 0, PM_REMOVE)) return FALSE;
    TranslateMessage(&message);
    DispatchMessageA(&message);
    return TRUE;
}

void WaitServingSentMessages(DWORD milliseconds) {
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_SENDMESSAGE) != WAIT_OBJECT_0) return;
    // Only sent messages are served (inside the peek, which removes nothing):
    // no click or key is handled in the middle of the command that waits.
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

INT_PTR CALLBACK MainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: OnInitDialog(window); break;
    case WM_SIZE: OnMainWindowSize(window, wParam); break;
    case WM_DPICHANGED: OnMainWindowDpiChanged(window, LOWORD(wParam), (const RECT*)lParam); break;
    case WM_CLOSE: OnClose(window); break;
    case WM_APPEXIT: RunExitSequence(window); break;
    case WM_QUERYENDSESSION:
        if (OnQueryEndSession(lParam)) break;
        SetWindowLongPtrA(window, DWLP_MSGRESULT, FALSE);
        return TRUE;
    case WM_ENDSESSION:
        if (wParam) RunExitSequence(window);
        break;
    case WM_DESTROY: PostQuitMessage(0); break;
    case WM_NOTIFY: OnListViewNotify((const NMHDR*)lParam); break;
    case WM_COMMAND: OnCommand(window, wParam); break;
    case WM_TRAYNOTIFY: OnTrayNotify(lParam); break;
    case WM_INITMENUPOPUP:
        if ((HMENU)wParam == GetSubMenu(TrayMenu, 0)) MarkStartWithWindows();
        break;
    case WM_TRAYRETRY: OnTrayRetry(); break;
    case WM_TIMER:
        if (wParam == WakeCheckTimer)
            OnWakeCheckTimer();
        else if (wParam == ShutdownReasonTimer)
            OnShutdownReasonTimer();
        else if (wParam == NoticeJoinTimer)
            OnNoticeTimer();
        else
            OnTrayTimer();
        break;
    case WM_WAKEREARM: RearmWakeTimer(); break;
    case WM_HOLDCHANGED: FollowRecordingHold(); break;
    case WM_COPYDATA:
        if (!OnSecondStart((const COPYDATASTRUCT*)lParam)) break;
        SetWindowLongPtrA(window, DWLP_MSGRESULT, TRUE);
        return TRUE;
    case WM_SECONDSTART: OpenFromNotice(); break;
    case WM_POWERBROADCAST: OnPowerBroadcast(wParam, &Ports.Clock); break;
    case WM_TIMECHANGE: OnTimeChange(); break;
    case WM_EDITORFIELDS: EnableEditorFields((BOOL)wParam); break;
    case WM_CODEPAGENOTICE: ShowCodePageNotice(); break;
    case WM_USERNOTICE: OnUserNotice(); break;
    case WM_AFTERRECORDING: OnAfterRecordingMessage(lParam); break;
    case WM_RBUTTONDOWN: OnMainWindowRightButton(); break;
    default:
        if (TaskbarCreatedMessage && message == TaskbarCreatedMessage) OnTaskbarCreated();
        break;
    }
    return 0;
}
