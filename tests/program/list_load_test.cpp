// A list file that cannot be opened: the program says so, starts all the
// same, and never saves an empty table over anybody's list.
#include <gtest/gtest.h>

#include "reservations/list_file.h"
#include "tests/program/editor_support.h"
#include "tests/program/program_fixture.h"

namespace {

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

        ASSERT_TRUE(Click(main, Browse));
        HWND dialog = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            return (dialog = FindProcessWindow(run.Id(), "#32770", "録画ファイル名入力")) != nullptr;
        }, 10000));
        const std::string name = run.Dir.File("news.avi");
        ASSERT_EQ(TRUE, SendTo(GetDlgItem(dialog, 0x480), WM_SETTEXT, 0, (LPARAM)name.c_str()));
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(WaitFor([&] { return ControlText(main, FileName) == name; }, 10000));
        ASSERT_TRUE(TypeFields(main, {"2031", "1", "1", "0", "0", "0", "30"}));
        ASSERT_EQ("", PressAndTakeBox(run, Add, [&] { return ListRowCount(GetDlgItem(main, ListId)) == 1; }));
        ASSERT_EQ(1, ListRowCount(GetDlgItem(main, ListId)));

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

}  // namespace
