// tarvolin-driver.exe: the program driver on the command line, for the demo
// and the screenshot script. Texts are printed as code page 932.
//
//   tarvolin-driver wait-tray PID SECONDS   MainWindow exists and is hidden
//   tarvolin-driver open PID | exit PID | about PID | command PID ID
//   tarvolin-driver menu PID               tray click, waits for the menu
//   tarvolin-driver title PID | cells PID
//   tarvolin-driver dump PID               every window of the process
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tests/program/program_driver.h"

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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const char* what = argv[1];
    DWORD pid = (DWORD)strtoul(argv[2], nullptr, 10);
    if (!strcmp(what, "dump")) {
        EnumWindows(DumpTop, 0);
        return 0;
    }
    HWND main = nullptr;
    WaitFor([&] { return (main = FindMainWindow(pid)) != nullptr; }, 30000);
    if (!main) {
        fprintf(stderr, "no main window of process %lu\n", (unsigned long)pid);
        return 1;
    }
    if (!strcmp(what, "wait-tray")) {
        DWORD seconds = argc > 3 ? (DWORD)strtoul(argv[3], nullptr, 10) : 30;
        return WaitFor([&] { return !IsWindowVisible(main); }, seconds * 1000) ? 0 : 1;
    }
    if (!strcmp(what, "open")) PostMenuCommand(main, 30000);
    else if (!strcmp(what, "exit")) PostMenuCommand(main, 30001);
    else if (!strcmp(what, "about")) PostMenuCommand(main, 40001);
    else if (!strcmp(what, "command") && argc > 3) PostMenuCommand(main, (WORD)strtoul(argv[3], nullptr, 10));
    else if (!strcmp(what, "menu")) {
        SendTrayClick(main, WM_LBUTTONDOWN);
        return WaitFor([&] { return FindOpenMenu(pid) != nullptr; }, 10000) ? 0 : 1;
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
