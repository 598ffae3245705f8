// What RecorderThread publishes for a session end that the user asks for:
// nothing held before the launch lead; held, not yet started, within it;
// started from the due, with the end the reservation has now (a length
// changed in the editor included); released in the tick that winds the
// recording up, and when the thread ends.
#include <string.h>

#include "recorder/recording_hold.h"
#include "tests/core/recorder_test_fixture.h"

namespace {

class RecorderHold : public RecorderTest {
protected:
    RecorderHold() {
        world.Tick = [this] {
            TickOnce();
            RecordingHold hold;
            ReadRecordingHold(&hold);
            Holds.push_back(hold);
        };
    }
    std::vector<RecordingHold> Holds;  // per traced tick
};

TEST_F(RecorderHold, HeldFromTheLaunchLeadUntilTheRecordingIsWoundUp) {
    ASSERT_EQ(0, Add("news.avi", At(12, 0), 30, 2, Once));
    world.RunTicks(3);
    EXPECT_FALSE(Last(Holds).Held) << "held long before the lead";

    ASSERT_TRUE(world.RunUntil([&] { return !Holds.empty() && Holds.back().Held != 0; }, 2000));
    EXPECT_GT(Last(Trace).At, Ticks(At(11, 54, 30)));
    EXPECT_EQ(Idle, Last(Trace).After);
    EXPECT_FALSE(Last(Holds).Started);
    EXPECT_EQ(Ticks(At(11, 59, 30)), Last(Holds).Due);
    EXPECT_EQ(Ticks(At(12, 2)), Last(Holds).End);
    EXPECT_STREQ(Path("news.avi").c_str(), Last(Holds).FileName);

    ASSERT_TRUE(RunUntilState(Capturing, 2000));
    EXPECT_TRUE(Last(Holds).Held);
    EXPECT_TRUE(Last(Holds).Started);
    // The editor's Change of the running reservation's length.
    CurrentReservation.LengthMinutes = 3;
    world.RunTicks(1);
    EXPECT_EQ(Ticks(At(12, 3)), Last(Holds).End);

    ASSERT_TRUE(RunThroughReport(2000));
    // Every tick that left a recording under way held the session end; the
    // one that wrote the final line let it go.
    for (size_t i = 0; i < Trace.size(); ++i) {
        const bool recording = Trace[i].After != Idle && Trace[i].After != Completed;
        EXPECT_TRUE(!recording || (Holds[i].Held && Holds[i].Started)) << "tick " << i << " state " << Trace[i].After;
    }
    EXPECT_TRUE(Last(Holds, 1).Held);
    EXPECT_FALSE(Last(Holds).Held);
    const RecordingHold empty = {}, released = Last(Holds);
    EXPECT_EQ(0, memcmp(&empty, &released, sizeof empty)) << "a released hold keeps a name";

    // The UI is told three times, each time with the new hold already
    // published: taken in the lead, started at the due, let go at the end.
    const auto& told = world.Ui.HoldChanges;
    ASSERT_EQ(3u, told.size());
    EXPECT_TRUE(told[0].Held && !told[0].Started);
    EXPECT_TRUE(told[1].Held && told[1].Started);
    EXPECT_FALSE(told[2].Held);
}

// "終了" in the lead: the thread ends from Idle with the lead still open,
// and its end lets the session end go.
TEST_F(RecorderHold, ReleasedWhenTheThreadEnds) {
    ASSERT_EQ(0, Add("news.avi", At(11, 57), 0, 10, Once));
    ASSERT_TRUE(world.RunUntil([&] { return !Holds.empty() && Holds.back().Held != 0; }, 2000));
    RecorderThreadId = 1234;
    StopRequested = 1;
    ASSERT_TRUE(world.RunUntil([&] { return !Trace.empty() && Trace.back().Result == 0; }, 50));
    EXPECT_FALSE(Last(Holds).Held);
    EXPECT_EQ(0u, RecorderThreadId.load());
    ASSERT_EQ(2u, world.Ui.HoldChanges.size()) << "the thread's end was not told";
    EXPECT_FALSE(world.Ui.HoldChanges[1].Held);
}

}  // namespace
