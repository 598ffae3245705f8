#include "captureapp/real_clock.h"

#include <windows.h>

namespace {

void LocalTime(void*, SYSTEMTIME* now) { GetLocalTime(now); }
void Wait(void*, DWORD milliseconds) { Sleep(milliseconds); }
DWORD TickCount(void*) { return GetTickCount(); }

}  // namespace

ClockPort RealClockPort(void) {
    ClockPort port = {};
    port.Context = nullptr;
    port.GetLocalTime = LocalTime;
    port.Sleep = Wait;
    port.GetTickCount = TickCount;
    return port;
}
