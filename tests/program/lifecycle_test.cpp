// The program as a user meets it: it starts into the tray, shows the list as
// it was written, keeps its options and window place, and exits in order.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "tests/program/recording_fixture.h"

namespace {

const int Columns = 5;

// A list written by hand: a past Once reservation (missed at start-up), an
// end past midnight with a lead of 0, a length of 5 with an outcome, one
// marked as being recorded, and a damaged start.
std::string HandWrittenList() {
    return "C:\\rec\\news.avi|" + ListTime(2008, 2, 28, 15, 52) + "|10|30|1|1\r\n" +
           "C:\\rec\\late.avi|" + ListTime(2030, 12, 24, 23, 30) + "|0|90|2|2\r\n" +
           "D:\\動画\\番組.avi|" + ListTime(2030, 12, 23, 7, 0) + "|5|5|8195|3\r\n" +
           "C:\\rec\\long.avi|" + ListTime(2030, 12, 26, 1, 0) + "|30|999|2059|4\r\n" +
           "C:\\rec\\broken.avi|80000000|0|0|10|1|5\r\n";
}

int CheckState(HWND main, int id) { return (int)SendMessageA(GetDlgItem(main, id), BM_GETCHECK, 0, 0); }
bool Topmost(HWND main) { return (GetWindowLongA(main, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

TEST(ProgramStart, FirstStartEndsInTheTrayWithTheListAsWritten) {
    TarvolinRun run;
    run.WriteList(HandWrittenList());
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray()) << "start-up did not end in the tray";
    HWND main = run.Main();

    // The tip is the status line of the title.
    std::string title, tip;
    ASSERT_TRUE(run.WaitTipOfTitle(&title, &tip)) << title << " / " << tip;
    EXPECT_EQ(title.substr(0, 63), tip);
    EXPECT_EQ(0u, title.find("Velmor Osprin Recorder / 番組.avi 開始まで ")) << title;

    // No settings file: the template's place, "日時", no log, no option.
    RECT rect;
    GetWindowRect(main, &rect);
    EXPECT_EQ(0, rect.left);
    EXPECT_EQ(0, rect.top);
    EXPECT_GT(rect.right - rect.left, rect.bottom - rect.top);
    EXPECT_EQ(BST_UNCHECKED, CheckState(main, 9002));
    EXPECT_EQ(BST_CHECKED, CheckState(main, 9003));
    EXPECT_EQ(BST_UNCHECKED, CheckState(main, 1101));
    EXPECT_FALSE(Topmost(main));

    // The editor as it starts: length 1, kind "一回" of the 14.
    EXPECT_EQ("1", ControlText(main, 1308));
    EXPECT_EQ(14, (int)SendMessageA(GetDlgItem(main, 1201), CB_GETCOUNT, 0, 0));
    EXPECT_EQ("一回", ControlText(main, 1201));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(main, 1005)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(main, 1004)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(main, 1007)));

    HWND list = GetDlgItem(main, 1401);
    EXPECT_EQ((std::vector<std::string>{"録画ファイル名", "開始", "終了", "長さ", "種別/結果"}),
              ListColumnTitles(list, Columns));
    EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & LVS_SHOWSELALWAYS);
    const std::vector<std::vector<std::string>> cells = {
        {"C:\\rec\\news.avi", "2008-02-28(木)15:52:-10", "16:22", " 30分", "一回/未遂"},
        {"C:\\rec\\late.avi", "2030-12-24(火)23:30:-00", "01:00", " 90分", "毎日"},
        {"D:\\動画\\番組.avi", "2030-12-23(月)07:00:-05", "07:05", "  5分", "月曜/終了"},
        {"C:\\rec\\long.avi", "2030-12-26(木)01:00:-30", "17:39", "999分", "月-金/録画中"},
        {"C:\\rec\\broken.avi", "日時不正", "日時不正", " 10分", "一回"},
    };
    // The missed one is marked by the recorder's first tick.
    std::vector<std::vector<std::string>> shown;
    EXPECT_TRUE(WaitFor([&] { return (shown = ListCells(list, Columns)) == cells; }, 10000));
    EXPECT_EQ(cells, shown);

    ASSERT_EQ(0, run.Exit());
    // Saved back as loaded, with the missed outcome.
    EXPECT_EQ("C:\\rec\\news.avi|" + ListTime(2008, 2, 28, 15, 52) + "|10|30|32769|1\r\n" +
                  "C:\\rec\\late.avi|" + ListTime(2030, 12, 24, 23, 30) + "|0|90|2|2\r\n" +
                  "D:\\動画\\番組.avi|" + ListTime(2030, 12, 23, 7, 0) + "|5|5|8195|3\r\n" +
                  "C:\\rec\\long.avi|" + ListTime(2030, 12, 26, 1, 0) + "|30|999|2059|4\r\n" +
                  "C:\\rec\\broken.avi|80000000|0|0|10|1|5\r\n",
              run.List());
    for (const char* key : {"Log", "Serial", "TrackSize"}) EXPECT_EQ("No", run.Setting("Program", key)) << key;
    for (const char* key : {"AlwaysTop", "UncheckDVCam"}) EXPECT_EQ("No", run.Setting("Window", key)) << key;
    EXPECT_EQ("0", run.Setting("Window", "Left"));
    EXPECT_EQ("0", run.Setting("Window", "Top"));
    EXPECT_EQ(std::to_string(rect.right), run.Setting("Window", "Right"));
    EXPECT_EQ(std::to_string(rect.bottom), run.Setting("Window", "Bottom"));
}

// Every option on in the settings: the boxes and the window follow, and the
// menu items are checked, so one choice of each turns its option off.
TEST(ProgramStart, OptionsOnInTheSettingsAreCheckedInTheMenu) {
    TarvolinRun run;
    run.WriteList("");
    run.WriteIni(IniText({{"Program", {{"Log", "Yes"}, {"Serial", "Yes"}, {"TrackSize", "Yes"}}},
                          {"Window",
                           {{"AlwaysTop", "Yes"}, {"UncheckDVCam", "Yes"}, {"Left", "100"}, {"Top", "120"},
                            {"Right", "740"}, {"Bottom", "470"}}}}));
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    HWND main = run.Main();
    EXPECT_EQ(BST_CHECKED, CheckState(main, 9002));
    EXPECT_EQ(BST_UNCHECKED, CheckState(main, 9003));
    EXPECT_EQ(BST_CHECKED, CheckState(main, 1101));
    ASSERT_TRUE(run.Open());
    RECT rect;
    GetWindowRect(main, &rect);
    EXPECT_EQ(100, rect.left);
    EXPECT_EQ(120, rect.top);
    EXPECT_EQ(740, rect.right);
    EXPECT_EQ(470, rect.bottom);
    EXPECT_TRUE(WaitFor([&] { return Topmost(main); }, 5000)) << "AlwaysTop did not make the window topmost";

    for (WORD id : {30002, 30003, 40003}) run.Command(id);
    EXPECT_TRUE(WaitFor([&] { return !Topmost(main); }, 5000));
    ASSERT_EQ(0, run.Exit());
    EXPECT_EQ("Yes", run.Setting("Program", "Log"));
    EXPECT_EQ("Yes", run.Setting("Program", "Serial"));
    EXPECT_EQ("No", run.Setting("Program", "TrackSize"));
    EXPECT_EQ("No", run.Setting("Window", "AlwaysTop"));
    EXPECT_EQ("No", run.Setting("Window", "UncheckDVCam"));
}

TEST(ProgramStart, AlwaysOnTopTwiceLeavesItOff) {
    TarvolinRun run;
    run.WriteList("");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    HWND main = run.Main();
    ASSERT_TRUE(run.Open());
    run.Command(40003);
    EXPECT_TRUE(WaitFor([&] { return Topmost(main); }, 5000));
    run.Command(40003);
    EXPECT_TRUE(WaitFor([&] { return !Topmost(main); }, 5000));
    ASSERT_EQ(0, run.Exit());
    EXPECT_EQ("No", run.Setting("Window", "AlwaysTop"));
}

// The rectangle is saved at exit unless the window is minimized or
// maximized then; hidden in the tray counts as neither.
struct PlacementCase {
    const char* Name;
    int Show;  // applied to the opened window before the exit; 0: moved instead
    bool Saved;
};

TEST(ProgramExit, WindowRectangleIsSavedUnlessMinimizedOrMaximized) {
    const PlacementCase cases[] = {
        {"Moved", 0, true},
        {"Minimized", SW_MINIMIZE, false},
        {"Maximized", SW_MAXIMIZE, false},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TarvolinRun run;
        run.WriteList("");
        run.WriteIni(IniText({{"Window", {{"Left", "50"}, {"Top", "60"}, {"Right", "690"}, {"Bottom", "410"}}}}));
        ASSERT_TRUE(run.Start());
        ASSERT_TRUE(run.WaitInTray());
        HWND main = run.Main();
        ASSERT_TRUE(run.Open());
        if (c.Show) {
            ShowWindow(main, c.Show);
            ASSERT_TRUE(WaitFor([&] { return c.Show == SW_MINIMIZE ? IsIconic(main) : IsZoomed(main); }, 5000));
        } else {
            SetWindowPos(main, nullptr, 200, 210, 700, 400, SWP_NOZORDER | SWP_NOACTIVATE);
            ASSERT_TRUE(WaitFor([&] {
                RECT r;
                GetWindowRect(main, &r);
                return r.left == 200 && r.top == 210;
            }, 5000));
        }
        ASSERT_EQ(0, run.Exit());
        EXPECT_EQ(c.Saved ? "200" : "50", run.Setting("Window", "Left"));
        EXPECT_EQ(c.Saved ? "210" : "60", run.Setting("Window", "Top"));
        EXPECT_EQ(c.Saved ? "900" : "690", run.Setting("Window", "Right"));
        EXPECT_EQ(c.Saved ? "610" : "410", run.Setting("Window", "Bottom"));
    }
}

TEST(ProgramExit, EndOfSessionExitsAndSavesOnlyWhenItEnds) {
    TarvolinRun run;
    run.WriteList("C:\\rec\\news.avi|" + ListTime(2008, 2, 28, 15, 52) + "|10|30|1|1\r\n");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    HWND main = run.Main();
    ASSERT_TRUE(WaitFor([&] { return ListCell(GetDlgItem(main, 1401), 0, 4) == "一回/未遂"; }, 10000));

    // The file is held by the program: only its size and time can be seen.
    const FileStamp before = StampOf(run.ListPath());
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(main, WM_ENDSESSION, 0, 0, SMTO_NORMAL, 5000, &answer);
    Sleep(1000);
    EXPECT_TRUE(run.Running());
    EXPECT_TRUE(IsWindow(main));
    EXPECT_TRUE(before == StampOf(run.ListPath())) << "the list was written";

    SendMessageTimeoutA(main, WM_ENDSESSION, 1, 0, SMTO_NORMAL, 30000, &answer);
    ASSERT_EQ(0, run.WaitExit(30000));
    EXPECT_EQ("C:\\rec\\news.avi|" + ListTime(2008, 2, 28, 15, 52) + "|10|30|32769|1\r\n", run.List());
    EXPECT_EQ("No", run.Setting("Window", "AlwaysTop"));
}

// The session ends Windows brings (a restart for an update closes us with
// ENDSESSION_CLOSEAPP, then brings us back): asked first, the program agrees
// and goes on; told, it runs the ordered exit and saves before it ends.
TEST(ProgramExit, SessionEndsOfEveryKindAreAgreedToAndExitInOrder) {
    struct Kind {
        const char* Name;
        LPARAM Flags;
    };
    const Kind kinds[] = {
        {"Shutdown", 0},
        {"CloseApp", ENDSESSION_CLOSEAPP},
        {"CriticalCloseApp", (LPARAM)(ENDSESSION_CLOSEAPP | ENDSESSION_CRITICAL)},
        {"LogOff", (LPARAM)ENDSESSION_LOGOFF},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.Name);
        TarvolinRun run;
        run.WriteList("C:\\rec\\news.avi|" + ListTime(2008, 2, 28, 15, 52) + "|10|30|1|1\r\n");
        ASSERT_TRUE(run.Start());
        ASSERT_TRUE(run.WaitInTray());
        HWND main = run.Main();
        ASSERT_TRUE(WaitFor([&] { return ListCell(GetDlgItem(main, 1401), 0, 4) == "一回/未遂"; }, 10000));

        DWORD_PTR answer = 0;
        ASSERT_NE(0, SendMessageTimeoutA(main, WM_QUERYENDSESSION, 0, k.Flags, SMTO_NORMAL, 10000, &answer));
        EXPECT_NE(0u, answer) << "the session end was refused";
        EXPECT_TRUE(run.Running());

        SendMessageTimeoutA(main, WM_ENDSESSION, 1, k.Flags, SMTO_NORMAL, 30000, &answer);
        ASSERT_EQ(0, run.WaitExit(30000));
        EXPECT_EQ("C:\\rec\\news.avi|" + ListTime(2008, 2, 28, 15, 52) + "|10|30|32769|1\r\n", run.List());
        EXPECT_EQ("No", run.Setting("Window", "AlwaysTop"));
    }
}

// Exits with CaptureApp in play: the recorder waits on it, and the exit
// must neither wait with it nor return before the list is saved.
class ProgramExitWithCaptureApp : public RecordingProgramTest {
protected:
    static HWND SimulatorWindow() { return FindWindowA(CaptureAppClass, nullptr); }
};

// "終了" while the launcher waits for a CaptureApp whose window comes 20 s
// late: the exit ends before that window shows, claims no launch, and saves
// the list (its last line, given without CR LF, comes back with it) and the
// settings.
TEST_F(ProgramExitWithCaptureApp, ExitDuringTheLaunchWaitDoesNotWaitForCaptureApp) {
    const int startDelayMs = 20000;
    WriteSimConfig(config_, {{SimKeyBytesPerSecond, 20000}, {SimKeyStartDelayMs, startDelayMs}});
    const std::string line = run.Dir.File("rec.avi") + "|" + ListTimeFromNow(120) + "|0|5|1|7";
    run.WriteList(line);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    // The countdown comes just before the launch, which then holds the thread.
    ASSERT_TRUE(WaitFor([&] { return WindowText(run.Main()).find("開始まで") != std::string::npos; }, 20000));
    Sleep(1000);
    ASSERT_EQ(nullptr, SimulatorWindow()) << "the simulator did not hold its window back";

    ASSERT_EQ(0, run.Exit(60000));
    EXPECT_EQ(nullptr, SimulatorWindow()) << "the exit waited for CaptureApp's window";
    EXPECT_EQ(line + "\r\n", run.List());
    EXPECT_EQ("No", run.Setting("Window", "AlwaysTop"));
    for (const std::string& text : run.LogTexts()) EXPECT_EQ(std::string::npos, text.find("V-Osprin.exe起動")) << text;
    // The simulator started all the same: ended once its window is there.
    EXPECT_TRUE(WaitFor([] { return SimulatorWindow() != nullptr; }, startDelayMs + 20000));
    sims_.EndNew();
}

// A session end while "終了" winds up a recording (slowed by a CaptureApp
// that does not answer for a while): WM_ENDSESSION returns only once the list
// holds the outcome and the settings are written.
TEST_F(ProgramExitWithCaptureApp, SessionEndDuringTheExitReturnsOnlyOnceSaved) {
    run.WriteList(run.Dir.File("rec.avi") + "|" + ListTimeFromNow(-50) + "|0|5|1|7\r\n");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    ASSERT_TRUE(WaitFor([&] { return Row(4) == "一回/録画中"; }, 60000)) << Row(4);
    HWND sim = SimulatorWindow();
    ASSERT_NE(nullptr, sim);
    ASSERT_GE(SimCommand(sim, SimCmdHang, "8000"), 0);
    run.Command(30001);
    Sleep(500);

    DWORD_PTR answer = 0;
    ASSERT_NE(0, SendMessageTimeoutA(run.Main(), WM_ENDSESSION, 1, 0, SMTO_NORMAL, 60000, &answer))
        << "the exit was over before the session end came";
    EXPECT_NE(std::string::npos, run.List().find("|0|5|4097|7\r\n")) << run.List();
    EXPECT_EQ("No", run.Setting("Window", "AlwaysTop"));
    ASSERT_EQ(0, run.WaitExit(30000));
}

}  // namespace
