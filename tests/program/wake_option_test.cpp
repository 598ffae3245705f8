// The tray menu's "予約録画の前にスリープから復帰する" in the real program: it
// toggles, it is saved at exit, and start-up brings it back checked. What
// the timer asks of the platform is checked in-process (wake_timer_test);
// whether a machine wakes cannot be seen under Wine.
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/program/program_fixture.h"

namespace {

const WORD WakeUpItem = 30004;

TEST(ProgramTray, WakeUpItemTogglesAndItsSettingPersists) {
    struct WakeRun {
        const char* Ini;  // the settings file the run starts with
        int Choices;      // of the menu item
        const char* Saved;
    };
    const WakeRun runs[] = {
        {"", 0, "No"},                            // off by default
        {"", 1, "Yes"},
        {"[Program]\r\nWakeUp=Yes\r\n", 1, "No"},  // checked at start-up, so one choice turns it off
        {"[Program]\r\nWakeUp=Yes\r\n", 0, "Yes"},
        {"[Program]\r\nWakeUp=Yes\r\n", 2, "Yes"},
    };
    for (const WakeRun& r : runs) {
        SCOPED_TRACE(std::string(r.Ini) + " choices " + std::to_string(r.Choices));
        TarvolinRun run;
        // Something to wake for, so the timer is armed while the option is on.
        run.WriteList("C:\\rec\\a.avi|" + ListTimeFromNow(86400) + "|0|30|1|1\r\n");
        if (*r.Ini) run.WriteIni(r.Ini);
        ASSERT_TRUE(run.Start());
        ASSERT_TRUE(run.WaitInTray());
        for (int i = 0; i < r.Choices; ++i) run.Command(WakeUpItem);
        ASSERT_EQ(0, run.Exit());
        EXPECT_EQ(r.Saved, run.Setting("Program", "WakeUp"));
    }
}

}  // namespace
