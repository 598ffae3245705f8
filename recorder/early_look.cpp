#include "recorder/early_look.h"

#include <atomic>

namespace {

std::atomic<int32_t> LookRequested{0};

}  // namespace

void AskRecorderToLook(const ClockPort* clock) {
    LookRequested = 1;
    if (clock->EndTickWait) clock->EndTickWait(clock->Context);
}

int TakeLookRequest(void) { return LookRequested.exchange(0); }

void SleepForTick(const ClockPort* clock, DWORD milliseconds) {
    // A look asked during this tick's work: its time was read before the
    // request, so the next tick comes now. The wait of 0 also takes the
    // clock's signal, which would otherwise end the next sleep at once.
    if (TakeLookRequest()) milliseconds = 0;
    if (clock->WaitForTick)
        clock->WaitForTick(clock->Context, milliseconds);
    else
        clock->Sleep(clock->Context, milliseconds);
    // A look asked during the wait is what ended it.
    TakeLookRequest();
}
