/*
 * Keeps simulated time as a start in FILETIME ticks plus the milliseconds elapsed, and derives the
 * local time from both. Time passes only in Advance, which also brings the attached model to the
 * new moment. Sleep and WaitForTick count the span asked for and leave the rest to Pass, which may
 * place the machine's sleep inside it.
 */
#include "tests/fakes/sim_clock.h"

namespace {

uint64_t TicksOf(const SYSTEMTIME& time) {
    FILETIME file = {};
    SystemTimeToFileTime(&time, &file);
    return ((uint64_t)file.dwHighDateTime << 32) | file.dwLowDateTime;
}

void PortLocalTime(void* context, SYSTEMTIME* now) { ((SimClock*)context)->LocalTime(now); }

void PortSleep(void* context, DWORD milliseconds) { ((SimClock*)context)->Sleep(milliseconds); }

void PortWaitForTick(void* context, DWORD milliseconds) { ((SimClock*)context)->WaitForTick(milliseconds); }

void PortEndTickWait(void* context) { ((SimClock*)context)->EndTickWait(); }

DWORD PortTickCount(void* context) { return ((SimClock*)context)->Ticks(); }

}  // namespace

SimClock::SimClock(const SYSTEMTIME& start, DWORD tickBase) : startTicks_(TicksOf(start)), tickBase_(tickBase) {}

FILETIME SimClock::Now() const {
    // A millisecond is 10000 ticks of 100 ns, so 1500 ms add 15,000,000.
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
    Pass(milliseconds, false);
}

void SimClock::WaitForTick(DWORD milliseconds) {
    ++SleepCalls;
    SleptMs += milliseconds;
    Pass(milliseconds, true);
}

void SimClock::Pass(DWORD milliseconds, bool endable) {
    // An end asked for beforehand is used up here: no time passes, though the caller has already
    // counted the full span.
    if (endable && tickWaitEnded_) {
        tickWaitEnded_ = false;
        return;
    }
    DWORD left = milliseconds;
    // A 1000 ms sleep begun at 5000 with the machine's sleep due at 5300 passes 300 ms, then the
    // time asleep, then the other 700. One due at exactly 6000 waits for the next pass, and one
    // already overdue starts at once.
    if (machineSleepDue_ && machineSleepAt_ < elapsedMs_ + left) {
        const DWORD before = machineSleepAt_ > elapsedMs_ ? (DWORD)(machineSleepAt_ - elapsedMs_) : 0;
        Advance(before);
        left -= before;
        // Cleared before resumed_ runs, so a callback that sleeps on this clock does not set off
        // the same machine sleep again.
        machineSleepDue_ = false;
        // Every process stops with the machine: CaptureApp records nothing
        // while it sleeps, and takes what was posted to it once it resumes.
        if (model_) HangModel(model_, elapsedMs_, machineAsleepMs_);
        Advance(machineAsleepMs_);
        if (resumed_) resumed_();
        // Set when resumed_ called EndTickWait; the rest of the wait is dropped. A plain Sleep
        // leaves the flag for the next WaitForTick.
        if (endable && tickWaitEnded_) {
            tickWaitEnded_ = false;
            return;
        }
    }
    Advance(left);
}

void SimClock::ScheduleMachineSleep(uint64_t atElapsedMs, DWORD asleepMs, std::function<void()> resumed) {
    machineSleepDue_ = true;
    machineSleepAt_ = atElapsedMs;
    machineAsleepMs_ = asleepMs;
    resumed_ = resumed;
}

// Takes off the time already elapsed, so that Now gives exactly this time at the current moment.
// Ticks and the model are not affected.
void SimClock::SetLocalTime(const SYSTEMTIME& now) { startTicks_ = TicksOf(now) - elapsedMs_ * 10000; }

ClockPort SimClock::Port() {
    ClockPort port;
    port.Context = this;
    port.GetLocalTime = PortLocalTime;
    port.Sleep = PortSleep;
    port.GetTickCount = PortTickCount;
    port.WaitForTick = nullptr;
    port.EndTickWait = nullptr;
    return port;
}

ClockPort SimClock::PortWithTickWaits() {
    ClockPort port = Port();
    port.WaitForTick = PortWaitForTick;
    port.EndTickWait = PortEndTickWait;
    return port;
}
