// Header clicks sort the list and the table together: each click reverses
// its column and makes it the first key; the editor's reservation stays
// selected and in view under its new row.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include "tests/program/program_fixture.h"

namespace {

std::vector<std::string> Column(HWND list, int column) {
    std::vector<std::string> texts;
    for (int row = 0; row < ListRowCount(list); ++row) texts.push_back(ListCell(list, row, column));
    return texts;
}

TEST(ProgramSort, HeaderClicksReverseAndLeadTheKeys) {
    TarvolinRun run;
    // Names that differ only in case tie, and fall through to the start.
    run.WriteList("C:\\tv\\b.avi|" + ListTime(2031, 1, 1, 10, 0) + "|0|30|1|1\r\n" +
                  "C:\\tv\\A.avi|" + ListTime(2031, 1, 1, 10, 0) + "|0|5|2|2\r\n" +
                  "C:\\tv\\a.avi|" + ListTime(2031, 1, 1, 9, 0) + "|0|100|1|3\r\n" +
                  "C:\\tv\\Ｂ.avi|" + ListTime(2031, 1, 1, 8, 0) + "|0|20|1|4\r\n" +
                  "C:\\tv\\ｂ.avi|" + ListTime(2031, 1, 1, 7, 0) + "|0|10|1|5\r\n");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    ASSERT_TRUE(run.Open());
    HWND list = GetDlgItem(run.Main(), 1401);
    using Names = std::vector<std::string>;
    const struct {
        int Column;
        Names Order;  // file names after the click
    } clicks[] = {
        // -1 2 3 4 5: names descending; the full-width ones (double-byte,
        // above every ASCII letter) first, and equal to each other.
        {0, {"C:\\tv\\ｂ.avi", "C:\\tv\\Ｂ.avi", "C:\\tv\\b.avi", "C:\\tv\\a.avi", "C:\\tv\\A.avi"}},
        // 1 2 3 4 5: ascending.
        {0, {"C:\\tv\\a.avi", "C:\\tv\\A.avi", "C:\\tv\\b.avi", "C:\\tv\\ｂ.avi", "C:\\tv\\Ｂ.avi"}},
        // -1 2 3 4 5, then -4 -1 2 3 5: the longest first.
        {0, {"C:\\tv\\ｂ.avi", "C:\\tv\\Ｂ.avi", "C:\\tv\\b.avi", "C:\\tv\\a.avi", "C:\\tv\\A.avi"}},
        {3, {"C:\\tv\\a.avi", "C:\\tv\\b.avi", "C:\\tv\\Ｂ.avi", "C:\\tv\\ｂ.avi", "C:\\tv\\A.avi"}},
    };
    int step = 0;
    for (auto& click : clicks) {
        SCOPED_TRACE(step++);
        ASSERT_TRUE(ClickListHeader(list, click.Column));
        Names shown;
        EXPECT_TRUE(WaitFor([&] { return (shown = Column(list, 0)) == click.Order; }, 5000));
        EXPECT_EQ(click.Order, shown);
    }
    // The table was reordered with the rows: the exit saves that order.
    ASSERT_EQ(0, run.Exit());
    std::string saved = run.List();
    size_t a = saved.find("C:\\tv\\a.avi|"), b = saved.find("C:\\tv\\b.avi|"), big = saved.find("C:\\tv\\A.avi|");
    EXPECT_LT(a, b);
    EXPECT_LT(b, big);
}

TEST(ProgramSort, EditorsReservationStaysSelectedAndInView) {
    TarvolinRun run;
    std::string text;
    for (int i = 0; i < 40; ++i) {
        char name[32];
        snprintf(name, sizeof name, "C:\\tv\\%02d.avi", i);
        text += std::string(name) + "|" + ListTime(2031, 1, 1, 0, 0) + "|0|" + std::to_string(i + 1) + "|1|" +
                std::to_string(i + 1) + "\r\n";
    }
    run.WriteList(text);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    ASSERT_TRUE(run.Open());
    HWND main = run.Main();
    HWND list = GetDlgItem(main, 1401);
    ASSERT_TRUE(SelectListRow(list, 3, true));
    ASSERT_TRUE(WaitFor([&] { return ControlText(main, 1301) == "C:\\tv\\03.avi"; }, 5000));

    // Descending by length: the 4-minute one goes from row 3 to row 36.
    const struct {
        int Column;
        int Row;
    } clicks[] = {{3, 36}, {3, 3}, {0, 36}};
    for (auto& click : clicks) {
        SCOPED_TRACE(click.Row);
        ASSERT_TRUE(ClickListHeader(list, click.Column));
        EXPECT_TRUE(WaitFor([&] { return ListCell(list, click.Row, 0) == "C:\\tv\\03.avi"; }, 5000));
        EXPECT_TRUE(ListRowSelected(list, click.Row));
        int selected = (int)SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0);
        EXPECT_EQ(1, selected);
        int top = (int)SendMessageA(list, LVM_GETTOPINDEX, 0, 0);
        int page = (int)SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0);
        EXPECT_GE(click.Row, top);
        EXPECT_LT(click.Row, top + page) << "the editor's reservation is out of view";
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main, 1005))) << "Change lost its reservation";
    }
    ASSERT_EQ(0, run.Exit());
}

TEST(ProgramSort, ClickOnAnEmptyListChangesNothing) {
    TarvolinRun run;
    run.WriteList("");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    ASSERT_TRUE(run.Open());
    HWND list = GetDlgItem(run.Main(), 1401);
    ASSERT_TRUE(ClickListHeader(list, 0));
    Sleep(300);
    EXPECT_EQ(0, ListRowCount(list));
    ASSERT_EQ(0, run.Exit());
    EXPECT_EQ("", run.List());
}

}  // namespace
