// Whether Windows will wake the machine for our timer at all: the active
// power plan's "Allow wake timers", on mains power and on battery. With it
// set to disabled, or to important wake timers only (which ours is not),
// the wake option cannot work, and the user is told so, once, instead of
// finding a missed recording in the morning. The power calls are looked up
// by name: Windows before Vista has none of them, and then nothing is said.
#include <windows.h>
#include <stdio.h>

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

// 1 when the setting was read and is not "enabled", 0 when it is, -1 when
// it could not be read.
int Refuses(ReadValueIndexCall read, const GUID* scheme) {
    DWORD index = 0;
    if (!read || read(nullptr, scheme, &SleepSubgroup, &AllowWakeTimers, &index) != ERROR_SUCCESS) return -1;
    return index != WakeTimersEnabled;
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
    const int refused = WakeTimersRefused();
    if (refused < 0) return;  // cannot be told: nothing is claimed
    char text[WakeRefusedSize];
    const int says = FormatWakeRefusal(refused, text, sizeof text);
    if (says && refused != Told) {
        SYSTEMTIME now;
        GetLocalTime(&now);
        WriteLogLine(&now, text);
        // The user who has just turned it on gets the box; anyone else (the
        // option restored at start-up, a plan changed since) the tray's.
        if (!userTurnedOn) NotifyUser(NoticeOptionUnusable, text);
    }
    Told = refused;
    if (says && userTurnedOn) WakeNoticeBox(MainWindow, text, "Tarvolin", MB_ICONQUESTION);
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
