// Damaged and hand-edited settings files at start-up: each option is on only
// for "Yes" in its own section and key, a number that is not one keeps the
// window's own edge, huge and reversed rectangles are taken as they are, the
// program stays alive, and its exit writes back what it runs with while the
// keys it does not own stay.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/program/program_fixture.h"
#include "tests/program/start_outcome.h"

namespace {

// Runs the program once for each row of a table of settings files and compares its controls,
// window style and window edges with what the row expects. It then ends the program and checks the
// values it saved, including keys that belong to others. Options without a check on the running
// window are judged by their saved value alone. The first row has no settings file and supplies
// the reference rectangle for all later rows, so the order of the table matters.
const int Template = INT_MAX;  // the edge of the window as its template places it
// Both markers are extreme int values, so a row cannot expect either as a real edge. A file may
// still hold one: Top=-2147483648 equals INT_MIN, and its row uses Any for that edge.
const int Any = INT_MIN;       // taken as it comes: only saved back as the window has it

struct SettingsCase {
    const char* Name;
    std::string Ini;  // "-": no settings file; "/": a folder in its place
    bool Serial, Log, AlwaysTop, UncheckDVCam, TrackSize;
    int Left, Top, Right, Bottom;
    std::vector<std::vector<std::string>> Kept;  // section, key, value still there after the exit
};

// Puts a little-endian byte order mark first and a zero byte after each character, so "[" becomes
// 5B 00. This is valid UTF-16 for ASCII input only.
std::string Utf16(const std::string& ascii) {
    std::string text = "\xFF\xFE";
    for (char c : ascii) text += std::string(1, c) + '\0';
    return text;
}
// The fixed seed yields the same bytes on each run, so a failure can be repeated. Each byte is
// bits 16 to 23 of the generator's state.
std::string Binary(size_t size) {
    std::string bytes;
    unsigned seed = 777;
    while (bytes.size() < size) {
        seed = seed * 1103515245u + 12345u;
        bytes += (char)(seed >> 16);
    }
    return bytes;
}

int CheckState(HWND main, int id) { return (int)SendMessageA(GetDlgItem(main, id), BM_GETCHECK, 0, 0); }
std::string YesNo(bool on) { return on ? "Yes" : "No"; }

// A failed ASSERT leaves the whole test, so the remaining rows do not run; a failed EXPECT lets
// them go on.
TEST(ProgramBadSettings, DamagedFilesGiveTheDefaultsAndKeepWhatIsNotTheirs) {
    const int T = Template, A = Any;
    // The five flags follow the struct's order, Serial before Log, whatever the order in the file.
    // In HugeValue, 1, 0 means that Serial is on while the overlong Log value counts as off. Edges
    // are taken one by one: with Left=abc and Top=12abc, the left edge stays at the template's
    // place and the top becomes 12.
    const std::vector<SettingsCase> cases = {
        {"Missing", "-", 0, 0, 0, 0, 0, T, T, T, T, {}},
        {"Empty", "", 0, 0, 0, 0, 0, T, T, T, T, {}},
        {"Folder", "/", 0, 0, 0, 0, 0, T, T, T, T, {}},
        {"AbsentKeys", "[Window]\r\nLeft=100\r\n", 0, 0, 0, 0, 0, 100, T, T, T, {}},
        {"CaseOfKeysAndValues", "[program]\r\nlog=yes\r\nSERIAL=YES\r\n[WINDOW]\r\nalwaystop=yES\r\n", 1, 1, 1, 0, 0,
         T, T, T, T, {}},
        {"NotYesIsNo",
         "[Program]\r\nLog=1\r\nSerial=true\r\nTrackSize=Y\r\n[Window]\r\nAlwaysTop=Yess\r\nUncheckDVCam=on\r\n", 0, 0,
         0, 0, 0, T, T, T, T, {}},
        {"SpacesAroundValues", "[Program]\r\nLog =  Yes  \r\n Serial=Yes\r\n", 1, 1, 0, 0, 0, T, T, T, T, {}},
        {"WrongSections", "[Window]\r\nSerial=Yes\r\nLog=Yes\r\n[Program]\r\nAlwaysTop=Yes\r\nLeft=300\r\n", 0, 0, 0, 0,
         0, T, T, T, T, {}},
        {"NoSectionLines", "Log=Yes\r\nSerial=Yes\r\nLeft=300\r\n", 0, 0, 0, 0, 0, T, T, T, T, {}},
        {"SameKeyTwice", "[Program]\r\nLog=No\r\nLog=Yes\r\n", 0, 0, 0, 0, 0, T, T, T, T, {}},
        {"GarbageNumbers", "[Window]\r\nLeft=abc\r\nTop=12abc\r\nRight=\r\nBottom=x1\r\n", 0, 0, 0, 0, 0, T, 12, T, T,
         {}},
        {"NegativeAndOutOfRange",
         "[Window]\r\nLeft=-8\r\nTop=-2147483648\r\nRight=99999999999\r\nBottom=4294967295\r\n", 0, 0, 0, 0, 0, A, A,
         A, A, {}},
        {"RightOfLeftAndAboveTop", "[Window]\r\nLeft=500\r\nTop=400\r\nRight=100\r\nBottom=50\r\n", 0, 0, 0, 0, 0, A,
         A, A, A, {}},
        {"NoSize", "[Window]\r\nLeft=0\r\nTop=0\r\nRight=0\r\nBottom=0\r\n", 0, 0, 0, 0, 0, A, A, A, A, {}},
        {"HugeValue", "[Program]\r\nLog=" + std::string(100000, 'Y') + "\r\nSerial=Yes\r\n" + std::string(1 << 20, 'z') +
                          "\r\n[Window]\r\nLeft=" + std::string(5000, '7') + "\r\n",
         1, 0, 0, 0, 0, A, T, A, A, {}},
        {"Binary", Binary(4096), 0, 0, 0, 0, 0, T, T, T, T, {}},
        {"Utf16", Utf16("[Program]\r\nSerial=Yes\r\n[Window]\r\nLeft=40\r\n"), 1, 0, 0, 0, 0, 40, T, T, T, {}},
        {"EveryOptionAndForeignKeys",
         "; kept by hand\r\n[Program]\r\nLog=Yes\r\nSerial=Yes\r\nTrackSize=Yes\r\nExtra=keep me\r\n[Window]\r\n"
         "AlwaysTop=Yes\r\nUncheckDVCam=Yes\r\n[Path]\r\nV-Osprin.exe=C:\\Osprin\\V-Osprin.exe\r\n[Other]\r\na=b\r\n",
         1, 1, 1, 1, 1, T, T, T, T,
         {{"Program", "Extra", "keep me"}, {"Path", "V-Osprin.exe", "C:\\Osprin\\V-Osprin.exe"}, {"Other", "a", "b"}}},
    };
    // Must outlive the loop body: the "-" row fills it and later rows read it. A row with a
    // Template edge placed before that one would be compared with zeros.
    RECT place = {};  // the template's, from the first case
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TarvolinRun run;
        run.WriteList("");
        // With a folder at the settings path there is no file to read or write, so the row expects
        // the defaults and no message box.
        if (c.Ini == "/") ASSERT_TRUE(CreateDirectoryA(run.IniPath().c_str(), nullptr));
        else if (c.Ini != "-") run.WriteIni(c.Ini);

        StartOutcome start = StartAndSettle(run);
        ASSERT_TRUE(start.Started);
        EXPECT_EQ("", start.Box);
        ASSERT_TRUE(start.InTray);
        EXPECT_TRUE(start.Answers);
        HWND main = run.Main();
        EXPECT_EQ(c.Serial ? BST_CHECKED : BST_UNCHECKED, CheckState(main, 9002));
        // 9002 and 9003 are checked as opposites: exactly one of them is set, depending on Serial.
        EXPECT_EQ(c.Serial ? BST_UNCHECKED : BST_CHECKED, CheckState(main, 9003));
        EXPECT_EQ(c.Log ? BST_CHECKED : BST_UNCHECKED, CheckState(main, 1101));
        if (c.AlwaysTop) {
            // Polled for up to 5 seconds, as the style may not be set yet when the start has
            // settled. Rows with the option off are checked through the saved value only.
            EXPECT_TRUE(WaitFor([&] { return (GetWindowLongA(main, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }, 5000));
        }
        RECT rect;
        // Taken before the exit, while the window still exists; the saved edges are compared with
        // it afterwards.
        ASSERT_TRUE(GetWindowRect(main, &rect));
        if (c.Ini == "-") place = rect;
        const int edges[] = {c.Left, c.Top, c.Right, c.Bottom};
        const LONG got[] = {rect.left, rect.top, rect.right, rect.bottom};
        const LONG placed[] = {place.left, place.top, place.right, place.bottom};
        for (int e = 0; e < 4; ++e) {
            if (edges[e] == Template) {
                // In the first row place was just copied from rect, so this holds by itself there;
                // it tests something from the second row on.
                EXPECT_EQ(placed[e], got[e]) << "edge " << e;
            } else if (edges[e] != Any) {
                // Any edges skip both comparisons here and are covered by the saved values below.
                EXPECT_EQ(edges[e], got[e]) << "edge " << e;
            }
        }

        ASSERT_EQ(0, run.Exit());
        if (c.Ini == "/") {
            EXPECT_TRUE(GetFileAttributesA(run.IniPath().c_str()) & FILE_ATTRIBUTE_DIRECTORY);
            // The folder must still be there after the exit, and it holds no settings, so the
            // checks of saved values are skipped.
            continue;
        }
        EXPECT_EQ(YesNo(c.Log), run.Setting("Program", "Log"));
        EXPECT_EQ(YesNo(c.Serial), run.Setting("Program", "Serial"));
        EXPECT_EQ(YesNo(c.TrackSize), run.Setting("Program", "TrackSize"));
        EXPECT_EQ(YesNo(c.AlwaysTop), run.Setting("Window", "AlwaysTop"));
        EXPECT_EQ(YesNo(c.UncheckDVCam), run.Setting("Window", "UncheckDVCam"));
        // The rectangle the window had at the exit.
        EXPECT_EQ(std::to_string(rect.left), run.Setting("Window", "Left"));
        EXPECT_EQ(std::to_string(rect.top), run.Setting("Window", "Top"));
        EXPECT_EQ(std::to_string(rect.right), run.Setting("Window", "Right"));
        EXPECT_EQ(std::to_string(rect.bottom), run.Setting("Window", "Bottom"));
        // Each entry is section, key and value, and the value must come back unchanged after the
        // program's own save.
        for (const auto& kept : c.Kept)
            EXPECT_EQ(kept[2], run.Setting(kept[0].c_str(), kept[1].c_str())) << kept[0] << "/" << kept[1];
    }
}

}  // namespace
