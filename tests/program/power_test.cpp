// Sleep and resume as Windows tells the real program of them: the power
// broadcasts sent to its window. One resume makes one log line, whether a
// timer woke the machine (the automatic resume alone) or a user did (the
// automatic one and then the user's). Whether the machine really sleeps and
// wakes cannot be seen under Wine; the recorder's early look after a resume
// is checked through its clock port (recorder_early_look_test).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "tests/program/program_fixture.h"

namespace {

const char ResumedLine[] = "スリープから復帰しました";

TEST(ProgramPower, EachResumeLoggedOnce) {
    TarvolinRun run;
    run.WriteIni("[Program]\r\nLog=Yes\r\n");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    const WPARAM events[] = {
        PBT_APMSUSPEND, PBT_APMRESUMEAUTOMATIC, PBT_APMRESUMESUSPEND,  // a user woke it
        PBT_APMSUSPEND, PBT_APMRESUMEAUTOMATIC,                        // a timer woke it
        PBT_APMSUSPEND, PBT_APMRESUMESUSPEND,                          // a system that sends the user's alone
        PBT_APMPOWERSTATUSCHANGE,                                      // not a resume
    };
    for (WPARAM event : events) {
        DWORD_PTR result = 0;
        ASSERT_TRUE(SendMessageTimeoutA(run.Main(), WM_POWERBROADCAST, event, 0, SMTO_NORMAL, 10000, &result));
    }
    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeoutA(run.Main(), WM_TIMECHANGE, 0, 0, SMTO_NORMAL, 10000, &result));
    ASSERT_TRUE(run.Running());
    ASSERT_EQ(0, run.Exit());
    const std::vector<std::string> log = run.LogTexts();
    EXPECT_EQ(3, std::count(log.begin(), log.end(), std::string(ResumedLine)));
}

}  // namespace
