// Started by Windows: the tray menu's "Windowsの起動時にTarvolinを起動する"
// against the real registry (a Run key and an approval key of the test's own,
// so that nothing is started at the next sign-in), the list path start-up
// takes for it, and the registration with application restart through its
// lookup. The menu and its commands are the program's own, on a main window
// made from its template.
#include <windows.h>
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <string>
#include <thread>

#include "reservations/list_file.h"
#include "tests/support/temp_dir.h"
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

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::string DefaultList() {
    char folder[MAX_PATH];
    UINT n = GetWindowsDirectoryA(folder, sizeof folder);
    return std::string(folder, n < sizeof folder ? n : 0) + "\\Tarvolin.lst";
}

std::string CurrentFolder() {
    char folder[MAX_PATH];
    DWORD n = GetCurrentDirectoryA(sizeof folder, folder);
    return std::string(folder, n < sizeof folder ? n : 0);
}

// The folder the test process was started in, put back afterwards.
class KeptCurrentFolder {
public:
    KeptCurrentFolder() : kept_(CurrentFolder()) {}
    ~KeptCurrentFolder() { SetCurrentDirectoryA(kept_.c_str()); }

private:
    std::string kept_;
};

// Answers the first message box of this process captioned "Tarvolin" (within
// a bound) once it is up with its text, keeping the text and whether it asked
// Yes or No.
class BoxAnswerer {
public:
    explicit BoxAnswerer(WORD answer = IDOK) : answer_(answer), thread_([this] { Run(); }) {}
    ~BoxAnswerer() { Text(); }
    // Once the command that would show the box has returned.
    std::string Text() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return text_;
    }
    // Yes and No, No the default (Enter keeps what the value starts).
    bool AskedYesOrNo() {
        Text();
        return yesNo_;
    }

private:
    void Run() {
        for (int waited = 0; waited < 10000 && !stop_; waited += 20) {
            HWND box = nullptr;
            while ((box = FindWindowExA(nullptr, box, "#32770", "Tarvolin")) != nullptr) {
                DWORD process = 0;
                GetWindowThreadProcessId(box, &process);
                if (process != GetCurrentProcessId()) continue;
                char text[4096] = "";
                GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
                // Found while it is still being made: looked at again.
                if (!IsWindowVisible(box) || !text[0]) continue;
                text_ = text;
                HWND no = GetDlgItem(box, IDNO);
                yesNo_ = GetDlgItem(box, IDYES) != nullptr && no != nullptr &&
                         (GetWindowLongA(no, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON;
                PostMessageA(box, WM_COMMAND, answer_, 0);
                return;
            }
            Sleep(20);
        }
    }
    WORD answer_;
    std::atomic<bool> stop_{false};
    std::string text_;
    bool yesNo_ = false;
    std::thread thread_;
};

// Approval records as Task Manager and Settings write them.
const std::string Enabled02 = std::string("\x02", 1) + std::string(11, '\0');
const std::string Enabled06 = std::string("\x06", 1) + std::string(11, '\0');
const std::string Disabled03 = std::string("\x03\x00\x00\x00\xD4\x0D\x43\x8D\xC8\x3B\xD9\x01", 12);
const std::string Disabled07 = std::string("\x07\x00\x00\x00\x10\x20\x30\x40\x50\x60\xD9\x01", 12);
const char NoValue[] = "(none)";

class StartWithWindows : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = OpenMainWindowTemplate(HostProc);
        ASSERT_TRUE(window_ != nullptr);
        TrayMenu = LoadMenuA(AppInstance, MAKEINTRESOURCEA(IDM_TRAY_MENU));
        const unsigned long id = (unsigned long)GetCurrentProcessId();
        snprintf(key_, sizeof key_, "Software\\TarvolinTest\\Run%lu", id);
        snprintf(approvedKey_, sizeof approvedKey_, "Software\\TarvolinTest\\Approved%lu", id);
        RunKeyPath = key_;
        StartupApprovedKeyPath = approvedKey_;
        // Another program's record beside ours, which nothing of ours touches.
        SetBinary(approvedKey_, "Other", Disabled03);
        Given("");
    }
    void TearDown() override {
        EXPECT_EQ(Disabled03, Binary(approvedKey_, "Other"));
        RegDeleteKeyA(HKEY_CURRENT_USER, key_);
        RegDeleteKeyA(HKEY_CURRENT_USER, approvedKey_);
        RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\TarvolinTest");  // once no other run has a key there
        RunKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
        StartupApprovedKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
        AppCommandLine = "";
        ListCreatedBySave = 0;
        DestroyMenu(TrayMenu);
        DestroyWindow(window_);
        MainWindow = nullptr;
        ReservationListView = nullptr;
        TrayMenu = nullptr;
    }

    // The run's command line (after the program's name), as start-up takes it.
    void Given(const char* arguments) {
        AppCommandLine = arguments;
        TakeListPath(arguments);
    }
    void Choose() { SendMessageA(window_, WM_COMMAND, IDM_START_WITH_WINDOWS, 0); }
    void MenuOpens() { SendMessageA(window_, WM_INITMENUPOPUP, (WPARAM)GetSubMenu(TrayMenu, 0), 0); }
    bool Checked() { return (GetMenuState(TrayMenu, IDM_START_WITH_WINDOWS, MF_BYCOMMAND) & MF_CHECKED) != 0; }

    // The value's text; NoValue without one.
    std::string Value() {
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, key_, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return NoValue;
        char data[2048];
        DWORD type = 0, size = sizeof data;
        LONG result = RegQueryValueExA(key, "Tarvolin", nullptr, &type, (BYTE*)data, &size);
        RegCloseKey(key);
        if (result != ERROR_SUCCESS) return NoValue;
        EXPECT_EQ((DWORD)REG_SZ, type);
        return std::string(data, size && !data[size - 1] ? size - 1 : size);
    }
    void SetValue(const std::string& text, DWORD type = REG_SZ) {
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, key_, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                                 nullptr));
        RegSetValueExA(key, "Tarvolin", 0, type, (const BYTE*)text.c_str(), (DWORD)text.size() + 1);
        RegCloseKey(key);
    }
    DWORD RunValueCount() {
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, key_, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0;
        DWORD values = 0;
        RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                         nullptr);
        RegCloseKey(key);
        return values;
    }

    // A binary value's bytes; NoValue without one.
    static std::string Binary(const char* keyPath, const char* name) {
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return NoValue;
        BYTE data[64];
        DWORD type = 0, size = sizeof data;
        LONG result = RegQueryValueExA(key, name, nullptr, &type, data, &size);
        RegCloseKey(key);
        if (result != ERROR_SUCCESS) return NoValue;
        EXPECT_EQ((DWORD)REG_BINARY, type);
        return std::string((const char*)data, size);
    }
    static void SetBinary(const char* keyPath, const char* name, const std::string& bytes, DWORD type = REG_BINARY) {
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                                 &key, nullptr));
        RegSetValueExA(key, name, 0, type, (const BYTE*)bytes.data(), (DWORD)bytes.size());
        RegCloseKey(key);
    }
    std::string Record() { return Binary(approvedKey_, "Tarvolin"); }
    void SetRecord(const std::string& bytes, DWORD type = REG_BINARY) {
        SetBinary(approvedKey_, "Tarvolin", bytes, type);
    }
    void ClearRegistry() {
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, approvedKey_, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, "Tarvolin");
            RegCloseKey(key);
        }
        RegDeleteKeyA(HKEY_CURRENT_USER, key_);
    }

    HWND window_ = nullptr;
    char key_[96];
    char approvedKey_[96];
};

// Each choice writes or removes the value; the command line Windows will run
// is the exe and the list this run was given, full and quoted as the list
// path rule reads it back. Writing a value makes no approval record.
TEST_F(StartWithWindows, ChoosingWritesThisRunsCommandAndChoosingAgainRemovesIt) {
    TempDir folder;
    KeptCurrentFolder kept;
    ASSERT_TRUE(SetCurrentDirectoryA(folder.Path().c_str()));
    const std::string exe = Quoted(ThisExe());
    struct Case {
        const char* Arguments;
        std::string Written;
    };
    const Case cases[] = {
        {"", exe},
        {"   ", exe},
        {"\"C:\\lists\\a b.lst\"", exe + " \"C:\\lists\\a b.lst\""},
        {"C:\\lists\\a.lst -x", exe + " \"C:\\lists\\a.lst\""},
        {"my.lst", exe + " " + Quoted(folder.File("my.lst"))},
        {"\"C:\\lists\\x\"\"y.lst\"", exe + " \"C:\\lists\\x\"\"y.lst\""},
        {"\"C:\\録画\\予約.lst\"", exe + " \"C:\\録画\\予約.lst\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments);
        Given(c.Arguments);
        Choose();
        EXPECT_EQ(c.Written, Value());
        EXPECT_TRUE(Checked());
        EXPECT_EQ(NoValue, Record());
        Choose();
        EXPECT_EQ(NoValue, Value());
        EXPECT_FALSE(Checked());
    }
}

// The list path is made full once, when the run starts: a file chooser that
// moves the current folder afterwards changes neither the list the run uses
// nor the one the value names, and the value still counts as this run's.
TEST_F(StartWithWindows, ValueNamesTheListTakenAtStartUpAfterTheFolderMoved) {
    TempDir started, moved;
    KeptCurrentFolder kept;
    ASSERT_TRUE(SetCurrentDirectoryA(started.Path().c_str()));
    Given("sample.lst");
    ASSERT_TRUE(SetCurrentDirectoryA(moved.Path().c_str()));
    EXPECT_EQ(started.File("sample.lst"), std::string(ReservationListPath));
    Choose();
    EXPECT_EQ(Quoted(ThisExe()) + " " + Quoted(started.File("sample.lst")), Value());
    MenuOpens();
    EXPECT_TRUE(Checked());
    // The value a relative list would have given once the folder moved is
    // another list's.
    SetValue(Quoted(ThisExe()) + " " + Quoted(moved.File("sample.lst")));
    MenuOpens();
    EXPECT_FALSE(Checked());
}

// Start-up's list path: full against the folder the run started in, the
// rule for a path too long applied to it once full, and the load told not to
// make a list the command line named.
TEST(StartUpListPath, IsTakenFullOnce) {
    TempDir folder;
    KeptCurrentFolder kept;
    ASSERT_TRUE(SetCurrentDirectoryA(folder.Path().c_str()));
    const std::string base = folder.Path() + "\\";
    // Fits as given (under 292 bytes), but not once the folder is before it.
    const std::string longRelative(292 - base.size(), 'r');
    const std::string longFull = base + std::string(200 - base.size(), 'f');
    const std::string tooLongFull = base + std::string(291 - base.size(), 'f');  // over MAX_PATH
    struct Case {
        std::string Arguments;
        std::string Path;  // empty: the Windows folder's list
        int TooLong, Named, CreatedBySave;
    };
    const Case cases[] = {
        {"", "", 0, 0, 0},
        {"  ", "", 0, 0, 0},
        {"my.lst", base + "my.lst", 0, 1, 1},
        {"\".\\sub\\..\\my.lst\" -x", base + "my.lst", 0, 1, 1},
        {"C:/lists/a.lst", "C:\\lists\\a.lst", 0, 1, 1},
        {"\"C:\\録画\\予約.lst\"", "C:\\録画\\予約.lst", 0, 1, 1},
        {longFull, longFull, 0, 1, 1},
        {tooLongFull, "", 1, 1, 0},
        {longRelative, "", 1, 1, 0},
        {std::string(292, 'x'), "", 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments);
        EXPECT_EQ(c.TooLong, TakeListPath(c.Arguments.c_str()));
        EXPECT_EQ(c.Path.empty() ? DefaultList() : c.Path, std::string(ReservationListPath));
        EXPECT_EQ(c.Named, ListPathNamed);
        EXPECT_EQ(c.CreatedBySave, ListCreatedBySave);
    }
    ListCreatedBySave = 0;
}

// The check mark is the registry's as the menu opens, not a remembered one:
// a value removed or changed elsewhere shows. It shows only for a value that
// starts this exe on this run's list; one that starts another copy, or this
// copy on another list, is not this run's.
TEST_F(StartWithWindows, CheckMarkShowsOnlyAValueThatStartsThisExeOnThisList) {
    const std::string exe = ThisExe();
    std::string upper = exe;
    CharUpperA(&upper[0]);
    const std::string mine = "C:\\lists\\mine.lst";
    const std::string minePath = "\"" + mine + "\"";
    struct Case {
        const char* Given;
        std::string Value;  // empty: none
        bool Checked;
    };
    const Case cases[] = {
        {minePath.c_str(), Quoted(exe) + " " + minePath, true},
        {minePath.c_str(), Quoted(upper) + " \"C:\\LISTS\\MINE.LST\"", true},
        {minePath.c_str(), Quoted(exe) + " C:/lists/sub/../mine.lst -x", true},
        {minePath.c_str(), exe.find(' ') == std::string::npos ? exe + " " + mine : Quoted(exe) + " " + mine, true},
        {minePath.c_str(), "", false},
        {minePath.c_str(), Quoted(exe) + " \"C:\\lists\\theirs.lst\"", false},
        {minePath.c_str(), Quoted(exe) + " \"C:\\lists\\mine.lst.old\"", false},
        {minePath.c_str(), Quoted(exe), false},  // the Windows folder's list
        {minePath.c_str(), Quoted(exe) + " mine.lst", false},  // relative: whatever folder Windows starts it in
        {minePath.c_str(), Quoted(exe) + " \"C:\\" + std::string(300, 'l') + "\"", false},
        {minePath.c_str(), "\"C:\\Other\\Tarvolin.exe\" " + minePath, false},
        {minePath.c_str(), Quoted(exe + ".old") + " " + minePath, false},
        {minePath.c_str(), Quoted(exe.substr(0, exe.size() - 1)) + " " + minePath, false},
        {"", Quoted(exe), true},
        {"", Quoted(exe) + " " + Quoted(DefaultList()), true},
        {"", Quoted(exe) + " " + minePath, false},
        {"", "\"C:\\Other\\Tarvolin.exe\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Given) + " / " + c.Value);
        Given(c.Given);
        RegDeleteKeyA(HKEY_CURRENT_USER, key_);
        if (!c.Value.empty()) SetValue(c.Value);
        MenuOpens();
        EXPECT_EQ(c.Checked, Checked());
    }
    // A value with the system's variables in it starts what they expand to;
    // one that is no text starts nothing.
    const size_t slash = exe.rfind('\\');
    ASSERT_NE(std::string::npos, slash);
    SetEnvironmentVariableA("TARVOLIN_TEST_FOLDER", exe.substr(0, slash).c_str());
    Given("");
    struct TypedCase {
        std::string Value;
        DWORD Type;
        bool Checked;
    };
    const TypedCase typed[] = {
        {"\"%TARVOLIN_TEST_FOLDER%" + exe.substr(slash) + "\"", REG_EXPAND_SZ, true},
        {std::string("\x01\x00\x00", 3), REG_DWORD, false},
    };
    for (const TypedCase& c : typed) {
        SCOPED_TRACE(c.Value);
        RegDeleteKeyA(HKEY_CURRENT_USER, key_);
        SetValue(c.Value, c.Type);
        MenuOpens();
        EXPECT_EQ(c.Checked, Checked());
    }
    SetEnvironmentVariableA("TARVOLIN_TEST_FOLDER", nullptr);
}

// The approval record decides whether Windows starts the value: a disabled
// one (odd first byte) leaves the item unticked; one that is not a record
// Windows writes does not count.
TEST_F(StartWithWindows, CheckMarkFollowsTheApprovalRecord) {
    Given("");
    SetValue(Quoted(ThisExe()));
    struct Case {
        const char* Name;
        std::string Record;  // NoValue: none
        DWORD Type;
        bool Checked;
    };
    const Case cases[] = {
        {"None", NoValue, REG_BINARY, true},
        {"Enabled02", Enabled02, REG_BINARY, true},
        {"Enabled06", Enabled06, REG_BINARY, true},
        {"Disabled03", Disabled03, REG_BINARY, false},
        {"Disabled07", Disabled07, REG_BINARY, false},
        {"DisabledShort", "\x03", REG_BINARY, false},
        {"Empty", "", REG_BINARY, true},
        {"NotBinary", std::string("\x03\x00\x00\x00", 4), REG_DWORD, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Record == NoValue) {
            ASSERT_EQ(NoValue, Record());
        } else {
            SetRecord(c.Record, c.Type);
        }
        MenuOpens();
        EXPECT_EQ(c.Checked, Checked());
    }
}

// A choice on each state of the value and its record: this run's value that
// Windows starts is removed with its record; one turned off is turned on as
// Windows does it (02 and zeros), not written a second time; a new value is
// written, and a record left that would turn it off is turned on with it.
TEST_F(StartWithWindows, ChoosingFollowsTheValueAndItsApprovalRecord) {
    Given("\"C:\\lists\\mine.lst\"");
    const std::string ours = Quoted(ThisExe()) + " \"C:\\lists\\mine.lst\"";
    const std::string theirs = Quoted(ThisExe()) + " \"C:\\lists\\theirs.lst\"";
    struct Case {
        const char* Name;
        std::string Value, Record;  // NoValue: none
        WORD Answer;                // to the question, when one is asked
        std::string ValueAfter, RecordAfter;
        bool Checked;
    };
    const Case cases[] = {
        {"OursStarted", ours, NoValue, 0, NoValue, NoValue, false},
        {"OursEnabled02", ours, Enabled02, 0, NoValue, NoValue, false},
        {"OursEnabled06", ours, Enabled06, 0, NoValue, NoValue, false},
        {"OursDisabled", ours, Disabled03, 0, ours, Enabled02, true},
        {"OursDisabled07", ours, Disabled07, 0, ours, Enabled02, true},
        {"NoneNoRecord", NoValue, NoValue, 0, ours, NoValue, true},
        {"NoneRecordLeftDisabled", NoValue, Disabled03, 0, ours, Enabled02, true},
        {"NoneRecordLeftEnabled", NoValue, Enabled06, 0, ours, Enabled06, true},
        {"TheirsDisabledYes", theirs, Disabled03, IDYES, ours, Enabled02, true},
        {"TheirsDisabledNo", theirs, Disabled03, IDNO, theirs, Disabled03, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ClearRegistry();
        if (c.Value != NoValue) SetValue(c.Value);
        if (c.Record != NoValue) SetRecord(c.Record);
        {
            BoxAnswerer box(c.Answer ? c.Answer : IDOK);
            Choose();
            EXPECT_EQ(c.Answer != 0, !box.Text().empty()) << box.Text();
        }
        EXPECT_EQ(c.ValueAfter, Value());
        EXPECT_EQ(c.RecordAfter, Record());
        EXPECT_EQ(c.ValueAfter == NoValue ? 0u : 1u, RunValueCount());
        EXPECT_EQ(c.Checked, Checked());
    }
}

// A value that starts another list or another exe is replaced only when the
// user says Yes to a question that names what it starts now: otherwise that
// list's reservations would be missed after the next sign-in, unsaid.
TEST_F(StartWithWindows, ValueOfAnotherListOrExeIsReplacedOnlyOnYes) {
    const std::string exe = Quoted(ThisExe());
    struct Case {
        const char* Name;
        const char* Given;
        std::string Value;
    };
    const Case cases[] = {
        {"AnotherExe", "\"C:\\lists\\mine.lst\"", "\"C:\\Other\\Tarvolin.exe\" \"C:\\lists\\mine.lst\""},
        {"AnotherList", "\"C:\\lists\\mine.lst\"", exe + " \"C:\\lists\\theirs.lst\""},
        {"TheWindowsFoldersList", "\"C:\\lists\\mine.lst\"", exe},
        {"AListWhereThisRunHasNone", "", exe + " \"C:\\lists\\theirs.lst\""},
        {"ValueTooLongToBeOurs", "", exe + " \"C:\\" + std::string(1100, 'v') + "\""},
    };
    for (const Case& c : cases) {
        for (WORD answer : {IDNO, IDYES}) {
            SCOPED_TRACE(std::string(c.Name) + (answer == IDYES ? " Yes" : " No"));
            Given(c.Given);
            char ours[StartCommandSize];
            ASSERT_TRUE(FormatStartCommand(ours, sizeof ours));
            ClearRegistry();
            SetValue(c.Value);
            MenuOpens();
            ASSERT_FALSE(Checked());
            char shown[StartCommandSize];
            snprintf(shown, sizeof shown, "%s", c.Value.c_str());  // cut as the box takes it
            char question[4096];
            snprintf(question, sizeof question, StartReplaceFormat, shown, ours);
            BoxAnswerer box(answer);
            Choose();
            EXPECT_EQ(std::string(question), box.Text());
            EXPECT_TRUE(box.AskedYesOrNo());
            EXPECT_EQ(answer == IDYES ? std::string(ours) : c.Value, Value());
            EXPECT_EQ(answer == IDYES, Checked());
        }
    }
}

// A value that cannot be written is told, and the mark stays off: a key the
// registry refuses, and a command line longer than the 260 characters
// Windows runs from a Run value. With another list's value there, nothing is
// asked that could not be done: the value stays.
TEST_F(StartWithWindows, FailedWriteIsToldAndLeavesTheItemUnchecked) {
    const std::string longList = "\"C:\\" + std::string(250, 'n') + ".lst\"";
    const std::string theirs = Quoted(ThisExe()) + " \"C:\\lists\\theirs.lst\"";
    struct Case {
        const char* Name;
        bool BadKey;
        std::string Arguments;
        std::string Value;  // NoValue: none
    };
    const Case cases[] = {
        {"RefusedKey", true, "", NoValue},
        {"CommandTooLong", false, longList, NoValue},
        {"CommandTooLongOverAnotherList", false, longList, theirs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ClearRegistry();
        if (c.Value != NoValue) SetValue(c.Value);
        std::string badKey = std::string(key_) + "\\" + std::string(300, 'k');
        if (c.BadKey) RunKeyPath = badKey.c_str();
        Given(c.Arguments.c_str());
        {
            BoxAnswerer box;
            Choose();
            EXPECT_EQ(StartWriteFailedText, box.Text());
        }
        RunKeyPath = key_;
        EXPECT_EQ(c.Value, Value());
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

std::wstring Wide(const std::string& text) {
    WCHAR wide[1024] = L"";
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide, 1024);
    return wide;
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
        ListCreatedBySave = 0;
    }
    void Given(const char* arguments) {
        AppCommandLine = arguments;
        TakeListPath(arguments);
    }
    FARPROC (*real_)(const char*) = nullptr;
};

// The same arguments as the Run value, as UTF-16 of the ANSI text: the list
// taken full at start-up, whatever folder is current when it registers; back
// after an update restart only, never after a crash or a hang.
TEST_F(ApplicationRestart, RegistersThisRunsListForUpdateRestartsOnly) {
    TempDir started, moved;
    KeptCurrentFolder kept;
    ASSERT_TRUE(SetCurrentDirectoryA(started.Path().c_str()));
    struct Case {
        const char* Arguments;
        bool Null;
        std::wstring Registered;
    };
    const Case cases[] = {
        {"", true, L""},
        {"\"C:\\lists\\a b.lst\"", false, L"\"C:\\lists\\a b.lst\""},
        {"\"C:\\録画\\予約.lst\"", false, L"\"C:\\録画\\予約.lst\""},
        {"sample.lst", false, Wide(Quoted(started.File("sample.lst")))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments);
        Registered = RestartCall{};
        ASSERT_TRUE(SetCurrentDirectoryA(started.Path().c_str()));
        Given(c.Arguments);
        ASSERT_TRUE(SetCurrentDirectoryA(moved.Path().c_str()));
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
