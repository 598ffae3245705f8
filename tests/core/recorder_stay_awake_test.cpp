// Keeping the system awake: requested from the launch lead, held through the
// whole recording, and released once it has been wound up, whichever way it
// ends; released too when the lead leads to no recording, and never left
// requested while nothing is due within the lead.
#include "tests/core/recorder_test_fixture.h"

namespace {

class RecorderStayAwake : public RecorderTest {
protected:
    RecorderStayAwake() {
        world.Tick = [this] {
            TickOnce();
            RequiredAfter.push_back(world.System.Required());
        };
    }

    // The requests as 1 (request) and 0 (release), in order.
    std::vector<int> RequestPattern() const {
        std::vector<int> pattern;
        for (const FakeSystem::Request& r : world.System.Requests) pattern.push_back(r.Required ? 1 : 0);
        return pattern;
    }

    // Every traced tick that left a recording under way left the system required.
    void ExpectRequiredWhileRecording() const {
        for (size_t i = 0; i < Trace.size(); ++i) {
            const bool recording = Trace[i].After != Idle && Trace[i].After != Completed;
            EXPECT_TRUE(!recording || RequiredAfter[i]) << "tick " << i << " left state " << Trace[i].After
                                                        << " unrequested";
        }
    }

    std::vector<bool> RequiredAfter;  // per traced tick
};

// 12:00 with a 30 s lead, two minutes: the request comes with the launch, at
// the first tick after 11:54:30, and holds until the final line.
TEST_F(RecorderStayAwake, RequestedFromTheLaunchLeadUntilTheFinalLine) {
    ASSERT_EQ(0, Add("news.avi", At(12, 0), 30, 2, Once));
    ASSERT_TRUE(world.RunUntil([&] { return world.System.Required(); }, 2000));
    EXPECT_EQ(1, world.CaptureApp.Launches) << "requested before the launch lead";
    // At the tick's start: the launch and its wait already count.
    EXPECT_EQ(Last(Trace).At, world.System.Requests[0].At);
    EXPECT_GT(Last(Trace).At, Ticks(At(11, 54, 30)));
    EXPECT_LE(Last(Trace).At, Ticks(At(11, 54, 30)) + 5000000);

    ASSERT_TRUE(RunThroughReport(2000));
    EXPECT_EQ((DWORD)(Once | Finished), world.ReadReservation(0).KindAndResult);
    EXPECT_EQ((std::vector<int>{1, 0}), RequestPattern());
    // Released in the tick that wrote the final line, not before.
    EXPECT_EQ(Path("news_000.avi") + " 録画終了", Last(world.LogTexts()));
    EXPECT_FALSE(Last(RequiredAfter));
    EXPECT_TRUE(Last(RequiredAfter, 1));
    ExpectRequiredWhileRecording();

    world.RunTicks(5);
    EXPECT_EQ(2u, world.System.Requests.size());
}

// The other ways a recording ends: each releases the system once the
// recording has been wound up, and holds it until then.
struct WindUpCase {
    const char* Name;
    std::function<void(CaptureModel*)> Fault;  // during the capture
    bool Abort;       // the abort button
    bool Stop;        // the program's exit
    DWORD Outcome;
};

class RecorderStayAwakeWindUp : public RecorderStayAwake, public ::testing::WithParamInterface<WindUpCase> {};

TEST_P(RecorderStayAwakeWindUp, ReleasedOnceWoundUp) {
    const WindUpCase& c = GetParam();
    BeginCapture(2);  // 11:49 to 11:51
    world.RunTicks(4);
    if (c.Fault) c.Fault(&world.Model);
    if (c.Abort) AbortRequested = 1;
    if (c.Stop) {
        RecorderThreadId = 1234;
        StopRequested = 1;
    }
    ASSERT_TRUE(world.RunUntil([&] { return !Trace.empty() && (Last(Trace).Result == 0 || Last(Trace).After == Idle); },
                               1000))
        << world.Ui.Describe();
    EXPECT_EQ((DWORD)Once | c.Outcome, world.ReadReservation(0).KindAndResult);
    EXPECT_EQ((std::vector<int>{1, 0}), RequestPattern());
    EXPECT_FALSE(world.System.Required());
    ExpectRequiredWhileRecording();
    if (c.Stop) {
        EXPECT_EQ(0, Last(Trace).Result);
        EXPECT_EQ(0u, RecorderThreadId.load());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecorderStayAwakeWindUp,
    ::testing::Values(WindUpCase{"DeviceLostToTheEnd", [](CaptureModel* m) { LoseDevice(m); }, false, false,
                                 Interrupted},
                      WindUpCase{"Aborted", nullptr, true, false, Stopped},
                      WindUpCase{"ExitDuringTheCapture", nullptr, false, true, Stopped}),
    [](const ::testing::TestParamInfo<WindUpCase>& info) { return std::string(info.param.Name); });

// CaptureApp gone for good mid-capture: the recorder keeps trying to start
// it again, past the end; from the end on there is nothing left to record,
// and the system is let go.
TEST_F(RecorderStayAwake, CaptureAppGoneForGoodIsLetGoAtTheEnd) {
    BeginCapture(2);  // 11:49 to 11:51
    world.RunTicks(4);
    world.Model.Config.LaunchFailures = -1;
    VanishModel(&world.Model);
    // A tick at the end itself has nothing left to record.
    ASSERT_TRUE(RunToTickAt(At(11, 51), 1000));
    ASSERT_TRUE(world.RunTicks(1));
    EXPECT_FALSE(world.System.Required());
    EXPECT_EQ(Relaunching, CurrentRecorderState.load());
    EXPECT_EQ(Ticks(At(11, 51)), Last(Trace).At);
    EXPECT_TRUE(Last(RequiredAfter, 1));
    EXPECT_EQ((std::vector<int>{1, 0}), RequestPattern());
    world.RunTicks(5);
    EXPECT_EQ(2u, world.System.Requests.size());
}

// Aborted while the press cannot be made: wound up without a capture, and
// let go by the very tick that winds it up.
TEST_F(RecorderStayAwake, AbortBeforeAnyCaptureIsLetGoByTheTickThatWindsItUp) {
    world.CaptureApp.RefusedClicks = 1u << SimRecordButton;
    ASSERT_EQ(0, Add("news.avi", At(11, 51), 0, 2, Once));
    ASSERT_TRUE(RunUntilState(Starting, 2000));
    ASSERT_TRUE(world.RunTicks(2));
    AbortRequested = 1;
    ASSERT_TRUE(world.RunUntil([&] { return Last(Trace).After == Completed; }, 10)) << world.Ui.Describe();
    EXPECT_FALSE(Last(RequiredAfter));
    EXPECT_TRUE(Last(RequiredAfter, 1));
    EXPECT_EQ((std::vector<int>{1, 0}), RequestPattern());
    EXPECT_EQ(0, world.Model.RecordingsStarted);
}

// A launch lead that leads to no recording: released by the first tick that
// finds nothing due within the lead, or as the thread ends.
struct NoRecordingCase {
    const char* Name;
    std::function<void(RecorderStayAwake*)> Act;  // once the system is required, 11:55:00.5
    int MaxTicksToRelease;
    bool ThreadEnds;
};

class RecorderStayAwakeNoRecording : public RecorderStayAwake,
                                     public ::testing::WithParamInterface<NoRecordingCase> {};

TEST_P(RecorderStayAwakeNoRecording, ReleasedWhenNothingIsDueWithinTheLead) {
    const NoRecordingCase& c = GetParam();
    ASSERT_EQ(0, Add("news.avi", At(12, 0), 0, 2, Once));
    ASSERT_TRUE(world.RunUntil([&] { return world.System.Required(); }, 2000));
    c.Act(this);
    const size_t acted = Trace.size();
    ASSERT_TRUE(world.RunUntil([&] { return !world.System.Required(); }, c.MaxTicksToRelease))
        << world.Ui.Describe();
    EXPECT_EQ((std::vector<int>{1, 0}), RequestPattern());
    EXPECT_EQ(0, world.CaptureApp.Clicks[SimRecordButton]);
    if (c.ThreadEnds) {
        EXPECT_EQ(0, Last(Trace).Result);
        EXPECT_EQ(acted + 1, Trace.size());
    }
    world.RunTicks(c.ThreadEnds ? 0 : 5);
    EXPECT_EQ(2u, world.System.Requests.size());
}

void DeleteTheReservation(RecorderStayAwake*) { RemoveRecord(&Reservations, 0, nullptr); }

void MoveItAnHourLater(RecorderStayAwake*) {
    Reservation* records = (Reservation*)LockTable(&Reservations);
    records[0].Start = At(13, 0);
    UnlockTable(&Reservations);
}

void ExitTheProgram(RecorderStayAwake*) {
    RecorderThreadId = 1234;
    StopRequested = 1;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecorderStayAwakeNoRecording,
    ::testing::Values(NoRecordingCase{"Deleted", DeleteTheReservation, 1, false},
                      NoRecordingCase{"MovedOutOfTheLead", MoveItAnHourLater, 1, false},
                      NoRecordingCase{"ExitBeforeDue", ExitTheProgram, 1, true}),
    [](const ::testing::TestParamInfo<NoRecordingCase>& info) { return std::string(info.param.Name); });

// CaptureApp never starts: the recorder keeps trying while the reservation
// can still be recorded, and lets the system go once it has been missed.
TEST_F(RecorderStayAwake, CaptureAppThatNeverStartsIsReleasedWhenTheReservationIsMissed) {
    world.Model.Config.LaunchFailures = -1;
    ASSERT_EQ(0, Add("news.avi", At(11, 52), 0, 1, Once));  // due 11:52, ends 11:53
    ASSERT_TRUE(world.RunUntil([&] { return world.System.Required(); }, 10));
    ASSERT_TRUE(world.RunUntil([&] { return !world.System.Required(); }, 2000));
    EXPECT_EQ((DWORD)(Once | Missed), world.ReadReservation(0).KindAndResult);
    EXPECT_GE(Last(Trace).At, Ticks(At(11, 53)));
    EXPECT_LT(Last(Trace, 1).At, Ticks(At(11, 53)));
    EXPECT_EQ((std::vector<int>{1, 0}), RequestPattern());
    EXPECT_GT(world.CaptureApp.Launches, 1);
}

// Nothing within the lead: nothing requested. A second reservation whose lead
// has opened when the first ends keeps the request; no release in between.
TEST_F(RecorderStayAwake, HeldAcrossBackToBackRecordingsAndNeverForOneFarAhead) {
    ASSERT_EQ(0, Add("far.avi", At(13, 0), 0, 1, Once, 1));
    world.RunTicks(20);
    EXPECT_TRUE(world.System.Requests.empty());

    ASSERT_EQ(1, Add("news.avi", At(11, 50, 30), 0, 1, Once, 2));  // 11:50:30 to 11:51:30
    ASSERT_EQ(2, Add("next.avi", At(11, 53), 0, 1, Once, 3));  // its lead opened at 11:48
    ASSERT_TRUE(world.RunUntil([&] { return Result(2) == Finished; }, 2000));
    ASSERT_TRUE(world.RunUntil([&] { return CurrentReservation.Id == 1; }, 10));
    EXPECT_EQ((DWORD)(Once | Finished), world.ReadReservation(1).KindAndResult);
    EXPECT_EQ((std::vector<int>{1, 0}), RequestPattern());
    EXPECT_GE(world.System.Requests[1].At, Ticks(At(11, 54)));
    // far.avi's own lead opens at 12:55.
    ASSERT_TRUE(world.RunUntil([&] { return world.System.Required(); }, 20000));
    EXPECT_GT(Last(Trace).At, Ticks(At(12, 55)));
}

}  // namespace
