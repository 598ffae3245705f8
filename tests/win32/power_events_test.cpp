// What a resume asks of the recorder: every resume Windows broadcasts makes
// the recorder look at once, the user's resume after the automatic one
// included, and a resume whose suspend this window never saw too; nothing
// else does.
#include <windows.h>
#include <gtest/gtest.h>

#include <vector>

#include "recorder/early_look.h"
#include "settings/options.h"
#include "ui/ui.h"

namespace {

int Looks;
void CountLook(void*) { ++Looks; }

TEST(PowerEvents, EveryResumeMakesTheRecorderLook) {
    struct Case {
        const char* Name;
        std::vector<WPARAM> Events;
        int Looks;
    };
    const Case cases[] = {
        {"UserWokeIt", {PBT_APMSUSPEND, PBT_APMRESUMEAUTOMATIC, PBT_APMRESUMESUSPEND}, 2},
        {"TimerWokeIt", {PBT_APMSUSPEND, PBT_APMRESUMEAUTOMATIC}, 1},
        {"UsersAlone", {PBT_APMSUSPEND, PBT_APMRESUMESUSPEND}, 1},
        {"SuspendNotSeen", {PBT_APMSUSPEND, PBT_APMRESUMEAUTOMATIC, PBT_APMRESUMESUSPEND, PBT_APMRESUMESUSPEND}, 3},
        {"NotAResume", {PBT_APMSUSPEND, PBT_APMPOWERSTATUSCHANGE}, 0},
    };
    ClockPort clock = {};
    clock.EndTickWait = CountLook;
    WakeForReservations = 0;  // nothing to arm: the look alone is seen
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Looks = 0;
        for (WPARAM event : c.Events) OnPowerBroadcast(event, &clock);
        EXPECT_EQ(c.Looks, Looks);
        TakeLookRequest();
    }
}

}  // namespace
