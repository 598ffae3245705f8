// MainWindow open on the screen: the list follows the window's size, and a
// selected row comes into the editor.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include "tests/program/program_fixture.h"

namespace {

// Both tests run the real program, open its window from the tray and drive it from outside by
// window messages and control ids. The program reacts in its own time, so a change is first waited
// for and the remaining checks follow once it has shown. The layout test measures the list in the
// main window's client coordinates, where its place does not depend on where the window stands.
// The selection test goes from one row to two to none, each step building on the selection left by
// the last.
RECT ClientRectOf(HWND window, HWND child) {
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, window, (POINT*)&rect, 2);
    return rect;
}

TEST(ProgramWindow, ListKeepsItsMarginsAndItsSizeWhenMinimized) {
    TarvolinRun run;
    run.WriteList("");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    ASSERT_TRUE(run.Open());
    HWND main = run.Main();
    HWND list = GetDlgItem(main, 1401);
    RECT client;
    GetClientRect(main, &client);
    const RECT before = ClientRectOf(main, list);
    // The gaps right of and below the list. With a client width of 600 and the list ending at 590
    // the gap is 10, and it must still be 10 at 720 and 710.
    const int right = client.right - before.right, bottom = client.bottom - before.bottom;

    RECT window;
    GetWindowRect(main, &window);
    SetWindowPos(main, nullptr, 0, 0, window.right - window.left + 120, window.bottom - window.top + 90,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT grown;
    ASSERT_TRUE(WaitFor([&] {
        grown = ClientRectOf(main, list);
        return grown.right - grown.left == before.right - before.left + 120;
    }, 5000)) << grown.right - grown.left;
    // Read again, since the first client rectangle is of the old size. The wait was for the width
    // only; the growth in height is proved by the bottom gap.
    GetClientRect(main, &client);
    EXPECT_EQ(before.left, grown.left);
    EXPECT_EQ(before.top, grown.top);
    EXPECT_EQ(right, client.right - grown.right);
    EXPECT_EQ(bottom, client.bottom - grown.bottom);

    ShowWindow(main, SW_MINIMIZE);
    ASSERT_TRUE(WaitFor([&] { return IsIconic(main) != FALSE; }, 5000));
    RECT minimized;
    // Only the size is compared, so screen coordinates do. A list fitted to the minimized window's
    // client area would show up here.
    GetWindowRect(list, &minimized);
    EXPECT_EQ(grown.right - grown.left, minimized.right - minimized.left);
    EXPECT_EQ(grown.bottom - grown.top, minimized.bottom - minimized.top);
    ShowWindow(main, SW_RESTORE);
    ASSERT_TRUE(WaitFor([&] { return !IsIconic(main); }, 5000));
    RECT restored = ClientRectOf(main, list);
    EXPECT_EQ(grown.right - grown.left, restored.right - restored.left);
    EXPECT_EQ(grown.bottom - grown.top, restored.bottom - restored.top);
    ASSERT_EQ(0, run.Exit());
}

const int EditorFields[] = {1001, 1002, 1302, 1303, 1304, 1305, 1306, 1307, 1201};

// One row selected: its reservation fills the editor and Change is possible;
// one being recorded locks every field but the length. Two rows: the editor
// keeps what it had, Change goes, Delete stays.
TEST(ProgramWindow, SelectingARowLoadsItIntoTheEditor) {
    TarvolinRun run;
    run.WriteList("C:\\rec\\late.avi|" + ListTime(2030, 12, 24, 23, 30) + "|7|90|2|2\r\n" +
                  "D:\\動画\\番組.avi|" + ListTime(2030, 12, 23, 7, 5) + "|0|5|2059|3\r\n");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    ASSERT_TRUE(run.Open());
    HWND main = run.Main();
    HWND list = GetDlgItem(main, 1401);
    auto enabled = [&](int id) { return IsWindowEnabled(GetDlgItem(main, id)) != FALSE; };

    struct Loaded {
        int Row;
        std::vector<std::string> Boxes;  // 1301-1308
        const char* Kind;
        bool FieldsEnabled;
    };
    const Loaded rows[] = {
        {0, {"C:\\rec\\late.avi", "2030", "12", "24", "23", "30", "7", "90"}, "毎日", true},
        {1, {"D:\\動画\\番組.avi", "2030", "12", "23", "7", "5", "0", "5"}, "月-金", false},
    };
    for (const Loaded& r : rows) {
        SCOPED_TRACE(r.Row);
        // Row -1 stands for all rows. Without this the second pass would have both rows selected
        // and load nothing.
        ASSERT_TRUE(SelectListRow(list, -1, false));
        ASSERT_TRUE(SelectListRow(list, r.Row, true));
        std::vector<std::string> boxes;
        // Boxes may be read while they are still being filled, so each try collects all eight
        // afresh.
        EXPECT_TRUE(WaitFor([&] {
            boxes.clear();
            for (int id = 1301; id <= 1308; ++id) boxes.push_back(ControlText(main, id));
            return boxes == r.Boxes;
        }, 5000));
        EXPECT_EQ(r.Boxes, boxes);
        EXPECT_EQ(r.Kind, ControlText(main, 1201));
        EXPECT_TRUE(enabled(1005));
        EXPECT_TRUE(enabled(1004));
        for (int id : EditorFields) EXPECT_EQ(r.FieldsEnabled, enabled(id)) << id;
        EXPECT_TRUE(enabled(1308));
        EXPECT_TRUE(enabled(9001));
    }

    // Row 1 is still selected from the loop, so this makes two.
    ASSERT_TRUE(SelectListRow(list, 0, true));
    ASSERT_TRUE(WaitFor([&] { return !enabled(1005); }, 5000));
    EXPECT_TRUE(enabled(1004));
    EXPECT_EQ("D:\\動画\\番組.avi", ControlText(main, 1301));

    ASSERT_TRUE(SelectListRow(list, -1, false));
    // Change is already disabled by the two rows, so only Delete going shows that the empty
    // selection has arrived.
    ASSERT_TRUE(WaitFor([&] { return !enabled(1004); }, 5000));
    EXPECT_FALSE(enabled(1005));
    ASSERT_EQ(0, run.Exit());
}

}  // namespace
