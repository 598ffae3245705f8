// The tray icon, its tip and the About box, as the shell shows them.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include "tests/program/program_fixture.h"

namespace {

// A reservation far off, so the status line (and with it the tip) keeps
// its head while the countdown runs.
std::string FarOffList(const std::string& name) { return name + "|" + ListTime(2031, 1, 1, 0, 0) + "|0|30|1|1\r\n"; }

TEST(ProgramTray, OpeningAndClosingAgainKeepsOneIcon) {
    TarvolinRun run;
    run.WriteList(FarOffList("C:\\rec\\a.avi"));
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    const int icons = TrayIconWindowCount();
    HWND main = run.Main();
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(run.Open());
        EXPECT_EQ(1u, TarvolinRun::ProgramTips().size());
        PostMessageA(main, WM_CLOSE, 0, 0);
        ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(main); }, 5000));
        Sleep(300);
        EXPECT_EQ(1u, TarvolinRun::ProgramTips().size());
        EXPECT_EQ(icons, TrayIconWindowCount());
    }
    ASSERT_EQ(0, run.Exit());
    EXPECT_TRUE(WaitFor([] { return TarvolinRun::ProgramTips().empty(); }, 5000)) << "the icon outlived the program";
}

// The tip holds 63 bytes of the status line, never half a character.
struct TipCase {
    const char* Name;
    std::string FileName;  // its name part follows "Velmor Osprin Recorder / " (25 bytes)
    size_t TipBytes;
};

TEST(ProgramTray, LongStatusIsCutInTheTipOnACharacterBoundary) {
    const TipCase cases[] = {
        // The title is about 70 bytes: the tip is its first 63.
        {"Ascii", "C:\\rec\\" + std::string(20, 'n') + ".avi", 63},
        // A double-byte character over bytes 63 and 64 stays out whole.
        {"DoubleByteAtTheCut", "C:\\rec\\" + std::string(37, 'n') + "番組.avi", 62},
    };
    for (const TipCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TarvolinRun run;
        run.WriteList(FarOffList(c.FileName));
        ASSERT_TRUE(run.Start());
        ASSERT_TRUE(run.WaitInTray());
        std::string title, tip;
        ASSERT_TRUE(run.WaitTipOfTitle(&title, &tip)) << title << " / " << tip;
        ASSERT_GT(title.size(), 63u);
        EXPECT_EQ(c.TipBytes, tip.size()) << tip;
        ASSERT_EQ(0, run.Exit());
    }
}

// A taskbar made anew has no icons: the program adds its own again. Here the
// shell is made to forget the icon, then told of a new taskbar.
TEST(ProgramTray, NewTaskbarGetsTheIconBack) {
    TarvolinRun run;
    run.WriteList(FarOffList("C:\\rec\\a.avi"));
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    HWND main = run.Main();

    NOTIFYICONDATAA data = {};
    data.cbSize = 88;
    data.hWnd = main;
    data.uID = 1;
    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &data));
    ASSERT_TRUE(WaitFor([] { return TarvolinRun::ProgramTips().empty(); }, 5000));

    PostMessageA(main, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    EXPECT_TRUE(WaitFor([] { return TarvolinRun::ProgramTips().size() == 1; }, 10000)) << "no icon after the new taskbar";
    // A second notice while the icon is there changes nothing.
    PostMessageA(main, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    Sleep(500);
    EXPECT_EQ(1u, TarvolinRun::ProgramTips().size());
    ASSERT_EQ(0, run.Exit());
}

// The screen area the taskbar leaves free, as the program works it out.
RECT FreeArea() {
    RECT area, taskbar, free;
    GetWindowRect(GetDesktopWindow(), &area);
    HWND tray = FindWindowA("Shell_TrayWnd", nullptr);
    if (tray && GetWindowRect(tray, &taskbar) && SubtractRect(&free, &area, &taskbar)) area = free;
    return area;
}

HWND FindAboutBox(DWORD process) {
    HWND found = nullptr;
    for (HWND w = FindWindowExA(nullptr, nullptr, "#32770", nullptr); w; w = FindWindowExA(nullptr, w, "#32770", nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == process && IsWindowVisible(w) && GetDlgItem(w, 9011)) found = w;
    }
    return found;
}

TEST(ProgramTray, AboutBoxOpensInsideTheFreeAreaAndOnlyEnterClosesIt) {
    TarvolinRun run;
    run.WriteList("");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    RECT area = FreeArea();
    // Under load the program once read the pointer where an earlier test had
    // left it: Wine keeps its own copy of the cursor, moves the X pointer
    // only when that copy changes, and reads the X pointer once the copy is
    // old. So the pointer is moved away first, to make the move real, and is
    // read back after 150 ms, when the reading comes from X.
    const POINT corner = {area.right - 1, area.bottom - 1};
    ASSERT_TRUE(WaitFor(
        [&] {
            SetCursorPos(area.left + 1, area.top + 1);
            SetCursorPos(corner.x, corner.y);
            Sleep(150);
            POINT at;
            return GetCursorPos(&at) && at.x == corner.x && at.y == corner.y;
        },
        5000))
        << "the pointer did not move";
    run.Command(40001);
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = FindAboutBox(run.Id())) != nullptr; }, 10000));
    EXPECT_EQ("Velmor Osprin Recorder Ver 1.04", ControlText(box, 9011));
    EXPECT_FALSE(ControlText(box, 9012).empty());
    RECT rect;
    GetWindowRect(box, &rect);
    EXPECT_EQ(area.right, rect.right);
    EXPECT_EQ(area.bottom, rect.bottom);
    EXPECT_GE(rect.left, area.left);
    EXPECT_GE(rect.top, area.top);
    EXPECT_FALSE(GetWindowLongA(box, GWL_STYLE) & WS_CAPTION & ~WS_BORDER);

    HWND ok = GetDlgItem(box, IDOK);
    PostMessageA(ok, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageA(ok, WM_KEYUP, VK_ESCAPE, 0);
    Sleep(700);
    EXPECT_TRUE(IsWindow(box) && IsWindowVisible(box)) << "Esc closed the About box";
    PostMessageA(ok, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageA(ok, WM_KEYUP, VK_RETURN, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(box); }, 5000)) << "Enter did not close the About box";
    ASSERT_EQ(0, run.Exit());
}

}  // namespace
