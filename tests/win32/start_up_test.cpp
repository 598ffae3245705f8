// The program's start-up in this process, as WinMain makes it: the main
// window from its template with the program's own procedure, the list named
// on the command line, the settings in a folder of the test's own, and
// RecorderThread running; the system's calls replaced at their seams (the
// restart registration's lookup, the tray icon and its balloons). A process
// starts and exits the program once, so each test runs as its own entry.
#include <windows.h>
#include <shellapi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "reservations/list_file.h"
#include "settings/options.h"
#include "settings/settings_store.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"
#include "tests/win32/live_support.h"
#include "tests/win32/main_window_template.h"
#include "tests/win32/test_windows.h"
#include "ui/ui.h"

namespace {

int RestartsRegistered;
std::wstring RestartArguments;
DWORD RestartFlags;
HRESULT WINAPI FakeRegisterRestart(PCWSTR arguments, DWORD flags) {
    ++RestartsRegistered;
    RestartArguments = arguments ? arguments : L"(null)";
    RestartFlags = flags;
    return S_OK;
}
FARPROC FakeLookUp(const char* name) {
    return std::string(name) == "RegisterApplicationRestart" ? (FARPROC)(void*)FakeRegisterRestart : nullptr;
}

// SetDialogDpiChangeBehavior as the start-up calls it; user32's other calls
// as they are.
struct DialogDpiCall {
    HWND Dialog;
    int Mask, Values;
};
std::vector<DialogDpiCall> DialogDpiCalls;
BOOL WINAPI FakeDialogDpiBehavior(HWND dialog, int mask, int values) {
    DialogDpiCalls.push_back({dialog, mask, values});
    return TRUE;
}
FARPROC (*RealUser32LookUp)(const char*);
FARPROC User32LookUp(const char* name) {
    if (std::string(name) == "SetDialogDpiChangeBehavior") return (FARPROC)(void*)FakeDialogDpiBehavior;
    return RealUser32LookUp(name);
}

BOOL WINAPI FakeShell(DWORD, PNOTIFYICONDATAA) { return TRUE; }
std::vector<std::string> BalloonTitles, BalloonTexts;
BOOL WINAPI FakeShellWide(DWORD, PNOTIFYICONDATAW data) {
    char title[256] = "", text[512] = "";
    if (data->uFlags & NIF_INFO) {
        WideCharToMultiByte(932, 0, data->szInfoTitle, -1, title, sizeof title, nullptr, nullptr);
        WideCharToMultiByte(932, 0, data->szInfo, -1, text, sizeof text, nullptr, nullptr);
    }
    if (title[0]) {
        BalloonTitles.push_back(title);
        BalloonTexts.push_back(text);
    }
    return TRUE;
}
BOOL BalloonsShown(void) { return TRUE; }

const char MissedTitle[] = "予約を録画できませんでした";

std::string Cell(HWND list, int row, int column) {
    char text[256] = "";
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, row, (LPARAM)&item);
    return text;
}

// Serves this thread's messages, as WinMain's loop does, until done() holds
// or the time is up; whether it held.
template <class Done>
bool PumpUntil(Done done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) return done();
            if (MainWindow && IsDialogMessageA(MainWindow, &message)) continue;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (done()) return true;
        if (GetTickCount() - start >= timeoutMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

class StartUp : public ::testing::Test {
protected:
    void SetUp() override {
        static int started;
        if (started++) GTEST_SKIP() << "the program starts once a process: run each test as its own entry";
        LookUpKernel32Function = FakeLookUp;
        RealUser32LookUp = LookUpUser32Function;
        LookUpUser32Function = User32LookUp;
        ShellNotifyIcon = FakeShell;
        ShellNotifyIconWide = FakeShellWide;
        ShellShowsBalloons = BalloonsShown;
        OverrideProgramFolder((dir_.Path() + "\\").c_str());
        list_ = dir_.File("list.lst");
        commandLine_ = "\"" + list_ + "\"";
    }
    void TearDown() override {
        EXPECT_TRUE(Exit()) << "the exit did not end";
        OverrideProgramFolder(nullptr);
        if (RealUser32LookUp) LookUpUser32Function = RealUser32LookUp;
    }
    // The ordered exit, as "終了" runs it; whether it ended.
    bool Exit() {
        if (!window_ || !IsWindow(window_)) return true;
        PostMessageA(window_, WM_APPEXIT, 0, 0);
        return PumpUntil([&] { return !IsWindow(window_); }, 60000);
    }
    std::vector<std::string> Log() const { return LogTexts(dir_.File("Tarvolin.log")); }

    // A Once reservation long past, which the first tick finds missed (or
    // no list at all); the log on, and the notification option as given.
    bool Start(const char* notify, bool writeList = true) {
        FILETIME past = LocalTime(2008, 2, 28, 15, 52);
        char line[128];
        snprintf(line, sizeof line, "C:\\rec\\news.avi|%lX|%lX|10|30|1|1\r\n", (unsigned long)past.dwHighDateTime,
                 (unsigned long)past.dwLowDateTime);
        if (writeList) TempDir::WriteAll(list_, line);
        TempDir::WriteAll(dir_.File("Tarvolin.ini"), std::string("[Program]\r\nLog=Yes\r\nNotify=") + notify + "\r\n");
        AppCommandLine = commandLine_.c_str();
        window_ = OpenMainWindowTemplate(MainDialogProc);
        return window_ != nullptr;
    }
    // The first tick has marked the reservation missed, and the close into
    // the tray has put the icon there for its notification; then a moment
    // for a notification noted to be shown.
    bool Settled() {
        if (!PumpUntil([&] { return Cell(ReservationListView, 0, 4) == "一回/未遂" && TrayIconAdded; }, 20000))
            return false;
        PumpUntil([] { return false; }, 1000);
        return true;
    }
    static int ListRowCount() { return (int)SendMessageA(ReservationListView, LVM_GETITEMCOUNT, 0, 0); }
    int MissedBalloons() const {
        int count = 0;
        for (const std::string& title : BalloonTitles) count += title == MissedTitle;
        return count;
    }

    TempDir dir_;
    std::string list_, commandLine_;
    HWND window_ = nullptr;
};

// Registered for a restart after an update, with this run's list; the first
// tick's missed reservation is logged, and with notifications off in the
// settings it is not told. On the way, the dialog manager is told once to
// leave the window's layout at a DPI change to the program
// (DDC_DISABLE_ALL | DDC_DISABLE_RESIZE | DDC_DISABLE_CONTROL_RELAYOUT), and
// the window has its icons at the small and the large icon size.
TEST_F(StartUp, RegistersForRestartAndKeepsTheFirstTickQuietWithNotificationsOff) {
    ASSERT_TRUE(Start("No"));
    ASSERT_TRUE(Settled()) << Cell(ReservationListView, 0, 4);
    ASSERT_EQ(1u, DialogDpiCalls.size());
    EXPECT_EQ(window_, DialogDpiCalls[0].Dialog);
    EXPECT_EQ(7, DialogDpiCalls[0].Mask);
    EXPECT_EQ(7, DialogDpiCalls[0].Values);
    HICON small = (HICON)SendMessageA(window_, WM_GETICON, ICON_SMALL, 0);
    HICON big = (HICON)SendMessageA(window_, WM_GETICON, ICON_BIG, 0);
    EXPECT_EQ(AppSmallIcon, small);
    EXPECT_EQ(AppIcon, big);
    EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), IconSize(small).cx);
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), IconSize(big).cx);
    EXPECT_EQ(1, RestartsRegistered);
    WCHAR expected[MAX_PATH + 2] = L"";
    MultiByteToWideChar(CP_ACP, 0, commandLine_.c_str(), -1, expected, MAX_PATH + 2);
    EXPECT_TRUE(RestartArguments == expected);
    EXPECT_EQ(3u, RestartFlags);
    EXPECT_EQ(0, MissedBalloons());
    EXPECT_EQ(0, NotifyUserEnabled.load());
    ASSERT_TRUE(Exit());
    int missed = 0;
    for (const std::string& text : Log()) missed += text.find("C:\\rec\\news.avi 録画未遂 2008-02-28 15:52") == 0;
    EXPECT_EQ(1, missed) << ::testing::PrintToString(Log());
}

// With them on, what the first tick found missed is told once.
TEST_F(StartUp, TellsWhatTheFirstTickFoundMissedWithNotificationsOn) {
    ASSERT_TRUE(Start("Yes"));
    ASSERT_TRUE(Settled()) << Cell(ReservationListView, 0, 4);
    EXPECT_TRUE(PumpUntil([&] { return MissedBalloons() > 0; }, 10000));
    EXPECT_EQ(1, MissedBalloons());
}

// The list the command line named is not there (a Run value or a restart
// whose list has gone, or a new list): the run starts with no reservations,
// says so in the log and in a notification once the icon is in the tray, and
// makes no file, neither at the start nor at an exit with nothing added.
TEST_F(StartUp, TellsOfANamedListThatIsMissingAndMakesNoFile) {
    ASSERT_TRUE(Start("Yes", false));
    char told[1024];
    snprintf(told, sizeof told, ListMissingFormat, list_.c_str());
    const auto shown = [&] {
        for (size_t i = 0; i < BalloonTitles.size(); ++i)
            if (BalloonTitles[i] == "予約ファイルが見つかりません" && BalloonTexts[i] == told) return true;
        return false;
    };
    EXPECT_TRUE(PumpUntil([&] { return TrayIconAdded && shown(); }, 20000)) << ::testing::PrintToString(BalloonTexts);
    EXPECT_EQ(1u, BalloonTitles.size()) << ::testing::PrintToString(BalloonTitles);
    EXPECT_EQ(0, ListRowCount());
    EXPECT_FALSE(TempDir::Exists(list_));
    ASSERT_TRUE(Exit());
    EXPECT_FALSE(TempDir::Exists(list_));
    const std::vector<std::string> log = Log();
    EXPECT_EQ(1, std::count(log.begin(), log.end(), std::string(told))) << ::testing::PrintToString(log);
}

}  // namespace
