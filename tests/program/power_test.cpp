// Sleep and resume as Windows tells the real program of them: the power
// broadcasts sent to its window; and the wake timer Wine cannot resume for. One resume makes one log line, whether a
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

// Wine takes the wake timer but cannot resume the machine for it: the call
// succeeds and leaves that as its last error, as Windows does on a machine
// that cannot wake from a timer. The real program says so once in its run,
// though turning the option off and on arms the timer again. (Wine has no
// Modern Standby and no battery, and its power plan cannot be read, so
// nothing else is said of the option.)
TEST(ProgramPower, WakeTimerThatCannotResumeToldOnceARun) {
    const char UnsupportedLine[] =
        "このパソコンはスリープ解除タイマーに対応していないため、予約録画の前にスリープから復帰できません。"
        "予約録画の前はスリープさせないでください。";
    TarvolinRun run;
    run.WriteIni("[Program]\r\nLog=Yes\r\nWakeUp=Yes\r\n");
    // Something to wake for, far enough ahead that it does not come due.
    run.WriteList("C:\\rec\\a.avi|" + ListTimeFromNow(86400) + "|0|30|1|1\r\n");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    run.Command(30004);  // off: cancelled
    run.Command(30004);  // on: armed anew
    ASSERT_EQ(0, run.Exit());
    EXPECT_EQ("Yes", run.Setting("Program", "WakeUp")) << "the option did not come back on";
    const std::vector<std::string> log = run.LogTexts();
    EXPECT_EQ(1, std::count(log.begin(), log.end(), std::string(UnsupportedLine)));
    for (const std::string& text : log) EXPECT_EQ(std::string::npos, text.find("電源プラン")) << text;
}

}  // namespace
