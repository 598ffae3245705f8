// tarvolin-probe.exe: the Windows side of bench/program_bench.sh. It starts
// Tarvolin.exe (or any program) itself, so that a start-up is timed from the
// CreateProcess call, and reads another process's times and memory through
// Win32. Every figure is printed as key=value on one line.
//
//   tarvolin-probe list PATH COUNT [apart]
//                                         writes a list of COUNT reservations far ahead
//                                         (apart: one-time ones an hour apart, none overlapping)
//   tarvolin-probe tray EXE LIST [exit]   starts EXE on LIST, waits until it is hidden in
//                                         the tray; with "exit", ends it from the menu
//   tarvolin-probe spawn EXE [ARGS...]    starts EXE, waits for its exit
//   tarvolin-probe stats PID              GetProcessMemoryInfo (its CPU time the script reads
//                                         from /proc: under Wine, GetProcessTimes on another
//                                         process does not give the process's whole time)
//   tarvolin-probe exit PID               the tray menu's exit, waited for
//   tarvolin-probe listview EXE COUNT MODE
//                                         COUNT rows into the list view of EXE's main window
//                                         (MODE: plain, noredraw, itemcount, ownerdata)
//   tarvolin-probe tick EXE PART COUNT [LINUX_PID...]
//                                         COUNT calls of one window call an idle tick makes
//                                         (PART: find, title, tray, tray-tip), with the CPU
//                                         time the Linux processes (wineserver, explorer.exe)
//                                         spent meanwhile
//   tarvolin-probe edits EXE LIST COUNT   starts EXE on LIST, opens it and times COUNT each
//                                         of Add, Change, Delete (each with its save and the
//                                         drawing it leaves) and a header click's sort, as the
//                                         editor's buttons and the header are pressed; then
//                                         ends it from the menu
//   tarvolin-probe clicks EXE SIMULATOR FOLDER RECORDINGS PROGRAMS STAGGER LEAD_IN BACK_TO_BACK
//                         [ANSWER_MIN_MS ANSWER_MAX_MS]
//                                         RECORDINGS one-minute recordings in rows of
//                                         BACK_TO_BACK, each due at the end of the one before it,
//                                         the rows due STAGGER s apart from LEAD_IN s on, dealt
//                                         to PROGRAMS copies of EXE in folders under FOLDER, each
//                                         with its own SIMULATOR; per recording, due to record
//                                         click and end to stop click as the simulator received
//                                         them (recording_clicks.cpp); with the answer delays,
//                                         each simulator takes that long over every message
//                                         another process sends it
//   tarvolin-probe hold SECONDS           stays, idle, for SECONDS
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>
#include <shellapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/program/detached_start.h"
#include "bench/program/recording_clicks.h"
#include "recorder/capture_app_controls.h"
#include "recorder/history_file.h"
#include "recorder/status_line.h"
#include "tests/program/program_driver.h"
#include "settings/settings_store.h"
#include "ui/resource_ids.h"

namespace {

const WORD ExitCommand = 30001;

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return (double)count.QuadPart * 1000.0 / (double)frequency.QuadPart;
}

std::string ListTimeText(const SYSTEMTIME& fields) {
    FILETIME time;
    SystemTimeToFileTime(&fields, &time);
    char text[40];
    snprintf(text, sizeof text, "%lX|%lX", (unsigned long)time.dwHighDateTime, (unsigned long)time.dwLowDateTime);
    return text;
}

// Once and daily reservations in turn, one minute apart from 2031-01-01 on:
// none is due for years, so nothing records and CaptureApp is never started.
// Apart: one-time reservations an hour apart from the same day, so that no
// two overlap and the editor stores an edit without its overlap question.
int WriteList(const char* path, long count, bool apart) {
    FILE* file = fopen(path, "wb");
    if (!file) {
        fprintf(stderr, "cannot write %s\n", path);
        return 1;
    }
    for (long i = 0; i < count; ++i) {
        SYSTEMTIME start = {};
        int kind = (i % 2) ? 2 : 1;
        std::string time;
        if (apart) {
            start.wYear = 2031;
            start.wMonth = 1;
            start.wDay = 1;
            FILETIME first;
            SystemTimeToFileTime(&start, &first);
            ULARGE_INTEGER ticks;
            ticks.LowPart = first.dwLowDateTime;
            ticks.HighPart = first.dwHighDateTime;
            ticks.QuadPart += (ULONGLONG)i * 3600 * 10000000;
            char text[40];
            snprintf(text, sizeof text, "%lX|%lX", (unsigned long)ticks.HighPart, (unsigned long)ticks.LowPart);
            time = text;
            kind = 1;
        } else {
            start.wYear = (WORD)(2031 + i / (60 * 24 * 365));
            start.wMonth = 1;
            start.wDay = (WORD)(1 + (i / (60 * 24)) % 28);
            start.wHour = (WORD)((i / 60) % 24);
            start.wMinute = (WORD)(i % 60);
            time = ListTimeText(start);
        }
        fprintf(file, "C:\\rec\\bench%05ld.avi|%s|%hu|%hu|%d|%lX\r\n", i, time.c_str(), (unsigned short)10,
                (unsigned short)30, kind, (unsigned long)(i + 1));
    }
    return fclose(file) == 0 ? 0 : 1;
}

bool ProgramTipShown() {
    for (auto& tip : TrayTips())
        if (tip.compare(0, strlen(ProgramTitle), ProgramTitle) == 0) return true;
    return false;
}

// Start-up has ended when MainWindow is hidden and the shell has one more
// tray icon than before the start, as the whole-program tests wait for it.
// The window exists, hidden, while the list loads, so hidden alone is not
// enough. Polled every millisecond: the figure is meant to be tight.
int Tray(const char* exe, const char* list, bool exitAfter) {
    const int iconsBefore = TrayIconWindowCount();
    std::string commandLine = std::string("\"") + exe + "\" \"" + list + "\"";
    PROCESS_INFORMATION info = {};
    const double start = Now();
    if (!StartProcess(exe, commandLine, &info)) {
        fprintf(stderr, "cannot start %s (%lu)\n", exe, (unsigned long)GetLastError());
        return 1;
    }
    const double created = Now();
    CloseHandle(info.hThread);
    HWND main = nullptr;
    double found = -1, shown = -1, tray = -1;
    while (Now() - start < 60000) {
        if (WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0) {
            fprintf(stderr, "process %lu ended during start-up\n", (unsigned long)info.dwProcessId);
            return 1;
        }
        if (!main && (main = FindMainWindow(info.dwProcessId)) != nullptr) found = Now();
        if (main) {
            bool visible = IsWindowVisible(main) != FALSE;
            if (visible && shown < 0) shown = Now();
            if (!visible && TrayIconWindowCount() > iconsBefore) {
                tray = Now();
                break;
            }
        }
        Sleep(1);
    }
    if (tray < 0) {
        fprintf(stderr, "process %lu did not reach the tray in 60 s\n", (unsigned long)info.dwProcessId);
        TerminateProcess(info.hProcess, 1);
        return 1;
    }
    // Once, outside the timing: the new icon is this program's.
    const bool tip = WaitFor(ProgramTipShown, 5000);
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(info.hProcess, &memory, sizeof memory);
    printf("pid=%lu create_ms=%.1f window_ms=%.1f shown_ms=%.1f tray_ms=%.1f tip=%s working_set_kb=%lu private_kb=%lu",
           (unsigned long)info.dwProcessId, created - start, found - start, shown < 0 ? -1.0 : shown - start,
           tray - start, tip ? "yes" : "no", (unsigned long)(memory.WorkingSetSize / 1024),
           (unsigned long)(memory.PagefileUsage / 1024));
    if (exitAfter) {
        const double asked = Now();
        PostMessageA(main, WM_COMMAND, ExitCommand, 0);
        DWORD code = 1;
        // Long enough for a slow exit to be timed rather than cut off.
        if (WaitForSingleObject(info.hProcess, 300000) != WAIT_OBJECT_0) {
            TerminateProcess(info.hProcess, 1);
            printf(" exit=timeout\n");
            return 1;
        }
        GetExitCodeProcess(info.hProcess, &code);
        printf(" exit_ms=%.1f exit_code=%lu", Now() - asked, (unsigned long)code);
    }
    printf("\n");
    CloseHandle(info.hProcess);
    return tip ? 0 : 1;
}

// The recording history window with COUNT records, one a day back from
// today: the history written where Tarvolin.exe (EXE) keeps it for LIST,
// Tarvolin started into the tray, its menu's "録画履歴..." posted, and the
// time until the window is shown with every row and has drawn them.
struct WindowOfProcess {
    DWORD ProcessId;
    const char* Title;
    HWND Found;
};

BOOL CALLBACK FindTitled(HWND window, LPARAM context) {
    WindowOfProcess* look = (WindowOfProcess*)context;
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char title[64] = "";
    GetWindowTextA(window, title, sizeof title);
    if (pid != look->ProcessId || strcmp(title, look->Title) != 0) return TRUE;
    look->Found = window;
    return FALSE;
}

int HistoryWindowOpen(const char* exe, const char* list, long count) {
    char folder[MAX_PATH];
    snprintf(folder, sizeof folder, "%s", exe);
    char* slash = strrchr(folder, '\\');
    if (!slash) return 2;
    slash[1] = '\0';
    OverrideProgramFolder(folder);
    char full[MAX_PATH], path[292];
    if (!GetFullPathNameA(list, sizeof full, full, nullptr) || !MakeHistoryFilePath(full, path, sizeof path)) return 1;
    FILE* out = fopen(path, "wb");
    if (!out) return 1;
    for (int i = 0; i < HistoryFieldCount; ++i) fprintf(out, "%s%s", i ? "," : "", HistoryFieldNames[i]);
    fprintf(out, "\r\n");
    SYSTEMTIME today;
    GetLocalTime(&today);
    today.wHour = 20, today.wMinute = today.wSecond = today.wMilliseconds = 0;
    FILETIME t;
    SystemTimeToFileTime(&today, &t);
    const uint64_t base = ((uint64_t)t.dwHighDateTime << 32) | t.dwLowDateTime;
    for (long i = count; i > 0; --i) {
        const uint64_t at = base - (uint64_t)i * 864000000000ull;
        char start[24], end[24];
        FormatHistoryTime(at, start, sizeof start);
        FormatHistoryTime(at + 18000000000ull, end, sizeof end);
        const unsigned long long bytes = 6822454260ull - (unsigned long long)(i % 7) * 1000;
        fprintf(out, "C:\\録画\\ニュース.avi,毎日,%s,%s,%s,%s,%s,,C:\\録画\\ニュース_%05ld.avi,%llu,%llu,6822454260,%d,%d.0\r\n",
                start, end, start, end, i % 7 ? "終了" : "中断", i, bytes, bytes, i % 7 ? 0 : 1, i % 7 ? 0 : 12);
    }
    fclose(out);

    std::string commandLine = std::string("\"") + exe + "\" \"" + list + "\"";
    PROCESS_INFORMATION info = {};
    const int iconsBefore = TrayIconWindowCount();
    if (!StartProcess(exe, commandLine, &info)) return 1;
    CloseHandle(info.hThread);
    HWND main = nullptr;
    if (!WaitFor([&] { return (main = FindMainWindow(info.dwProcessId)) != nullptr && !IsWindowVisible(main) &&
                              TrayIconWindowCount() > iconsBefore; }, 60000)) {
        TerminateProcess(info.hProcess, 1);
        return 1;
    }
    Sleep(500);  // the start's own work settled
    WindowOfProcess look = {info.dwProcessId, "録画履歴", nullptr};
    const double asked = Now();
    PostMessageA(main, WM_COMMAND, IDM_HISTORY, 0);
    long rows = -1;
    const bool shown = WaitFor([&] {
        look.Found = nullptr;
        EnumWindows(FindTitled, (LPARAM)&look);
        if (!look.Found || !IsWindowVisible(look.Found)) return false;
        HWND view = GetDlgItem(look.Found, IDC_HISTORY_LIST);
        rows = view ? (long)SendMessageA(view, LVM_GETITEMCOUNT, 0, 0) : -1;
        // Drawn: nothing left of the list to paint once it has answered.
        DWORD_PTR ignored;
        return rows == count && SendMessageTimeoutA(view, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &ignored) &&
               !GetUpdateRect(view, nullptr, FALSE);
    }, 60000);
    const double opened = Now();
    if (look.Found) PostMessageA(look.Found, WM_COMMAND, IDCANCEL, 0);
    WaitFor([&] { return !IsWindow(look.Found); }, 10000);
    PostMessageA(main, WM_COMMAND, ExitCommand, 0);
    if (WaitForSingleObject(info.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(info.hProcess, 1);
    CloseHandle(info.hProcess);
    printf("records=%ld rows=%ld open_ms=%.1f\n", count, rows, shown ? opened - asked : -1.0);
    return shown ? 0 : 1;
}

int Spawn(int argc, char** argv) {
    std::string commandLine = std::string("\"") + argv[0] + "\"";
    for (int i = 1; i < argc; ++i) commandLine += std::string(" ") + argv[i];
    PROCESS_INFORMATION info = {};
    const double start = Now();
    if (!StartProcess(argv[0], commandLine, &info)) {
        fprintf(stderr, "cannot start %s (%lu)\n", argv[0], (unsigned long)GetLastError());
        return 1;
    }
    WaitForSingleObject(info.hProcess, INFINITE);
    const double ended = Now();
    DWORD code = 1;
    GetExitCodeProcess(info.hProcess, &code);
    printf("run_ms=%.1f exit_code=%lu\n", ended - start, (unsigned long)code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return 0;
}

double FileTimeMs(const FILETIME& time) {
    ULARGE_INTEGER ticks;
    ticks.LowPart = time.dwLowDateTime;
    ticks.HighPart = time.dwHighDateTime;
    return (double)ticks.QuadPart / 10000.0;
}

int Stats(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!process) {
        fprintf(stderr, "cannot open process %lu\n", (unsigned long)pid);
        return 1;
    }
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    if (!GetProcessMemoryInfo(process, &memory, sizeof memory)) {
        fprintf(stderr, "cannot read process %lu\n", (unsigned long)pid);
        CloseHandle(process);
        return 1;
    }
    printf("working_set_kb=%lu peak_working_set_kb=%lu private_kb=%lu\n", (unsigned long)(memory.WorkingSetSize / 1024),
           (unsigned long)(memory.PeakWorkingSetSize / 1024), (unsigned long)(memory.PagefileUsage / 1024));
    CloseHandle(process);
    return 0;
}

int Exit(DWORD pid) {
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
    HWND main = FindMainWindow(pid);
    if (!process || !main) {
        fprintf(stderr, "no program with process id %lu\n", (unsigned long)pid);
        if (process) CloseHandle(process);
        return 1;
    }
    PostMessageA(main, WM_COMMAND, ExitCommand, 0);
    if (WaitForSingleObject(process, 60000) != WAIT_OBJECT_0) {
        fprintf(stderr, "process %lu did not end; terminated\n", (unsigned long)pid);
        TerminateProcess(process, 1);
        CloseHandle(process);
        return 1;
    }
    CloseHandle(process);
    return 0;
}

INT_PTR CALLBACK ListDialogProc(HWND, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_NOTIFY && ((NMHDR*)lParam)->code == LVN_GETDISPINFOA) {
        LVITEMA* item = &((NMLVDISPINFOA*)lParam)->item;
        if ((item->mask & LVIF_TEXT) && item->pszText && item->cchTextMax > 0)
            lstrcpynA(item->pszText, "C:\\rec\\bench00000.avi", item->cchTextMax);
        return TRUE;
    }
    return FALSE;
}

// The program's list load in isolation: the program's own main window
// template (read from EXE), hidden as it is during the load, its list view
// given the program's five columns and COUNT rows inserted one by one with
// their texts on demand, as the load inserts them. The other modes show what
// the same rows cost another way: redrawing switched off for the inserts, the
// row count announced first, or a virtual list that only learns the count.
int ListViewInsert(const char* exe, long count, const char* mode) {
    const bool noRedraw = !strcmp(mode, "noredraw"), itemCount = !strcmp(mode, "itemcount"),
               ownerData = !strcmp(mode, "ownerdata");
    if (!noRedraw && !itemCount && !ownerData && strcmp(mode, "plain") != 0) return 2;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);
    HMODULE program = LoadLibraryExA(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HRSRC found = program ? FindResourceA(program, MAKEINTRESOURCEA(IDD_MAIN_WINDOW), (LPCSTR)RT_DIALOG) : nullptr;
    HGLOBAL loaded = found ? LoadResource(program, found) : nullptr;
    const DLGTEMPLATE* dialogTemplate = loaded ? (const DLGTEMPLATE*)LockResource(loaded) : nullptr;
    HWND dialog = dialogTemplate ? CreateDialogIndirectParamA(GetModuleHandleA(nullptr), dialogTemplate, nullptr,
                                                              ListDialogProc, 0)
                                 : nullptr;
    HWND list = dialog ? GetDlgItem(dialog, IDC_RESERVATION_LIST) : nullptr;
    if (!list) {
        fprintf(stderr, "no main window template with a list in %s\n", exe);
        return 1;
    }
    SetWindowLongA(list, GWL_STYLE, GetWindowLongA(list, GWL_STYLE) | LVS_SHOWSELALWAYS);
    if (ownerData) {
        // The style cannot be switched on an existing list: a twin takes its place.
        RECT rect;
        GetWindowRect(list, &rect);
        MapWindowPoints(nullptr, dialog, (POINT*)&rect, 2);
        DWORD style = (DWORD)GetWindowLongA(list, GWL_STYLE) | LVS_OWNERDATA;
        HFONT font = (HFONT)SendMessageA(list, WM_GETFONT, 0, 0);
        DestroyWindow(list);
        list = CreateWindowExA(0, WC_LISTVIEWA, "", style, rect.left, rect.top, rect.right - rect.left,
                               rect.bottom - rect.top, dialog, (HMENU)IDC_RESERVATION_LIST, GetModuleHandleA(nullptr),
                               nullptr);
        if (!list) return 1;
        SendMessageA(list, WM_SETFONT, (WPARAM)font, FALSE);
    }
    const int widths[5] = {130, 150, 45, 45, 80};
    for (int i = 0; i < 5; ++i) {
        LVCOLUMNA column = {};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.cx = widths[i];
        column.pszText = (LPSTR) "column";
        column.iSubItem = i;
        SendMessageA(list, LVM_INSERTCOLUMNA, i, (LPARAM)&column);
    }
    FILETIME created, ended, kernel0, user0, kernel1, user1;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel0, &user0);
    const double start = Now();
    if (ownerData) {
        SendMessageA(list, LVM_SETITEMCOUNT, (WPARAM)count, 0);
    } else {
        if (noRedraw) SendMessageA(list, WM_SETREDRAW, FALSE, 0);
        if (itemCount) SendMessageA(list, LVM_SETITEMCOUNT, (WPARAM)count, 0);
        for (long i = 0; i < count; ++i) {
            LVITEMA item = {};
            item.mask = LVIF_TEXT;
            item.iItem = (int)i;
            item.pszText = LPSTR_TEXTCALLBACKA;
            SendMessageA(list, LVM_INSERTITEMA, 0, (LPARAM)&item);
        }
        if (noRedraw) SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    }
    const double elapsed = Now() - start;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel1, &user1);
    const long rows = (long)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    printf("mode=%s rows=%ld insert_ms=%.1f per_row_us=%.1f user_ms=%.1f kernel_ms=%.1f\n", mode, rows, elapsed,
           count ? elapsed * 1000.0 / (double)count : 0.0, FileTimeMs(user1) - FileTimeMs(user0),
           FileTimeMs(kernel1) - FileTimeMs(kernel0));
    DestroyWindow(dialog);
    FreeLibrary(program);
    return rows == count ? 0 : 1;
}

// This process's CPU time so far (user and kernel), in milliseconds. Under
// Wine it is read from Linux's accounting of the process, in clock ticks.
double ProcessCpuMs() {
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return -1;
    return FileTimeMs(kernel) + FileTimeMs(user);
}

// CPU time of a Linux process (all its threads), in nanoseconds, from /proc:
// under Wine the Z: drive is the root. -1 when it cannot be read.
double LinuxProcessCpuNs(unsigned long pid) {
    char pattern[64];
    snprintf(pattern, sizeof pattern, "Z:\\proc\\%lu\\task\\*", pid);
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(pattern, &entry);
    if (find == INVALID_HANDLE_VALUE) return -1;
    double total = 0;
    do {
        if (entry.cFileName[0] < '0' || entry.cFileName[0] > '9') continue;
        char path[96];
        snprintf(path, sizeof path, "Z:\\proc\\%lu\\task\\%s\\schedstat", pid, entry.cFileName);
        FILE* file = fopen(path, "r");
        unsigned long long ns = 0;
        if (file && fscanf(file, "%llu", &ns) == 1) total += (double)ns;
        if (file) fclose(file);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return total;
}

INT_PTR CALLBACK QuietDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// The program's main window, hidden, from its own template.
HWND ProgramDialog(HMODULE program) {
    HRSRC found = FindResourceA(program, MAKEINTRESOURCEA(IDD_MAIN_WINDOW), (LPCSTR)RT_DIALOG);
    HGLOBAL loaded = found ? LoadResource(program, found) : nullptr;
    const DLGTEMPLATE* dialogTemplate = loaded ? (const DLGTEMPLATE*)LockResource(loaded) : nullptr;
    return dialogTemplate ? CreateDialogIndirectParamA(GetModuleHandleA(nullptr), dialogTemplate, nullptr,
                                                       QuietDialogProc, 0)
                          : nullptr;
}

// The countdown line as the status line composes it, for second s.
std::string StatusLine(long s) {
    char line[128];
    snprintf(line, sizeof line, "%s / bench00000.avi ", ProgramTitle);
    char status[64];
    snprintf(status, sizeof status, CountdownStatus, 40000L - s / 3600, (s / 60) % 60, 59 - s % 60);
    return std::string(line) + status;
}

struct TitleCalls {
    HWND Window;
    long Count;
    DWORD MainThread;
    double Elapsed;
};

DWORD WINAPI SetTitles(LPVOID param) {
    TitleCalls* calls = (TitleCalls*)param;
    const double start = Now();
    for (long i = 0; i < calls->Count; ++i) SetWindowTextA(calls->Window, StatusLine(i / 2).c_str());
    calls->Elapsed = Now() - start;
    PostThreadMessageA(calls->MainThread, WM_QUIT, 0, 0);
    return 0;
}

BOOL NotifyTray(DWORD message, HWND window, HICON icon, UINT flags, const std::string& tip) {
    NOTIFYICONDATAA data;
    memset(&data, 0, sizeof data);
    data.cbSize = 88;  // the program's layout
    data.hWnd = window;
    data.uID = 1;
    data.uFlags = flags;
    data.uCallbackMessage = 0x7FFE;
    data.hIcon = icon;
    lstrcpynA(data.szTip, tip.c_str(), 64);
    return Shell_NotifyIconA(message, &data);
}

// One of the window calls the recorder makes on every idle tick, COUNT
// times back to back, each with the text it would have: the search for
// CaptureApp's message box; the title set from RecorderThread, which the UI
// thread carries out; the tray tip as the program sets it (icon, tip and
// message every time), and the tip alone for comparison. The countdown
// changes once a second, so every other text repeats the one before.
int Tick(const char* exe, const char* part, long count, int pidCount, char** pids) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);
    HMODULE program = LoadLibraryExA(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HWND dialog = program ? ProgramDialog(program) : nullptr;
    HICON icon = program ? (HICON)LoadImageA(program, MAKEINTRESOURCEA(IDI_APP_ICON), IMAGE_ICON, 0, 0,
                                             LR_DEFAULTSIZE)
                         : nullptr;
    if (!dialog || !icon) {
        fprintf(stderr, "no main window template or icon in %s\n", exe);
        return 1;
    }
    const UINT full = NIF_MESSAGE | NIF_ICON | NIF_TIP, tipOnly = NIF_TIP;
    const bool tray = !strcmp(part, "tray") || !strcmp(part, "tray-tip");
    if (tray && !NotifyTray(NIM_ADD, dialog, icon, full, StatusLine(0))) {
        fprintf(stderr, "the shell refused the tray icon\n");
        return 1;
    }
    const int maxPids = 8;
    double others0[maxPids] = {}, others1[maxPids] = {};
    if (pidCount > maxPids) pidCount = maxPids;
    for (int i = 0; i < pidCount; ++i) others0[i] = LinuxProcessCpuNs(strtoul(pids[i], nullptr, 10));
    const double cpu0 = ProcessCpuMs();
    double elapsed = 0;
    if (!strcmp(part, "find")) {
        const double start = Now();
        for (long i = 0; i < count; ++i) FindWindowA("#32770", CaptureAppTitle);
        elapsed = Now() - start;
    } else if (!strcmp(part, "title")) {
        TitleCalls calls = {dialog, count, GetCurrentThreadId(), 0};
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before the thread posts
        HANDLE thread = CreateThread(nullptr, 0, SetTitles, &calls, 0, nullptr);
        while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        elapsed = calls.Elapsed;
    } else if (tray) {
        const UINT flags = !strcmp(part, "tray") ? full : tipOnly;
        const double start = Now();
        for (long i = 0; i < count; ++i) NotifyTray(NIM_MODIFY, dialog, icon, flags, StatusLine(i / 2));
        elapsed = Now() - start;
    } else {
        return 2;
    }
    const double cpu1 = ProcessCpuMs();
    for (int i = 0; i < pidCount; ++i) others1[i] = LinuxProcessCpuNs(strtoul(pids[i], nullptr, 10));
    if (tray) NotifyTray(NIM_DELETE, dialog, icon, 0, "");
    printf("part=%s calls=%ld wall_us_per_call=%.1f cpu_us_per_call=%.1f", part, count,
           count ? elapsed * 1000.0 / (double)count : 0.0,
           count && cpu0 >= 0 && cpu1 >= 0 ? (cpu1 - cpu0) * 1000.0 / (double)count : -1.0);
    for (int i = 0; i < pidCount; ++i)
        printf(" pid%s_us_per_call=%.1f", pids[i],
               count && others0[i] >= 0 && others1[i] >= 0 ? (others1[i] - others0[i]) / 1000.0 / (double)count
                                                          : -1.0);
    printf("\n");
    DestroyWindow(dialog);
    DestroyIcon(icon);
    FreeLibrary(program);
    return 0;
}

// What an edit left to be drawn, drawn now: the window's thread paints it
// before the call returns, so a figure counts the drawing a handler put off.
void PaintNow(HWND main) { RedrawWindow(main, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASENOW | RDW_ALLCHILDREN); }

// A button of the editor pressed, timed until its handler (the save
// included) is done and what it left to be drawn is drawn. -1 when the
// handler did not end within 10 s: a message box (the overlap question, a
// failure) waits for a user.
double TimeButton(HWND main, int id) {
    const double start = Now();
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutA(main, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(main, id),
                             SMTO_NORMAL, 10000, &answer))
        return -1;
    PaintNow(main);
    return Now() - start;
}

// A click on the first column's heading, sent: the header reports it to the
// list, the list to the window, and the sort runs inside the button-up.
double TimeHeaderClick(HWND list) {
    HWND header = (HWND)SendMessageA(list, LVM_GETHEADER, 0, 0);
    LPARAM at = MAKELPARAM(10, 5);
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(header, WM_LBUTTONDOWN, MK_LBUTTON, at, SMTO_NORMAL, 60000, &answer);
    const double start = Now();
    SendMessageTimeoutA(header, WM_LBUTTONUP, 0, at, SMTO_NORMAL, 60000, &answer);
    return Now() - start;
}

double Median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int Edits(const char* exe, const char* listPath, long count) {
    std::string commandLine = std::string("\"") + exe + "\" \"" + listPath + "\"";
    PROCESS_INFORMATION info = {};
    if (!StartProcess(exe, commandLine, &info)) return 1;
    CloseHandle(info.hThread);
    HWND main = nullptr;
    if (!WaitFor([&] { return (main = FindMainWindow(info.dwProcessId)) != nullptr; }, 60000) ||
        !WaitFor([&] { return !IsWindowVisible(main) && ProgramTipShown(); }, 120000)) {
        TerminateProcess(info.hProcess, 1);
        return 1;
    }
    PostMessageA(main, WM_COMMAND, IDM_OPEN, 0);
    WaitFor([&] { return IsWindowVisible(main) != FALSE; }, 10000);
    HWND list = GetDlgItem(main, IDC_RESERVATION_LIST);
    std::vector<double> adds, changes, deletes, sorts;
    for (long i = 0; i < count; ++i) {
        // Row 0 alone loaded, then added again as a new reservation in a
        // year of its own, which no other reservation overlaps (LIST is one
        // of the apart lists).
        SelectListRow(list, -1, false);
        SelectListRow(list, 0, true);
        SetDlgItemInt(main, IDC_YEAR, (UINT)(2040 + i), FALSE);
        adds.push_back(TimeButton(main, IDC_ADD));
        // A row in the middle loaded and written back.
        SelectListRow(list, -1, false);
        SelectListRow(list, ListRowCount(list) / 2, true);
        changes.push_back(TimeButton(main, IDC_CHANGE));
        // The last row deleted.
        SelectListRow(list, -1, false);
        SelectListRow(list, ListRowCount(list) - 1, true);
        deletes.push_back(TimeButton(main, IDC_DELETE));
        sorts.push_back(TimeHeaderClick(list));
        if (adds.back() < 0 || changes.back() < 0 || deletes.back() < 0) {
            fprintf(stderr, "an edit did not end within 10 s (a message box?)\n");
            TerminateProcess(info.hProcess, 1);
            CloseHandle(info.hProcess);
            return 1;
        }
    }
    printf("rows=%d add_ms=%.2f change_ms=%.2f delete_ms=%.2f sort_ms=%.2f\n", ListRowCount(list), Median(adds),
           Median(changes), Median(deletes), Median(sorts));
    PostMessageA(main, WM_COMMAND, ExitCommand, 0);
    if (WaitForSingleObject(info.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(info.hProcess, 1);
    CloseHandle(info.hProcess);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* what = argc > 1 ? argv[1] : "";
    if (!strcmp(what, "list") && (argc == 4 || (argc == 5 && !strcmp(argv[4], "apart"))))
        return WriteList(argv[2], strtol(argv[3], nullptr, 10), argc == 5);
    if (!strcmp(what, "tray") && (argc == 4 || argc == 5))
        return Tray(argv[2], argv[3], argc == 5 && !strcmp(argv[4], "exit"));
    if (!strcmp(what, "history") && argc == 5) return HistoryWindowOpen(argv[2], argv[3], strtol(argv[4], nullptr, 10));
    if (!strcmp(what, "spawn") && argc >= 3) return Spawn(argc - 2, argv + 2);
    if (!strcmp(what, "stats") && argc == 3) return Stats((DWORD)strtoul(argv[2], nullptr, 10));
    if (!strcmp(what, "exit") && argc == 3) return Exit((DWORD)strtoul(argv[2], nullptr, 10));
    if (!strcmp(what, "tick") && argc >= 5)
        return Tick(argv[2], argv[3], strtol(argv[4], nullptr, 10), argc - 5, argv + 5);
    if (!strcmp(what, "hold") && argc == 3) {
        // The desktop, and with it explorer.exe and the tray, stays while a
        // program runs; starting them again would land in the next start-up.
        GetDesktopWindow();
        Sleep((DWORD)strtoul(argv[2], nullptr, 10) * 1000);
        return 0;
    }
    if (!strcmp(what, "edits") && argc == 5) return Edits(argv[2], argv[3], strtol(argv[4], nullptr, 10));
    if (!strcmp(what, "clicks") && (argc == 10 || argc == 12))
        return RecordingClicks(argv[2], argv[3], argv[4], atoi(argv[5]), atoi(argv[6]), atoi(argv[7]), atoi(argv[8]),
                               atoi(argv[9]), argc == 12 ? atoi(argv[10]) : 0, argc == 12 ? atoi(argv[11]) : 0);
    if (!strcmp(what, "listview") && argc == 5) return ListViewInsert(argv[2], strtol(argv[3], nullptr, 10), argv[4]);
    fprintf(stderr, "usage: tarvolin-probe list PATH COUNT [apart] | tray EXE LIST [exit] | spawn EXE [ARGS...] |"
                    " stats PID | exit PID | listview EXE COUNT MODE |"
                    " tick EXE PART COUNT [LINUX_PID...] | edits EXE LIST COUNT |"
                    " clicks EXE SIMULATOR FOLDER RECORDINGS PROGRAMS STAGGER LEAD_IN BACK_TO_BACK"
                    " [ANSWER_MIN_MS ANSWER_MAX_MS] |"
                    " hold SECONDS\n");
    return 2;
}
