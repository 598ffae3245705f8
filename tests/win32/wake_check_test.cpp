// The power plan's "Allow wake timers", read through stand-ins for the
// power calls: which plans refuse our timer (disabled, important timers
// only, on either power source), what is said of it (the log once, a box
// only when the user has just turned the option on, a notification from the
// tray otherwise), and nothing claimed when the plan cannot be read. Then
// the machine: its battery setting judged only where it has a battery, its
// Modern Standby said instead of the plan, and a timer Windows takes without
// being able to resume for it; those two are said once a run.
//
// What Windows itself does with the timer on a Modern Standby machine, or
// whether one that reports the resume as supported really wakes, cannot be
// seen under Wine.
#include <windows.h>
#include <shellapi.h>
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "recorder/user_notice.h"
#include "settings/event_log.h"
#include "settings/options.h"
#include "settings/settings_store.h"
#include "reservations/reservation_table.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"
#include "tests/win32/live_support.h"
#include "ui/ui.h"

namespace {

const GUID Scheme = {0x381b4222, 0xf694, 0x41f0, {0x96, 0x85, 0xff, 0x5b, 0xb2, 0x60, 0xdf, 0x2e}};
const GUID Sleep = {0x238c9fa8, 0x0aad, 0x41ed, {0x83, 0xf4, 0x97, 0xbe, 0x24, 0x2c, 0x8f, 0x20}};
const GUID RtcWake = {0xbd3b718a, 0x0680, 0x4d9d, {0x8a, 0xb2, 0xe1, 0xd2, 0xb4, 0xac, 0x80, 0x6d}};

// GetPwrCapabilities as the stand-in answers it.
const int NoCapabilities = -1;      // the call is not there
const int CapabilitiesFail = -2;    // it returns FALSE (having filled the record)
const int Desktop = 0;
const int Battery = MachineHasBattery;
const int Standby = MachineModernStandby;

struct Plan {
    bool Calls;       // the power calls exist
    bool ActiveOk;    // PowerGetActiveScheme succeeds
    int Ac, Dc;       // the setting's index; -1: the read fails
    int Caps = NoCapabilities;  // Desktop, or Battery and Standby bits
};
Plan Current;
std::vector<std::string> Boxes;
FARPROC (*const RealLookUp)(const char*) = LookUpPowerFunction;

DWORD WINAPI FakeActive(HKEY, GUID** scheme) {
    if (!Current.ActiveOk) return ERROR_FILE_NOT_FOUND;
    *scheme = (GUID*)LocalAlloc(LPTR, sizeof(GUID));
    **scheme = Scheme;
    return ERROR_SUCCESS;
}
DWORD Read(int index, const GUID* scheme, const GUID* subgroup, const GUID* setting, LPDWORD value) {
    // Another plan or setting is not the one asked for.
    if (memcmp(scheme, &Scheme, sizeof(GUID)) || memcmp(subgroup, &Sleep, sizeof(GUID)) ||
        memcmp(setting, &RtcWake, sizeof(GUID)) || index < 0)
        return ERROR_FILE_NOT_FOUND;
    *value = (DWORD)index;
    return ERROR_SUCCESS;
}
DWORD WINAPI FakeReadAc(HKEY, const GUID* s, const GUID* g, const GUID* k, LPDWORD v) { return Read(Current.Ac, s, g, k, v); }
DWORD WINAPI FakeReadDc(HKEY, const GUID* s, const GUID* g, const GUID* k, LPDWORD v) { return Read(Current.Dc, s, g, k, v); }

// The record by its documented offsets, AoAc at 0x14 and the batteries at
// 0x1E, with their neighbours set, so that a field read one off is wrong.
BOOLEAN WINAPI FakeCapabilities(void* record) {
    BYTE* bytes = (BYTE*)record;
    memset(bytes, 0, sizeof(SYSTEM_POWER_CAPABILITIES));
    bytes[0x13] = bytes[0x15] = bytes[0x1D] = bytes[0x1F] = 1;
    if (Current.Caps == CapabilitiesFail) {
        bytes[0x14] = 1;
        return FALSE;
    }
    bytes[0x14] = (Current.Caps & Standby) ? 1 : 0;
    bytes[0x1E] = (Current.Caps & Battery) ? 1 : 0;
    return TRUE;
}

FARPROC FakeLookUp(const char* name) {
    if (!strcmp(name, "GetPwrCapabilities"))
        return Current.Caps == NoCapabilities ? nullptr : (FARPROC)(void*)FakeCapabilities;
    if (!Current.Calls) return nullptr;
    if (!strcmp(name, "PowerGetActiveScheme")) return (FARPROC)(void*)FakeActive;
    if (!strcmp(name, "PowerReadACValueIndex")) return (FARPROC)(void*)FakeReadAc;
    if (!strcmp(name, "PowerReadDCValueIndex")) return (FARPROC)(void*)FakeReadDc;
    return nullptr;
}
int WINAPI FakeBox(HWND, LPCSTR text, LPCSTR caption, UINT) {
    Boxes.push_back(std::string(caption) + ": " + text);
    return IDOK;
}

// The tray's notifications, their title and text back in 932.
std::vector<std::string> Balloons;
std::string As932(const wchar_t* text, size_t limit) {
    std::wstring wide(text, wcsnlen(text, limit));
    char bytes[1024] = "";
    WideCharToMultiByte(932, 0, wide.c_str(), -1, bytes, sizeof bytes, nullptr, nullptr);
    return bytes;
}
BOOL WINAPI FakeShellWide(DWORD, PNOTIFYICONDATAW data) {
    Balloons.push_back(As932(data->szInfoTitle, 64) + ": " + As932(data->szInfo, 256));
    return TRUE;
}
BOOL ShellWithBalloons(void) { return TRUE; }
// What MainWindow does with the notifications posted to it (here, with no
// window, to the thread).
void DeliverNotices(void) {
    MSG message;
    bool posted = false;
    while (PeekMessageA(&message, nullptr, WM_USERNOTICE, WM_USERNOTICE, PM_REMOVE)) posted = true;
    if (posted) OnUserNotice();
}

std::string Refusal(const char* where) {
    char text[WakeRefusedSize];
    snprintf(text, sizeof text, WakeRefusedFormat, where);
    return text;
}

struct PlanCase {
    const char* Name;
    Plan Plan;
    int Refused;
    const char* Where;  // in the notice; null: nothing said
};

class WakeCheck : public ::testing::TestWithParam<PlanCase> {
protected:
    void SetUp() override {
        OverrideProgramFolder((dir.Path() + "\\").c_str());
        LogEnabled = 1;
        LookUpPowerFunction = FakeLookUp;
        WakeNoticeBox = FakeBox;
        Boxes.clear();
        ShellNotifyIconWide = FakeShellWide;
        ShellShowsBalloons = ShellWithBalloons;
        NotifyUserEnabled = 1;
        DropNotices();
        Balloons.clear();
        TrayIconAdded = 1;
        Current = GetParam().Plan;
    }
    void TearDown() override {
        Switch(0);
        CloseLog();
        LogEnabled = 0;
        OverrideProgramFolder(nullptr);
        WakeNoticeBox = MessageBoxA;
        LookUpPowerFunction = RealLookUp;
        DeliverNotices();
        DropNotices();
        TrayIconAdded = 0;
        ShellNotifyIconWide = Shell_NotifyIconW;
    }
    void Switch(int on, bool restored = false) {
        WakeForReservations = on;
        if (restored) ExpectWakeOptionRestored();
        OnWakeOptionSwitched();
    }
    std::vector<std::string> Log() const {
        CloseLog();  // flushed and readable; the next line opens it again
        return LogTexts(dir.File("Tarvolin.log"));
    }
    TempDir dir;
};

TEST_P(WakeCheck, RefusalToldOnceInTheLogAndInABoxOnlyToTheUser) {
    const PlanCase& c = GetParam();
    EXPECT_EQ(c.Refused, WakeTimersRefused());
    const std::vector<std::string> said = c.Where ? std::vector<std::string>{Refusal(c.Where)}
                                                  : std::vector<std::string>{};

    const std::vector<std::string> notified =
        c.Where ? std::vector<std::string>{"設定が働きません: " + Refusal(c.Where)} : std::vector<std::string>{};

    Switch(1, true);  // start-up restores it: the log and the tray, no box
    DeliverNotices();
    EXPECT_EQ(said, Log());
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(notified, Balloons);
    CheckWakeTimers(FALSE);  // the next day, the plan unchanged: nothing new
    DeliverNotices();
    EXPECT_EQ(said, Log());
    EXPECT_EQ(notified, Balloons);

    Switch(0);
    DropNotices();  // a minute on: a notification now would not be joined away
    Switch(1);  // the user turns it on again: said again, in a box, not the tray
    DeliverNotices();
    std::vector<std::string> twice = said;
    twice.insert(twice.end(), said.begin(), said.end());
    EXPECT_EQ(twice, Log());
    EXPECT_EQ(c.Where ? std::vector<std::string>{"Tarvolin: " + Refusal(c.Where)} : std::vector<std::string>{},
              Boxes);
    EXPECT_EQ(notified, Balloons);
}

INSTANTIATE_TEST_SUITE_P(
    Plans, WakeCheck,
    ::testing::Values(PlanCase{"Enabled", {true, true, 1, 1}, 0, nullptr},
                      PlanCase{"Disabled", {true, true, 0, 0}, WakeRefusedOnAc | WakeRefusedOnDc,
                               "電源に接続時とバッテリ駆動時"},
                      PlanCase{"ImportantOnly", {true, true, 2, 2}, WakeRefusedOnAc | WakeRefusedOnDc,
                               "電源に接続時とバッテリ駆動時"},
                      PlanCase{"RefusedOnBattery", {true, true, 1, 0}, WakeRefusedOnDc, "バッテリ駆動時"},
                      PlanCase{"ImportantOnlyOnMains", {true, true, 2, 1}, WakeRefusedOnAc, "電源に接続時"},
                      PlanCase{"MainsUnreadable", {true, true, -1, 0}, WakeRefusedOnDc, "バッテリ駆動時"},
                      PlanCase{"NeitherReadable", {true, true, -1, -1}, -1, nullptr},
                      PlanCase{"NoActivePlan", {true, false, 0, 0}, -1, nullptr},
                      PlanCase{"NoPowerCalls", {false, true, 0, 0}, -1, nullptr}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.Name); });

// A plan changed between the daily checks is told anew.
TEST(WakeCheckDaily, APlanThatComesToRefuseIsToldThen) {
    TempDir dir;
    OverrideProgramFolder((dir.Path() + "\\").c_str());
    LogEnabled = 1;
    LookUpPowerFunction = FakeLookUp;
    WakeNoticeBox = FakeBox;
    Boxes.clear();
    Current = Plan{true, true, 1, 1};
    WakeForReservations = 1;
    ExpectWakeOptionRestored();
    OnWakeOptionSwitched();
    Current.Dc = 0;
    CheckWakeTimersDaily();  // within the day: not asked again
    CloseLog();
    EXPECT_TRUE(LogTexts(dir.File("Tarvolin.log")).empty());
    CheckWakeTimers(FALSE);  // a day on
    CloseLog();
    EXPECT_EQ(std::vector<std::string>{Refusal("バッテリ駆動時")}, LogTexts(dir.File("Tarvolin.log")));
    EXPECT_TRUE(Boxes.empty());
    WakeForReservations = 0;
    OnWakeOptionSwitched();
    LogEnabled = 0;
    OverrideProgramFolder(nullptr);
    WakeNoticeBox = MessageBoxA;
    LookUpPowerFunction = RealLookUp;
}

// The wake timer's calls, for the last error SetWaitableTimer leaves.
const DWORD Untouched = 0xFFFFFFFF;  // the stand-in leaves the last error as it is
struct TimerStandIn {
    DWORD CreateLeaves = 0;   // CreateWaitableTimer's last error (it succeeds)
    BOOL SetOk = TRUE;
    DWORD SetLeaves = Untouched;
    int Sets = 0;
};
TimerStandIn Timer;
HANDLE const FakeTimer = (HANDLE)0x5A51;
HANDLE WINAPI FakeCreate(LPSECURITY_ATTRIBUTES, BOOL, LPCSTR) {
    SetLastError(Timer.CreateLeaves);
    return FakeTimer;
}
BOOL WINAPI FakeSet(HANDLE, const LARGE_INTEGER*, LONG, PTIMERAPCROUTINE, LPVOID, BOOL) {
    ++Timer.Sets;
    if (Timer.SetLeaves != Untouched) SetLastError(Timer.SetLeaves);
    return Timer.SetOk;
}
BOOL WINAPI FakeCancel(HANDLE) { return TRUE; }
BOOL WINAPI FakeClose(HANDLE) { return TRUE; }

DWORD NoticeNow;
DWORD WINAPI FakeNoticeClock(void) { return NoticeNow; }

enum Said { SaysNothing, SaysRefusal, SaysStandby };
struct MachineCase {
    const char* Name;
    Plan Plan;
    TimerStandIn Timer;
    bool Unsupported;   // the timer that cannot resume is told
    Said Check;         // what the plan's check says
    const char* Where;  // of a refusal
};

// Start-up restores the option on a machine, with a reservation pending: what
// is logged and told from the tray, in order. Later in the run (re-arms, the
// daily check, the user turning the option off and on) only the plan's
// refusal is said again, and only when the user turns it on: in a box.
class WakeMachine : public ::testing::TestWithParam<MachineCase> {
protected:
    void SetUp() override {
        OverrideProgramFolder((dir.Path() + "\\").c_str());
        LogEnabled = 1;
        window_ = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_TRUE(window_ != nullptr);
        MainWindow = window_;
        LookUpPowerFunction = FakeLookUp;
        WakeNoticeBox = FakeBox;
        Boxes.clear();
        ShellNotifyIconWide = FakeShellWide;
        ShellShowsBalloons = ShellWithBalloons;
        NoticeClock = FakeNoticeClock;
        NoticeNow = 1000;
        NotifyUserEnabled = 1;
        DropNotices();
        Balloons.clear();
        TrayIconAdded = 1;
        WakeTimerApi = WakeTimerCalls{FakeCreate, FakeSet, FakeCancel, FakeClose};
        ForgetWakeNoticesTold();
        Current = GetParam().Plan;
        Timer = GetParam().Timer;
        start_ = (LocalNowTicks() / TicksPerMinute + 120) * TicksPerMinute;
        Reservation once = MakeRecord("C:\\rec\\w.avi", TicksFileTime(start_), 0, 30, Once, 71);
        ASSERT_TRUE(AppendRecord(&Reservations, &once));
    }
    void TearDown() override {
        WakeForReservations = 0;
        OnWakeOptionChanged();
        CloseWakeTimer();
        WakeTimerApi = WakeTimerCalls{CreateWaitableTimerA, SetWaitableTimer, CancelWaitableTimer, CloseHandle};
        FreeTable(&Reservations);
        Reservations.Count = 0;
        CloseLog();
        LogEnabled = 0;
        OverrideProgramFolder(nullptr);
        WakeNoticeBox = MessageBoxA;
        LookUpPowerFunction = RealLookUp;
        DeliverNotices();
        DropNotices();
        NoticeClock = GetTickCount;
        TrayIconAdded = 0;
        ShellNotifyIconWide = Shell_NotifyIconW;
        ForgetWakeNoticesTold();
        MainWindow = nullptr;
        DestroyWindow(window_);
    }
    // The tray menu's item, as its command does it.
    void Switch(int on, bool restored = false) {
        WakeForReservations = on;
        if (restored) ExpectWakeOptionRestored();
        OnWakeOptionChanged();
    }
    // The notifications shown by now: what was noted, and a minute on, what
    // was joined into the next one.
    void ShowNotices() {
        DeliverNotices();
        NoticeNow += NoticeJoinMilliseconds;
        OnNoticeTimer();
    }
    std::vector<std::string> Log() const {
        CloseLog();
        return LogTexts(dir.File("Tarvolin.log"));
    }
    TempDir dir;
    HWND window_ = nullptr;
    uint64_t start_ = 0;
};

TEST_P(WakeMachine, EachReasonToldOnceWhereItHolds) {
    const MachineCase& c = GetParam();
    std::vector<std::string> said;
    if (c.Unsupported) said.push_back(WakeUnsupportedText);
    if (c.Check == SaysStandby) said.push_back(ModernStandbyWakeText);
    if (c.Check == SaysRefusal) said.push_back(Refusal(c.Where));
    std::vector<std::string> notified;
    for (const std::string& text : said) notified.push_back("設定が働きません: " + text);

    Switch(1, true);
    ShowNotices();
    EXPECT_EQ(said, Log());
    EXPECT_EQ(notified, Balloons);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(1, Timer.Sets);

    // The reservation moved: armed anew; a day on: checked anew.
    Reservation moved = MakeRecord("C:\\rec\\w.avi", TicksFileTime(start_ + 10 * TicksPerMinute), 0, 30, Once, 71);
    CopyRecord((Reservation*)LockTable(&Reservations), &moved);
    UnlockTable(&Reservations);
    RearmWakeTimer();
    EXPECT_EQ(2, Timer.Sets) << "not armed anew";
    CheckWakeTimers(FALSE);
    ShowNotices();
    EXPECT_EQ(said, Log());
    EXPECT_EQ(notified, Balloons);

    Switch(0);
    Switch(1);
    ShowNotices();
    EXPECT_EQ(3, Timer.Sets);
    if (c.Check == SaysRefusal) {
        said.push_back(Refusal(c.Where));
        EXPECT_EQ(std::vector<std::string>{"Tarvolin: " + Refusal(c.Where)}, Boxes);
    } else {
        EXPECT_TRUE(Boxes.empty());
    }
    EXPECT_EQ(said, Log());
    EXPECT_EQ(notified, Balloons);
}

const TimerStandIn Wakes{};
const TimerStandIn NotSupported{0, TRUE, ERROR_NOT_SUPPORTED};
const char* const Mains = "電源に接続時";
const char* const OnBattery = "バッテリ駆動時";
const char* const Both = "電源に接続時とバッテリ駆動時";

INSTANTIATE_TEST_SUITE_P(
    Machines, WakeMachine,
    ::testing::Values(
        // A desktop: its mains setting alone counts.
        MachineCase{"DesktopBothDisabled", {true, true, 0, 0, Desktop}, Wakes, false, SaysRefusal, Mains},
        MachineCase{"DesktopBatteryDisabled", {true, true, 1, 0, Desktop}, Wakes, false, SaysNothing, nullptr},
        MachineCase{"DesktopMainsDisabled", {true, true, 0, 1, Desktop}, Wakes, false, SaysRefusal, Mains},
        MachineCase{"DesktopMainsImportantOnly", {true, true, 2, 0, Desktop}, Wakes, false, SaysRefusal, Mains},
        MachineCase{"DesktopMainsUnreadable", {true, true, -1, 0, Desktop}, Wakes, false, SaysNothing, nullptr},
        // With a battery both count.
        MachineCase{"BatteryBothDisabled", {true, true, 0, 0, Battery}, Wakes, false, SaysRefusal, Both},
        MachineCase{"BatteryBatteryDisabled", {true, true, 1, 0, Battery}, Wakes, false, SaysRefusal, OnBattery},
        MachineCase{"BatteryMainsDisabled", {true, true, 0, 1, Battery}, Wakes, false, SaysRefusal, Mains},
        MachineCase{"BatteryBothEnabled", {true, true, 1, 1, Battery}, Wakes, false, SaysNothing, nullptr},
        // A machine not known is judged on both.
        MachineCase{"NoCapabilitiesBatteryDisabled", {true, true, 1, 0, NoCapabilities}, Wakes, false, SaysRefusal,
                    OnBattery},
        MachineCase{"CapabilitiesFailBatteryDisabled", {true, true, 1, 0, CapabilitiesFail}, Wakes, false,
                    SaysRefusal, OnBattery},
        // Modern Standby instead of the plan, whatever the plan says or lacks.
        MachineCase{"StandbyPlanRefuses", {true, true, 0, 0, Standby | Battery}, Wakes, false, SaysStandby, nullptr},
        MachineCase{"StandbyPlanAllows", {true, true, 1, 1, Standby | Battery}, Wakes, false, SaysStandby, nullptr},
        MachineCase{"StandbyWithoutBattery", {true, true, 0, 1, Standby}, Wakes, false, SaysStandby, nullptr},
        MachineCase{"StandbyNoActivePlan", {true, false, 0, 0, Standby}, Wakes, false, SaysStandby, nullptr},
        // A timer taken that cannot resume the machine.
        MachineCase{"NotSupported", {true, true, 1, 1, Desktop}, NotSupported, true, SaysNothing, nullptr},
        MachineCase{"ResumeIgnored", {true, true, 1, 1, Desktop}, {0, TRUE, 722}, true, SaysNothing, nullptr},
        MachineCase{"NotSupportedMainsDisabled", {true, true, 0, 1, Desktop}, NotSupported, true, SaysRefusal, Mains},
        MachineCase{"NotSupportedStandby", {true, true, 1, 1, Standby}, NotSupported, true, SaysStandby, nullptr},
        MachineCase{"NotSupportedPlanUnread", {false, true, 0, 0}, NotSupported, true, SaysNothing, nullptr},
        // Not that: another error left after success, one left from before
        // the call, or a timer refused (tried again, never armed).
        MachineCase{"OtherErrorLeft", {true, true, 1, 1, Desktop}, {0, TRUE, ERROR_INVALID_PARAMETER}, false,
                    SaysNothing, nullptr},
        MachineCase{"ErrorFromBeforeTheCall", {true, true, 1, 1, Desktop}, {ERROR_NOT_SUPPORTED, TRUE, Untouched},
                    false, SaysNothing, nullptr},
        MachineCase{"RefusedWithNotSupported", {true, true, 1, 1, Desktop}, {0, FALSE, ERROR_NOT_SUPPORTED}, false,
                    SaysNothing, nullptr}),
    [](const ::testing::TestParamInfo<MachineCase>& info) { return std::string(info.param.Name); });

// A user who turns the option on first is shown Modern Standby in a box (the
// timer that cannot resume from the tray, as it is found on arming), and
// neither again when turning it off and on.
TEST(WakeMachineUser, TurnedOnByTheUserToldOnceInABoxAndTheTray) {
    TempDir dir;
    OverrideProgramFolder((dir.Path() + "\\").c_str());
    LogEnabled = 1;
    HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window != nullptr);
    MainWindow = window;
    LookUpPowerFunction = FakeLookUp;
    WakeNoticeBox = FakeBox;
    Boxes.clear();
    ShellNotifyIconWide = FakeShellWide;
    ShellShowsBalloons = ShellWithBalloons;
    NotifyUserEnabled = 1;
    DropNotices();
    Balloons.clear();
    TrayIconAdded = 1;
    WakeTimerApi = WakeTimerCalls{FakeCreate, FakeSet, FakeCancel, FakeClose};
    ForgetWakeNoticesTold();
    Current = Plan{true, true, 0, 0, Standby};
    Timer = NotSupported;
    Reservation once = MakeRecord("C:\\rec\\u.avi", TicksFileTime((LocalNowTicks() / TicksPerMinute + 120) * TicksPerMinute),
                                  0, 30, Once, 72);
    ASSERT_TRUE(AppendRecord(&Reservations, &once));

    for (int on : {1, 0, 1}) {
        WakeForReservations = on;
        OnWakeOptionChanged();
    }
    DeliverNotices();
    CloseLog();
    EXPECT_EQ((std::vector<std::string>{WakeUnsupportedText, ModernStandbyWakeText}), LogTexts(dir.File("Tarvolin.log")));
    EXPECT_EQ(std::vector<std::string>{std::string("Tarvolin: ") + ModernStandbyWakeText}, Boxes);
    EXPECT_EQ(std::vector<std::string>{std::string("設定が働きません: ") + WakeUnsupportedText}, Balloons);
    EXPECT_EQ(2, Timer.Sets);

    WakeForReservations = 0;
    OnWakeOptionChanged();
    CloseWakeTimer();
    WakeTimerApi = WakeTimerCalls{CreateWaitableTimerA, SetWaitableTimer, CancelWaitableTimer, CloseHandle};
    FreeTable(&Reservations);
    Reservations.Count = 0;
    CloseLog();
    LogEnabled = 0;
    OverrideProgramFolder(nullptr);
    WakeNoticeBox = MessageBoxA;
    LookUpPowerFunction = RealLookUp;
    DropNotices();
    TrayIconAdded = 0;
    ShellNotifyIconWide = Shell_NotifyIconW;
    ForgetWakeNoticesTold();
    MainWindow = nullptr;
    DestroyWindow(window);
}

}  // namespace
