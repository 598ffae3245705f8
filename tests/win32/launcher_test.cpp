// The launcher against the real simulator: where the executable comes from,
// the chooser (answered from a second thread, as a user would), the wait
// that passes over other copies, VersionAdviceBox and the layout.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "captureapp/launcher.h"
#include "captureapp/window_search.h"
#include "capturesim/capture_model.h"
#include "recorder/capture_app_state.h"
#include "recorder/recorder_state.h"
#include "settings/event_log.h"
#include "settings/options.h"
#include "settings/settings_store.h"
#include "tests/win32/live_support.h"
#include "tests/win32/test_windows.h"

namespace {

// Watches for the chooser and answers each one: the first with file (or
// cancels when file is empty), every later one with cancel. Never leaves a
// chooser open, so the launch under test cannot block for good.
class ChooserAnswerer {
public:
    ChooserAnswerer(std::string file, std::string settingsFile)
        : file_(std::move(file)), settingsFile_(std::move(settingsFile)), thread_([this] { Run(); }) {}
    ~ChooserAnswerer() {
        done_ = true;
        thread_.join();
    }
    int Appearances() const { return appearances_; }
    HWND Owner() const { return owner_; }
    // The first chooser's title as it showed.
    const std::string& Title() const { return title_; }
    // The settings file as it was when the second chooser appeared.
    const std::string& SettingsAtSecond() const { return settingsAtSecond_; }

private:
    void Run() {
        while (!done_) {
            HWND dialog = FindWindowA("#32770", CaptureAppChooserTitle);
            if (!dialog || !IsWindowVisible(dialog)) {
                Sleep(50);
                continue;
            }
            int seen = ++appearances_;
            if (seen == 1) {
                owner_ = GetWindow(dialog, GW_OWNER);
                char title[256] = "";
                GetWindowTextA(dialog, title, sizeof title);
                title_ = title;
            }
            if (seen == 2 && TempDir::Exists(settingsFile_)) settingsAtSecond_ = TempDir::ReadAll(settingsFile_);
            if (seen == 1 && !file_.empty() && EnterFileName(dialog)) {
                PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            } else {
                PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            }
            for (int i = 0; i < 200 && IsWindow(dialog); ++i) Sleep(50);
        }
    }
    bool EnterFileName(HWND dialog) {
        // The file-name box: an edit of its own in the older dialogs, the
        // edit inside a (ComboBoxEx) combo box in the newer ones.
        HWND edit = GetDlgItem(dialog, 0x480);
        if (!edit) {
            HWND combo = GetDlgItem(dialog, 0x47C);
            if (combo) edit = FindControl(combo, "edit", nullptr, 0, 0, 0, FALSE);
        }
        DWORD_PTR set = 0;
        return edit && SendMessageTimeoutA(edit, WM_SETTEXT, 0, (LPARAM)file_.c_str(), SMTO_NORMAL, 5000, &set) &&
               set;
    }

    std::string file_;
    std::string settingsFile_;
    std::atomic<bool> done_{false};
    std::atomic<int> appearances_{0};
    std::atomic<HWND> owner_{nullptr};
    std::string settingsAtSecond_;
    std::string title_;
    std::thread thread_;
};

class Launcher : public ::testing::Test {
protected:
    void SetUp() override {
        RemoveAppPath();
        folder = dir.Path() + "\\";
        OverrideProgramFolder(folder.c_str());
        LogEnabled = 1;
        StopRequested = 0;
        CaptureAppWindow = nullptr;
        CaptureAppLayout = 0;
        CaptureAppPath[0] = '\0';
        UseSimConfig(dir.File("sim.ini"));
        WriteSimConfig(dir.File("sim.ini"), {});
    }
    void TearDown() override {
        OpenAppPathsKey = RegOpenKeyExA;
        sims.EndNew();
        RemoveAppPath();
        CloseLog();
        LogEnabled = 0;
        UseSimConfig("");
        SetEnvironmentVariableA(SimConfigEnvVar, nullptr);
        SettingsTable[PathRow].Key = nullptr;
        CaptureAppWindow = nullptr;
        CaptureAppLayout = 0;
        OverrideProgramFolder(nullptr);
    }

    HWND Launch() { return LaunchCaptureApp(CaptureAppTitle, CaptureAppClass, CaptureAppExeName); }
    std::string SettingsFile() const { return dir.File("Tarvolin.ini"); }
    std::string StoredPathLine(const std::string& path) const {
        return "[Path]\r\nV-Osprin.exe=" + path + "\r\n";
    }
    DWORD ProcessOf(HWND window) {
        DWORD id = 0;
        GetWindowThreadProcessId(window, &id);
        return id;
    }

    TempDir dir;
    std::string folder;
    SimulatorsOfTest sims;
};

struct VersionCase {
    int Major;
    int32_t Layout;
};

class LauncherVersions : public Launcher, public ::testing::WithParamInterface<VersionCase> {};

// The registered path starts CaptureApp with no chooser and no settings
// write, and the file version picks the layout.
TEST_P(LauncherVersions, RegisteredPathStartsAndPicksLayout) {
    REQUIRE_SIMULATOR();
    const VersionCase& c = GetParam();
    CaptureAppLayout = 1 - c.Layout;
    ASSERT_TRUE(RegisterAppPath(SimulatorPath(c.Major)));
    ChooserAnswerer chooser("", SettingsFile());
    HWND window = Launch();
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(window, CaptureAppWindow);
    EXPECT_NE(GetCurrentProcessId(), ProcessOf(window));
    EXPECT_EQ(c.Layout, CaptureAppLayout);
    EXPECT_EQ(c.Layout, SimQuery(window, SimQueryLayout)) << "the simulator disagrees on its own layout";
    EXPECT_EQ(0, chooser.Appearances());
    EXPECT_FALSE(TempDir::Exists(SettingsFile()));
    EXPECT_FALSE(TempDir::Exists(dir.File("Tarvolin.log"))) << "only the version advice is logged";
}

INSTANTIATE_TEST_SUITE_P(Launcher, LauncherVersions, ::testing::Values(VersionCase{2, 0}, VersionCase{3, 1}));

TEST_F(Launcher, SettingsRowServesWithoutRegistryKey) {
    REQUIRE_SIMULATOR();
    std::string stored = StoredPathLine(SimulatorPath(2));
    TempDir::WriteAll(SettingsFile(), stored);
    ChooserAnswerer chooser("", SettingsFile());
    HWND window = Launch();
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(0, CaptureAppLayout);
    EXPECT_EQ(0, chooser.Appearances());
    EXPECT_EQ(stored, TempDir::ReadAll(SettingsFile()));
}

// Neither key nor row: the user is asked under the chooser's own title, the
// choice is stored, and the chooser is owned by the main window.
TEST_F(Launcher, ChoiceIsStoredAndStarted) {
    REQUIRE_SIMULATOR();
    RegisterTestClasses();
    WindowsOfTest windows;
    HWND mainWindow = windows.Add(CreateTopLevel(HostClass, "owner", 0, 0, 50, 50));
    LauncherOwner = mainWindow;
    std::string exe = SimulatorPath(3);
    HWND window;
    int appearances;
    HWND owner;
    std::string title;
    {
        ChooserAnswerer chooser(exe, SettingsFile());
        window = Launch();
        appearances = chooser.Appearances();
        owner = chooser.Owner();
        title = chooser.Title();
    }
    LauncherOwner = nullptr;
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(1, appearances);
    EXPECT_EQ(mainWindow, owner);
    EXPECT_EQ("アプリケーション実行ファイル名入力", title);
    EXPECT_EQ(1, CaptureAppLayout);
    ASSERT_TRUE(TempDir::Exists(SettingsFile()));
    EXPECT_NE(std::string::npos, TempDir::ReadAll(SettingsFile()).find(StoredPathLine(exe)));
}

// A chosen file that cannot be started is kept in the settings file all the
// same (it was written before the start), the user is asked again, and
// cancelling returns null with layout 1.
TEST_F(Launcher, FailedStartKeepsChoiceAndCancelReturnsNull) {
    std::string fake = dir.File("V-Osprin.exe");
    TempDir::WriteAll(fake, "not a program");
    ChooserAnswerer chooser(fake, SettingsFile());
    HWND window = Launch();
    EXPECT_EQ(nullptr, window);
    EXPECT_EQ(nullptr, CaptureAppWindow);
    EXPECT_EQ(1, CaptureAppLayout);
    EXPECT_EQ(2, chooser.Appearances());
    EXPECT_NE(std::string::npos, chooser.SettingsAtSecond().find(StoredPathLine(fake)));
}

// An executable set to run as administrator cannot be started by us: the
// start fails with ERROR_ELEVATION_REQUIRED (740). No other executable would
// do better, so the user is not asked for one; the launch yields null at
// once, keeps the path, and says why. Any other failure to start still asks.
struct StartFailureCase {
    const char* Name;
    DWORD Error;
    int Choosers;
    BOOL NeededElevation;
};

class LauncherStartFailure : public Launcher, public ::testing::WithParamInterface<StartFailureCase> {
protected:
    static DWORD error;
    static int starts;
    static DWORD FailingStart(char*) {
        ++starts;
        SetLastError(error);
        return 0;
    }
    void TearDown() override {
        StartCaptureAppProcess = real_;
        Launcher::TearDown();
    }
    DWORD (*real_)(char*) = StartCaptureAppProcess;
};
DWORD LauncherStartFailure::error;
int LauncherStartFailure::starts;

TEST_P(LauncherStartFailure, OnlyElevationSkipsTheChooser) {
    const StartFailureCase& c = GetParam();
    std::string exe = dir.File("V-Osprin.exe");
    TempDir::WriteAll(exe, "set to run as administrator");
    std::string stored = StoredPathLine(exe);
    TempDir::WriteAll(SettingsFile(), stored);
    error = c.Error;
    starts = 0;
    StartCaptureAppProcess = FailingStart;
    ChooserAnswerer chooser("", SettingsFile());
    EXPECT_EQ(nullptr, Launch());
    EXPECT_EQ(nullptr, CaptureAppWindow);
    EXPECT_EQ(1, starts);
    EXPECT_EQ(c.NeededElevation, LaunchNeededElevation());
    EXPECT_EQ(c.Choosers, chooser.Appearances());
    EXPECT_EQ(stored, TempDir::ReadAll(SettingsFile()));
    if (c.NeededElevation) {
        EXPECT_EQ(exe, std::string(CaptureAppPath));
    }
}

INSTANTIATE_TEST_SUITE_P(Launcher, LauncherStartFailure,
                         ::testing::Values(StartFailureCase{"ElevationRequired", 740, 0, TRUE},
                                           StartFailureCase{"AccessDenied", ERROR_ACCESS_DENIED, 1, FALSE}),
                         [](const ::testing::TestParamInfo<StartFailureCase>& info) {
                             return std::string(info.param.Name);
                         });

// The registry views of the App Paths key as the launcher's opener sees
// them: a key of the test under HKEY_CURRENT_USER stands for each view (Wine
// shows App Paths alike in both), and every open is recorded by its view.
namespace views {

const char Root[] = "Software\\TarvolinTest\\AppPathsViews";
std::vector<std::string> Opened;

LONG WINAPI Open(HKEY root, LPCSTR subKey, DWORD options, REGSAM access, PHKEY opened) {
    const REGSAM viewFlags = KEY_WOW64_32KEY | KEY_WOW64_64KEY;
    const bool other = (access & viewFlags) == KEY_WOW64_64KEY;
    if (root != HKEY_LOCAL_MACHINE || strcmp(subKey, AppPathsKey) != 0 || (access & KEY_READ) != KEY_READ ||
        (!other && (access & viewFlags))) {
        Opened.push_back(std::string("unexpected ") + subKey);
        return ERROR_ACCESS_DENIED;
    }
    Opened.push_back(other ? "64" : "32");
    std::string key = std::string(Root) + (other ? "\\64" : "\\32");
    return RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), options, access & ~viewFlags, opened);
}

// What a view holds: no key, a key without its default value, or the path of
// the simulator of that major version.
enum Entry { NoKey = 0, NoValue = 1, Sim2 = 2, Sim3 = 3 };

bool Put(const char* view, Entry entry) {
    std::string key = std::string(Root) + "\\" + view;
    if (entry == NoKey) return true;
    HKEY created;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &created, nullptr) !=
        ERROR_SUCCESS)
        return false;
    LONG set = ERROR_SUCCESS;
    if (entry != NoValue) {
        std::string exe = SimulatorPath((int)entry);
        set = RegSetValueExA(created, nullptr, 0, REG_SZ, (const BYTE*)exe.c_str(), (DWORD)exe.size() + 1);
    }
    RegCloseKey(created);
    return set == ERROR_SUCCESS;
}

void Clear() {
    RegDeleteKeyA(HKEY_CURRENT_USER, (std::string(Root) + "\\32").c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, (std::string(Root) + "\\64").c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, Root);
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\TarvolinTest");
}

}  // namespace views

// The program's own (32-bit) view of App Paths first; the 64-bit view only
// when that has no key or no readable value; the settings row only after
// both. Every case's sources that must not be used hold the other simulator,
// whose layout would tell.
TEST_F(Launcher, AppPathsOwnViewFirstThenThe64BitView) {
    REQUIRE_SIMULATOR();
    struct ViewCase {
        const char* Name;
        views::Entry View32;
        views::Entry View64;
        int StoredMajor;
        std::vector<std::string> Opened;
    };
    const ViewCase cases[] = {
        {"OwnViewServes", views::Sim2, views::Sim3, 3, {"32"}},
        {"NoKeyInOwnView", views::NoKey, views::Sim2, 3, {"32", "64"}},
        {"NoValueInOwnView", views::NoValue, views::Sim2, 3, {"32", "64"}},
        {"NeitherView", views::NoKey, views::NoValue, 2, {"32", "64"}},
    };
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.Name);
        views::Clear();
        ASSERT_TRUE(views::Put("32", c.View32));
        ASSERT_TRUE(views::Put("64", c.View64));
        TempDir::WriteAll(SettingsFile(), StoredPathLine(SimulatorPath(c.StoredMajor)));
        views::Opened.clear();
        CaptureAppPath[0] = '\0';
        CaptureAppLayout = 1;
        OpenAppPathsKey = views::Open;
        HWND window;
        int appearances;
        {
            ChooserAnswerer chooser("", SettingsFile());
            window = Launch();
            appearances = chooser.Appearances();
        }
        OpenAppPathsKey = RegOpenKeyExA;
        sims.EndNew();
        EXPECT_NE(nullptr, window);
        EXPECT_EQ(SimulatorPath(2), CaptureAppPath);
        EXPECT_EQ(0, CaptureAppLayout);
        EXPECT_EQ(c.Opened, views::Opened);
        EXPECT_EQ(0, appearances);
    }
    views::Clear();
}

// A copy that the user started is passed over: the launcher waits for the
// window of its own process even while the other one is the only match, and
// waits long enough for a slow start (it gives up only after about 30 s).
TEST_F(Launcher, PassesOverAnotherProcessesWindow) {
    REQUIRE_SIMULATOR();
    std::string exe = SimulatorPath(3);
    StartedProcess other;
    ASSERT_TRUE(other.Start(exe, "V-Osprin.exe"));
    HWND otherWindow = WaitForSimulatorWindow(other.Id(), 15000);
    ASSERT_NE(nullptr, otherWindow);

    const DWORD startDelayMs = 12000;
    WriteSimConfig(dir.File("sim.ini"), {{SimKeyStartDelayMs, (int)startDelayMs}});
    ASSERT_TRUE(RegisterAppPath(exe));
    ChooserAnswerer chooser("", SettingsFile());
    HWND window = Launch();
    // A copy given up on shows its window later: wait for it, so that it is
    // ended with the others instead of outliving the test.
    if (!window) Sleep(startDelayMs + 2000);
    ASSERT_NE(nullptr, window);
    EXPECT_NE(otherWindow, window);
    EXPECT_NE(other.Id(), ProcessOf(window));
    EXPECT_EQ(0, chooser.Appearances());
}

// VersionAdviceBox: logged once with its line breaks as spaces, answered No
// until it closes (Yes would start CaptureApp's version check), and the wait
// then goes on to the main window.
TEST_F(Launcher, VersionAdviceBoxIsLoggedAndAnsweredNo) {
    REQUIRE_SIMULATOR();
    WriteSimConfig(dir.File("sim.ini"), {{SimKeyVersionAdvice, 1}});
    ASSERT_TRUE(RegisterAppPath(SimulatorPath(3)));
    ChooserAnswerer chooser("", SettingsFile());
    HWND window = Launch();
    // Answered Yes, the version check's box would keep the main window away.
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(SimIdNo, SimQuery(window, SimQueryAdviceAnswer));
    EXPECT_EQ(nullptr, FindWindowA("#32770", CaptureAppTitle));
    CloseLog();
    std::vector<std::string> log = LogTexts(dir.File("Tarvolin.log"));
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("メッセージ / 新しいバージョンが公開されているかもしれません。  "
              "最新バージョンチェックの実行をお勧めします。  今すぐチェックしますか?",
              log[0]);
}

// The exit's stop request ends the launch wherever it waits. Up before the
// launch, it asks the user nothing and yields null.
TEST_F(Launcher, StopRequestedBeforeTheLaunchAsksNothing) {
    ChooserAnswerer chooser("", SettingsFile());
    StopRequested = 1;
    EXPECT_EQ(nullptr, Launch());
    StopRequested = 0;
    EXPECT_EQ(nullptr, CaptureAppWindow);
    EXPECT_EQ(0, chooser.Appearances());
}

// Raised while CaptureApp's window is 15 s away: null before that window
// shows, and no chooser after.
TEST_F(Launcher, StopRequestedEndsTheWaitForTheWindow) {
    REQUIRE_SIMULATOR();
    WriteSimConfig(dir.File("sim.ini"), {{SimKeyStartDelayMs, 15000}});
    ASSERT_TRUE(RegisterAppPath(SimulatorPath(3)));
    ChooserAnswerer chooser("", SettingsFile());
    std::thread exit([] {
        Sleep(1500);
        StopRequested = 1;
    });
    HWND window = Launch();
    exit.join();
    StopRequested = 0;
    EXPECT_EQ(nullptr, window);
    EXPECT_EQ(nullptr, CaptureAppWindow);
    EXPECT_EQ(nullptr, FindWindowA(CaptureAppClass, nullptr)) << "the launch waited for the window";
    EXPECT_EQ(0, chooser.Appearances());
    // The copy started shows its window later: ended with the others.
    for (int i = 0; i < 300 && !FindWindowA(CaptureAppClass, nullptr); ++i) Sleep(100);
}

// The chooser open on the launching thread is cancelled for the exit, as a
// user's cancel would, and no other is opened.
TEST_F(Launcher, ExitCancelsTheChooser) {
    const DWORD launching = GetCurrentThreadId();
    std::atomic<int> cancelled{0};
    std::thread exit([&] {
        HWND dialog = nullptr;
        for (int i = 0; i < 1200 && !(dialog && IsWindowVisible(dialog)); ++i) {
            Sleep(50);
            dialog = FindWindowA("#32770", CaptureAppChooserTitle);
        }
        if (!dialog) return;
        StopRequested = 1;
        CancelCaptureAppChooser(launching);
        for (int i = 0; i < 100 && IsWindow(dialog); ++i) Sleep(50);
        cancelled = !IsWindow(dialog);
        // Never left open, so the launch cannot block for good.
        if (!cancelled) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    HWND window = Launch();
    exit.join();
    StopRequested = 0;
    EXPECT_EQ(1, cancelled.load());
    EXPECT_EQ(nullptr, window);
    EXPECT_EQ(nullptr, FindWindowA("#32770", CaptureAppChooserTitle));
}

}  // namespace
