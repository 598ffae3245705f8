// The early look the UI asks for when the machine resumes from sleep: the
// tick's sleep under way is cut short, so a reservation due at the resume
// is acted on at once, and the tick after that sleeps as usual again.
#include "recorder/early_look.h"
#include "tests/core/recorder_test_fixture.h"

namespace {

const uint64_t TickTicks = 500 * 10000;

class RecorderEarlyLook : public RecorderTest {
protected:
    RecorderEarlyLook() { world.Ports.Clock = world.Clock.PortWithTickWaits(); }
    void AskLook() { AskRecorderToLook(&world.Ports.Clock); }
};

// 12:00 is due. The machine goes to sleep a quarter of a second into the
// third tick's sleep and resumes at 12:00:00.000 exactly, as woken for it.
TEST_F(RecorderEarlyLook, ResumeAtTheDueTimeStartsTheRecordingAtOnce) {
    ASSERT_EQ(0, Add("news.avi", At(12, 0), 0, 10, Once));
    const DWORD asleep = (DWORD)((Ticks(At(12, 0)) - Ticks(At(11, 50))) / 10000) - 1250;
    world.Clock.ScheduleMachineSleep(1250, asleep, [this] { AskLook(); });
    ASSERT_TRUE(RunUntilState(Capturing, 20)) << world.Ui.Describe();

    ASSERT_GE(Trace.size(), 5u);
    EXPECT_EQ(Ticks(At(11, 50)) + 2 * TickTicks, Trace[2].At);
    // The launch and the due come in the first tick after the resume, at
    // 12:00:00.000; the record press in the one after it, as soon as the
    // launch's own short wait is over.
    EXPECT_EQ(Ticks(At(12, 0)), Trace[3].At);
    EXPECT_EQ(Starting, Trace[3].After);
    EXPECT_LT(Trace[4].At, Ticks(At(12, 0)) + TickTicks);
    EXPECT_EQ(Capturing, Trace[4].After);
    EXPECT_EQ(1, world.CaptureApp.Launches);
}

// A look asked while a tick works (its time read before the resume): that
// tick does not sleep, and the ticks after it sleep their 500 ms again,
// neither asleep nor the look's signal left over to end the next sleep too.
TEST_F(RecorderEarlyLook, LookAskedDuringATickSkipsOnlyThatTicksSleep) {
    world.RunTicks(1);
    AskLook();
    world.RunTicks(3);
    ASSERT_EQ(4u, Trace.size());
    EXPECT_EQ(Trace[0].At + TickTicks, Trace[1].At);
    EXPECT_EQ(Trace[1].At, Trace[2].At);
    EXPECT_EQ(Trace[2].At + TickTicks, Trace[3].At);
}

}  // namespace
