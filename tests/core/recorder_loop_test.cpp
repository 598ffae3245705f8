// The recorder's loop: the choice of the next reservation, the countdown and
// the launch five minutes before, the states from due to the final line, the
// write-backs by Id, aborts and the end of the thread.
#include "tests/core/recorder_test_fixture.h"

namespace {

using RecorderLoop = RecorderTest;

TEST_F(RecorderLoop, EmptyTableShowsNoReservationAndLaunchesNothing) {
    world.RunTicks(3);
    EXPECT_EQ(std::string(TitlePrefix) + " 予約なし", world.Ui.LastTitle());
    EXPECT_EQ(3u, world.Ui.Texts(UiSetTitle).size());
    EXPECT_EQ(0, world.CaptureApp.Launches);
    EXPECT_EQ(Idle, CurrentRecorderState.load());
    EXPECT_EQ(0u, CurrentReservation.Id);
}

// 12:00:00 with a 30 s lead and 60 minutes: launch at the first tick after
// 11:54:30, Starting at the first tick at or after 11:59:30, the press one tick
// later, the end at the first tick at or after 13:00:00, then the final line.
TEST_F(RecorderLoop, LeadLaunchPressAndEndComeAtTheirTicks) {
    world.Ui.MainWindowVisible = FALSE;
    ASSERT_EQ(0, Add("news.avi", At(12, 0), 30, 60, Once, 7));
    world.RunTicks(1);
    EXPECT_EQ(Title("開始まで 0時間 9分 30秒"), world.Ui.LastTitle());
    EXPECT_EQ(world.Ui.LastTitle(), Last(world.Ui.Texts(UiSetTrayTip)));

    ASSERT_TRUE(world.RunUntil([&] { return world.CaptureApp.Launches > 0; }, 1000));
    const TickTrace launch = Last(Trace);
    EXPECT_GT(launch.At, Ticks(At(11, 54, 30)));
    EXPECT_LE(launch.At, Ticks(At(11, 54, 30)) + 5000000);  // the first such tick
    EXPECT_EQ(Idle, launch.After);

    ASSERT_TRUE(RunUntilState(Starting, 1000));
    const TickTrace starting = Last(Trace);
    EXPECT_GE(starting.At, Ticks(At(11, 59, 30)));
    EXPECT_LT(Last(Trace, 1).At, Ticks(At(11, 59, 30)));
    EXPECT_EQ(0, world.CaptureApp.Clicks[SimRecordButton]);

    world.RunTicks(1);
    EXPECT_EQ(Capturing, CurrentRecorderState.load());
    EXPECT_EQ(1, world.CaptureApp.Clicks[SimRecordButton]);
    EXPECT_EQ((DWORD)(Once | Recording), world.ReadReservation(0).KindAndResult);

    world.RunTicks(1);
    EXPECT_EQ(0u, world.Ui.LastTitle().find(Title("録画中 0時間 0分 ")));
    EXPECT_NE(std::string::npos, world.Ui.LastTitle().find(" / 残り 1時間 0分 "));
    EXPECT_GT(RemainingSeconds.load(), 3600);

    ASSERT_TRUE(RunUntilState(Reporting, 10000));
    const TickTrace end = Last(Trace);
    EXPECT_GE(end.At, Ticks(At(13, 0)));
    EXPECT_LT(Last(Trace, 1).At, Ticks(At(13, 0)));
    EXPECT_EQ(Title("録画終了"), world.Ui.LastTitle());
    // The last capture tick: over an hour recorded (the lead too), less than a second left.
    const int into = FirstTickInto(Capturing);
    ASSERT_GE(into, 0);
    const int32_t e = (int32_t)((Last(Trace, 1).At - Trace[into].At) / TicksPerSecond);
    ASSERT_GT(e, 3600);
    EXPECT_EQ(Title("録画中 1時間 0分 " + std::to_string(e - 3600) + "秒 / 残り 0時間 0分 0秒"),
              Last(world.Ui.Texts(UiSetTitle), 1));
    EXPECT_EQ(0, RemainingSeconds.load());
    EXPECT_EQ((DWORD)(Once | Finished), world.ReadReservation(0).KindAndResult);
    EXPECT_EQ(Ticks(At(12, 0)), Ticks(world.ReadReservation(0).Start));

    world.RunTicks(1);
    EXPECT_EQ(Idle, CurrentRecorderState.load());  // Completed turned into Idle in the same tick
    EXPECT_EQ(std::string(TitlePrefix) + " 予約なし", world.Ui.LastTitle());
    EXPECT_EQ(0u, CurrentReservation.Id);

    std::vector<std::string> lines = world.LogLines();
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("[2024-05-01 11:54:30] V-Osprin.exe起動", lines[0]);
    EXPECT_EQ(0u, lines[1].find("[2024-05-01 11:59:3"));
    EXPECT_EQ(Path("news_000.avi") + " 録画開始", lines[1].substr(22));
    EXPECT_EQ("[2024-05-01 13:00:00] " + Path("news_000.avi") + " 録画終了", lines[2]);

    EXPECT_TRUE(TempDir::Exists(Path("news_000.avi")));
    EXPECT_FALSE(TempDir::Exists(Path("news_000")));
    EXPECT_EQ(1, world.CaptureApp.Clicks[SimStopButton]);
    EXPECT_EQ((std::vector<int32_t>{1, 0}), world.Ui.Values(UiEnableAbortButton));
    EXPECT_EQ((std::vector<int32_t>{0, 0}), world.Ui.Values(UiRefreshRow));
    EXPECT_EQ((std::vector<int32_t>{0}), world.Ui.Values(UiDeselectRow));
}

TEST_F(RecorderLoop, StartUpInsideTheWindowRecordsTheTimeLeft) {
    SequenceNaming = 0;
    ASSERT_EQ(0, Add("news.avi", At(11, 45), 0, 10, Once));
    world.RunTicks(1);
    EXPECT_EQ(Title("開始まで - 0時間 5分 0秒"), world.Ui.LastTitle());
    EXPECT_EQ(Starting, CurrentRecorderState.load());
    EXPECT_EQ(1, world.CaptureApp.Launches);

    ASSERT_TRUE(RunThroughReport(2000));
    int countdownsPast = 0;
    for (const std::string& title : world.Ui.Texts(UiSetTitle))
        countdownsPast += title.find("開始まで - ") != std::string::npos;
    EXPECT_EQ(1, countdownsPast);
    // The press came in the second tick, within 11:50:00: the name carries
    // its second. The five minutes before are lost, which the log and the outcome say.
    std::vector<std::string> texts = world.LogTexts();
    ASSERT_EQ(4u, texts.size());
    EXPECT_EQ(Path("news_20240501-115000.avi") + " 録画開始", texts[1]);
    EXPECT_EQ(Path("news_20240501-115000.avi") + " 録画開始が予定より300.3秒遅れました", texts[2]);
    EXPECT_EQ(Path("news_20240501-115000.avi") + " 録画終了", texts[3]);
    EXPECT_TRUE(TempDir::Exists(Path("news_20240501-115000.avi")));
    EXPECT_EQ((DWORD)(Once | Interrupted), world.ReadReservation(0).KindAndResult);
}

// 2100-05-01 is 27,758 days after 2024-05-01: more seconds than 32 bits hold,
// and the hours still count up, not round to negative numbers.
TEST_F(RecorderLoop, CountdownToAStartDecadesAheadKeepsItsHours) {
    ASSERT_EQ(0, Add("far.avi", LocalTime(2100, 5, 1, 11, 50, 0), 0, 30, Once));
    world.RunTicks(1);
    EXPECT_EQ(Title("開始まで 666192時間 0分 0秒", "far.avi"), world.Ui.LastTitle());
}

// Hours count on past a day in the statuses of a recording too; minutes and
// seconds stay within 0-59. It ends tomorrow at 12:49; the first press is not
// taken, the second is.
TEST_F(RecorderLoop, HoursRunPastADayWhileRecording) {
    world.Model.Config.RecordDelayMs = -1;
    ASSERT_EQ(0, Add("news.avi", At(11, 49), 0, 1500, Once));
    world.RunTicks(2);
    ASSERT_EQ(1, CaptureIdle);
    world.Model.Config.RecordDelayMs = 0;
    world.RunTicks(1);
    ASSERT_EQ(Capturing, CurrentRecorderState.load());
    EXPECT_EQ(0u, world.Ui.LastTitle().find(Title("DV機器未接続 / 残り 24時間 58分 "))) << world.Ui.LastTitle();
    world.RunTicks(1);
    EXPECT_EQ(0u, world.Ui.LastTitle().find(Title("録画中 0時間 0分 "))) << world.Ui.LastTitle();
    EXPECT_NE(std::string::npos, world.Ui.LastTitle().find(" / 残り 24時間 58分 ")) << world.Ui.LastTitle();
}

// Its occurrence of today ends at 11:50:00, the first tick itself: an end at
// now has gone by, so it is stepped on to tomorrow.
TEST_F(RecorderLoop, DailyFoundPastItsEndIsMissedAdvancedAndChosenNextTick) {
    ASSERT_EQ(0, Add("daily.avi", LocalTime(2024, 4, 28, 11, 20), 0, 30, Daily | Finished));
    world.RunTicks(1);
    Reservation r = world.ReadReservation(0);
    EXPECT_EQ((DWORD)(Daily | Missed), r.KindAndResult);
    EXPECT_EQ(Ticks(LocalTime(2024, 5, 2, 11, 20)), Ticks(r.Start));
    EXPECT_EQ((std::vector<int32_t>{0}), world.Ui.Values(UiRefreshRow));
    EXPECT_EQ(std::string(TitlePrefix) + " 予約なし", world.Ui.LastTitle());

    world.RunTicks(1);
    EXPECT_EQ(Title("開始まで 23時間 29分 59秒", "daily.avi"), world.Ui.LastTitle());
    EXPECT_EQ((DWORD)(Daily | Missed), world.ReadReservation(0).KindAndResult);
    EXPECT_EQ(1u, world.Ui.Values(UiRefreshRow).size());
}

// The instants themselves. A tick at exactly due starts, with nothing left of
// the countdown; a tick at exactly the end is no longer recording time, in
// Starting (no press, no device status) as in Capturing.
struct InstantCase {
    const char* Name;
    int32_t RecordDelayMs;  // -1: the press is never confirmed
    WORD Hour, Minute;      // the tick; the reservation runs from 11:50 to 11:52
    int32_t StateAfter;
    std::vector<std::string> Statuses;  // the titles of that tick
};

class RecorderInstant : public RecorderTest, public ::testing::WithParamInterface<InstantCase> {};

TEST_P(RecorderInstant, TheTickAtTheInstantActsOnIt) {
    const InstantCase& c = GetParam();
    world.Model.Config.RecordDelayMs = c.RecordDelayMs;
    ASSERT_EQ(0, Add("news.avi", At(11, 50), 0, 2, Once));
    ASSERT_TRUE(RunToTickAt(At(c.Hour, c.Minute), 400));
    const size_t before = world.Ui.Texts(UiSetTitle).size();
    world.RunTicks(1);
    EXPECT_EQ(Ticks(At(c.Hour, c.Minute)), Last(Trace).At);
    EXPECT_EQ(c.StateAfter, Last(Trace).After);
    std::vector<std::string> titles = world.Ui.Texts(UiSetTitle), expected;
    for (const std::string& status : c.Statuses) expected.push_back(Title(status));
    EXPECT_EQ(expected, std::vector<std::string>(titles.begin() + (long)before, titles.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecorderInstant,
    ::testing::Values(InstantCase{"DueNow", 0, 11, 50, Starting, {"開始まで 0時間 0分 0秒"}},
                      InstantCase{"EndNowWhileStarting", -1, 11, 52, Idle, {}},
                      InstantCase{"EndNowWhileCapturing", 0, 11, 52, Reporting, {"録画終了"}}),
    [](const ::testing::TestParamInfo<InstantCase>& info) { return std::string(info.param.Name); });

// Which record the choice takes, one tick each.
struct ChoiceCase {
    const char* Name;
    DWORD KindA, KindB;  // two records of one hour, A at 12:30 and B at StartB
    WORD HourB, MinuteB;
    DWORD ChosenId;      // 0: none
};

class RecorderChoice : public RecorderTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(RecorderChoice, TakesTheEarliestPendingRecord) {
    const ChoiceCase& c = GetParam();
    Add("a.avi", At(12, 30), 0, 60, c.KindA, 1);
    Add("b.avi", At(c.HourB, c.MinuteB), 0, 60, c.KindB, 2);
    world.RunTicks(1);
    EXPECT_EQ(c.ChosenId, CurrentReservation.Id);
    if (!c.ChosenId) {
        EXPECT_EQ('\0', CurrentReservation.FileName[0]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecorderChoice,
    ::testing::Values(ChoiceCase{"EqualStartsLowerIndexWins", Once, Once, 12, 30, 1},
                      ChoiceCase{"EarlierStartWins", Daily, Weekend, 12, 10, 2},
                      ChoiceCase{"EndingAtTheTickIsMissed", Once, Once, 10, 50, 1},  // B ends at 11:50:00
                      ChoiceCase{"DisabledIsSkipped", Once, Disabled, 12, 0, 1},
                      ChoiceCase{"OnceWithAResultIsSettled", Once, Once | Stopped, 12, 0, 1},
                      ChoiceCase{"RepeatingWithAResultIsChosen", Once, Monday | Finished, 12, 0, 2},
                      ChoiceCase{"NothingPending", Disabled, Once | Missed, 12, 0, 0}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.Name); });

// Records that can never move on: a kind above 13 and a Start the calendar
// cannot hold. Missed once, never stepped, never chosen, and the choice ends.
TEST_F(RecorderLoop, RecordsThatCannotAdvanceAreMissedOnceAndSettled) {
    Add("odd.avi", LocalTime(2024, 4, 1, 10, 0), 0, 30, 14, 1);
    Reservation huge = MakeRecord(Path("huge.avi"), TicksFileTime(~0ull - 10 * TicksPerMinute), 0, 30, Daily, 2);
    world.AddReservation(huge);  // its end wraps round to a past instant
    Add("later.avi", At(12, 0), 0, 30, (DWORD)0x10000 | Daily, 3);  // high kind bits: unknown, but ahead
    world.RunTicks(3);
    EXPECT_EQ((DWORD)(14 | Missed), world.ReadReservation(0).KindAndResult);
    EXPECT_EQ(Ticks(LocalTime(2024, 4, 1, 10, 0)), Ticks(world.ReadReservation(0).Start));
    EXPECT_EQ((DWORD)(Daily | Missed), world.ReadReservation(1).KindAndResult);
    EXPECT_EQ(Ticks(huge.Start), Ticks(world.ReadReservation(1).Start));
    EXPECT_EQ((std::vector<int32_t>{0, 1}), world.Ui.Values(UiRefreshRow));  // first tick only
    EXPECT_EQ(3u, CurrentReservation.Id);  // an unknown kind still ahead is recorded once
}

// A stop request that comes while CaptureApp is being started ends the
// launch there: the reservation due in that tick is not started, the log
// claims neither a launch nor a failed one, and the thread ends.
TEST_F(RecorderLoop, StopRequestedDuringTheLaunchStartsNothing) {
    ASSERT_EQ(0, Add("news.avi", At(11, 49), 0, 10, Once));
    RecorderThreadId = 1234;
    StopRequested = 1;
    world.RunTicks(1);
    EXPECT_EQ(1, world.CaptureApp.Launches);
    EXPECT_EQ(nullptr, CaptureAppWindow);
    EXPECT_EQ(std::vector<std::string>{}, world.LogTexts());
    EXPECT_EQ(0, Last(Trace).Result);
    EXPECT_EQ(Idle, CurrentRecorderState.load());
    EXPECT_EQ(std::vector<int32_t>{}, world.Ui.Values(UiEnableAbortButton));
    EXPECT_EQ((DWORD)Once, world.ReadReservation(0).KindAndResult);
}

TEST_F(RecorderLoop, StopRequestedInIdleEndsAfterTheSleep) {
    RecorderThreadId = 1234;
    StopRequested = 1;
    uint64_t before = world.Clock.ElapsedMs();
    RunRecorder(&world.Ports);
    EXPECT_EQ(0u, RecorderThreadId.load());
    EXPECT_EQ(500u, world.Clock.ElapsedMs() - before);
    EXPECT_EQ(0, AbortRequested.load());
}

// Stop during a capture: the next tick presses stop and writes Stopped, the
// one after logs the final line and does the Idle step, and the thread ends.
TEST_F(RecorderLoop, StopRequestedDuringCaptureWindsUpThenEnds) {
    BeginCapture();
    RecorderThreadId = 1234;
    StopRequested = 1;
    world.RunTicks(1);
    EXPECT_EQ(1, Last(Trace).Result);
    EXPECT_EQ(1, AbortRequested.load());
    world.RunTicks(1);
    EXPECT_EQ(Reporting, CurrentRecorderState.load());
    EXPECT_EQ(Title("録画中止"), world.Ui.LastTitle());
    EXPECT_EQ((DWORD)(Once | Stopped), world.ReadReservation(0).KindAndResult);
    world.RunTicks(1);
    EXPECT_EQ(0, Last(Trace).Result);
    EXPECT_EQ(0u, RecorderThreadId.load());
    EXPECT_EQ(Path("news_000.avi") + " 録画中止", Last(world.LogTexts()));
    EXPECT_TRUE(TempDir::Exists(Path("news_000.avi")));
}

// CaptureApp gone for good while the program exits: the recording is wound up
// without it and the thread ends instead of relaunching for ever.
TEST_F(RecorderLoop, StopRequestedWhileRelaunchKeepsFailingEndsTheThread) {
    BeginCapture();
    world.Model.Config.LaunchFailures = -1;
    VanishModel(&world.Model);
    world.RunTicks(1);
    ASSERT_EQ(Relaunching, CurrentRecorderState.load());
    RecorderThreadId = 1234;
    StopRequested = 1;
    world.RunTicks(1);  // fails again; the sleep's end sees the request
    ASSERT_TRUE(world.RunUntil([&] { return Last(Trace).Result == 0; }, 5));
    EXPECT_EQ(0u, RecorderThreadId.load());
    EXPECT_EQ(Completed, CurrentRecorderState.load());
    EXPECT_EQ((DWORD)(Once | Stopped), world.ReadReservation(0).KindAndResult);
    std::vector<std::string> texts = world.LogTexts();
    EXPECT_EQ(Path("news_000.avi") + " 録画中止", Last(texts));
    EXPECT_EQ("V-Osprin.exe起動失敗", Last(texts, 1));
    EXPECT_EQ(0, Last(world.Ui.Values(UiEnableAbortButton)));
    EXPECT_EQ(1, Last(world.Ui.Values(UiEnableEditorFields)));
    EXPECT_EQ(0, world.CaptureApp.ClickMisses);  // no stop pressed into nothing
}

// Stop during the capture's wind-up when another reservation is already due:
// the Idle step after the final line takes it, so it is wound up as aborted
// (Ending, then the stop step) before the thread may end.
TEST_F(RecorderLoop, StopRequestedDuringCaptureWindsUpADueReservationFirst) {
    BeginCapture();
    ASSERT_EQ(1, Add("later.avi", At(11, 49, 30), 0, 30, Once, 2));  // already due
    RecorderThreadId = 1234;
    StopRequested = 1;
    const size_t from = Trace.size();
    ASSERT_TRUE(world.RunUntil([&] { return Last(Trace).Result == 0; }, 10));
    std::vector<int32_t> states, results;
    for (size_t i = from; i < Trace.size(); ++i) {
        states.push_back(Trace[i].After);
        results.push_back(Trace[i].Result);
    }
    EXPECT_EQ((std::vector<int32_t>{Capturing, Reporting, Starting, Ending, Completed}), states);
    EXPECT_EQ((std::vector<int32_t>{1, 1, 1, 1, 0}), results);
    EXPECT_EQ(0u, RecorderThreadId.load());
    EXPECT_EQ((DWORD)(Once | Stopped), world.ReadReservation(0).KindAndResult);
    EXPECT_EQ((DWORD)(Once | Stopped), world.ReadReservation(1).KindAndResult);
    EXPECT_EQ(1, world.CaptureApp.Clicks[SimRecordButton]);  // later.avi is never pressed for
    EXPECT_EQ(Path("news_000.avi") + " 録画中止", Last(world.LogTexts()));
    EXPECT_EQ((std::vector<int32_t>{1, 0, 1, 0}), world.Ui.Values(UiEnableAbortButton));
    EXPECT_EQ(Title("録画中止", "later.avi"), world.Ui.LastTitle());
}

// A stop request (or an abort) that arrives during the sleep of a tick in
// Starting, Resuming or Ending: the recording is wound up as aborted through
// Ending and the stop step, which presses stop only when CaptureApp is not
// known idle; on a stop request the thread then ends from Completed.
struct WindUpCase {
    const char* Name;
    int32_t State;       // the state the request finds
    bool Stop;           // StopRequested; else AbortRequested alone
    bool FinalLine;      // the stop step logs "録画中止" for an interruption never resumed
    std::vector<int32_t> After;  // the states the ticks after the request leave
};

class RecorderWindUp : public RecorderTest, public ::testing::WithParamInterface<WindUpCase> {};

TEST_P(RecorderWindUp, EndsAsStoppedThroughEnding) {
    const WindUpCase& c = GetParam();
    size_t requestTick = 0;
    HookSleeps([&](DWORD ms) {
        // The tick's own sleep: 500 ms, or none after the tick in which due
        // came. No wait inside a tick is 0 ms long.
        if ((ms != 500 && ms != 0) || requestTick || CurrentRecorderState != c.State) return;
        requestTick = Trace.size() + 1;  // the tick now sleeping is traced when it returns
        if (c.Stop) {
            RecorderThreadId = 1234;
            StopRequested = 1;
        } else {
            AbortRequested = 1;
        }
    });
    if (c.State == Starting) {
        ASSERT_EQ(0, Add("news.avi", At(11, 49), 0, 2, Once));
    } else {
        BeginCapture(2);  // ends at 11:51
        LoseDevice(&world.Model);  // Resuming, with CaptureApp known idle, until the end: then Ending
    }
    ASSERT_TRUE(world.RunUntil([&] { return requestTick && Trace.size() >= requestTick + c.After.size(); }, 300));
    ASSERT_EQ(c.State, Trace[requestTick - 1].After);
    std::vector<int32_t> after, results;
    for (size_t i = requestTick; i < Trace.size(); ++i) {
        after.push_back(Trace[i].After);
        results.push_back(Trace[i].Result);
    }
    EXPECT_EQ(c.After, after);
    EXPECT_EQ(1, Trace[requestTick - 1].Result);
    EXPECT_EQ(1, AbortRequested.load());
    EXPECT_EQ((DWORD)(Once | Stopped), world.ReadReservation(0).KindAndResult);
    // From Starting the stop step presses stop (CaptureApp is not known idle);
    // after the device loss only the press at the loss was made.
    EXPECT_EQ(1, world.CaptureApp.Clicks[SimStopButton]);
    EXPECT_EQ(Title("録画中止"), world.Ui.LastTitle());
    EXPECT_EQ(0, Last(world.Ui.Values(UiEnableAbortButton)));
    EXPECT_EQ(1, Last(world.Ui.Values(UiEnableEditorFields)));
    EXPECT_EQ(0, RemainingSeconds.load());
    std::string last = Last(world.LogTexts());
    EXPECT_EQ(c.FinalLine, last == Path("news_000.avi") + " 録画中止") << last;
    if (c.Stop) {
        std::vector<int32_t> expected(c.After.size(), 1);
        expected.back() = 0;
        EXPECT_EQ(expected, results);
        EXPECT_EQ(0u, RecorderThreadId.load());
    } else {
        EXPECT_EQ(std::vector<int32_t>(c.After.size(), 1), results);
        world.RunTicks(1);
        EXPECT_EQ(Idle, CurrentRecorderState.load());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecorderWindUp,
    ::testing::Values(WindUpCase{"StopInStarting", Starting, true, false, {Ending, Completed}},
                      WindUpCase{"StopInResuming", Resuming, true, true, {Ending, Completed}},
                      WindUpCase{"StopInEnding", Ending, true, true, {Completed}},
                      WindUpCase{"AbortInResuming", Resuming, false, true, {Ending, Completed}}),
    [](const ::testing::TestParamInfo<WindUpCase>& info) { return std::string(info.param.Name); });

TEST_F(RecorderLoop, AbortInStartingBeforeAnyPressIsConfirmed) {
    world.Model.Config.RecordDelayMs = -1;  // the press is never confirmed
    ASSERT_EQ(0, Add("news.avi", At(11, 49), 0, 10, Once));
    world.RunTicks(2);
    ASSERT_EQ(Starting, CurrentRecorderState.load());
    ASSERT_EQ(1, CaptureIdle);
    AbortRequested = 1;
    world.RunTicks(1);
    EXPECT_EQ(Ending, CurrentRecorderState.load());
    world.RunTicks(1);
    EXPECT_EQ(Completed, CurrentRecorderState.load());
    EXPECT_EQ(0, world.CaptureApp.Clicks[SimStopButton]);  // known idle: nothing to stop
    EXPECT_EQ((DWORD)(Once | Stopped), world.ReadReservation(0).KindAndResult);
    EXPECT_EQ(Title("録画中止"), world.Ui.LastTitle());
    EXPECT_EQ((std::vector<std::string>{"V-Osprin.exe起動"}), world.LogTexts());
}

// An abort during the 10-second confirmation wait ends the wait at once.
TEST_F(RecorderLoop, AbortDuringTheConfirmationWaitEndsIt) {
    world.Model.Config.RecordDelayMs = -1;
    ASSERT_EQ(0, Add("news.avi", At(11, 49), 0, 10, Once));
    world.RunTicks(1);
    HookSleeps([&](DWORD ms) {
        if (ms == 100 && world.CaptureApp.Clicks[SimRecordButton] > 0) AbortRequested = 1;
    });
    uint64_t before = world.Clock.ElapsedMs();
    world.RunTicks(1);
    EXPECT_LT(world.Clock.ElapsedMs() - before, 1000u);
    EXPECT_EQ(Starting, CurrentRecorderState.load());
    EXPECT_EQ(0, CaptureIdle);
    world.RunTicks(2);
    EXPECT_EQ(Completed, CurrentRecorderState.load());
    EXPECT_EQ(1, world.CaptureApp.Clicks[SimStopButton]);  // not known idle: stop is pressed
    EXPECT_EQ((DWORD)(Once | Stopped), world.ReadReservation(0).KindAndResult);
}

TEST_F(RecorderLoop, AbortDuringCaptureStopsAndReports) {
    BeginCapture();
    world.RunTicks(10);
    AbortRequested = 1;
    world.RunTicks(1);
    EXPECT_EQ(Reporting, CurrentRecorderState.load());
    EXPECT_EQ((DWORD)(Once | Stopped), world.ReadReservation(0).KindAndResult);
    world.RunTicks(1);
    EXPECT_EQ(Idle, CurrentRecorderState.load());
    EXPECT_EQ((std::vector<std::string>{"V-Osprin.exe起動", Path("news_000.avi") + " 録画開始",
                                        Path("news_000.avi") + " 録画中止"}),
              world.LogTexts());
    EXPECT_TRUE(TempDir::Exists(Path("news_000.avi")));
}

// An abort while CaptureApp is being relaunched is cleared when it runs again.
TEST_F(RecorderLoop, AbortWhileRelaunchingIsClearedAndTheRecordingResumes) {
    BeginCapture();
    world.Model.Config.LaunchFailures = 2;
    VanishModel(&world.Model);
    world.RunTicks(1);
    ASSERT_EQ(Relaunching, CurrentRecorderState.load());
    AbortRequested = 1;
    ASSERT_TRUE(RunUntilState(Capturing, 10));
    EXPECT_EQ(0, AbortRequested.load());
    ASSERT_TRUE(RunThroughReport(3000));
    EXPECT_EQ((DWORD)(Once | Interrupted), world.ReadReservation(0).KindAndResult);
    EXPECT_EQ(2, Count(world.LogTexts(), "V-Osprin.exe起動失敗"));
}

TEST_F(RecorderLoop, LengthChangedMidCaptureMovesTheEnd) {
    BeginCapture(60);
    world.RunTicks(4);
    CurrentReservation.LengthMinutes = 0;  // the editor's Change for the running reservation
    world.RunTicks(1);
    EXPECT_EQ(Reporting, CurrentRecorderState.load());  // 11:50 + 0 minutes has passed
    EXPECT_EQ((DWORD)(Once | Finished), world.ReadReservation(0).KindAndResult);
}

// The write-backs find the record by its Id wherever it has moved, and write
// nothing once it has gone; the recording runs to its end either way.
class RecorderWriteBack : public RecorderTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RecorderWriteBack, FollowsTheIdOrWritesNothing) {
    const bool deleted = GetParam();
    BeginCapture(2);
    if (deleted) {
        ASSERT_TRUE(RemoveRecord(&Reservations, 0, nullptr));
    } else {
        Reservation other = MakeRecord(Path("other.avi"), At(20, 0), 0, 10, Once, 99);
        ASSERT_TRUE(InsertRecord(&Reservations, &other, 0));
    }
    size_t effects = world.Ui.Effects.size();
    ASSERT_TRUE(RunUntilState(Reporting, 300));
    std::vector<int32_t> rows;
    for (size_t i = effects; i < world.Ui.Effects.size(); ++i)
        if (world.Ui.Effects[i].Kind == UiRefreshRow || world.Ui.Effects[i].Kind == UiDeselectRow)
            rows.push_back(world.Ui.Effects[i].Value);
    if (deleted) {
        EXPECT_TRUE(rows.empty());
        EXPECT_EQ(0, world.ReservationCount());
    } else {
        EXPECT_EQ((std::vector<int32_t>{1, 1}), rows);
        EXPECT_EQ((DWORD)(Once | Finished), world.ReadReservation(1).KindAndResult);
        EXPECT_EQ((DWORD)Once, world.ReadReservation(0).KindAndResult);
    }
    world.RunTicks(1);
    EXPECT_EQ(Path("news_000.avi") + " 録画終了", Last(world.LogTexts()));
    EXPECT_TRUE(TempDir::Exists(Path("news_000.avi")));
}

INSTANTIATE_TEST_SUITE_P(Cases, RecorderWriteBack, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Deleted" : "MovedByAnInsert");
                         });

// The Recording write-back reaches the editor's copy when the editor holds
// that record, and the confirmed start locks the editor's fields only when it
// holds that record and its Change button is enabled.
struct EditorCase {
    const char* Name;
    int32_t Index;  // the editor's record: 0 is the recorded one (Id 1), 1 another (Id 2)
    BOOL ChangeEnabled;
    DWORD KindAndResult;  // the editor's copy afterwards
    std::vector<int32_t> Fields;
};

class RecorderEditor : public RecorderTest, public ::testing::WithParamInterface<EditorCase> {};

TEST_P(RecorderEditor, FollowsTheRecordItHolds) {
    const EditorCase& c = GetParam();
    ASSERT_EQ(0, Add("news.avi", At(11, 49), 0, 10, Once, 1));
    ASSERT_EQ(1, Add("other.avi", At(20, 0), 0, 10, Once, 2));
    EditorIndex = c.Index;
    EditorRecord = world.ReadReservation(c.Index);
    world.Ui.ChangeEnabled = c.ChangeEnabled;
    world.RunTicks(2);
    ASSERT_EQ(Capturing, CurrentRecorderState.load());
    EXPECT_EQ(c.KindAndResult, EditorRecord.KindAndResult);
    EXPECT_EQ(c.Fields, world.Ui.Values(UiEnableEditorFields));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecorderEditor,
    ::testing::Values(EditorCase{"ThisRecord", 0, TRUE, Once | Recording, {0}},
                      EditorCase{"ThisRecordChangeDisabled", 0, FALSE, Once | Recording, {}},
                      EditorCase{"AnotherRecord", 1, TRUE, Once, {}}),
    [](const ::testing::TestParamInfo<EditorCase>& info) { return std::string(info.param.Name); });

// A repeating reservation moves on to its next occurrence when it ends.
TEST_F(RecorderLoop, RepeatingReservationAdvancesAfterItsRecording) {
    ASSERT_EQ(0, Add("news.avi", At(11, 50), 0, 1, MondayToFriday));  // a Wednesday
    ASSERT_TRUE(RunThroughReport(500));
    Reservation r = world.ReadReservation(0);
    EXPECT_EQ((DWORD)(MondayToFriday | Finished), r.KindAndResult);
    EXPECT_EQ(Ticks(LocalTime(2024, 5, 2, 11, 50)), Ticks(r.Start));
}

}  // namespace
