// The waitable timer that wakes the machine for the next reservation: armed
// with resume for a few minutes before CaptureApp is to be started, armed
// anew whenever the next recording may have changed, and cancelled when the
// option goes off, nothing is pending, or the program ends.
//
// The timer only wakes the machine; nothing waits on it. Once it has gone
// off, the minute check arms it for the next moment still ahead (the launch,
// then the start), so that a machine put back to sleep just before a
// recording still wakes for it.
#include <windows.h>

#include <atomic>

#include "reservations/next_wake.h"
#include "reservations/reservation_table.h"
#include "settings/options.h"
#include "ui/ui.h"

WakeTimerCalls WakeTimerApi = {CreateWaitableTimerA, SetWaitableTimer, CancelWaitableTimer, CloseHandle};

namespace {

const UINT WakeCheckMilliseconds = 60000;

HANDLE WakeTimer;
// The local wall-clock moment the timer is armed for; 0 when it is not. And
// the same moment in UTC as it was armed: a change of the clock's zone (or
// its rules) moves it with the same local moment.
uint64_t ArmedFor;
LONGLONG ArmedUtc;
// A re-arm asked for by RecorderThread and not yet done: many write-backs
// in a row (a long list caught up at start) make one re-arm.
std::atomic<int32_t> RearmPosted{0};

// The timer takes UTC. The local moment is converted by the time-zone rules
// of its own date, so a wake across a change of daylight-saving time still
// comes at the wall-clock time the reservation names.
bool UtcDueTime(uint64_t local, LARGE_INTEGER* due) {
    FILETIME localTime = TicksFileTime(local);
    SYSTEMTIME localFields, utcFields;
    FILETIME utc;
    if (!FileTimeToSystemTime(&localTime, &localFields)) return false;
    if (!TzSpecificLocalTimeToSystemTime(nullptr, &localFields, &utcFields)) return false;
    if (!SystemTimeToFileTime(&utcFields, &utc)) return false;
    due->QuadPart = (LONGLONG)FileTimeTicks(utc);  // positive: an absolute time
    return due->QuadPart > 0;
}

void Disarm(void) {
    if (WakeTimer && ArmedFor) WakeTimerApi.Cancel(WakeTimer);
    ArmedFor = 0;
}

uint64_t NextWakeTime(uint64_t now) {
    uint64_t start = 0;
    void* items = LockTable(&Reservations);
    if (items) {
        start = NextRecordingStart((const Reservation*)items, Reservations.Count, now, nullptr);
        UnlockTable(&Reservations);
    }
    return WakeTimeFor(start, now);
}

}  // namespace

void RearmWakeTimer(void) {
    RearmPosted = 0;
    if (!WakeForReservations) {
        Disarm();
        return;
    }
    const uint64_t wake = NextWakeTime(LocalNow());
    LARGE_INTEGER due;
    if (!wake || !UtcDueTime(wake, &due)) {
        Disarm();
        return;
    }
    if (wake == ArmedFor && due.QuadPart == ArmedUtc) return;
    if (!WakeTimer) WakeTimer = WakeTimerApi.Create(nullptr, TRUE, nullptr);
    if (!WakeTimer) return;
    // A refused timer is not armed: the next change or check tries again.
    // One taken is armed even when Windows says it cannot resume the machine
    // for it (it succeeds and leaves that as the last error): the timer is
    // there, only the wake is not, and that is told.
    SetLastError(0);
    const BOOL set = WakeTimerApi.Set(WakeTimer, &due, 0, nullptr, nullptr, TRUE);
    const DWORD lastError = GetLastError();
    ArmedFor = set ? wake : 0;
    ArmedUtc = due.QuadPart;
    if (set) OnWakeTimerArmed(lastError);
}

void OnWakeOptionChanged(void) {
    if (WakeForReservations)
        SetTimer(MainWindow, WakeCheckTimer, WakeCheckMilliseconds, nullptr);
    else
        KillTimer(MainWindow, WakeCheckTimer);
    RearmWakeTimer();
    OnWakeOptionSwitched();
}

void OnWakeCheckTimer(void) {
    RearmWakeTimer();
    CheckWakeTimersDaily();
}

void AskWakeRearm(void) {
    if (!WakeForReservations || RearmPosted.exchange(1)) return;
    PostMessageA(MainWindow, WM_WAKEREARM, 0, 0);
}

void CloseWakeTimer(void) {
    KillTimer(MainWindow, WakeCheckTimer);
    Disarm();
    if (WakeTimer) WakeTimerApi.Close(WakeTimer);
    WakeTimer = nullptr;
}
