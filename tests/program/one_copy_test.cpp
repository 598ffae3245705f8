// One running copy per list: a second Tarvolin.exe started on the list the
// first one runs on, spelled as it may be (the same path, another case, a
// relative one), ends without a window or a box and without writing
// anything, and the first one logs it and opens its window only when the
// start counts as the user's; a start on another list runs as it always has.
#include <gtest/gtest.h>

#include "tests/program/program_fixture.h"
#include "tests/program/start_outcome.h"

namespace {

const char SecondStartHead[] = "同じ予約ファイルでTarvolinがもう一つ起動されました。";
const char ClosedTail[] = "そちらは終了します (";
const char OpenedTail[] = "そちらは終了し、ウインドウを開きます (";

std::vector<std::string> SecondStartLines(const TarvolinRun& run) {
    std::vector<std::string> lines;
    for (const std::string& text : run.LogTexts())
        if (text.compare(0, strlen(SecondStartHead), SecondStartHead) == 0) lines.push_back(text);
    return lines;
}

std::string Upper(std::string text) {
    CharUpperBuffA(&text[0], (DWORD)text.size());
    return text;
}

const std::string ListText() {
    return "C:\\rec\\a.avi|" + ListTime(2031, 1, 1, 0, 0) + "|0|30|1|1\r\n" + "C:\\rec\\b.avi|" +
           ListTime(2031, 1, 2, 0, 0) + "|0|30|2|2\r\n";
}

TEST(ProgramOneCopy, SecondStartOnTheSameListEndsQuietlyAndIsLoggedByTheFirst) {
    const std::string list = ListText();
    TarvolinRun first;
    first.WriteIni(IniText({{"Program", {{"Log", "Yes"}}}}));
    first.WriteList(list);
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(first.WaitInTray());
    HWND main = first.Main();
    const FileStamp held = StampOf(first.ListPath());

    struct Spelling {
        const char* Name;
        std::string Arguments;
        bool InListFolder;  // started in the list's folder
        std::string Logged;  // the full path the first one logs
    };
    const Spelling spellings[] = {
        {"SamePath", "\"" + first.ListPath() + "\"", false, first.ListPath()},
        {"OtherCase", "\"" + Upper(first.ListPath()) + "\"", false, Upper(first.ListPath())},
        {"Relative", "LIST.Lst", true, first.Dir.File("LIST.Lst")},
    };
    char folder[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof folder, folder);
    size_t told = 0;
    for (const Spelling& s : spellings) {
        SCOPED_TRACE(s.Name);
        TarvolinRun second;
        if (s.InListFolder) {
            ASSERT_TRUE(SetCurrentDirectoryA(first.Dir.Path().c_str()));
        }
        const bool started = second.Start(s.Arguments);
        SetCurrentDirectoryA(folder);
        ASSERT_TRUE(started);
        bool window = false;
        WaitFor([&] {
            window = window || FindMainWindow(second.Id()) || FindProcessWindow(second.Id(), "#32770");
            return !second.Running();
        }, 45000);
        ASSERT_EQ(0, second.WaitExit(5000)) << "the second start did not end";
        EXPECT_FALSE(window) << "the second start made a window";
        EXPECT_EQ("", second.Ini()) << "the second start wrote settings";

        std::vector<std::string> lines;
        ASSERT_TRUE(WaitFor([&] { return (lines = SecondStartLines(first)).size() == told + 1; }, 10000))
            << lines.size() << " second-start lines";
        ++told;
        const std::string& line = lines.back();
        const std::string head = SecondStartHead;
        const bool opened = line == head + OpenedTail + s.Logged + ")";
        EXPECT_TRUE(opened || line == head + ClosedTail + s.Logged + ")") << line;
        // The window opens for a start by hand, and stays in the tray for
        // one at sign-in, as the line says.
        if (opened) {
            EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(main) != FALSE; }, 10000));
            PostMessageA(main, WM_CLOSE, 0, 0);
            EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(main) == FALSE; }, 10000));
        } else {
            EXPECT_FALSE(WaitFor([&] { return IsWindowVisible(main) != FALSE; }, 1500));
        }
    }

    EXPECT_TRUE(held == StampOf(first.ListPath())) << "a second start wrote the first one's list";
    EXPECT_EQ(2, ListRowCount(GetDlgItem(main, 1401)));
    ASSERT_EQ(0, first.Exit());
    EXPECT_EQ(list, first.List());
}

TEST(ProgramOneCopy, StartOnAnotherListRunsBesideTheFirst) {
    TarvolinRun first;
    first.WriteIni(IniText({{"Program", {{"Log", "Yes"}}}}));
    first.WriteList(ListText());
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(first.WaitInTray());

    TarvolinRun second;
    second.WriteList("C:\\rec\\c.avi|" + ListTime(2031, 1, 3, 0, 0) + "|0|30|1|3\r\n");
    const StartOutcome outcome = StartAndSettle(second);
    EXPECT_EQ("", outcome.Box);
    EXPECT_TRUE(outcome.InTray);
    EXPECT_TRUE(outcome.Answers);
    EXPECT_EQ(std::vector<std::string>{"C:\\rec\\c.avi"}, outcome.Names);
    EXPECT_TRUE(first.WaitInTray(2));
    ASSERT_EQ(0, second.Exit());
    EXPECT_EQ(2, ListRowCount(GetDlgItem(first.Main(), 1401)));
    ASSERT_EQ(0, first.Exit());
    EXPECT_TRUE(SecondStartLines(first).empty());
}

}  // namespace
