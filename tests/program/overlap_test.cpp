// The question before storing a reservation that would record while another
// does, in the real program: its text, No as its default, No storing
// nothing and Yes storing, for Add and for Change.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "tests/program/editor_support.h"

namespace {

using namespace editor;

std::string Question(const char* name, const char* start, const char* from, const char* to) {
    return std::string("録画時間が他の予約と重なっています.\n") + name + "\n開始 " + start + "\n重なり " + from + " - " +
           to + "\nこのまま保存しますか?";
}

TEST(ProgramEditorIdle, OverlapAsksBeforeStoringAndOnlyYesStores) {
    TarvolinRun run;
    // new.avi is disabled: it overlaps nothing, and its name is the one loaded.
    run.WriteList("Z:\\rec\\news.avi|" + ListTime(2030, 12, 24, 20, 0) + "|0|30|1|A1\r\n" +
                  "Z:\\rec\\new.avi|" + ListTime(2030, 12, 24, 20, 15) + "|0|30|0|A2\r\n");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    ASSERT_TRUE(run.Open());
    HWND main = run.Main();
    HWND list = GetDlgItem(main, ListId);
    auto selectOnly = [&](int row, const char* name) {
        return SelectListRow(list, -1, false) && SelectListRow(list, row, true) &&
               WaitFor([&] { return Enabled(main, Change) && ControlText(main, FileName) == name; }, 5000);
    };

    struct Step {
        const char* Name;
        int Button;
        int Answer;
        std::string Text;
        int Rows;            // afterwards
        const char* Length;  // of row 0 afterwards
    };
    const std::string addQuestion =
        Question("Z:\\rec\\news.avi", "2030-12-24(火)20:00", "2030-12-24(火)20:15", "2030-12-24(火)20:30");
    const std::string changeQuestion =
        Question("Z:\\rec\\new.avi", "2030-12-24(火)20:15", "2030-12-24(火)20:15", "2030-12-24(火)20:40");
    const Step steps[] = {
        {"Add, No", Add, IDNO, addQuestion, 2, " 30分"},
        {"Add, Yes", Add, IDYES, addQuestion, 3, " 30分"},
        {"Change, No", Change, IDNO, changeQuestion, 3, " 30分"},
        {"Change, Yes", Change, IDYES, changeQuestion, 3, " 40分"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Name);
        if (s.Button == Add) {
            ASSERT_TRUE(selectOnly(1, "Z:\\rec\\new.avi"));
            ASSERT_TRUE(ChooseKind(main, Once));
        } else {
            ASSERT_TRUE(selectOnly(0, "Z:\\rec\\news.avi"));
            ASSERT_TRUE(Type(main, Length, "40"));
        }
        const FileStamp before = StampOf(run.ListPath());
        ASSERT_TRUE(Click(main, s.Button));
        HWND box = run.WaitBox(10000);
        ASSERT_TRUE(box != nullptr) << "no question";
        EXPECT_EQ(s.Text, TarvolinRun::BoxText(box));
        EXPECT_TRUE(GetDlgItem(box, IDYES) && GetDlgItem(box, IDNO));
        EXPECT_EQ(BS_DEFPUSHBUTTON, GetWindowLongA(GetDlgItem(box, IDNO), GWL_STYLE) & BS_TYPEMASK) << "Yes is the default";
        EXPECT_EQ(BS_PUSHBUTTON, GetWindowLongA(GetDlgItem(box, IDYES), GWL_STYLE) & BS_TYPEMASK);
        PostMessageA(box, WM_COMMAND, s.Answer, 0);
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(box); }, 5000));
        if (s.Answer == IDYES) {
            EXPECT_TRUE(WaitFor([&] {
                return ListRowCount(list) == s.Rows && ListCell(list, 0, 3) == s.Length &&
                       !(StampOf(run.ListPath()) == before);
            }, 5000)) << "Yes did not store";
        } else {
            Sleep(500);
            EXPECT_TRUE(StampOf(run.ListPath()) == before) << "No wrote the list";
        }
        EXPECT_EQ(s.Rows, ListRowCount(list));
        EXPECT_EQ(s.Length, ListCell(list, 0, 3));
        EXPECT_TRUE(FindProcessWindow(run.Id(), "#32770", "Tarvolin") == nullptr) << "a second box";
    }
    ASSERT_EQ(0, run.Exit());
    auto list_ = run.List();
    EXPECT_EQ(0u, list_.find("Z:\\rec\\news.avi|" + ListTime(2030, 12, 24, 20, 0) + "|0|40|1|A1\r\n" +
                             "Z:\\rec\\new.avi|" + ListTime(2030, 12, 24, 20, 15) + "|0|30|0|A2\r\n" +
                             "Z:\\rec\\new.avi|" + ListTime(2030, 12, 24, 20, 15) + "|0|30|1|"))
        << list_;
}

}  // namespace
