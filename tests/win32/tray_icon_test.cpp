// The tray icon's calls to the shell, with the shell's call replaced: what is
// asked for, and what happens when the shell refuses.
#include <windows.h>
#include <shellapi.h>
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/win32/test_windows.h"
#include "ui/ui.h"

namespace {

struct ShellCall {
    DWORD Message;
    DWORD Size;
    HWND Window;
    UINT Id, Flags, Callback;
    std::string Tip;
    HICON Icon;
};

std::vector<ShellCall> Calls;
int RefusedAdds;  // adds (and the modifies after them) the shell refuses

BOOL WINAPI FakeShell(DWORD message, PNOTIFYICONDATAA data) {
    Calls.push_back({message, data->cbSize, data->hWnd, data->uID, data->uFlags, data->uCallbackMessage,
                     std::string(data->szTip, strnlen(data->szTip, 64)), data->hIcon});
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
        AppIcon = AppSmallIcon = LoadIconA(nullptr, (LPCSTR)IDI_APPLICATION);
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

// The icons start-up loads, as the system it runs on can give them: by
// LoadIconMetric where comctl32 has it, else (none, or one that fails) at the
// size the system's metrics ask for. Either way the tray gets the small one,
// of exactly the small-icon size, and the About box the large one.
struct IconMetricCall {
    HINSTANCE Instance;
    bool Icon103;
    int Metric;
};
std::vector<IconMetricCall> IconMetricCalls;
HRESULT(WINAPI* RealIconMetric)(HINSTANCE, PCWSTR, int, HICON*);

HRESULT WINAPI RecordedIconMetric(HINSTANCE instance, PCWSTR name, int metric, HICON* icon) {
    IconMetricCalls.push_back({instance, name == MAKEINTRESOURCEW(103), metric});
    return RealIconMetric(instance, name, metric, icon);
}
HRESULT WINAPI FailingIconMetric(HINSTANCE instance, PCWSTR name, int metric, HICON* icon) {
    IconMetricCalls.push_back({instance, name == MAKEINTRESOURCEW(103), metric});
    *icon = nullptr;
    return E_FAIL;
}

enum class Comctl32 { HasIt, LacksIt, ItFails };
Comctl32 IconMetricOffered;

FARPROC OfferedComctl32Function(const char* name) {
    if (strcmp(name, "LoadIconMetric") != 0) return nullptr;
    switch (IconMetricOffered) {
    case Comctl32::HasIt: return (FARPROC)(void*)RecordedIconMetric;
    case Comctl32::ItFails: return (FARPROC)(void*)FailingIconMetric;
    default: return nullptr;
    }
}

TEST_F(TrayIcon, TrayGetsTheSmallIconOfTheSmallIconSize) {
    HMODULE comctl32 = GetModuleHandleA("comctl32.dll");
    ASSERT_NE(nullptr, comctl32);
    RealIconMetric = (HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, HICON*))(void*)GetProcAddress(comctl32, "LoadIconMetric");
    ASSERT_NE(nullptr, RealIconMetric) << "Wine's comctl32 6 has LoadIconMetric";
    AppInstance = GetModuleHandleA(nullptr);  // the test holds the program's resources
    FARPROC (*real)(const char*) = LookUpComctl32Function;
    LookUpComctl32Function = OfferedComctl32Function;
    const struct {
        const char* Name;
        Comctl32 Offered;
        size_t Calls;
    } cases[] = {{"LoadIconMetric", Comctl32::HasIt, 2}, {"no LoadIconMetric", Comctl32::LacksIt, 0},
                 {"LoadIconMetric failing", Comctl32::ItFails, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        IconMetricOffered = c.Offered;
        IconMetricCalls.clear();
        AppSmallIcon = LoadAppIcon(IconMetricSmall);
        AppIcon = LoadAppIcon(IconMetricLarge);
        ASSERT_EQ(c.Calls, IconMetricCalls.size());
        for (size_t i = 0; i < IconMetricCalls.size(); ++i) {
            EXPECT_EQ(AppInstance, IconMetricCalls[i].Instance);
            EXPECT_TRUE(IconMetricCalls[i].Icon103);
            EXPECT_EQ(i == 0 ? 0 : 1, IconMetricCalls[i].Metric) << "LIM_SMALL, then LIM_LARGE";
        }
        const SIZE small = IconSize(AppSmallIcon), large = IconSize(AppIcon);
        EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), small.cx);
        EXPECT_EQ(GetSystemMetrics(SM_CYSMICON), small.cy);
        EXPECT_EQ(GetSystemMetrics(SM_CXICON), large.cx);
        EXPECT_EQ(GetSystemMetrics(SM_CYICON), large.cy);

        Calls.clear();
        TrayIconAdded = 0;
        SetTrayIcon("tip");
        ASSERT_EQ(1u, Calls.size());
        EXPECT_EQ(AppSmallIcon, Calls[0].Icon);
        SetTrayIcon(nullptr);
        DestroyIcon(AppSmallIcon);
        DestroyIcon(AppIcon);
    }
    LookUpComctl32Function = real;
    AppIcon = AppSmallIcon = LoadIconA(nullptr, (LPCSTR)IDI_APPLICATION);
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


// The popup menu the tray's mouse messages open, and "開く". The menu is
// tracked modally: the owner ends it as soon as it is up (a timer ends it
// should it never go idle), noting where it opened.
struct MenuSeen {
    bool Opened;
    RECT Rect;
};
MenuSeen Seen;
WNDPROC OwnerProc;

LRESULT CALLBACK MenuOwner(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITMENUPOPUP) Seen.Opened = true;
    if (message == WM_ENTERIDLE && wParam == MSGF_MENU) {
        if (lParam) GetWindowRect((HWND)lParam, &Seen.Rect);
        EndMenu();
    }
    return CallWindowProcA(OwnerProc, window, message, wParam, lParam);
}

void CALLBACK EndStuckMenu(HWND, UINT, UINT_PTR, DWORD) { EndMenu(); }

class TrayMenuOpening : public TrayIcon {
protected:
    void SetUp() override {
        TrayIcon::SetUp();
        OwnerProc = (WNDPROC)SetWindowLongPtrA(window_, GWLP_WNDPROC, (LONG_PTR)MenuOwner);
        TrayMenu = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(104));
        ASSERT_NE(nullptr, TrayMenu);
        SetCursorPos(200, 150);
    }
    void TearDown() override {
        DestroyMenu(TrayMenu);
        TrayMenu = nullptr;
        TrayIcon::TearDown();
    }
    // Seen by the owner while open is run.
    MenuSeen Opening(const std::function<void()>& open) {
        Seen = MenuSeen{};
        UINT_PTR guard = SetTimer(nullptr, 0, 3000, EndStuckMenu);
        open();
        KillTimer(nullptr, guard);
        MSG message;
        while (PeekMessageA(&message, window_, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        return Seen;
    }
};

// Both buttons' presses open the menu with its corner at the cursor; every
// other mouse message opens nothing.
TEST_F(TrayMenuOpening, TrayOpensTheMenuOnEitherButtonsPressOnly) {
    const struct {
        UINT Mouse;
        bool Opens;
    } cases[] = {
        {WM_LBUTTONDOWN, true},    {WM_RBUTTONDOWN, true},    {WM_LBUTTONUP, false},
        {WM_RBUTTONUP, false},     {WM_LBUTTONDBLCLK, false}, {WM_RBUTTONDBLCLK, false},
        {WM_MBUTTONDOWN, false},   {WM_MOUSEMOVE, false},     {WM_CONTEXTMENU, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mouse);
        const MenuSeen seen = Opening([&] { OnTrayNotify((LPARAM)c.Mouse); });
        EXPECT_EQ(c.Opens, seen.Opened);
        if (!c.Opens) continue;
        EXPECT_EQ(200, seen.Rect.left);
        EXPECT_EQ(150, seen.Rect.top);
    }
}

// A right-click in the window opens it centred on the cursor.
TEST_F(TrayMenuOpening, WindowRightClickCentresTheMenuOnTheCursor) {
    const MenuSeen seen = Opening([] { OnMainWindowRightButton(); });
    ASSERT_TRUE(seen.Opened);
    EXPECT_LE(abs((seen.Rect.left + seen.Rect.right) / 2 - 200), 1) << seen.Rect.left << "-" << seen.Rect.right;
    EXPECT_EQ(150, seen.Rect.top);
}

// "開く" shows the window as it was hidden: a minimized one stays minimized,
// none is moved, the icon stays.
TEST_F(TrayIcon, OpenShowsTheWindowAsItWasHidden) {
    for (bool minimized : {false, true}) {
        SCOPED_TRACE(minimized ? "minimized" : "normal");
        HWND main = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 30, 40, 300, 200, nullptr, nullptr,
                                    nullptr, nullptr);
        MainWindow = main;
        ShowWindow(main, minimized ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);
        ShowWindow(main, SW_HIDE);
        RECT before;
        GetWindowRect(main, &before);
        Calls.clear();
        EXPECT_TRUE(OnMenuCommand(30000));
        EXPECT_TRUE(IsWindowVisible(main));
        EXPECT_EQ(minimized, IsIconic(main) != FALSE);
        RECT after;
        GetWindowRect(main, &after);
        EXPECT_TRUE(EqualRect(&before, &after));
        EXPECT_TRUE(Calls.empty());
        MainWindow = window_;
        DestroyWindow(main);
    }
}

// "TaskbarCreated" let through the message filter of the main window, so that
// a Tarvolin run as administrator hears of a new taskbar from Explorer: by the
// per-window call where user32 has it, else the process-wide one, and with
// neither (a system without the filter) nothing is asked and nothing breaks.
struct FilterCall {
    std::string Function;
    HWND Window;
    UINT Message;
    DWORD Action;
};
std::vector<FilterCall> FilterCalls;

BOOL WINAPI FakeFilterEx(HWND window, UINT message, DWORD action, void* status) {
    FilterCalls.push_back({"ChangeWindowMessageFilterEx", window, message, action});
    return status == nullptr;
}
BOOL WINAPI FakeFilter(UINT message, DWORD flag) {
    FilterCalls.push_back({"ChangeWindowMessageFilter", nullptr, message, flag});
    return TRUE;
}

struct FilterCase {
    const char* Name;
    bool HasEx, HasProcessWide;
    const char* Called;  // null: none
};

class TaskbarCreatedFilter : public TrayIcon, public ::testing::WithParamInterface<FilterCase> {
protected:
    static const FilterCase* current;
    static FARPROC LookUp(const char* name) {
        if (current->HasEx && strcmp(name, "ChangeWindowMessageFilterEx") == 0) return (FARPROC)(void*)FakeFilterEx;
        if (current->HasProcessWide && strcmp(name, "ChangeWindowMessageFilter") == 0) return (FARPROC)(void*)FakeFilter;
        return nullptr;
    }
    void TearDown() override {
        LookUpUser32Function = real_;
        TrayIcon::TearDown();
    }
    FARPROC (*real_)(const char*) = LookUpUser32Function;
};
const FilterCase* TaskbarCreatedFilter::current;

TEST_P(TaskbarCreatedFilter, RegisteringLetsItThroughToTheMainWindow) {
    current = &GetParam();
    LookUpUser32Function = LookUp;
    FilterCalls.clear();
    RegisterTaskbarCreated();
    ASSERT_EQ(RegisterWindowMessageA("TaskbarCreated"), TaskbarCreatedMessage);
    if (!GetParam().Called) {
        EXPECT_TRUE(FilterCalls.empty());
        return;
    }
    ASSERT_EQ(1u, FilterCalls.size());
    EXPECT_EQ(GetParam().Called, FilterCalls[0].Function);
    EXPECT_EQ(TaskbarCreatedMessage, FilterCalls[0].Message);
    EXPECT_EQ(1u, FilterCalls[0].Action);  // MSGFLT_ALLOW / MSGFLT_ADD
    if (GetParam().HasEx) {
        EXPECT_EQ(window_, FilterCalls[0].Window);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TaskbarCreatedFilter,
    ::testing::Values(FilterCase{"PerWindowWhereUser32HasIt", true, true, "ChangeWindowMessageFilterEx"},
                      FilterCase{"ProcessWideOnVista", false, true, "ChangeWindowMessageFilter"},
                      FilterCase{"NeitherOnOlderSystems", false, false, nullptr}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.Name); });

}  // namespace
