// A ClockPort over simulated time: local time, ticks and sleeps that cost no
// real time. Sleeping also lets the simulated CaptureApp live through the
// same span, so a poll loop in the recorder sees it react.
#pragma once
#include <stdint.h>

#include <functional>

#include "capturesim/capture_model.h"
#include "platform/win32.h"
#include "recorder/ports.h"

class SimClock {
public:
    // Local time starts at start (milliseconds kept); the tick count at tickBase.
    explicit SimClock(const SYSTEMTIME& start, DWORD tickBase = 0);

    // The model that lives on this clock's milliseconds (ElapsedMs), or null.
    void Attach(CaptureModel* model) { model_ = model; }
    CaptureModel* Model() const { return model_; }

    void LocalTime(SYSTEMTIME* now) const;
    FILETIME Now() const;                 // the local time as ticks of 100 ns
    uint64_t ElapsedMs() const { return elapsedMs_; }
    DWORD Ticks() const { return (DWORD)(tickBase_ + elapsedMs_); }  // wraps as GetTickCount does
    // Time passes by milliseconds; the attached model advances to the new time.
    void Advance(DWORD milliseconds);
    // The port's Sleep: Advance, counted.
    void Sleep(DWORD milliseconds);
    // Moves the wall clock (a user's clock change) without time passing.
    void SetLocalTime(const SYSTEMTIME& now);

    ClockPort Port();  // without tick waits: every sleep is Sleep
    // Port, with the tick's sleep through WaitForTick and EndTickWait.
    ClockPort PortWithTickWaits();

    // The tick's sleep: Sleep, but over at once when EndTickWait was called
    // since the last one, or during it (from the resume below).
    void WaitForTick(DWORD milliseconds);
    void EndTickWait() { tickWaitEnded_ = true; }
    // The machine goes to sleep when a sleep of the recorder reaches
    // atElapsedMs, and resumes asleepMs later by the clock (the sleep's own
    // span does not count the time asleep), calling resumed then. The
    // attached model is frozen meanwhile, as every process of the machine is.
    void ScheduleMachineSleep(uint64_t atElapsedMs, DWORD asleepMs, std::function<void()> resumed);

    // Every Sleep through the port, for tests of the recorder's waits.
    uint64_t SleepCalls = 0;
    uint64_t SleptMs = 0;

private:
    uint64_t startTicks_;  // FILETIME ticks of the local time at elapsed 0
    DWORD tickBase_;
    uint64_t elapsedMs_ = 0;
    CaptureModel* model_ = nullptr;
    bool tickWaitEnded_ = false;
    bool machineSleepDue_ = false;
    uint64_t machineSleepAt_ = 0;
    DWORD machineAsleepMs_ = 0;
    std::function<void()> resumed_;

    // ms of a sleep pass, the machine's sleep among them; endable: a wait
    // that EndTickWait cuts short.
    void Pass(DWORD milliseconds, bool endable);
};
