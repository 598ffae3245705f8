// Started by Windows: the tray menu's "Windowsの起動時にTarvolinを起動する"
// against the real registry (a Run key of the test's own, so that nothing is
// started at the next sign-in), and the registration with application
// restart through its lookup. The menu and its commands are the program's
// own, on a main window made from its template.
#include <windows.h>
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <string>
#include <thread>

#include "reservations/list_file.h"
#include "tests/win32/main_window_template.h"
#include "ui/resource_ids.h"
#include "ui/ui.h"

namespace {

INT_PTR CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG || message == WM_CLOSE || message == WM_DESTROY) return TRUE;
    return MainDialogProc(window, message, wParam, lParam);
}

std::string ThisExe() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    return std::string(path, n < sizeof path ? n : 0);
}

std::string FullPath(const char* path) {
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
    return std::string(full, n < sizeof full ? n : 0);
}

// Answers the first message box of this process captioned "Tarvolin" (within
// a bound), keeping its text.
class BoxAnswerer {
public:
    BoxAnswerer() : thread_([this] { Run(); }) {}
    ~BoxAnswerer() { Text(); }
    // Once the command that would show the box has returned.
    std::string Text() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return text_;
    }

private:
    void Run() {
        for (int waited = 0; waited < 10000 && !stop_; waited += 20) {
            HWND box = nullptr;
            while ((box = FindWindowExA(nullptr, box, "#32770", "Tarvolin")) != nullptr) {
                DWORD process = 0;
                GetWindowThreadProcessId(box, &process);
                if (process != GetCurrentProcessId()) continue;
                char text[512] = "";
                GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
                text_ = text;
                PostMessageA(box, WM_COMMAND, IDOK, 0);
                return;
            }
            Sleep(20);
        }
    }
    std::atomic<bool> stop_{false};
    std::string text_;
    std::thread thread_;
};

class StartWithWindows : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = OpenMainWindowTemplate(HostProc);
        ASSERT_TRUE(window_ != nullptr);
        TrayMenu = LoadMenuA(AppInstance, MAKEINTRESOURCEA(IDM_TRAY_MENU));
        snprintf(key_, sizeof key_, "Software\\TarvolinTest\\Run%lu", (unsigned long)GetCurrentProcessId());
        RunKeyPath = key_;
        Given("");
    }
    void TearDown() override {
        RegDeleteKeyA(HKEY_CURRENT_USER, key_);
        RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\TarvolinTest");  // once no other run has a key there
        RunKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
        AppCommandLine = "";
        DestroyMenu(TrayMenu);
        DestroyWindow(window_);
        MainWindow = nullptr;
        ReservationListView = nullptr;
        TrayMenu = nullptr;
    }

    // The run's command line (after the program's name), as start-up reads it.
    void Given(const char* arguments) {
        AppCommandLine = arguments;
        SetReservationListPath(arguments);
    }
    void Choose() { SendMessageA(window_, WM_COMMAND, IDM_START_WITH_WINDOWS, 0); }
    void MenuOpens() { SendMessageA(window_, WM_INITMENUPOPUP, (WPARAM)GetSubMenu(TrayMenu, 0), 0); }
    bool Checked() { return (GetMenuState(TrayMenu, IDM_START_WITH_WINDOWS, MF_BYCOMMAND) & MF_CHECKED) != 0; }

    // The value's text; "(none)" without one.
    std::string Value() {
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, key_, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return "(none)";
        char data[2048];
        DWORD type = 0, size = sizeof data;
        LONG result = RegQueryValueExA(key, "Tarvolin", nullptr, &type, (BYTE*)data, &size);
        RegCloseKey(key);
        if (result != ERROR_SUCCESS) return "(none)";
        EXPECT_EQ((DWORD)REG_SZ, type);
        return std::string(data, size && !data[size - 1] ? size - 1 : size);
    }
    void SetValue(const std::string& text) {
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, key_, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                                 nullptr));
        RegSetValueExA(key, "Tarvolin", 0, REG_SZ, (const BYTE*)text.c_str(), (DWORD)text.size() + 1);
        RegCloseKey(key);
    }

    HWND window_ = nullptr;
    char key_[96];
};

// Each choice writes or removes the value; the command line Windows will run
// is the exe and the list this run was given, full and quoted as the list
// path rule reads it back.
TEST_F(StartWithWindows, ChoosingWritesThisRunsCommandAndChoosingAgainRemovesIt) {
    const std::string exe = "\"" + ThisExe() + "\"";
    struct Case {
        const char* Arguments;
        std::string Written;
    };
    const Case cases[] = {
        {"", exe},
        {"   ", exe},
        {"\"C:\\lists\\a b.lst\"", exe + " \"C:\\lists\\a b.lst\""},
        {"C:\\lists\\a.lst -x", exe + " \"C:\\lists\\a.lst\""},
        {"my.lst", exe + " \"" + FullPath("my.lst") + "\""},
        {"\"C:\\lists\\x\"\"y.lst\"", exe + " \"C:\\lists\\x\"\"y.lst\""},
        {"\"C:\\録画\\予約.lst\"", exe + " \"C:\\録画\\予約.lst\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments);
        Given(c.Arguments);
        Choose();
        EXPECT_EQ(c.Written, Value());
        EXPECT_TRUE(Checked());
        Choose();
        EXPECT_EQ("(none)", Value());
        EXPECT_FALSE(Checked());
    }
}

// The check mark is the registry's as the menu opens, not a remembered one:
// a value removed or changed elsewhere shows. A value that starts another
// copy is not this one's.
TEST_F(StartWithWindows, CheckMarkIsTheRegistrysWhenTheMenuOpens) {
    std::string upper = ThisExe();
    CharUpperA(&upper[0]);
    const std::string exe = ThisExe();
    struct Case {
        std::string Value;  // empty: none
        bool Checked;
    };
    const Case cases[] = {
        {"\"" + exe + "\"", true},
        {"\"" + upper + "\" \"D:\\other.lst\"", true},  // other arguments, the same exe
        {exe.find(' ') == std::string::npos ? exe + " D:\\x.lst" : "\"" + exe + "\"", true},  // unquoted
        {"", false},
        {"\"C:\\Other\\Tarvolin.exe\" \"D:\\x.lst\"", false},
        {"\"" + exe + ".old\"", false},
        {"\"" + exe.substr(0, exe.size() - 1) + "\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Value);
        RegDeleteKeyA(HKEY_CURRENT_USER, key_);
        if (!c.Value.empty()) SetValue(c.Value);
        MenuOpens();
        EXPECT_EQ(c.Checked, Checked());
    }
}

// Another copy's value is taken over, not removed: the item was unchecked,
// so choosing it makes this copy the one Windows starts.
TEST_F(StartWithWindows, AnotherCopysValueIsTakenOver) {
    Given("\"C:\\lists\\mine.lst\"");
    SetValue("\"C:\\Other\\Tarvolin.exe\" \"C:\\lists\\theirs.lst\"");
    MenuOpens();
    ASSERT_FALSE(Checked());
    Choose();
    EXPECT_EQ("\"" + ThisExe() + "\" \"C:\\lists\\mine.lst\"", Value());
    EXPECT_TRUE(Checked());
}

// A value that cannot be written is told, and the mark stays off: a key the
// registry refuses, and a command line longer than the 260 characters
// Windows runs from a Run value.
TEST_F(StartWithWindows, FailedWriteIsToldAndLeavesTheItemUnchecked) {
    const std::string longList = "\"C:\\" + std::string(250, 'n') + ".lst\"";
    struct Case {
        const char* Name;
        bool BadKey;
        std::string Arguments;
    };
    const Case cases[] = {
        {"RefusedKey", true, ""},
        {"CommandTooLong", false, longList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string badKey = std::string(key_) + "\\" + std::string(300, 'k');
        if (c.BadKey) RunKeyPath = badKey.c_str();
        Given(c.Arguments.c_str());
        {
            BoxAnswerer box;
            Choose();
            EXPECT_EQ(StartWriteFailedText, box.Text());
        }
        RunKeyPath = key_;
        EXPECT_EQ("(none)", Value());
        EXPECT_FALSE(Checked());
    }
}

// RegisterApplicationRestart, seen through its lookup.
struct RestartCall {
    int Count;
    bool NullArguments;
    std::wstring Arguments;
    DWORD Flags;
};
RestartCall Registered;
std::string AskedFor;
HRESULT RestartResult;
bool RestartMissing;

HRESULT WINAPI FakeRegisterRestart(PCWSTR arguments, DWORD flags) {
    ++Registered.Count;
    Registered.NullArguments = arguments == nullptr;
    Registered.Arguments = arguments ? arguments : L"";
    Registered.Flags = flags;
    return RestartResult;
}

FARPROC FakeLookUp(const char* name) {
    AskedFor = name;
    return RestartMissing ? nullptr : (FARPROC)(void*)FakeRegisterRestart;
}

class ApplicationRestart : public ::testing::Test {
protected:
    void SetUp() override {
        real_ = LookUpKernel32Function;
        LookUpKernel32Function = FakeLookUp;
        Registered = RestartCall{};
        AskedFor.clear();
        RestartResult = S_OK;
        RestartMissing = false;
    }
    void TearDown() override {
        LookUpKernel32Function = real_;
        AppCommandLine = "";
    }
    void Given(const char* arguments) {
        AppCommandLine = arguments;
        SetReservationListPath(arguments);
    }
    FARPROC (*real_)(const char*) = nullptr;
};

// The same arguments as the Run value, as UTF-16 of the ANSI text; back
// after an update restart only, never after a crash or a hang.
TEST_F(ApplicationRestart, RegistersThisRunsListForUpdateRestartsOnly) {
    struct Case {
        const char* Arguments;
        bool Null;
        std::wstring Registered;
    };
    const Case cases[] = {
        {"", true, L""},
        {"\"C:\\lists\\a b.lst\"", false, L"\"C:\\lists\\a b.lst\""},
        {"\"C:\\録画\\予約.lst\"", false, L"\"C:\\録画\\予約.lst\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments);
        Registered = RestartCall{};
        Given(c.Arguments);
        EXPECT_EQ(1, RegisterForRestart());
        EXPECT_EQ("RegisterApplicationRestart", AskedFor);
        ASSERT_EQ(1, Registered.Count);
        EXPECT_EQ(c.Null, Registered.NullArguments);
        EXPECT_TRUE(c.Registered == Registered.Arguments);
        // RESTART_NO_CRASH | RESTART_NO_HANG; neither RESTART_NO_PATCH nor
        // RESTART_NO_REBOOT.
        EXPECT_EQ(3u, Registered.Flags);
    }
}

TEST_F(ApplicationRestart, MissingOrRefusingSystemIsNoFailure) {
    RestartMissing = true;
    EXPECT_EQ(0, RegisterForRestart());
    EXPECT_EQ(0, Registered.Count);
    RestartMissing = false;
    RestartResult = E_INVALIDARG;
    EXPECT_EQ(0, RegisterForRestart());
    EXPECT_EQ(1, Registered.Count);
}

}  // namespace
