// A list file that cannot be opened: the program says so, starts all the
// same, and never saves an empty table over anybody's list.
#include <gtest/gtest.h>

#include <algorithm>

#include "reservations/list_file.h"
#include "tests/program/editor_support.h"
#include "tests/program/program_fixture.h"

namespace {

// A reservation recording into name added in the open window, its output
// chosen through 参照 as a user would: "" once the list shows it with no box,
// else the step that failed or the box's text.
std::string AddThroughTheEditor(TarvolinRun& run, const std::string& name) {
    using namespace editor;
    HWND main = run.Main();
    if (!Click(main, Browse)) return "参照 disabled";
    HWND dialog = nullptr;
    if (!WaitFor([&] { return (dialog = FindProcessWindow(run.Id(), "#32770", "録画ファイル名入力")) != nullptr; },
                 10000))
        return "no chooser";
    if (SendTo(GetDlgItem(dialog, 0x480), WM_SETTEXT, 0, (LPARAM)name.c_str()) != TRUE) return "name not typed";
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    if (!WaitFor([&] { return ControlText(main, FileName) == name; }, 10000))
        return "chosen: " + ControlText(main, FileName);
    if (!TypeFields(main, {"2031", "1", "1", "0", "0", "0", "30"})) return "fields not typed";
    const int rows = ListRowCount(GetDlgItem(main, ListId));
    std::string box = PressAndTakeBox(run, Add, [&] { return ListRowCount(GetDlgItem(main, ListId)) == rows + 1; });
    if (!box.empty()) return box;
    return ListRowCount(GetDlgItem(main, ListId)) == rows + 1 ? "" : "no row added";
}

TEST(ProgramList, AFolderInPlaceOfTheListIsReportedAndNothingIsSaved) {
    TarvolinRun run;
    CreateDirectoryA(run.ListPath().c_str(), nullptr);
    ASSERT_TRUE(run.Start());
    HWND box = run.WaitBox();
    ASSERT_NE(nullptr, box) << "no message about the list file";
    EXPECT_EQ(ListOpenFailedText, TarvolinRun::BoxText(box));
    TarvolinRun::PressOk(box);
    ASSERT_TRUE(run.WaitInTray());
    // An empty table is not worth a warning at the exit.
    ASSERT_EQ(0, run.Exit());
    EXPECT_EQ(0, GetFileAttributesA(run.ListPath().c_str()) & FILE_ATTRIBUTE_DIRECTORY ? 0 : 1);
}

// Reservations added while no list file is open cannot be kept: the exit
// says so, and ends once the message is answered. A session end that comes
// while the message is up takes over the exit where it stands: the message is
// not shown a second time, and the session end returns only once the settings
// are written, with the program ending.
TEST(ProgramList, ReservationsThatCannotBeSavedAreWarnedOfAtTheExit) {
    using namespace editor;
    for (const char* how : {"Answered", "SessionEndInside"}) {
        SCOPED_TRACE(how);
        TarvolinRun run;
        CreateDirectoryA(run.ListPath().c_str(), nullptr);
        ASSERT_TRUE(run.Start());
        EXPECT_EQ(ListOpenFailedText, TakeBox(run, 20000));
        ASSERT_TRUE(run.WaitInTray());
        ASSERT_TRUE(run.Open());
        HWND main = run.Main();
        ASSERT_EQ("", AddThroughTheEditor(run, run.Dir.File("news.avi")));

        RECT shown;
        ASSERT_TRUE(GetWindowRect(main, &shown));
        run.Command(30001);
        if (how[0] == 'A') {
            EXPECT_EQ(ListNotSavedText, TakeBox(run, 20000));
        } else {
            HWND box = run.WaitBox();
            ASSERT_NE(nullptr, box);
            ASSERT_TRUE(WaitFor([&] { return TarvolinRun::BoxText(box) == ListNotSavedText; }, 5000));
            DWORD_PTR answer = 0;
            ASSERT_NE(0, SendMessageTimeoutA(main, WM_ENDSESSION, 1, 0, SMTO_NORMAL, 20000, &answer))
                << "the session end did not return: a box of its own?";
            EXPECT_EQ("No", run.Setting("Window", "AlwaysTop")) << "returned before the settings were written";
        }
        EXPECT_EQ(0, run.WaitExit(30000));
        EXPECT_NE(0u, GetFileAttributesA(run.ListPath().c_str()) & FILE_ATTRIBUTE_DIRECTORY);
        // Written once, from the window as it was: not again by the exit the
        // session end interrupted, from a window already gone.
        EXPECT_EQ(std::to_string(shown.left), run.Setting("Window", "Left"));
        EXPECT_EQ(std::to_string(shown.top), run.Setting("Window", "Top"));
        EXPECT_EQ(std::to_string(shown.right), run.Setting("Window", "Right"));
        EXPECT_EQ(std::to_string(shown.bottom), run.Setting("Window", "Bottom"));
    }
}

// A list the command line named that is not there (a new list, or one that
// has gone): the run starts empty and says so in the log, and the file is
// made by the first reservation added, in the folder the run was started in
// with a relative path, however far the file chooser moved the current
// folder meanwhile.
TEST(ProgramList, NamedListThatIsMissingIsMadeByTheFirstAdd) {
    TarvolinRun run;
    run.WriteIni("[Program]\r\nLog=Yes\r\n");
    TempDir elsewhere;
    char testFolder[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof testFolder, testFolder);
    // Started in its own folder, as a shortcut's "作業フォルダー" starts it.
    ASSERT_TRUE(SetCurrentDirectoryA(run.Dir.Path().c_str()));
    const bool started = run.Start("new.lst");
    SetCurrentDirectoryA(testFolder);
    ASSERT_TRUE(started);
    ASSERT_TRUE(run.WaitInTray());
    ASSERT_TRUE(run.Open());
    // Held unshared once made: only its name can be seen while the run holds it.
    const auto there = [](const std::string& path) {
        return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    EXPECT_FALSE(there(run.Dir.File("new.lst")));
    // The chooser opened in another folder and the output picked there.
    ASSERT_EQ("", AddThroughTheEditor(run, elsewhere.File("news.avi")));
    EXPECT_TRUE(WaitFor([&] { return there(run.Dir.File("new.lst")); }, 10000));
    EXPECT_FALSE(there(elsewhere.File("new.lst")));
    ASSERT_EQ(0, run.Exit());
    const std::string list = TempDir::ReadAll(run.Dir.File("new.lst"));
    EXPECT_EQ(0u, list.find(elsewhere.File("news.avi") + "|")) << list;
    EXPECT_EQ(1, std::count(list.begin(), list.end(), '\n')) << list;
    char told[1024];
    snprintf(told, sizeof told, ListMissingFormat, run.Dir.File("new.lst").c_str());
    const std::vector<std::string> log = run.LogTexts();
    EXPECT_EQ(1, std::count(log.begin(), log.end(), std::string(told))) << ::testing::PrintToString(log);
}

}  // namespace
