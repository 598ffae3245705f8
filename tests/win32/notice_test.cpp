// Notifications from the tray icon, with the shell's wide call, its balloon
// support and the clock replaced: one balloon per event through the UI port,
// the option that silences them, the joining of a kind's repeats at the
// minute's edge, and the click that opens the main window.
#include <windows.h>
#include <shellapi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recorder/user_notice.h"
#include "settings/options.h"
#include "ui/resource_ids.h"
#include "ui/ui.h"

namespace {

struct Balloon {
    DWORD Message, Size, Flags, InfoFlags;
    HWND Window;
    UINT Id;
    std::string Text, Title;  // back in 932
};
std::vector<Balloon> Balloons;

std::string As932(const wchar_t* text, size_t limit) {
    std::wstring wide(text, wcsnlen(text, limit));
    char bytes[1024] = "";
    WideCharToMultiByte(932, 0, wide.c_str(), -1, bytes, sizeof bytes, nullptr, nullptr);
    return bytes;
}

BOOL WINAPI FakeShellWide(DWORD message, PNOTIFYICONDATAW data) {
    Balloons.push_back({message, data->cbSize, data->uFlags, data->dwInfoFlags, data->hWnd, data->uID,
                        As932(data->szInfo, 256), As932(data->szInfoTitle, 64)});
    return TRUE;
}

// The icon's own calls (SetTrayIcon's 88-byte record): the shell takes them.
std::vector<DWORD> IconCalls;
BOOL WINAPI FakeShell(DWORD message, PNOTIFYICONDATAA) {
    IconCalls.push_back(message);
    return TRUE;
}

DWORD FakeNow;
DWORD WINAPI FakeClock(void) { return FakeNow; }
BOOL Balloons_;
BOOL FakeShellShowsBalloons(void) { return Balloons_; }

class Notice : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
        MainWindow = window_;
        TrayMenu = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDM_TRAY_MENU));
        ShellNotifyIconWide = FakeShellWide;
        NoticeClock = FakeClock;
        ShellShowsBalloons = FakeShellShowsBalloons;
        Balloons_ = TRUE;
        FakeNow = 1000000;
        Balloons.clear();
        NotifyUserEnabled = 1;
        DropNotices();
        TrayIconAdded = 1;  // the start has put the icon there
    }
    void TearDown() override {
        DropNotices();
        NotifyUserEnabled = 1;
        TrayIconAdded = 0;
        ShellNotifyIcon = Shell_NotifyIconA;
        ShellNotifyIconWide = Shell_NotifyIconW;
        NoticeClock = GetTickCount;
        MainWindow = nullptr;
        DestroyMenu(TrayMenu);
        TrayMenu = nullptr;
        DestroyWindow(window_);
    }
    // What the main window does with WM_USERNOTICE: false when none was posted.
    bool Deliver() {
        MSG message;
        bool posted = false;
        while (PeekMessageA(&message, window_, WM_USERNOTICE, WM_USERNOTICE, PM_REMOVE)) posted = true;
        if (posted) OnUserNotice();
        return posted;
    }
    void Notify(int32_t kind, const char* text) {
        const UiPort port = MainWindowUiPort();  // the recorder's way in
        port.Notify(port.Context, kind, text);
        Deliver();
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const Balloon& b : Balloons) texts.push_back(b.Text);
        return texts;
    }
    HWND window_ = nullptr;
};

// Every kind, through the recorder's port: one balloon from the icon
// SetTrayIcon added, in the larger record, its text and title the 932 texts
// read back.
TEST_F(Notice, EachKindMakesOneBalloon) {
    struct KindCase {
        int32_t Kind;
        const char* Title;
        DWORD InfoFlags;
    };
    const KindCase kinds[] = {
        {NoticeMissed, "予約を録画できませんでした", NIIF_WARNING},
        {NoticeInterrupted, "録画が中断されました", NIIF_WARNING},
        {NoticeRestarted, "録画を再開しました", NIIF_INFO},
        {NoticeSpaceShort, "空き容量が足りません", NIIF_WARNING},
        {NoticeCaptureApp, "V-Osprin.exeを操作できません", NIIF_WARNING},
        {NoticeOptionUnusable, "設定が働きません", NIIF_WARNING},
        {NoticeOutputUnusable, "録画ファイルを作成できません", NIIF_WARNING},
        {NoticeListMissing, "予約ファイルが見つかりません", NIIF_WARNING},
    };
    static_assert(sizeof kinds / sizeof kinds[0] == NoticeKindCount, "a kind without its case");
    for (const KindCase& c : kinds) {
        SCOPED_TRACE(c.Title);
        Balloons.clear();
        Notify(c.Kind, "news.avi 05/01 21:00\n予約時刻を過ぎていました");
        ASSERT_EQ(1u, Balloons.size());
        const Balloon& b = Balloons[0];
        EXPECT_EQ((DWORD)NIM_MODIFY, b.Message);
        EXPECT_EQ((DWORD)NOTIFYICONDATAW_V2_SIZE, b.Size);
        EXPECT_EQ(window_, b.Window);
        EXPECT_EQ(1u, b.Id);
        EXPECT_EQ((DWORD)NIF_INFO, b.Flags);
        EXPECT_EQ(c.InfoFlags, b.InfoFlags);
        EXPECT_EQ("news.avi 05/01 21:00\n予約時刻を過ぎていました", b.Text);
        EXPECT_EQ(c.Title, b.Title);
    }
    // A kind that does not exist is nobody's.
    Notify(NoticeKindCount, "x");
    EXPECT_EQ(1u, Balloons.size());
}

// Repeats within the minute after a kind's balloon are held and shown as one
// when it is over; at the minute, a repeat is shown at once. Another kind is
// never held for this one.
TEST_F(Notice, RepeatsWithinAMinuteAreJoined) {
    struct JoinCase {
        DWORD After;       // ms after the first balloon
        size_t AtOnce;     // balloons right after the repeat
    };
    for (const JoinCase& c : {JoinCase{59000, 1}, JoinCase{59999, 1}, JoinCase{60000, 2}}) {
        SCOPED_TRACE(c.After);
        DropNotices();
        Balloons.clear();
        const DWORD start = FakeNow;
        Notify(NoticeMissed, "a.avi");
        FakeNow = start + c.After;
        Notify(NoticeMissed, "b.avi");
        EXPECT_EQ(c.AtOnce, Balloons.size());
        FakeNow = start + 60000;
        OnNoticeTimer();
        EXPECT_EQ((std::vector<std::string>{"a.avi", "b.avi"}), Texts());
        FakeNow += 120000;
    }

    // A burst: one balloon now, one at the minute with the latest text and
    // the count of the others, and a new kind shown meanwhile.
    DropNotices();
    Balloons.clear();
    const DWORD start = FakeNow;
    Notify(NoticeCaptureApp, "first");
    for (int i = 1; i <= 4; ++i) {
        FakeNow = start + i * 1000;
        Notify(NoticeCaptureApp, i == 4 ? "latest" : "middle");
    }
    Notify(NoticeSpaceShort, "other kind");
    FakeNow = start + 30000;
    OnNoticeTimer();  // early: nothing is due
    FakeNow = start + 60000;
    OnNoticeTimer();
    FakeNow = start + 200000;
    OnNoticeTimer();  // nothing is held any more
    EXPECT_EQ((std::vector<std::string>{"first", "other kind", "latest\n(ほかに3件)"}), Texts());
}

// The menu item turns them off and on again; start-up posts its command for
// a setting that is on, as the default is. Turning it off drops a held one.
TEST_F(Notice, MenuOptionSilencesThem) {
    ASSERT_TRUE(OnMenuCommand(IDM_NOTIFY));  // start-up: the setting is on
    EXPECT_EQ(1, NotifyUserEnabled.load());
    EXPECT_EQ((UINT)MF_CHECKED, GetMenuState(TrayMenu, IDM_NOTIFY, MF_BYCOMMAND) & MF_CHECKED);
    const DWORD start = FakeNow;
    Notify(NoticeMissed, "shown");
    FakeNow = start + 10000;
    Notify(NoticeMissed, "held");
    ASSERT_EQ(1u, Balloons.size());

    ASSERT_TRUE(OnMenuCommand(IDM_NOTIFY));
    EXPECT_EQ(0, NotifyUserEnabled.load());
    EXPECT_EQ(0u, GetMenuState(TrayMenu, IDM_NOTIFY, MF_BYCOMMAND) & MF_CHECKED);
    NotifyUser(NoticeInterrupted, "silenced");
    EXPECT_FALSE(Deliver());
    FakeNow = start + 60000;
    OnNoticeTimer();
    EXPECT_EQ(1u, Balloons.size());

    ASSERT_TRUE(OnMenuCommand(IDM_NOTIFY));
    Notify(NoticeInterrupted, "back");
    EXPECT_EQ((std::vector<std::string>{"shown", "back"}), Texts());
}

// What the first tick finds missed is noted before the start has added the
// icon (and a shell that comes late takes the icon later still): the
// notifications wait for it and come once it is there, each once.
TEST_F(Notice, NotificationsWaitForTheTrayIcon) {
    TrayIconAdded = 0;
    ShellNotifyIcon = FakeShell;
    IconCalls.clear();
    Notify(NoticeMissed, "before the icon");
    Notify(NoticeCaptureApp, "another kind");
    EXPECT_TRUE(Balloons.empty());

    SetTrayIcon("Tarvolin");
    ASSERT_EQ(std::vector<DWORD>{NIM_ADD}, IconCalls);
    ASSERT_TRUE(Deliver()) << "the added icon did not ask for them";
    EXPECT_EQ((std::vector<std::string>{"before the icon", "another kind"}), Texts());
    SetTrayIcon("Tarvolin 2");  // a new tip: the icon was there already
    EXPECT_FALSE(Deliver());
    EXPECT_EQ(2u, Balloons.size());
    SetTrayIcon(nullptr);
}

// A shell without balloons is asked nothing: the icon's record stays the
// 88-byte one it understands.
TEST_F(Notice, ShellWithoutBalloonsIsAskedNothing) {
    Balloons_ = FALSE;
    Notify(NoticeMissed, "x");
    EXPECT_TRUE(Balloons.empty());
}

// A click on the balloon opens the hidden main window, a minimised one
// restored.
TEST_F(Notice, ClickOpensTheMainWindow) {
    for (int minimized = 0; minimized < 2; ++minimized) {
        SCOPED_TRACE(minimized);
        ShowWindow(window_, minimized ? SW_SHOWMINNOACTIVE : SW_SHOW);
        ShowWindow(window_, SW_HIDE);
        SendMessageA(window_, WM_NULL, 0, 0);
        ASSERT_FALSE(IsWindowVisible(window_));
        OnTrayNotify(NIN_BALLOONUSERCLICK);
        bool shown = false;
        for (int i = 0; i < 200 && !shown; ++i) {
            shown = IsWindowVisible(window_) && !IsIconic(window_);
            if (!shown) Sleep(10);
        }
        EXPECT_TRUE(shown);
    }
}

}  // namespace
