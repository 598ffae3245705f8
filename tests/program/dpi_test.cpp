// MainWindow at the screen's DPI (the prefix's LogPixels: the same test runs
// at 96, 144 and 192), opened on the rectangle a 96-DPI run stored: every
// control lies inside the client area, and the list and the drive panel show
// every heading and cell whole, as they do at 96 DPI, the panel's columns
// all inside it and the panel inside the file chooser.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/program/program_fixture.h"

namespace {

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// The direct children of window that reach outside its client area, each
// with its rectangle in client coordinates; empty when all lie inside.
std::string ControlsOutside(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    std::ostringstream outside;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, window, (POINT*)&r, 2);
        if (r.left < 0 || r.top < 0 || r.right > client.right || r.bottom > client.bottom)
            outside << "id " << GetDlgCtrlID(child) << " (" << r.left << "," << r.top << ")-(" << r.right << ","
                    << r.bottom << ") ";
    }
    if (!outside.str().empty()) outside << "in a client area of " << client.right << " x " << client.bottom;
    return outside.str();
}

// The headings and cells of list that are wider than their column.
std::string CutTexts(HWND list, const std::vector<std::string>& titles) {
    std::ostringstream cut;
    const int rows = ListRowCount(list);
    for (int column = 0; column < (int)titles.size(); ++column) {
        const int width = ListColumnWidth(list, column);
        std::vector<std::string> texts = {titles[column]};
        for (int row = 0; row < rows; ++row) texts.push_back(ListCell(list, row, column));
        for (const std::string& text : texts) {
            const int needs = ListStringWidth(list, text);
            if (needs < 0 || width < needs)
                cut << "column " << column << " " << width << " < " << needs << " for '" << text << "'; ";
        }
    }
    return cut.str();
}

// Where the drive panel reaches past its room: a column whose right edge lies
// outside the list's client area, the list outside the panel's, the panel
// outside the chooser's; empty when everything lies inside.
std::string PanelOutside(HWND chooser, HWND list) {
    std::ostringstream outside;
    HWND panel = GetParent(list);
    RECT area, panelRect, panelArea, listRect, listArea;
    GetClientRect(chooser, &area);
    MapWindowPoints(chooser, nullptr, (POINT*)&area, 2);
    GetWindowRect(panel, &panelRect);
    GetClientRect(panel, &panelArea);
    MapWindowPoints(panel, nullptr, (POINT*)&panelArea, 2);
    GetWindowRect(list, &listRect);
    GetClientRect(list, &listArea);
    if (panelRect.right > area.right)
        outside << "the panel's right edge " << panelRect.right << " past the chooser's " << area.right << "; ";
    if (listRect.right > panelArea.right)
        outside << "the list's right edge " << listRect.right << " past the panel's " << panelArea.right << "; ";
    int right = 0;
    for (int column = 0; column < 4; ++column) {
        right += ListColumnWidth(list, column);
        if (right > listArea.right)
            outside << "column " << column << " ends at " << right << " in a list " << listArea.right << " wide; ";
    }
    return outside.str();
}

// The rectangle a 96-DPI run of the template stores, and one a user widened.
struct StoredRect {
    const char* Name;
    int Left, Top, Right, Bottom;
};

void WriteStoredRect(TarvolinRun& run, const StoredRect& c) {
    run.WriteIni(IniText({{"Window",
                           {{"Left", std::to_string(c.Left)},
                            {"Top", std::to_string(c.Top)},
                            {"Right", std::to_string(c.Right)},
                            {"Bottom", std::to_string(c.Bottom)}}}}));
}

TEST(ProgramDpi, WindowOfA96DpiRunHoldsItsControlsAndWholeTexts) {
    const int dpi = ScreenDpi();
    // The harness names the DPI it set up: a prefix that did not take it
    // would otherwise pass at 96.
    char expected[16] = "";
    if (GetEnvironmentVariableA("TARVOLIN_DPI", expected, sizeof expected)) {
        ASSERT_EQ(atoi(expected), dpi);
    }
    const StoredRect cases[] = {{"Template", 0, 0, 473, 290}, {"Widened", 40, 30, 760, 420}};
    for (const StoredRect& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " at " + std::to_string(dpi) + " dpi");
        TarvolinRun run;
        // Texts that fit their columns at 96 DPI: the widest start (a lead
        // of 59 seconds), a three-digit length, outcomes after the kinds.
        run.WriteList("D:\\録画\\news.avi|" + ListTime(2030, 12, 28, 23, 59) + "|59|999|1|1\r\n" +
                      "C:\\rec\\drama.avi|" + ListTime(2031, 1, 8, 8, 30) + "|5|120|16395|2\r\n" +
                      "C:\\rec\\anime.avi|" + ListTime(2031, 1, 5, 21, 0) + "|30|54|8194|3\r\n");
        WriteStoredRect(run, c);
        ASSERT_TRUE(run.Start());
        ASSERT_TRUE(run.WaitInTray());
        ASSERT_TRUE(run.Open());
        HWND main = run.Main();
        HWND list = GetDlgItem(main, 1401);

        std::string outside, cut;
        const std::vector<std::string> titles = {"録画ファイル名", "開始", "終了", "長さ", "種別/結果"};
        EXPECT_TRUE(WaitFor([&] { return (outside = ControlsOutside(main)).empty(); }, 5000)) << outside;
        EXPECT_TRUE(WaitFor([&] { return ListRowCount(list) == 3 && (cut = CutTexts(list, titles)).empty(); }, 5000))
            << cut;
        // The list keeps room for the rows the dialog was made with: all
        // three here, not a heading alone under the editor.
        LRESULT rowsShown = 0;
        EXPECT_TRUE(WaitFor([&] { return (rowsShown = SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0)) >= 3; }, 5000))
            << rowsShown << " rows shown";
        RECT window;
        GetWindowRect(main, &window);
        // At 96 DPI the stored rectangle is taken as it is.
        if (dpi == 96) {
            EXPECT_EQ(c.Left, window.left);
            EXPECT_EQ(c.Top, window.top);
            EXPECT_EQ(c.Right, window.right);
            EXPECT_EQ(c.Bottom, window.bottom);
        }

        run.Command(1001);
        HWND chooser = nullptr, drives = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (chooser = FindChooser(run.Id())) != nullptr; }, 10000));
        ASSERT_TRUE(WaitFor([&] { return (drives = FindDriveList(chooser)) != nullptr && ListRowCount(drives) > 0; },
                            10000));
        const std::vector<std::string> driveTitles = {"ドライブ", "空き", "予約", "残り"};
        EXPECT_TRUE(WaitFor([&] { return (cut = CutTexts(drives, driveTitles)).empty(); }, 5000)) << cut;
        // And the panel shows all of them: every column inside the list, the
        // list inside the panel, the panel inside the chooser.
        std::string past;
        EXPECT_TRUE(WaitFor([&] { return (past = PanelOutside(chooser, drives)).empty(); }, 5000)) << past;
        PostMessageA(chooser, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(chooser); }, 10000));
        ASSERT_EQ(0, run.Exit());
    }
}

// The rectangle MainWindow opens on when the settings hold stored.
bool OpenedRect(const StoredRect& stored, RECT* opened) {
    TarvolinRun run;
    run.WriteList("");
    WriteStoredRect(run, stored);
    if (!run.Start() || !run.WaitInTray() || !run.Open()) return false;
    GetWindowRect(run.Main(), opened);
    return run.Exit() == 0;
}

// A stored rectangle smaller than the dialog: at 96 DPI it is taken as it is;
// above, only the side that is too short grows, from the top-left corner, to
// the dialog's own size there (the size the template's 96-DPI rectangle grows
// to). Each side is judged by its own measure: the narrow one is still wider
// than the dialog is high and lower than it is wide. Both start off the
// origin, apart in x and y, so that no edge can pass for the other.
TEST(ProgramDpi, StoredRectangleTooSmallGrowsOnlyAboveBaseDpiAndOnlyWhereShort) {
    const int dpi = ScreenDpi();
    RECT fit;
    ASSERT_TRUE(OpenedRect({"Template", 0, 0, 473, 290}, &fit));
    const int width = fit.right - fit.left, height = fit.bottom - fit.top;
    ASSERT_GT(width - height, 60) << "the cases need a dialog wider than high";
    const StoredRect cases[] = {
        {"Narrow", 40, 30, 40 + width - 60, 30 + height + (width - height) / 2},
        {"Short", 40, 30, 40 + width + 100, 30 + height - 40},
    };
    for (const StoredRect& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " at " + std::to_string(dpi) + " dpi");
        RECT opened;
        ASSERT_TRUE(OpenedRect(c, &opened));
        const bool grows = dpi > 96;
        EXPECT_EQ(c.Left, opened.left);
        EXPECT_EQ(c.Top, opened.top);
        EXPECT_EQ(grows ? c.Left + std::max(c.Right - c.Left, width) : c.Right, opened.right);
        EXPECT_EQ(grows ? c.Top + std::max(c.Bottom - c.Top, height) : c.Bottom, opened.bottom);
    }
}

}  // namespace
