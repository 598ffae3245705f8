// The tray icon with the status line as its tip, the popup menu it opens, the
// four options the menu switches, and PlaceNearCursor.
#include <windows.h>
#include <shellapi.h>
#include <string.h>

#include <mutex>

#include "platform/text.h"
#include "recorder/status_line.h"
#include "settings/options.h"
#include "ui/resource_ids.h"
#include "ui/ui.h"

volatile LONG TrayIconAdded;
BOOL(WINAPI* ShellNotifyIcon)(DWORD message, PNOTIFYICONDATAA data) = Shell_NotifyIconA;
UINT TaskbarCreatedMessage;

namespace {

// The first, 88-byte layout of the record: what every shell understands.
const DWORD TrayIconDataSize = 88;
const UINT_PTR TrayRetryTimer = 1;
const UINT TrayRetryMilliseconds = 2000;

// Both threads set the tip (the close into the tray and the status line):
// the add and its flag are one step, so the icon is never added twice.
std::mutex TrayGuard;
// From the first tip to the removal: the icon should be there, so an add that
// failed, or a taskbar the shell made anew, calls for another add.
bool TrayIconWanted;

// The tip the shell shows now, while the icon is there.
char ShownTip[64];

BOOL Notify(DWORD message, const char* tip, UINT flags = NIF_MESSAGE | NIF_ICON | NIF_TIP) {
    NOTIFYICONDATAA data;
    memset(&data, 0, sizeof data);
    data.cbSize = TrayIconDataSize;
    data.hWnd = MainWindow;
    data.uID = TrayIconId;
    data.uFlags = flags;
    data.uCallbackMessage = WM_TRAYNOTIFY;
    data.hIcon = AppSmallIcon;
    // 63 bytes at most, never half a double-byte character.
    CopyText(data.szTip, 64, tip ? tip : "");
    return ShellNotifyIcon(message, &data);
}

// Toggles an option from its item's check mark, and the mark with it.
void ToggleOption(UINT command, std::atomic<int32_t>* option) {
    UINT state = GetMenuState(TrayMenu, command, MF_BYCOMMAND);
    *option = (state != (UINT)-1 && (state & MF_CHECKED)) ? 0 : 1;
    CheckMenuItem(TrayMenu, command, MF_BYCOMMAND | (*option ? MF_CHECKED : MF_UNCHECKED));
}

void OpenTrayMenu(int x, int y, UINT flags) {
    HMENU popup = GetSubMenu(TrayMenu, 0);
    if (!popup) return;
    TrackPopupMenu(popup, flags, x, y, 0, MainWindow, nullptr);
    // Lets the menu close properly when it was opened from the tray.
    PostMessageA(MainWindow, WM_NULL, 0, 0);
}

}  // namespace

void SetTrayIcon(const char* tip) {
    bool addFailed = false, added = false;
    {
        std::lock_guard<std::mutex> guard(TrayGuard);
        if (!tip) {
            TrayIconWanted = false;
            TrayIconAdded = 0;
            ShownTip[0] = '\0';
            Notify(NIM_DELETE, "");
            return;
        }
        TrayIconWanted = true;
        char cut[sizeof ShownTip];
        CopyText(cut, sizeof cut, tip);
        if (TrayIconAdded) {
            // The status line is rewritten every tick but changes once a
            // second; the shell redraws on every update, so only a new tip
            // is sent, and without the icon it already has.
            if (strcmp(cut, ShownTip) != 0 && Notify(NIM_MODIFY, cut, NIF_TIP)) CopyText(ShownTip, sizeof ShownTip, cut);
        } else if (Notify(NIM_ADD, cut) || Notify(NIM_MODIFY, cut)) {
            // An add is refused for an icon the shell already has (a
            // "TaskbarCreated" from a taskbar that kept it): then it is there.
            TrayIconAdded = 1;
            added = true;
            CopyText(ShownTip, sizeof ShownTip, cut);
        } else {
            addFailed = true;
        }
    }
    // The window is the way back in: keep trying until the icon is there.
    if (addFailed) PostMessageA(MainWindow, WM_TRAYRETRY, 0, 0);
    // The notifications that waited for the icon.
    if (added) PostMessageA(MainWindow, WM_USERNOTICE, 0, 0);
}

void ShowStatusInTray(void) {
    char tip[StatusTextSize];
    ReadTrayTip(tip, sizeof tip);
    SetTrayIcon(tip);
}

namespace {

FARPROC LookUpInUser32(const char* name) { return LookUpLoadedFunction("user32.dll", name); }

// ChangeWindowMessageFilterEx (Windows 7 on) and ChangeWindowMessageFilter
// (Vista), which the headers of our target do not declare.
typedef BOOL(WINAPI* WindowMessageFilterEx)(HWND window, UINT message, DWORD action, void* status);
typedef BOOL(WINAPI* ProcessMessageFilter)(UINT message, DWORD flag);
const DWORD MessageFilterAllow = 1;  // MSGFLT_ALLOW, and MSGFLT_ADD of the older call

}  // namespace

FARPROC LookUpLoadedFunction(const char* module, const char* name) {
    HMODULE loaded = GetModuleHandleA(module);
    return loaded ? GetProcAddress(loaded, name) : nullptr;
}

FARPROC (*LookUpUser32Function)(const char* name) = LookUpInUser32;

void AllowTaskbarCreated(HWND window) {
    if (!TaskbarCreatedMessage) return;
    // A Tarvolin run as administrator gets no message from Explorer, which
    // runs with less, unless it lets this one through; without it a new
    // taskbar would never get our icon back.
    const char* exName = "ChangeWindowMessageFilterEx";
    if (WindowMessageFilterEx filterEx = (WindowMessageFilterEx)(void*)LookUpUser32Function(exName)) {
        filterEx(window, TaskbarCreatedMessage, MessageFilterAllow, nullptr);
        return;
    }
    // Vista has only the process-wide filter. Letting this message in for
    // every window of ours costs nothing: it carries nothing, and only the
    // main window acts on it.
    if (ProcessMessageFilter filter = (ProcessMessageFilter)(void*)LookUpUser32Function("ChangeWindowMessageFilter"))
        filter(TaskbarCreatedMessage, MessageFilterAllow);
}

void RegisterTaskbarCreated(void) {
    TaskbarCreatedMessage = RegisterWindowMessageA("TaskbarCreated");
    AllowTaskbarCreated(MainWindow);
}

// A new taskbar holds none of the old icons.
void OnTaskbarCreated(void) {
    {
        std::lock_guard<std::mutex> guard(TrayGuard);
        if (!TrayIconWanted) return;
        TrayIconAdded = 0;
    }
    ShowStatusInTray();
}

void OnTrayRetry(void) { SetTimer(MainWindow, TrayRetryTimer, TrayRetryMilliseconds, nullptr); }

void OnTrayTimer(void) {
    bool retry;
    {
        std::lock_guard<std::mutex> guard(TrayGuard);
        retry = TrayIconWanted && !TrayIconAdded;
    }
    KillTimer(MainWindow, TrayRetryTimer);
    if (!retry) return;
    ShowStatusInTray();  // a failure arms the timer again
}

void OnTrayNotify(LPARAM mouseMessage) {
    if (mouseMessage == NIN_BALLOONUSERCLICK) {
        OpenFromNotice();
        return;
    }
    if (mouseMessage != WM_LBUTTONDOWN && mouseMessage != WM_RBUTTONDOWN) return;
    POINT cursor;
    GetCursorPos(&cursor);
    BringWindowToTop(MainWindow);
    SetForegroundWindow(MainWindow);
    OpenTrayMenu(cursor.x, cursor.y, 0);
}

void OnMainWindowRightButton(void) {
    POINT cursor;
    GetCursorPos(&cursor);
    OpenTrayMenu(cursor.x, cursor.y, TPM_CENTERALIGN | TPM_RIGHTBUTTON);
}

BOOL OnMenuCommand(WORD id) {
    switch (id) {
    case IDM_OPEN: ShowWindow(MainWindow, SW_SHOW); return TRUE;
    case IDM_EXIT: PostMessageA(MainWindow, WM_APPEXIT, 0, 0); return TRUE;
    case IDM_ABOUT: ShowAboutBox(); return TRUE;
    case IDM_HISTORY: ShowHistoryWindow(); return TRUE;
    case IDM_UNCHECK_CAMLINK: ToggleOption(IDM_UNCHECK_CAMLINK, &UncheckCamLink); return TRUE;
    case IDM_TRACK_SIZE: ToggleOption(IDM_TRACK_SIZE, &TrackFileSize); return TRUE;
    case IDM_WAKE_UP:
        ToggleOption(IDM_WAKE_UP, &WakeForReservations);
        OnWakeOptionChanged();
        return TRUE;
    case IDM_START_WITH_WINDOWS: ToggleStartWithWindows(); return TRUE;
    case IDM_AFTER_RECORDING: ShowAfterRecordingDialog(); return TRUE;
    case IDM_KEEP_FREE: ShowKeepFreeDialog(); return TRUE;
    case IDM_NOTIFY:
        ToggleOption(IDM_NOTIFY, &NotifyUserEnabled);
        if (!NotifyUserEnabled) DropNotices();
        return TRUE;
    case IDM_ALWAYS_ON_TOP:
        ToggleOption(IDM_ALWAYS_ON_TOP, &AlwaysOnTop);
        SetWindowPos(MainWindow, AlwaysOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return TRUE;
    default: return FALSE;
    }
}

void PlaceNearCursor(HWND window) {
    POINT cursor;
    GetCursorPos(&cursor);
    RECT rect, area, taskbar;
    GetWindowRect(window, &rect);
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    GetWindowRect(GetDesktopWindow(), &area);
    HWND tray = FindWindowA("Shell_TrayWnd", nullptr);
    if (tray && GetWindowRect(tray, &taskbar)) {
        RECT free;
        if (SubtractRect(&free, &area, &taskbar)) area = free;
    }
    int x = cursor.x - w / 2;
    if (x < area.left)
        x = area.left;
    else if (x + w > area.right)
        x = area.right - w;
    int y = cursor.y - h / 2;
    if (y < area.top)
        y = area.top;
    else if (y + h > area.bottom)
        y = area.bottom - h;
    MoveWindow(window, x, y, w, h, TRUE);
}
