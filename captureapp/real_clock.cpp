/*
 * Backs the recorder's ClockPort with Win32 time calls and a tick wait that EndTickWait can cut
 * short through one shared event.
 */
#include "captureapp/real_clock.h"

#include <windows.h>

namespace {

// Auto-reset: one EndTickWait ends one wait.
HANDLE TickWaitEnd;

void LocalTime(void*, SYSTEMTIME* now) { GetLocalTime(now); }
void Wait(void*, DWORD milliseconds) { Sleep(milliseconds); }
DWORD TickCount(void*) { return GetTickCount(); }

void WaitForTick(void*, DWORD milliseconds) {
    // Falls back to a plain sleep so that a caller's loop cannot spin.
    if (!TickWaitEnd || WaitForSingleObject(TickWaitEnd, milliseconds) == WAIT_FAILED) Sleep(milliseconds);
}

void EndTickWait(void*) {
    // Set while nobody waits, the event stays signalled and the next wait returns at once.
    if (TickWaitEnd) SetEvent(TickWaitEnd);
}

}  // namespace

ClockPort RealClockPort(void) {
    if (!TickWaitEnd) TickWaitEnd = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ClockPort port = {};
    port.Context = nullptr;
    port.GetLocalTime = LocalTime;
    port.Sleep = Wait;
    port.GetTickCount = TickCount;
    port.WaitForTick = WaitForTick;
    port.EndTickWait = EndTickWait;
    return port;
}
