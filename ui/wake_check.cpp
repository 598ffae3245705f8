// Whether Windows will wake the machine for our timer at all: the active
// power plan's "Allow wake timers", on mains power and on battery. With it
// set to disabled, or to important wake timers only (which ours is not),
// the wake option cannot work, and the user is told so, once, instead of
// finding a missed recording in the morning. The power calls are looked up
// by name: Windows before Vista has none of them, and then nothing is said.
//
// The machine decides too. A machine without a battery never runs on one,
// so only its mains setting counts. A machine whose sleep is Modern Standby
// (S0 low-power idle) holds desktop programs while it sleeps, and a waitable
// timer's resume is the S3/S4 wake: there the plan is beside the point, and
// what holds is said instead. And a timer Windows takes without being able
// to resume the machine for it is said once too.
#include <windows.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "recorder/user_notice.h"
#include "settings/event_log.h"
#include "settings/options.h"
#include "ui/ui.h"

namespace {

// The sleep settings' subgroup and its "Allow wake timers" setting.
const GUID SleepSubgroup = {0x238c9fa8, 0x0aad, 0x41ed, {0x83, 0xf4, 0x97, 0xbe, 0x24, 0x2c, 0x8f, 0x20}};
const GUID AllowWakeTimers = {0xbd3b718a, 0x0680, 0x4d9d, {0x8a, 0xb2, 0xe1, 0xd2, 0xb4, 0xac, 0x80, 0x6d}};
const DWORD WakeTimersEnabled = 1;  // 0: disabled, 2: important wake timers only

typedef DWORD(WINAPI* GetActiveSchemeCall)(HKEY root, GUID** scheme);
typedef DWORD(WINAPI* ReadValueIndexCall)(HKEY root, const GUID* scheme, const GUID* subgroup, const GUID* setting,
                                          LPDWORD index);

const uint64_t CheckIntervalTicks = 24ull * 3600 * TicksPerSecond;

// GetPwrCapabilities' record as Windows 8 and later lay it out (the older
// headers keep AoAc among spare bytes); older systems leave those zero.
struct PowerCapabilities {
    BOOLEAN PowerButtonPresent, SleepButtonPresent, LidPresent;
    BOOLEAN SystemS1, SystemS2, SystemS3, SystemS4, SystemS5;
    BOOLEAN HiberFilePresent, FullWake, VideoDimPresent, ApmPresent, UpsPresent;
    BOOLEAN ThermalControl, ProcessorThrottle;
    BYTE ProcessorMinThrottle, ProcessorMaxThrottle;
    BOOLEAN FastSystemS4, Hiberboot, WakeAlarmPresent, AoAc, DiskSpinDown;
    BYTE HiberFileType;
    BOOLEAN AoAcConnectivitySupported;
    BYTE Spare[6];
    BOOLEAN SystemBatteriesPresent, BatteriesAreShortTerm;
    BATTERY_REPORTING_SCALE BatteryScale[3];
    SYSTEM_POWER_STATE AcOnLineWake, SoftLidWake, RtcWake, MinDeviceWakeState, DefaultLowLatencyWake;
};
static_assert(offsetof(PowerCapabilities, AoAc) == 0x14, "AoAc");
static_assert(offsetof(PowerCapabilities, SystemBatteriesPresent) == 0x1E, "SystemBatteriesPresent");
static_assert(sizeof(PowerCapabilities) == sizeof(SYSTEM_POWER_CAPABILITIES), "the record's size");
typedef BOOLEAN(WINAPI* GetCapabilitiesCall)(PowerCapabilities* capabilities);

// Windows' own message for the status a timer's ignored resume comes back as.
const DWORD TimerResumeIgnored = 722;

FARPROC LookUpInPowrprof(const char* name) {
    static HMODULE powrprof = [] {
        char path[MAX_PATH + 16];
        UINT n = GetSystemDirectoryA(path, MAX_PATH);
        if (!n || n >= MAX_PATH) return (HMODULE) nullptr;
        snprintf(path + n, sizeof path - n, "\\powrprof.dll");
        return LoadLibraryA(path);
    }();
    return powrprof ? GetProcAddress(powrprof, name) : nullptr;
}

// What has been said of the plan since the option went on: -1 nothing yet.
int Told = -1;
// The wall clock of the latest check; 0 before the first.
uint64_t CheckedAt;
// The next change of the option is start-up's restore of it, not the user's.
bool RestorePending;
// Said this run: they hold for the machine, whatever the option or the plan
// do, so once is enough.
bool StandbyTold;
bool UnsupportedTold;

// 1 when the setting was read and is not "enabled", 0 when it is, -1 when
// it could not be read.
int Refuses(ReadValueIndexCall read, const GUID* scheme) {
    DWORD index = 0;
    if (!read || read(nullptr, scheme, &SleepSubgroup, &AllowWakeTimers, &index) != ERROR_SUCCESS) return -1;
    return index != WakeTimersEnabled;
}

void LogLine(const char* text) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    WriteLogLine(&now, text);
}

}  // namespace

FARPROC (*LookUpPowerFunction)(const char* name) = LookUpInPowrprof;
int(WINAPI* WakeNoticeBox)(HWND owner, LPCSTR text, LPCSTR caption, UINT type) = MessageBoxA;

int WakeTimersRefused(void) {
    GetActiveSchemeCall active = (GetActiveSchemeCall)(void*)LookUpPowerFunction("PowerGetActiveScheme");
    ReadValueIndexCall readAc = (ReadValueIndexCall)(void*)LookUpPowerFunction("PowerReadACValueIndex");
    ReadValueIndexCall readDc = (ReadValueIndexCall)(void*)LookUpPowerFunction("PowerReadDCValueIndex");
    GUID* scheme = nullptr;
    if (!active || active(nullptr, &scheme) != ERROR_SUCCESS || !scheme) return -1;
    const int ac = Refuses(readAc, scheme);
    const int dc = Refuses(readDc, scheme);
    LocalFree(scheme);
    // One side read is still worth telling; a side unread is never claimed.
    if (ac < 0 && dc < 0) return -1;
    return (ac > 0 ? WakeRefusedOnAc : 0) | (dc > 0 ? WakeRefusedOnDc : 0);
}

int WakeMachineTraits(void) {
    GetCapabilitiesCall get = (GetCapabilitiesCall)(void*)LookUpPowerFunction("GetPwrCapabilities");
    PowerCapabilities capabilities;
    memset(&capabilities, 0, sizeof capabilities);
    if (!get || !get(&capabilities)) return -1;
    return (capabilities.AoAc ? MachineModernStandby : 0) | (capabilities.SystemBatteriesPresent ? MachineHasBattery : 0);
}

int RefusalsThatMatter(int refused, int traits) {
    if (refused < 0 || traits < 0 || (traits & MachineHasBattery)) return refused;
    return refused & ~WakeRefusedOnDc;
}

int FormatWakeRefusal(int refused, char* text, size_t size) {
    const char* where = nullptr;
    switch (refused) {
    case WakeRefusedOnAc | WakeRefusedOnDc: where = "電源に接続時とバッテリ駆動時"; break;
    case WakeRefusedOnAc: where = "電源に接続時"; break;
    case WakeRefusedOnDc: where = "バッテリ駆動時"; break;
    default: return 0;
    }
    snprintf(text, size, WakeRefusedFormat, where);
    return 1;
}

void CheckWakeTimers(BOOL userTurnedOn) {
    CheckedAt = LocalNow();
    const int traits = WakeMachineTraits();
    if (traits >= 0 && (traits & MachineModernStandby)) {
        if (StandbyTold) return;
        StandbyTold = true;
        LogLine(ModernStandbyWakeText);
        if (userTurnedOn)
            WakeNoticeBox(MainWindow, ModernStandbyWakeText, "Tarvolin", MB_ICONQUESTION);
        else
            NotifyUser(NoticeOptionUnusable, ModernStandbyWakeText);
        return;
    }
    const int refused = RefusalsThatMatter(WakeTimersRefused(), traits);
    if (refused < 0) return;  // cannot be told: nothing is claimed
    char text[WakeRefusedSize];
    const int says = FormatWakeRefusal(refused, text, sizeof text);
    if (says && refused != Told) {
        LogLine(text);
        // The user who has just turned it on gets the box; anyone else (the
        // option restored at start-up, a plan changed since) the tray's.
        if (!userTurnedOn) NotifyUser(NoticeOptionUnusable, text);
    }
    Told = refused;
    if (says && userTurnedOn) WakeNoticeBox(MainWindow, text, "Tarvolin", MB_ICONQUESTION);
}

int ResumeIgnored(DWORD lastError) { return lastError == ERROR_NOT_SUPPORTED || lastError == TimerResumeIgnored; }

void OnWakeTimerArmed(DWORD lastError) {
    if (!ResumeIgnored(lastError) || UnsupportedTold) return;
    UnsupportedTold = true;
    LogLine(WakeUnsupportedText);
    NotifyUser(NoticeOptionUnusable, WakeUnsupportedText);
}

void ForgetWakeNoticesTold(void) {
    StandbyTold = false;
    UnsupportedTold = false;
}

void ExpectWakeOptionRestored(void) { RestorePending = true; }

void OnWakeOptionSwitched(void) {
    const bool restored = RestorePending;
    RestorePending = false;
    if (!WakeForReservations) {
        Told = -1;  // turned on again, it is said again
        CheckedAt = 0;
        return;
    }
    CheckWakeTimers(!restored);
}

void CheckWakeTimersDaily(void) {
    if (!WakeForReservations) return;
    const uint64_t now = LocalNow();
    // A clock set back starts the day anew.
    if (CheckedAt && now >= CheckedAt && now - CheckedAt < CheckIntervalTicks) return;
    CheckWakeTimers(FALSE);
}
