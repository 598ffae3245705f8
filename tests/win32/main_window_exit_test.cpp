// The exit sequence of a main window made from the program's template, with
// a real list file and rows in the real list view: the list and the settings
// are written whole, and the list view is destroyed without freeing its rows
// one by one (its row teardown, a search over every row left for each row,
// would be told to MainWindow as LVN_DELETEALLITEMS and one LVN_DELETEITEM a
// row).
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "platform/text.h"
#include "recorder/recorder_state.h"
#include "reservations/list_file.h"
#include "reservations/list_view_port.h"
#include "reservations/reservation_table.h"
#include "settings/options.h"
#include "settings/settings_store.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"
#include "tests/win32/main_window_template.h"
#include "ui/ui.h"

namespace {

int RowDeletions;

// The start-up is left out (no RecorderThread, no tray), and the quit the
// destruction posts, which would end a later test's message loop.
INT_PTR CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG || message == WM_CLOSE || message == WM_DESTROY) return TRUE;
    if (message == WM_NOTIFY) {
        const UINT code = ((const NMHDR*)lParam)->code;
        if (code == LVN_DELETEITEM || code == LVN_DELETEALLITEMS) ++RowDeletions;
    }
    return MainDialogProc(window, message, wParam, lParam);
}

TEST(MainWindowExit, SavesTheListWholeAndLeavesTheRowsToTheProcessEnd) {
    TempDir dir;
    OverrideProgramFolder((dir.Path() + "\\").c_str());
    const std::string path = dir.File("Tarvolin.lst");
    std::string bytes;
    const int count = 500;
    for (int i = 0; i < count; ++i) {
        char name[40];
        snprintf(name, sizeof name, "C:\\rec\\exit%03d.avi", i);
        Reservation record =
            MakeRecord(name, LocalTime(2031, 1, 1 + i % 28, i % 24, i % 60), 10, 30, i % 2 ? Daily : Once, (DWORD)(i + 1));
        char line[320];
        bytes.append(line, FormatListLine(&record, line, sizeof line));
    }
    TempDir::WriteAll(path, bytes);

    const std::string ini = dir.File("Tarvolin.ini");
    WritePrivateProfileStringA("Program", "Serial", "No", ini.c_str());
    HWND window = OpenMainWindowTemplate(HostProc);
    ASSERT_TRUE(window != nullptr);
    InsertListColumns();
    AttachListView();
    CopyText(ReservationListPath, sizeof ReservationListPath, path.c_str());
    ASSERT_TRUE(LoadReservationList());
    ASSERT_EQ(count, ListView_GetItemCount(ReservationListView));
    SequenceNaming = 1;
    RowDeletions = 0;

    SendMessageA(window, WM_APPEXIT, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(0, RowDeletions) << "the list view freed its rows one by one";
    EXPECT_EQ(INVALID_HANDLE_VALUE, ListFileHandle);
    EXPECT_EQ(bytes, TempDir::ReadAll(path));
    // The start-up read no settings here, so the exit writes none back: the
    // option changed in memory is not put over the file's own.
    char serial[8] = "";
    GetPrivateProfileStringA("Program", "Serial", "", serial, sizeof serial, ini.c_str());
    EXPECT_STREQ("No", serial);

    // Whatever the exit left undone, so that no later test inherits it (the
    // exit sequence runs once in a process).
    if (IsWindow(window)) DestroyWindow(window);
    CloseReservationList();
    FreeTable(&Reservations);
    SetListViewPort(nullptr);
    OverrideProgramFolder(nullptr);
    StopRequested = 0;
    SequenceNaming = 0;
    MainWindow = nullptr;
    ReservationListView = nullptr;
}

}  // namespace
