// The tray menu's wake and notification options in the real program: each
// toggles, is saved at exit under its key, and start-up brings it back
// checked. What the wake timer asks of the platform, and what a notification
// shows, is checked in-process (wake_timer_test, notice_test); whether a
// machine wakes cannot be seen under Wine.
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/program/program_fixture.h"

namespace {

TEST(ProgramTray, AddedOptionsToggleAndTheirSettingsPersist) {
    struct Option {
        const char* Name;  // its menu text, for the trace
        WORD Item;
        const char* Key;  // under [Program]
        bool OnByDefault;
    };
    const Option options[] = {
        {"予約録画の前にスリープから復帰する", 30004, "WakeUp", false},
        {"録画の失敗や警告をトレイに通知する", 30005, "Notify", true},
    };
    struct OptionRun {
        int Stored;   // -1 no settings file, else the value it holds
        int Choices;  // of the menu item
    };
    const OptionRun runs[] = {{-1, 0}, {-1, 1}, {0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}};
    for (const Option& o : options) {
        for (const OptionRun& r : runs) {
            SCOPED_TRACE(std::string(o.Key) + " stored " + std::to_string(r.Stored) + " choices " +
                         std::to_string(r.Choices));
            TarvolinRun run;
            // Something to wake for, so the timer is armed while that option is on.
            run.WriteList("C:\\rec\\a.avi|" + ListTimeFromNow(86400) + "|0|30|1|1\r\n");
            if (r.Stored >= 0)
                run.WriteIni(std::string("[Program]\r\n") + o.Key + "=" + (r.Stored ? "Yes" : "No") + "\r\n");
            ASSERT_TRUE(run.Start());
            ASSERT_TRUE(run.WaitInTray());
            for (int i = 0; i < r.Choices; ++i) run.Command(o.Item);
            ASSERT_EQ(0, run.Exit());
            const bool atStart = r.Stored < 0 ? o.OnByDefault : r.Stored == 1;
            const bool saved = (r.Choices % 2 == 1) ? !atStart : atStart;
            EXPECT_EQ(saved ? "Yes" : "No", run.Setting("Program", o.Key)) << o.Name;
        }
    }
}

}  // namespace
