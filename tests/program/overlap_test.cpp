// The question before storing a reservation that would record while another
// does, in the real program: its text, No as its default, No storing
// nothing and Yes storing, for Add and for Change. The question is a modal
// box with a message loop of its own: what goes on meanwhile (RecorderThread's
// write-backs and the selection changes they make, commands reaching
// MainWindow) must not change what is stored, nor where.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "tests/program/editor_support.h"
#include "tests/program/recording_fixture.h"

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

// The box gets its answer; false when it did not close.
bool Answer(HWND box, int answer) {
    PostMessageA(box, WM_COMMAND, answer, 0);
    return WaitFor([&] { return !IsWindow(box); }, 5000);
}

// Change asked about its row, and while the box is up a command that reaches
// MainWindow all the same (posted, as no click can be) deletes a row: the one
// before the row being changed, which moves up, or that row itself. Yes then
// changes that reservation where it now is, or, with it gone, says so and
// writes over no other.
TEST(ProgramEditorIdle, ChangeAnsweredAfterItsRowMovedOrWentChangesThatReservationOrNone) {
    TarvolinRun run;
    const std::string news = "Z:\\rec\\news.avi|" + ListTime(2030, 12, 24, 20, 0) + "|0|30|1|A1\r\n";
    const std::string other = "Z:\\rec\\other.avi|" + ListTime(2031, 1, 5, 9, 0) + "|0|30|1|A2\r\n";
    run.WriteList(other + "Z:\\rec\\x.avi|" + ListTime(2030, 12, 24, 20, 15) + "|0|10|1|A3\r\n" + news);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    ASSERT_TRUE(run.Open());
    HWND main = run.Main();
    HWND list = GetDlgItem(main, ListId);
    auto rowOf = [&](const char* name) {
        for (int row = 0; row < ListRowCount(list); ++row)
            if (ListCell(list, row, 0) == name) return row;
        return -1;
    };

    struct Step {
        const char* Name;
        const char* DeletedName;  // selected alone and deleted while the box is up
        const char* Length;       // typed into x.avi's length
        int Rows;                 // afterwards
        const char* Box;          // after Yes: "" for none
    };
    const Step steps[] = {
        {"moved up", "Z:\\rec\\other.avi", "20", 2, ""},
        {"gone", "Z:\\rec\\x.avi", "40", 1, "予約を変更できません!"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Name);
        const int x = rowOf("Z:\\rec\\x.avi");
        ASSERT_GE(x, 0);
        ASSERT_TRUE(SelectListRow(list, -1, false) && SelectListRow(list, x, true));
        ASSERT_TRUE(WaitFor([&] { return Enabled(main, Change) && ControlText(main, FileName) == "Z:\\rec\\x.avi"; },
                            5000));
        ASSERT_TRUE(Type(main, Length, s.Length));
        ASSERT_TRUE(Click(main, Change));
        HWND box = run.WaitBox(10000);
        ASSERT_TRUE(box != nullptr) << "no question";
        ASSERT_NE(std::string::npos, TarvolinRun::BoxText(box).find("このまま保存しますか?"));

        const int deleted = rowOf(s.DeletedName);
        ASSERT_GE(deleted, 0);
        ASSERT_TRUE(SelectListRow(list, -1, false) && SelectListRow(list, deleted, true));
        PostMessageA(main, WM_COMMAND, MAKEWPARAM(Delete, BN_CLICKED), (LPARAM)GetDlgItem(main, Delete));
        ASSERT_TRUE(WaitFor([&] { return ListRowCount(list) == s.Rows; }, 5000));
        ASSERT_TRUE(IsWindow(box));
        ASSERT_TRUE(Answer(box, IDYES));

        if (*s.Box) {
            EXPECT_EQ(s.Box, TakeBox(run));
        } else {
            EXPECT_TRUE(WaitFor([&] { return rowOf("Z:\\rec\\x.avi") >= 0 &&
                                             ListCell(list, rowOf("Z:\\rec\\x.avi"), 3) == " 20分"; }, 5000))
                << "the moved reservation was not changed";
        }
        EXPECT_EQ(s.Rows, ListRowCount(list));
        const int newsRow = rowOf("Z:\\rec\\news.avi");
        ASSERT_GE(newsRow, 0) << "another reservation overwritten";
        EXPECT_EQ(" 30分", ListCell(list, newsRow, 3)) << "another reservation changed";
        EXPECT_TRUE(FindProcessWindow(run.Id(), "#32770", "Tarvolin") == nullptr) << "a box left open";
    }
    ASSERT_EQ(0, run.Exit());
    EXPECT_EQ(news, run.List());
}

// RecorderThread goes on while the question is open, and the editor may
// change under it: a recording that begins in the row loaded in the editor
// writes its outcome into the editor's reservation, and one that ends in one
// of two selected rows leaves the other selected alone, so that one is loaded.
// Add stores the reservation it asked about all the same.
class ProgramEditorRecordingOverlap : public RecordingProgramTest {};

TEST_F(ProgramEditorRecordingOverlap, AddStoresWhatItAskedAboutWhileARecordingBeginsAndEnds) {
    const std::string name = run.Dir.File("rec.avi");
    const std::string start = ListTimeFromNow(30);
    const std::string news = "Z:\\rec\\news.avi|" + ListTime(2030, 12, 24, 20, 0) + "|0|30|1|A1\r\n";
    run.WriteList(name + "|" + start + "|0|1|1|7\r\n" + news);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    ASSERT_TRUE(run.Open());
    HWND main = run.Main();
    HWND list = GetDlgItem(main, ListId);
    auto titleHas = [&](const char* text) { return WindowText(main).find(text) != std::string::npos; };

    // Over the loaded rec.avi, not yet due: a daily one on the evening of
    // news.avi. The recording of rec.avi begins while the box is up; its
    // status line comes a tick after its outcome has been written.
    ASSERT_TRUE(SelectListRow(list, 0, true));
    ASSERT_TRUE(WaitFor([&] { return Enabled(main, Change) && ControlText(main, FileName) == name; }, 5000));
    ASSERT_EQ("一回", Row(4)) << "due before the box";
    ASSERT_TRUE(TypeFields(main, {"2030", "12", "24", "20", "15", "0", "30"}));
    ASSERT_TRUE(ChooseKind(main, Daily));
    ASSERT_TRUE(Click(main, Add));
    HWND box = run.WaitBox(10000);
    ASSERT_TRUE(box != nullptr) << "no question";
    ASSERT_TRUE(WaitFor([&] { return titleHas(" 録画中 ") && Row(4) == "一回/録画中"; }, 60000)) << Row(4);
    ASSERT_TRUE(Answer(box, IDYES));
    ASSERT_TRUE(WaitFor([&] { return ListRowCount(list) == 3; }, 5000));
    EXPECT_EQ("毎日", ListCell(list, 2, 4)) << "stored with the recording's kind and outcome";
    EXPECT_EQ("2030-12-24(火)20:15:-00", ListCell(list, 2, 1));

    // rec.avi and news.avi selected; a reservation typed afresh, asked about
    // while rec.avi ends: its row is deselected and news.avi loaded.
    ASSERT_TRUE(SelectListRow(list, -1, false) && SelectListRow(list, 0, true) && SelectListRow(list, 1, true));
    ASSERT_TRUE(WaitFor([&] { return !Enabled(main, Change); }, 5000));
    ASSERT_TRUE(TypeFields(main, {"2030", "12", "24", "20", "10", "5", "15"}));
    ASSERT_TRUE(ChooseKind(main, Once));
    ASSERT_TRUE(Click(main, Add));
    box = run.WaitBox(10000);
    ASSERT_TRUE(box != nullptr) << "no question";
    ASSERT_TRUE(WaitFor([&] { return ControlText(main, FileName) == "Z:\\rec\\news.avi"; }, 120000))
        << "the ended row's neighbour was not loaded";
    EXPECT_EQ("一回/終了", Row(4));
    ASSERT_TRUE(Answer(box, IDYES));
    ASSERT_TRUE(WaitFor([&] { return ListRowCount(list) == 4; }, 5000));
    EXPECT_EQ(std::vector<std::string>({name, "2030-12-24(火)20:10:-05", "20:25", " 15分", "一回"}),
              std::vector<std::string>({ListCell(list, 3, 0), ListCell(list, 3, 1), ListCell(list, 3, 2),
                                        ListCell(list, 3, 3), ListCell(list, 3, 4)}))
        << "stored a copy of the row loaded meanwhile";

    ASSERT_EQ(0, run.Exit());
    const std::string stored = run.List();
    EXPECT_EQ(0u, stored.find(name + "|" + start + "|0|1|8193|7\r\n" + news + name + "|" +
                              ListTime(2030, 12, 24, 20, 15) + "|0|30|2|"))
        << stored;
    EXPECT_NE(std::string::npos, stored.find("\r\n" + name + "|" + ListTime(2030, 12, 24, 20, 10) + "|5|15|1|"))
        << stored;
}

// Change of the reservation being recorded sets its length alone. Asked about
// an overlap, it is answered once the recording has ended and the daily
// reservation has moved on to tomorrow: the length goes onto the record as
// RecorderThread left it, its outcome and its next occurrence kept.
TEST_F(ProgramEditorRecordingOverlap, ChangeAnsweredAfterTheRecordingEndedKeepsItsOutcomeAndNextOccurrence) {
    SYSTEMTIME local;
    GetLocalTime(&local);
    local.wMilliseconds = 0;
    FILETIME base;
    ASSERT_TRUE(SystemTimeToFileTime(&local, &base));
    auto at = [&](int64_t seconds) {
        return ListFields(TicksFileTime(FileTimeTicks(base) + (uint64_t)(seconds * (int64_t)TicksPerSecond)));
    };
    const int64_t day = 24 * 60 * 60;
    const std::string name = run.Dir.File("rec.avi");
    // A minute after tomorrow's occurrence: only a longer one overlaps it.
    const std::string tomorrow = "Z:\\rec\\tomorrow.avi|" + at(-10 + day + 60) + "|0|30|1|A1\r\n";
    run.WriteList(name + "|" + at(-10) + "|0|1|2|7\r\n" + tomorrow);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    ASSERT_TRUE(run.Open());
    HWND main = run.Main();
    HWND list = GetDlgItem(main, ListId);
    ASSERT_TRUE(WaitFor([&] { return Row(4) == "毎日/録画中"; }, 30000)) << Row(4);

    ASSERT_TRUE(SelectListRow(list, 0, true));
    ASSERT_TRUE(WaitFor([&] { return Enabled(main, Change) && ControlText(main, FileName) == name; }, 5000));
    ASSERT_TRUE(Type(main, Length, "2"));
    ASSERT_TRUE(Click(main, Change));
    HWND box = run.WaitBox(10000);
    ASSERT_TRUE(box != nullptr) << "no question";
    ASSERT_NE(std::string::npos, TarvolinRun::BoxText(box).find("Z:\\rec\\tomorrow.avi"));
    // Ended (begun 10 s into its slot: interrupted), moved on, and
    // RecorderThread counting down again.
    ASSERT_TRUE(WaitFor([&] {
        return Row(4) == "毎日/中断" && WindowText(main).find(" 開始まで ") != std::string::npos;
    }, 120000)) << Row(4) << " / " << WindowText(main);
    const std::string movedOn = Row(1);
    ASSERT_TRUE(Answer(box, IDYES));
    EXPECT_TRUE(WaitFor([&] { return Row(3) == "  2分"; }, 5000)) << Row(3);
    EXPECT_EQ("毎日/中断", Row(4));
    EXPECT_EQ(movedOn, Row(1));
    ASSERT_EQ(0, run.Exit());
    EXPECT_EQ(name + "|" + at(-10 + day) + "|0|2|16386|7\r\n" + tomorrow, run.List());
}

}  // namespace
