// Exact start: a tick never sleeps past the due time or the end, so the record
// press lands within 100 ms of the due time and the stop within 100 ms of the
// end, whatever the phase of the 500 ms ticks; the rest of the tick is as it
// was (the press one tick after the tick at due, retries 500 ms apart).
#include "tests/core/recorder_test_fixture.h"

namespace {

class RecorderExactStart : public RecorderTest {
protected:
    RecorderExactStart() {
        HookClicks([this](int id, BOOL) { clicks.push_back(Click{id, Ticks(world.Clock.Now())}); });
    }

    struct Click {
        int Id;
        uint64_t At;
    };
    // The clock's time at each click on the control, in order.
    std::vector<uint64_t> ClicksOn(SimControl control) const {
        std::vector<uint64_t> times;
        const int id = ModelControlId(&world.Model, control);
        for (const Click& c : clicks)
            if (c.Id == id) times.push_back(c.At);
        return times;
    }
    // The gaps between consecutive traced ticks that began in state, in ms.
    std::vector<uint64_t> GapsWithin(int32_t state) const {
        std::vector<uint64_t> gaps;
        for (size_t i = 1; i < Trace.size(); ++i)
            if (Trace[i - 1].Before == state && Trace[i].Before == state)
                gaps.push_back((Trace[i].At - Trace[i - 1].At) / 10000);
        return gaps;
    }

private:
    std::vector<Click> clicks;
};

const uint64_t Ms = 10000;  // FILETIME ticks

struct PhaseCase {
    const char* Name;
    DWORD OffsetMs;    // the clock's start after 11:50:00.000, so ticks fall off whole seconds
    WORD LeadSeconds;  // the reservation starts at 11:52:00 and lasts a minute
};

class RecorderExactStartPhase : public RecorderExactStart, public ::testing::WithParamInterface<PhaseCase> {};

TEST_P(RecorderExactStartPhase, PressAtDueAndStopAtTheEnd) {
    const PhaseCase& c = GetParam();
    world.Clock.Advance(c.OffsetMs);
    ASSERT_EQ(0, Add("news.avi", At(11, 52), c.LeadSeconds, 1, Once));
    const uint64_t due = Ticks(At(11, 52)) - (uint64_t)c.LeadSeconds * TicksPerSecond;
    const uint64_t end = Ticks(At(11, 53));
    ASSERT_TRUE(RunThroughReport(2000)) << world.Ui.Describe();
    EXPECT_EQ((DWORD)(Once | Finished), world.ReadReservation(0).KindAndResult);

    // The tick that finds due begins on it; the press is the next tick's.
    const int starting = FirstTickInto(Starting);
    ASSERT_GE(starting, 0);
    EXPECT_EQ(due, Trace[starting].At);
    const std::vector<uint64_t> records = ClicksOn(SimRecordButton);
    ASSERT_EQ(1u, records.size());
    EXPECT_GE(records[0], due);
    EXPECT_LE(records[0], due + 100 * Ms) << (records[0] - due) / Ms << " ms after due";

    const int reporting = FirstTickInto(Reporting);
    ASSERT_GE(reporting, 0);
    EXPECT_EQ(end, Trace[reporting].At);
    const std::vector<uint64_t> stops = ClicksOn(SimStopButton);
    ASSERT_EQ(1u, stops.size());
    EXPECT_GE(stops[0], end);
    EXPECT_LE(stops[0], end + 100 * Ms) << (stops[0] - end) / Ms << " ms after the end";

    // Only the ticks that land on an instant are shortened: the capture's
    // ticks keep their 500 ms, but for the one that comes to the end.
    std::vector<uint64_t> gaps = GapsWithin(Capturing);
    ASSERT_FALSE(gaps.empty());
    for (size_t i = 0; i + 1 < gaps.size(); ++i) EXPECT_EQ(500u, gaps[i]) << "gap " << i;
    EXPECT_LE(gaps.back(), 500u);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecorderExactStartPhase,
                         ::testing::Values(PhaseCase{"OnTheSecond", 0, 0}, PhaseCase{"JustAfter", 1, 0},
                                           PhaseCase{"MidTick", 250, 0}, PhaseCase{"JustBefore", 499, 0},
                                           PhaseCase{"WithALead", 137, 30}),
                         [](const ::testing::TestParamInfo<PhaseCase>& info) { return std::string(info.param.Name); });

// Back to back: the next reservation is due the moment the one before ends.
// Its press follows the stop within 100 ms, not a report tick later, and the
// stop is pressed once: the start waits for it rather than pressing again.
class RecorderBackToBack : public RecorderExactStart, public ::testing::WithParamInterface<PhaseCase> {};

TEST_P(RecorderBackToBack, NextPressFollowsTheStop) {
    const PhaseCase& c = GetParam();
    world.Clock.Advance(c.OffsetMs);
    ASSERT_EQ(0, Add("news.avi", At(11, 52), 0, 1, Once, 1));
    ASSERT_EQ(1, Add("next.avi", At(11, 53), 0, 1, Once, 2));
    const uint64_t end = Ticks(At(11, 53));  // of the first, the due of the second
    ASSERT_TRUE(world.RunUntil([&] { return Result(1) == Finished; }, 3000)) << world.Ui.Describe();
    ASSERT_TRUE(world.RunTicks(2));
    EXPECT_EQ(Finished, Result(0));

    const std::vector<uint64_t> stops = ClicksOn(SimStopButton);
    const std::vector<uint64_t> records = ClicksOn(SimRecordButton);
    ASSERT_EQ(2u, stops.size());
    ASSERT_EQ(2u, records.size());
    EXPECT_GE(stops[0], end);
    EXPECT_LE(stops[0], end + 100 * Ms);
    EXPECT_GE(records[1], stops[0]);
    EXPECT_LE(records[1], end + 100 * Ms) << (records[1] - end) / Ms << " ms after the end";
    std::vector<std::string> texts = world.LogTexts();
    EXPECT_EQ(1, Count(texts, Path("news_000.avi") + " 録画終了"));
    EXPECT_EQ(1, Count(texts, Path("next_000.avi") + " 録画開始"));
    EXPECT_TRUE(TempDir::Exists(Path("news_000.avi")));
    EXPECT_TRUE(TempDir::Exists(Path("next_000.avi")));
}

INSTANTIATE_TEST_SUITE_P(Cases, RecorderBackToBack,
                         ::testing::Values(PhaseCase{"OnTheSecond", 0, 0}, PhaseCase{"JustAfter", 1, 0},
                                           PhaseCase{"MidTick", 250, 0}, PhaseCase{"JustBefore", 499, 0}),
                         [](const ::testing::TestParamInfo<PhaseCase>& info) { return std::string(info.param.Name); });

// A tick whose own work runs past due: CaptureApp gone just before it, the
// relaunch and its wait end after due. The tick sleeps no more; the press
// follows the relaunch's last act (unticking the camera link) at once.
TEST_F(RecorderExactStart, PressFollowsARelaunchThatRanPastDue) {
    UncheckCamLink = 1;
    ASSERT_EQ(0, Add("news.avi", At(11, 52), 0, 1, Once));
    const uint64_t due = Ticks(At(11, 52));
    ASSERT_TRUE(RunToTickAt(TicksFileTime(due - 100 * Ms), 2000));
    VanishModel(&world.Model);
    ASSERT_TRUE(world.RunUntil([&] { return !ClicksOn(SimRecordButton).empty(); }, 20)) << world.Ui.Describe();
    const std::vector<uint64_t> camLink = ClicksOn(SimCamLinkCheckBox);
    ASSERT_EQ(2u, camLink.size());
    ASSERT_GT(camLink[1], due) << "the relaunch did not run past due";
    const uint64_t press = ClicksOn(SimRecordButton)[0];
    EXPECT_LT(press - camLink[1], 100 * Ms) << (press - camLink[1]) / Ms << " ms after the relaunch";
}

// After due, a tick that cannot go on (the record press finds no button, or
// CaptureApp will not start) tries again 500 ms later, not at once.
struct RetryCase {
    const char* Name;
    bool RefuseRecordClick;
    bool LaunchFails;
    int32_t State;  // the state the retries run in
};

class RecorderExactStartRetry : public RecorderExactStart, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(RecorderExactStartRetry, RetriesKeepTheirHalfSecond) {
    const RetryCase& c = GetParam();
    if (c.RefuseRecordClick) world.CaptureApp.RefusedClicks = 1u << SimRecordButton;
    if (c.LaunchFails) world.Model.Config.LaunchFailures = -1;
    ASSERT_EQ(0, Add("news.avi", At(11, 50, 30), 0, 1, Once));
    ASSERT_TRUE(world.RunUntilTime(At(11, 50, 40), 1000));
    std::vector<uint64_t> gaps = GapsWithin(c.State);
    ASSERT_GE(gaps.size(), 10u);
    for (uint64_t gap : gaps) EXPECT_GE(gap, 500u);
    EXPECT_EQ(0, world.Model.RecordingsStarted);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecorderExactStartRetry,
                         ::testing::Values(RetryCase{"RecordButtonNotFound", true, false, Starting},
                                           RetryCase{"CaptureAppWillNotStart", false, true, Idle}),
                         [](const ::testing::TestParamInfo<RetryCase>& info) { return std::string(info.param.Name); });

// A CaptureApp that takes 0.3-1.5 s over every message (never hung): the
// device check and the name are done ahead of the due, and the stop comes
// first at the end, so each costs at most the one read-back before the press.
// Back to back, the second press waits for the first's stop to be taken and
// its name to be entered, nothing more.
TEST_F(RecorderExactStart, SlowCaptureAppKeepsThePressesNearTheirInstants) {
    world.Model.Config.AnswerDelayMinMs = 300;
    world.Model.Config.AnswerDelayMaxMs = 1500;
    ASSERT_EQ(0, Add("news.avi", At(11, 52), 0, 1, Once, 1));
    ASSERT_EQ(1, Add("next.avi", At(11, 53), 0, 1, Once, 2));
    ASSERT_TRUE(world.RunUntil([&] { return Result(1) != NoResult && Result(1) != Recording; }, 3000))
        << world.Ui.Describe();
    ASSERT_TRUE(world.RunTicks(2));
    EXPECT_EQ(Finished, Result(0));
    EXPECT_EQ(Finished, Result(1)) << world.LogBytes();

    const std::vector<uint64_t> stops = ClicksOn(SimStopButton);
    const std::vector<uint64_t> records = ClicksOn(SimRecordButton);
    ASSERT_EQ(2u, stops.size());
    ASSERT_EQ(2u, records.size());
    const uint64_t due = Ticks(At(11, 52)), end = Ticks(At(11, 53)), last = Ticks(At(11, 54));
    EXPECT_LE(records[0], due + 1600 * Ms) << (records[0] - due) / Ms << " ms after the due";
    EXPECT_LE(stops[0], end + 100 * Ms) << (stops[0] - end) / Ms << " ms after the end";
    EXPECT_LE(records[1], end + 5000 * Ms) << (records[1] - end) / Ms << " ms after the due, back to back";
    EXPECT_LE(stops[1], last + 100 * Ms) << (stops[1] - last) / Ms << " ms after the end";
    ExpectLogTellsTheTruth();
}

}  // namespace
