// The tray icon's calls to the shell, with the shell's call replaced: what is
// asked for, and what happens when the shell refuses.
#include <windows.h>
#include <shellapi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/ui.h"

namespace {

struct ShellCall {
    DWORD Message;
    DWORD Size;
    HWND Window;
    UINT Id, Flags, Callback;
    std::string Tip;
};

std::vector<ShellCall> Calls;
int RefusedAdds;  // adds (and the modifies after them) the shell refuses

BOOL WINAPI FakeShell(DWORD message, PNOTIFYICONDATAA data) {
    Calls.push_back({message, data->cbSize, data->hWnd, data->uID, data->uFlags, data->uCallbackMessage,
                     std::string(data->szTip, strnlen(data->szTip, 64))});
    if (message == NIM_ADD && RefusedAdds > 0) return FALSE;
    if (message == NIM_MODIFY && RefusedAdds > 0) {
        --RefusedAdds;
        return FALSE;
    }
    return TRUE;
}

class TrayIcon : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        MainWindow = window_;
        AppIcon = LoadIconA(nullptr, (LPCSTR)IDI_APPLICATION);
        ShellNotifyIcon = FakeShell;
        Calls.clear();
        RefusedAdds = 0;
        TrayIconAdded = 0;
    }
    void TearDown() override {
        SetTrayIcon(nullptr);
        ShellNotifyIcon = Shell_NotifyIconA;
        MainWindow = nullptr;
        DestroyWindow(window_);
    }
    bool RetryPosted() {
        MSG message;
        return PeekMessageA(&message, window_, WM_TRAYRETRY, WM_TRAYRETRY, PM_REMOVE) != FALSE;
    }
    HWND window_ = nullptr;
};

// The first tip adds the icon, a new tip updates it (the tip alone: the
// shell keeps the icon), the same tip again asks nothing of the shell, and
// none removes the icon.
TEST_F(TrayIcon, FirstTipAddsTheIconNewOnesUpdateItNoneRemovesIt) {
    SetTrayIcon("one");
    SetTrayIcon("two");
    SetTrayIcon("two");
    SetTrayIcon(nullptr);
    ASSERT_EQ(3u, Calls.size());
    const DWORD messages[] = {NIM_ADD, NIM_MODIFY, NIM_DELETE};
    const UINT flags[] = {NIF_MESSAGE | NIF_ICON | NIF_TIP, NIF_TIP, NIF_MESSAGE | NIF_ICON | NIF_TIP};
    const char* tips[] = {"one", "two", ""};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(messages[i], Calls[i].Message);
        EXPECT_EQ(88u, Calls[i].Size);
        EXPECT_EQ(window_, Calls[i].Window);
        EXPECT_EQ(1u, Calls[i].Id);
        EXPECT_EQ(flags[i], Calls[i].Flags);
        EXPECT_EQ(0x7FFEu, Calls[i].Callback);
        EXPECT_EQ(tips[i], Calls[i].Tip);
    }
    EXPECT_EQ(0, TrayIconAdded);
    // After a removal the same tip is a first one again.
    Calls.clear();
    SetTrayIcon("two");
    ASSERT_EQ(1u, Calls.size());
    EXPECT_EQ((DWORD)NIM_ADD, Calls[0].Message);
}

TEST_F(TrayIcon, TipKeepsSixtyThreeBytesAndNoHalfCharacter) {
    const struct {
        std::string Status;
        std::string Tip;
    } cases[] = {
        {std::string(70, 'a'), std::string(63, 'a')},
        {std::string(63, 'b'), std::string(63, 'b')},
        {std::string(62, 'c') + "番組", std::string(62, 'c')},
        {std::string(61, 'd') + "番組", std::string(61, 'd') + "番"},
    };
    for (auto& c : cases) {
        Calls.clear();
        SetTrayIcon(c.Status.c_str());
        ASSERT_EQ(1u, Calls.size());
        EXPECT_EQ(c.Tip, Calls[0].Tip);
    }
}

// A refused add leaves the icon wanted but not there: the window is asked to
// retry, every later tip tries the add again, and the retry brings it back.
TEST_F(TrayIcon, RefusedAddIsRetriedUntilTheIconIsThere) {
    RefusedAdds = 2;
    SetTrayIcon("first");
    EXPECT_EQ(0, TrayIconAdded);
    EXPECT_TRUE(RetryPosted());
    SetTrayIcon("second");
    EXPECT_EQ(0, TrayIconAdded);
    EXPECT_TRUE(RetryPosted());
    ASSERT_EQ(4u, Calls.size());
    EXPECT_EQ((DWORD)NIM_ADD, Calls[2].Message);

    OnTrayTimer();  // the shell takes it now
    EXPECT_EQ(1, TrayIconAdded);
    EXPECT_FALSE(RetryPosted());
    EXPECT_EQ((DWORD)NIM_ADD, Calls.back().Message);
    Calls.clear();
    OnTrayTimer();  // nothing more to do
    EXPECT_TRUE(Calls.empty());
}

TEST_F(TrayIcon, NewTaskbarGetsTheIconOnlyWhenItWasShown) {
    OnTaskbarCreated();
    EXPECT_TRUE(Calls.empty()) << "an icon before the first close into the tray";
    SetTrayIcon("shown");
    Calls.clear();
    OnTaskbarCreated();
    ASSERT_EQ(1u, Calls.size());
    EXPECT_EQ((DWORD)NIM_ADD, Calls[0].Message);
    EXPECT_EQ(1, TrayIconAdded);
    SetTrayIcon(nullptr);
    Calls.clear();
    OnTaskbarCreated();
    EXPECT_TRUE(Calls.empty()) << "an icon after the exit removed it";
}

}  // namespace
