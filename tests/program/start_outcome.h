// What a start of the program came to, seen from outside: the message box it
// showed first (answered), whether it settled in the tray and still answers,
// and the file names its list shows. Every wait is bounded.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "tests/program/program_fixture.h"

struct StartOutcome {
    bool Started = false;
    std::string Box;  // the text of the start's message box, "" for none
    bool InTray = false;
    bool Answers = false;  // MainWindow handles a message within 5 s
    std::vector<std::string> Names;
};

inline StartOutcome StartAndSettle(TarvolinRun& run, const std::string& arguments = std::string()) {
    StartOutcome outcome;
    if (!(outcome.Started = run.Start(arguments))) return outcome;
    // A box shows during the start, before the window or the tray: wait for
    // whichever comes first.
    HWND box = nullptr;
    WaitFor([&] {
        box = FindProcessWindow(run.Id(), "#32770", "Tarvolin");
        HWND main = FindMainWindow(run.Id());
        return box || (main && !IsWindowVisible(main) && !TarvolinRun::ProgramTips().empty());
    }, 30000);
    if (box) {
        outcome.Box = TarvolinRun::BoxText(box);
        TarvolinRun::PressOk(box);
    }
    outcome.InTray = run.WaitInTray(1, 30000);
    HWND main = run.Main();
    DWORD_PTR answer = 0;
    outcome.Answers = main && SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer) != 0;
    if (main) {
        HWND list = GetDlgItem(main, 1401);
        const int rows = ListRowCount(list);
        for (int row = 0; row < rows; ++row) outcome.Names.push_back(ListCell(list, row, 0));
    }
    return outcome;
}
