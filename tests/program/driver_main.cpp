// tarvolin-driver.exe: the program driver on the command line, for the demo
// and the screenshot script. Texts are printed as code page 932.
//
//   tarvolin-driver start EXE [ARGS...]    starts a program, prints its process id
//   tarvolin-driver wait-exit PID SECONDS  waits for the process's end, prints its code
//   tarvolin-driver wait-tray PID SECONDS  MainWindow hidden and its tray tip shown
//   tarvolin-driver open PID | close PID | exit PID | command PID ID
//   tarvolin-driver about PID | about-close PID   the About box, opened and waited
//   tarvolin-driver after-recording PID | after-recording-close PID   the dialog of the program run after recording
//                                          for; closed by Enter on its OK button
//   tarvolin-driver menu PID               tray click, waits for the menu
//   tarvolin-driver menu-keys PID KEY...   keys typed into the open menu (up,
//                                          down, return, escape, or a number)
//   tarvolin-driver select PID ROW         that row alone selected (the editor loads it)
//   tarvolin-driver chooser PID | chooser-cancel PID   the file chooser of
//                                          "参照", opened and waited for; cancelled
//   tarvolin-driver rect PID main|menu|about|after-recording|chooser|tray   "left top width height" on screen
//   tarvolin-driver title PID | cells PID | tips PID
//   tarvolin-driver sim COMMAND [TEXT]     a run-time command to the simulator,
//                                          prints its answer
//   tarvolin-driver dump PID               every window of the process
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "recorder/capture_app_controls.h"
#include "recorder/status_line.h"
#include "tests/program/program_driver.h"
#include "tests/win32/live_support.h"

namespace {

BOOL CALLBACK DumpChild(HWND window, LPARAM depth) {
    char className[64] = "", title[256] = "";
    GetClassNameA(window, className, sizeof className);
    GetWindowTextA(window, title, sizeof title);
    RECT r;
    GetWindowRect(window, &r);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    printf("%*s%p pid %lu %s \"%s\" %s (%ld,%ld)-(%ld,%ld) ex %08lx\n", (int)depth * 2, "", (void*)window,
           (unsigned long)pid, className, title, IsWindowVisible(window) ? "visible" : "hidden", r.left, r.top,
           r.right, r.bottom, (unsigned long)GetWindowLongA(window, GWL_EXSTYLE));
    return TRUE;
}

BOOL CALLBACK DumpTop(HWND window, LPARAM) {
    DumpChild(window, 0);
    EnumChildWindows(window, DumpChild, 1);
    return TRUE;
}

// The program's command line as CreateProcess wants it: every argument
// quoted, so that paths with spaces survive.
std::string CommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) line += std::string(i ? " \"" : "\"") + argv[i] + "\"";
    return line;
}

// The program gets NUL for its standard handles: under Wine it would
// otherwise hold on to the caller's output, and a shell reading the printed
// id would wait for the program's end.
int Start(int argc, char** argv) {
    std::string line = CommandLine(argc, argv);
    HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
    PROCESS_INFORMATION info = {};
    BOOL started = CreateProcessA(argv[0], &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info);
    if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
    if (!started) {
        fprintf(stderr, "cannot start %s (error %lu)\n", argv[0], (unsigned long)GetLastError());
        return 1;
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    printf("%lu\n", (unsigned long)info.dwProcessId);
    return 0;
}

int WaitExit(DWORD pid, DWORD seconds) {
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid);
    // Already gone: nothing to wait for, and its code is lost.
    if (!process) {
        printf("gone\n");
        return 0;
    }
    DWORD waited = WaitForSingleObject(process, seconds * 1000);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    if (waited != WAIT_OBJECT_0) {
        fprintf(stderr, "process %lu still runs after %lu s\n", (unsigned long)pid, (unsigned long)seconds);
        return 1;
    }
    printf("%lu\n", (unsigned long)code);
    return 0;
}

// The About box: the process's visible dialog with the version line.
// A visible dialog of the process that holds control id.
HWND FindDialogWith(DWORD pid, int id) {
    for (HWND w = FindWindowExA(nullptr, nullptr, "#32770", nullptr); w; w = FindWindowExA(nullptr, w, "#32770", nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == pid && IsWindowVisible(w) && GetDlgItem(w, id)) return w;
    }
    return nullptr;
}
// The dialog of "録画後に実行するプログラム...", by its path box.
HWND FindAfterRecordingDialog(DWORD pid) { return FindDialogWith(pid, 9020); }

HWND FindAboutBox(DWORD pid) {
    for (HWND w = FindWindowExA(nullptr, nullptr, "#32770", nullptr); w; w = FindWindowExA(nullptr, w, "#32770", nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == pid && IsWindowVisible(w) && GetDlgItem(w, 9011)) return w;
    }
    return nullptr;
}

// A tray tip of the program (of any running copy).
bool HasProgramTip() {
    for (auto& tip : TrayTips())
        if (IsProgramTip(tip)) return true;
    return false;
}

int PrintRect(HWND window) {
    RECT r;
    if (!window || !GetWindowRect(window, &r)) return 1;
    printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    return 0;
}

WORD KeyCode(const char* name) {
    if (!strcmp(name, "up")) return VK_UP;
    if (!strcmp(name, "down")) return VK_DOWN;
    if (!strcmp(name, "return")) return VK_RETURN;
    if (!strcmp(name, "escape")) return VK_ESCAPE;
    return (WORD)strtoul(name, nullptr, 0);
}

// Keys into the open menu, typed as a user would (SendInput) when the menu's
// thread has the keyboard. When another window has it (CaptureApp's, say),
// typed keys would land there, so they are posted to the menu window instead:
// the menu's loop reads every keyboard message of its thread. Prints which.
int MenuKeys(DWORD pid, int count, char** keys) {
    HWND menu = FindOpenMenu(pid);
    if (!menu) {
        fprintf(stderr, "no open menu\n");
        return 1;
    }
    DWORD menuThread = GetWindowThreadProcessId(menu, nullptr);
    HWND foreground = GetForegroundWindow();
    const bool typed = foreground && GetWindowThreadProcessId(foreground, nullptr) == menuThread;
    for (int i = 0; i < count; ++i) {
        WORD key = KeyCode(keys[i]);
        if (!key) return 2;
        if (typed) {
            INPUT input[2] = {};
            input[0].type = input[1].type = INPUT_KEYBOARD;
            input[0].ki.wVk = input[1].ki.wVk = key;
            input[1].ki.dwFlags = KEYEVENTF_KEYUP;
            if (SendInput(2, input, sizeof(INPUT)) != 2) return 1;
        } else {
            UINT scan = MapVirtualKeyA(key, MAPVK_VK_TO_VSC);
            PostMessageA(menu, WM_KEYDOWN, key, 1 | (scan << 16));
            PostMessageA(menu, WM_KEYUP, key, 1 | (scan << 16) | 0xC0000000u);
        }
        // One key at a time, as fingers would: the menu moves its highlight
        // before the next key is read.
        Sleep(150);
    }
    printf("%s\n", typed ? "typed" : "posted");
    return 0;
}

int Sim(int command, const char* text) {
    HWND sim = FindWindowA(CaptureAppClass, nullptr);
    if (!sim) {
        fprintf(stderr, "no simulator window\n");
        return 1;
    }
    long answer = SimCommand(sim, command, text ? text : "");
    printf("%ld\n", answer);
    return answer < 0 ? 1 : 0;
}

}  // namespace

HWND FindChooser(DWORD pid) { return FindProcessWindow(pid, "#32770", "録画ファイル名入力"); }

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const char* what = argv[1];
    if (!strcmp(what, "start")) return Start(argc - 2, argv + 2);
    if (!strcmp(what, "sim")) return Sim(atoi(argv[2]), argc > 3 ? argv[3] : nullptr);
    DWORD pid = (DWORD)strtoul(argv[2], nullptr, 10);
    if (!strcmp(what, "dump")) {
        EnumWindows(DumpTop, 0);
        return 0;
    }
    if (!strcmp(what, "wait-exit")) return WaitExit(pid, argc > 3 ? (DWORD)strtoul(argv[3], nullptr, 10) : 30);
    HWND main = nullptr;
    WaitFor([&] { return (main = FindMainWindow(pid)) != nullptr; }, 30000);
    if (!main) {
        fprintf(stderr, "no main window of process %lu\n", (unsigned long)pid);
        return 1;
    }
    if (!strcmp(what, "wait-tray")) {
        // The tip comes only with the close into the tray; the window alone
        // is hidden before it is first shown, too.
        DWORD seconds = argc > 3 ? (DWORD)strtoul(argv[3], nullptr, 10) : 30;
        return WaitFor([&] { return !IsWindowVisible(main) && HasProgramTip(); }, seconds * 1000) ? 0 : 1;
    }
    if (!strcmp(what, "open")) {
        PostMenuCommand(main, 30000);
        return WaitFor([&] { return IsWindowVisible(main) != FALSE; }, 10000) ? 0 : 1;
    }
    if (!strcmp(what, "close")) {
        // The close box of the title bar: back into the tray.
        PostMessageA(main, WM_CLOSE, 0, 0);
        return WaitFor([&] { return !IsWindowVisible(main); }, 10000) ? 0 : 1;
    }
    if (!strcmp(what, "about-close")) {
        // Enter on its OK button, the one way it closes.
        HWND box = FindAboutBox(pid);
        if (!box) return 1;
        HWND ok = GetDlgItem(box, IDOK);
        PostMessageA(ok, WM_KEYDOWN, VK_RETURN, 0);
        PostMessageA(ok, WM_KEYUP, VK_RETURN, 0);
        return WaitFor([&] { return !IsWindow(box); }, 10000) ? 0 : 1;
    }
    if (!strcmp(what, "after-recording")) {
        PostMenuCommand(main, 30021);
        return WaitFor([&] { return FindAfterRecordingDialog(pid) != nullptr; }, 10000) ? 0 : 1;
    }
    if (!strcmp(what, "after-recording-close")) {
        HWND dialog = FindAfterRecordingDialog(pid);
        if (!dialog) return 1;
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return WaitFor([&] { return !IsWindow(dialog); }, 10000) ? 0 : 1;
    }
    if (!strcmp(what, "select") && argc > 3) {
        HWND list = GetDlgItem(main, 1401);
        int row = atoi(argv[3]);
        if (!SelectListRow(list, -1, false) || !SelectListRow(list, row, true)) return 1;
        return WaitFor([&] { return ControlText(main, 1301) == ListCell(list, row, 0); }, 10000) ? 0 : 1;
    }
    if (!strcmp(what, "chooser")) {
        PostMenuCommand(main, 1001);
        return WaitFor([&] { return FindChooser(pid) != nullptr; }, 10000) ? 0 : 1;
    }
    if (!strcmp(what, "chooser-cancel")) {
        HWND chooser = FindChooser(pid);
        if (!chooser) return 1;
        PostMessageA(chooser, WM_COMMAND, IDCANCEL, 0);
        return WaitFor([&] { return !IsWindow(chooser); }, 10000) ? 0 : 1;
    }
    if (!strcmp(what, "exit")) PostMenuCommand(main, 30001);
    else if (!strcmp(what, "about")) {
        PostMenuCommand(main, 40001);
        return WaitFor([&] { return FindAboutBox(pid) != nullptr; }, 10000) ? 0 : 1;
    } else if (!strcmp(what, "command") && argc > 3) PostMenuCommand(main, (WORD)strtoul(argv[3], nullptr, 10));
    else if (!strcmp(what, "menu")) {
        SendTrayClick(main, WM_LBUTTONDOWN);
        return WaitFor([&] { return FindOpenMenu(pid) != nullptr; }, 10000) ? 0 : 1;
    } else if (!strcmp(what, "menu-keys")) return MenuKeys(pid, argc - 3, argv + 3);
    else if (!strcmp(what, "rect") && argc > 3) {
        const char* which = argv[3];
        if (!strcmp(which, "main")) return PrintRect(main);
        if (!strcmp(which, "menu")) return PrintRect(FindOpenMenu(pid));
        if (!strcmp(which, "about")) return PrintRect(FindAboutBox(pid));
        if (!strcmp(which, "after-recording")) return PrintRect(FindAfterRecordingDialog(pid));
        if (!strcmp(which, "chooser")) return PrintRect(FindChooser(pid));
        // Wine's own tray, where no desktop shell keeps one.
        if (!strcmp(which, "tray")) return PrintRect(FindWindowA("__winex11_standalone_tray", nullptr));
        return 2;
    } else if (!strcmp(what, "tips")) {
        for (auto& tip : TrayTips()) printf("%s\n", tip.c_str());
        printf("icons %d\n", TrayIconWindowCount());
    } else if (!strcmp(what, "title")) printf("%s\n", WindowText(main).c_str());
    else if (!strcmp(what, "cells")) {
        for (auto& row : ListCells(GetDlgItem(main, 1401), 5)) {
            for (size_t i = 0; i < row.size(); ++i) printf("%s%s", i ? " | " : "", row[i].c_str());
            printf("\n");
        }
    } else return 2;
    return 0;
}
