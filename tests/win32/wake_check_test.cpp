// The power plan's "Allow wake timers", read through stand-ins for the
// power calls: which plans refuse our timer (disabled, important timers
// only, on either power source), what is said of it (the log once, a box
// only when the user has just turned the option on, a notification from the
// tray otherwise), and nothing claimed when the plan cannot be read.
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
#include "tests/support/temp_dir.h"
#include "tests/win32/live_support.h"
#include "ui/ui.h"

namespace {

const GUID Scheme = {0x381b4222, 0xf694, 0x41f0, {0x96, 0x85, 0xff, 0x5b, 0xb2, 0x60, 0xdf, 0x2e}};
const GUID Sleep = {0x238c9fa8, 0x0aad, 0x41ed, {0x83, 0xf4, 0x97, 0xbe, 0x24, 0x2c, 0x8f, 0x20}};
const GUID RtcWake = {0xbd3b718a, 0x0680, 0x4d9d, {0x8a, 0xb2, 0xe1, 0xd2, 0xb4, 0xac, 0x80, 0x6d}};

struct Plan {
    bool Calls;       // the power calls exist
    bool ActiveOk;    // PowerGetActiveScheme succeeds
    int Ac, Dc;       // the setting's index; -1: the read fails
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

FARPROC FakeLookUp(const char* name) {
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

}  // namespace
