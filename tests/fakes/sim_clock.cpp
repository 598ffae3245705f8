#include "tests/fakes/sim_clock.h"

namespace {

uint64_t TicksOf(const SYSTEMTIME& time) {
    FILETIME file = {};
    SystemTimeToFileTime(&time, &file);
    return ((uint64_t)file.dwHighDateTime << 32) | file.dwLowDateTime;
}

void PortLocalTime(void* context, SYSTEMTIME* now) { ((SimClock*)context)->LocalTime(now); }

void PortSleep(void* context, DWORD milliseconds) { ((SimClock*)context)->Sleep(milliseconds); }

DWORD PortTickCount(void* context) { return ((SimClock*)context)->Ticks(); }

}  // namespace

SimClock::SimClock(const SYSTEMTIME& start, DWORD tickBase) : startTicks_(TicksOf(start)), tickBase_(tickBase) {}

FILETIME SimClock::Now() const {
    uint64_t ticks = startTicks_ + elapsedMs_ * 10000;
    FILETIME now;
    now.dwLowDateTime = (DWORD)ticks;
    now.dwHighDateTime = (DWORD)(ticks >> 32);
    return now;
}

void SimClock::LocalTime(SYSTEMTIME* now) const {
    FILETIME file = Now();
    FileTimeToSystemTime(&file, now);
}

void SimClock::Advance(DWORD milliseconds) {
    elapsedMs_ += milliseconds;
    if (model_) AdvanceModel(model_, elapsedMs_);
}

void SimClock::Sleep(DWORD milliseconds) {
    ++SleepCalls;
    SleptMs += milliseconds;
    Advance(milliseconds);
}

void SimClock::SetLocalTime(const SYSTEMTIME& now) { startTicks_ = TicksOf(now) - elapsedMs_ * 10000; }

ClockPort SimClock::Port() {
    ClockPort port;
    port.Context = this;
    port.GetLocalTime = PortLocalTime;
    port.Sleep = PortSleep;
    port.GetTickCount = PortTickCount;
    return port;
}
