// A ClockPort over simulated time: local time, ticks and sleeps that cost no
// real time. Sleeping also lets the simulated CaptureApp live through the
// same span, so a poll loop in the recorder sees it react.
#pragma once
#include <stdint.h>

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

    ClockPort Port();

    // Every Sleep through the port, for tests of the recorder's waits.
    uint64_t SleepCalls = 0;
    uint64_t SleptMs = 0;

private:
    uint64_t startTicks_;  // FILETIME ticks of the local time at elapsed 0
    DWORD tickBase_;
    uint64_t elapsedMs_ = 0;
    CaptureModel* model_ = nullptr;
};
