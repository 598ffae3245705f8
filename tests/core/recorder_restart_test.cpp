// Restarts at their edges: a fault in the very second the recording began, a
// box that does not close at the first request, a stop button that cannot be
// pressed when the device goes, and the size watch across a restart.
#include <string>
#include <vector>

#include "tests/core/recorder_test_fixture.h"

namespace {

using RecorderRestart = RecorderTest;

enum QuickFault { SelfStop, Failure, BoxGoingOn };

struct QuickRestartCase {
    const char* Name;
    int32_t Sequence;  // SequenceNaming
    QuickFault Fault;
    const char* First;   // the file names, without the folder
    const char* Second;
};

class RecorderQuickRestart : public RecorderTest, public ::testing::WithParamInterface<QuickRestartCase> {};

// The start is pressed at 11:50:05.000 on the dot and the fault comes at the
// next tick, in the same second: the restart must not take the name of the
// file it replaces, or CaptureApp could not give either its full name.
TEST_P(RecorderQuickRestart, FaultInTheFirstSecondGetsANameOfItsOwn) {
    const QuickRestartCase& c = GetParam();
    SequenceNaming = c.Sequence;
    ASSERT_EQ(0, Add("news.avi", At(11, 50, 5), 0, 1, Once));
    ASSERT_TRUE(RunUntilState(Capturing, 100));
    ASSERT_EQ(Path(c.First) + " 録画開始", Last(world.LogTexts()));
    switch (c.Fault) {
    case SelfStop: StopRecordingBySelf(&world.Model); break;
    case Failure: FailRecording(&world.Model, "書き込みエラー"); break;
    case BoxGoingOn: ShowModelMessage(&world.Model, "ドロップフレーム"); break;
    }
    world.RunTicks(1);
    ASSERT_EQ(Capturing, CurrentRecorderState.load()) << world.Ui.Describe();
    EXPECT_EQ(Path(c.Second) + " 録画再開", Last(world.LogTexts()));
    FILETIME restart = TicksFileTime(Last(Trace).At);
    SYSTEMTIME at;
    ASSERT_TRUE(FileTimeToSystemTime(&restart, &at));
    EXPECT_EQ(5, at.wSecond) << "the restart was meant to fall in the start's second";

    ASSERT_TRUE(RunThroughReport(300));
    EXPECT_EQ(Path(c.Second) + " 録画終了", Last(world.LogTexts()));
    EXPECT_EQ(0, world.Model.RenameFailures);
    EXPECT_TRUE(TempDir::Exists(Path(c.First)));
    EXPECT_TRUE(TempDir::Exists(Path(c.Second)));
    // The whole minute but the first half second is in the second file.
    EXPECT_GT(TempDir::ReadAll(Path(c.Second)).size(), 50u * 100u);
    ExpectLogTellsTheTruth();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecorderQuickRestart,
    ::testing::Values(
        QuickRestartCase{"DateAndTimeSelfStop", 0, SelfStop, "news_20240501-115005.avi", "news_20240501-115005_01.avi"},
        QuickRestartCase{"DateAndTimeFailure", 0, Failure, "news_20240501-115005.avi", "news_20240501-115005_01.avi"},
        QuickRestartCase{"DateAndTimeBox", 0, BoxGoingOn, "news_20240501-115005.avi", "news_20240501-115005_01.avi"},
        QuickRestartCase{"SequenceSelfStop", 1, SelfStop, "news_000.avi", "news_001.avi"},
        QuickRestartCase{"SequenceFailure", 1, Failure, "news_000.avi", "news_001.avi"},
        QuickRestartCase{"SequenceBox", 1, BoxGoingOn, "news_000.avi", "news_001.avi"}),
    [](const ::testing::TestParamInfo<QuickRestartCase>& info) { return std::string(info.param.Name); });

// A stop that cannot be pressed when the device goes is owed, not forgotten:
// CaptureApp still records. It is pressed on the first tick it can be, by the
// next start while the device is away, or by the stop step when the end came
// first; the failure is logged once, and no record press is made meanwhile.
class RecorderOwedStop : public RecorderTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RecorderOwedStop, StopNotPressedAtADeviceLossIsPressedLater) {
    const bool refusedToTheEnd = GetParam();
    BeginCapture(2);  // 11:49 to 11:51
    world.RunTicks(4);
    world.CaptureApp.RefusedClicks = 1u << SimStopButton;
    LoseDevice(&world.Model);
    world.RunTicks(1);
    ASSERT_EQ(Resuming, CurrentRecorderState.load());
    EXPECT_EQ("停止ボタンを押せません", Last(world.LogTexts()));
    EXPECT_EQ("DV機器が切断されました", Last(world.LogTexts(), 1));
    if (refusedToTheEnd) {
        ASSERT_TRUE(RunUntilState(Ending, 300));
        EXPECT_EQ(SimRecording, world.Model.RecordState);
    }
    world.CaptureApp.RefusedClicks = 0;
    world.RunTicks(3);
    EXPECT_EQ(1, world.CaptureApp.Clicks[SimStopButton]);
    EXPECT_EQ(SimNotRecording, world.Model.RecordState) << "CaptureApp was left recording";
    EXPECT_TRUE(TempDir::Exists(Path("news_000.avi")));
    if (!refusedToTheEnd) {
        EXPECT_EQ(Resuming, CurrentRecorderState.load());
        RestoreDevice(&world.Model);
        ASSERT_TRUE(RunUntilState(Capturing, 10));
        EXPECT_EQ(Path("news_001.avi") + " 録画再開", Last(world.LogTexts()));
    }
    ASSERT_TRUE(world.RunUntil([&] { return Result() == Interrupted; }, 300));
    world.RunTicks(2);
    EXPECT_EQ(refusedToTheEnd ? 1 : 2, world.CaptureApp.Clicks[SimStopButton]);
    EXPECT_EQ(refusedToTheEnd ? 1 : 2, world.CaptureApp.Clicks[SimRecordButton]);
    EXPECT_EQ(1, Count(world.LogTexts(), "停止ボタンを押せません"));
    EXPECT_EQ(1, Count(world.LogTexts(), "DV機器が切断されました"));
    EXPECT_EQ(0, Count(world.LogTexts(), "停止ボタンを押しても録画が止まりません"));
}

INSTANTIATE_TEST_SUITE_P(Cases, RecorderOwedStop, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "RefusedToTheEnd" : "RefusedForATick");
                         });

// With the size watch on, every interruption ends the watch on the file cut
// off, so the next file is watched from its own start: a watch left on the
// old file, which no longer grows, would take the new one for a lost device.
TEST_F(RecorderRestart, SizeWatchFollowsTheNewFileAfterEveryKindOfRestart) {
    TrackFileSize = 1;
    BeginCapture(3);
    world.RunTicks(20);  // the watch is open and has sampled
    StopRecordingBySelf(&world.Model);
    world.RunTicks(30);
    ShowModelMessage(&world.Model, "ドロップフレーム");  // the recording goes on until the restart stops it
    world.RunTicks(30);
    FailRecording(&world.Model, "書き込みエラー");
    world.RunTicks(30);
    VanishModel(&world.Model);
    world.RunTicks(40);
    ASSERT_EQ(Capturing, CurrentRecorderState.load()) << world.Ui.Describe();
    std::vector<std::string> texts = world.LogTexts();
    EXPECT_EQ(0, Count(texts, "DV機器が切断されました"));
    EXPECT_EQ(Path("news_004.avi") + " 録画再開", Last(texts));
    ASSERT_TRUE(RunThroughReport(500));
    EXPECT_EQ(0, Count(world.LogTexts(), "DV機器が切断されました"));
    ExpectLogTellsTheTruth();
}

}  // namespace

namespace {

// A box that does not close at the first request, or not at all: its text is
// taken once, it interrupts once, and it is closed again on the ticks after
// without being logged again.
struct DeafBoxCase {
    const char* Name;
    int32_t Ignores;  // SC_CLOSEs the box answers but stays for
    bool Capturing;   // shown during a capture, else before the due
};

class RecorderDeafBox : public RecorderTest, public ::testing::WithParamInterface<DeafBoxCase> {};

TEST_P(RecorderDeafBox, TakenOnceClosedAsSoonAsItWill) {
    const DeafBoxCase& c = GetParam();
    world.Model.Config.BoxCloseIgnores = c.Ignores;
    if (c.Capturing) {
        BeginCapture(3);
        world.RunTicks(4);
    } else {
        ASSERT_EQ(0, Add("news.avi", At(11, 54), 0, 1, Once));
        world.RunTicks(1);
    }
    ShowModelMessage(&world.Model, "ドロップフレーム");
    world.RunTicks(40);
    const bool closes = c.Ignores < 100;
    if (closes) {
        EXPECT_EQ(nullptr, ModelFrontBox(&world.Model));
        EXPECT_EQ(c.Ignores + 1, world.CaptureApp.CloseRequests);
    } else {
        EXPECT_NE(nullptr, ModelFrontBox(&world.Model));
    }
    std::vector<std::string> texts = world.LogTexts();
    if (c.Capturing) {
        EXPECT_EQ(Capturing, CurrentRecorderState.load());
        ASSERT_EQ(4u, texts.size());
        EXPECT_EQ(0u, texts[2].find(Path("news_000.avi") + " 録画中断 "));  // after a round of close attempts
        EXPECT_NE(std::string::npos, texts[2].find("秒間 / ドロップフレーム"));
        EXPECT_EQ(Path("news_001.avi") + " 録画再開", Last(texts));
        EXPECT_EQ(2, world.CaptureApp.Clicks[SimRecordButton]);
    } else {
        EXPECT_EQ(1, Count(texts, "メッセージ / ドロップフレーム"));
        EXPECT_EQ(Idle, CurrentRecorderState.load());
    }
    world.Model.Config.BoxCloseIgnores = 0;
    world.RunTicks(2);
    EXPECT_EQ(nullptr, ModelFrontBox(&world.Model));
    EXPECT_EQ(texts, world.LogTexts());  // closing at last adds nothing
}

INSTANTIATE_TEST_SUITE_P(Cases, RecorderDeafBox,
                         ::testing::Values(DeafBoxCase{"FirstRequestWhileIdle", 1, false},
                                           DeafBoxCase{"FirstRequestWhileCapturing", 1, true},
                                           DeafBoxCase{"NeverWhileIdle", 1000000, false},
                                           DeafBoxCase{"NeverWhileCapturing", 1000000, true}),
                         [](const ::testing::TestParamInfo<DeafBoxCase>& info) { return std::string(info.param.Name); });

// A box that never closes holds one tick for a round of close requests, and
// each tick after for one: the box, known from that round, is not read or
// logged again.
TEST_F(RecorderRestart, BoxThatNeverClosesHoldsOneTickForARoundAndTheRestForOneRequest) {
    world.Model.Config.BoxCloseIgnores = 1000000;
    ASSERT_EQ(0, Add("news.avi", At(11, 54), 0, 1, Once));
    world.RunTicks(1);
    ShowModelMessage(&world.Model, "ドロップフレーム");
    world.RunTicks(1);
    EXPECT_EQ(100, world.CaptureApp.CloseRequests);
    world.RunTicks(3);
    EXPECT_EQ(103, world.CaptureApp.CloseRequests);
    EXPECT_EQ(1, Count(world.LogTexts(), "メッセージ / ドロップフレーム"));
}

// A stop asked for during the round of close requests ends it at once.
TEST_F(RecorderRestart, StopAskedForDuringTheRoundOfCloseRequestsEndsIt) {
    world.Model.Config.BoxCloseIgnores = 1000000;
    ASSERT_EQ(0, Add("news.avi", At(11, 54), 0, 1, Once));
    world.RunTicks(1);
    ShowModelMessage(&world.Model, "ドロップフレーム");
    HookSleeps([&](DWORD) {
        if (world.CaptureApp.CloseRequests == 5) StopRequested = 1;
    });
    world.RunTicks(1);
    EXPECT_EQ(5, world.CaptureApp.CloseRequests);
    EXPECT_EQ(1, Count(world.LogTexts(), "メッセージ / ドロップフレーム"));
}

}  // namespace

namespace {

// A start slower than the confirmation wait, in a CaptureApp that starts over
// at every press while a start is pending: no press is taken in time. Nothing
// is claimed, the reservation is missed for it, and the start CaptureApp
// makes of the last press after the end is stopped, not left running.
TEST_F(RecorderRestart, StartSlowerThanTheWaitThatEveryPressStartsOver) {
    world.Model.Config.RecordDelayMs = 12000;
    world.Model.Config.PendingClickRetakesName = TRUE;
    ASSERT_EQ(0, Add("news.avi", At(11, 50, 10), 0, 1, Once));
    ASSERT_TRUE(world.RunUntilTime(At(11, 51, 10), 400));
    EXPECT_EQ(0, world.Model.RecordingsStarted);
    EXPECT_GE(world.CaptureApp.Clicks[SimRecordButton], 5);
    ASSERT_TRUE(world.RunUntilTime(At(11, 51, 40), 400));
    EXPECT_EQ(Missed, Result());
    EXPECT_EQ(1, world.Model.RecordingsStarted);  // the last press, 12 s on
    EXPECT_EQ(SimNotRecording, world.Model.RecordState) << "CaptureApp was left recording";
    std::vector<std::string> texts = world.LogTexts();
    EXPECT_EQ(1, Count(texts, Path("news.avi") + " 録画未遂 2024-05-01 11:50 V-Osprin.exeが録画を開始しませんでした"));
    for (const std::string& text : texts) EXPECT_EQ(std::string::npos, text.find("録画開始")) << text;
    ExpectLogTellsTheTruth();
}

}  // namespace

namespace {

// A restart's press that CaptureApp has not taken when the recording is wound
// up at the end: a start it makes of it within a minute is stopped at once;
// one after that minute is CaptureApp's own.
struct LateTakeCase {
    const char* Name;
    int32_t TakenAfterMs;  // from the press
    bool Stopped;
};

class RecorderLateTakeAfterTheEnd : public RecorderTest, public ::testing::WithParamInterface<LateTakeCase> {};

TEST_P(RecorderLateTakeAfterTheEnd, WatchedForAMinute) {
    const LateTakeCase& c = GetParam();
    BeginCapture(3);  // to 11:52
    ASSERT_TRUE(world.RunUntilTime(At(11, 51, 50), 400));
    world.Model.Config.RecordDelayMs = c.TakenAfterMs;
    StopRecordingBySelf(&world.Model);
    ASSERT_TRUE(world.RunUntilTime(At(11, 55), 2000));
    EXPECT_EQ(Idle, CurrentRecorderState.load());
    EXPECT_EQ(2, world.Model.RecordingsStarted);
    EXPECT_EQ(c.Stopped ? 2 : 1, world.Model.RecordingsStopped);
    // Stopped before it got data, its file is gone and nothing of it logged.
    std::vector<std::string> names = {"Tarvolin.log", "news_000.avi"};
    if (!c.Stopped) names.push_back("news_001");
    EXPECT_EQ(names, world.Dir.Names());
    EXPECT_EQ((std::vector<std::string>{"V-Osprin.exe起動", Path("news_000.avi") + " 録画開始", "録画が停止されました",
                                        Path("news_000.avi") + " 録画終了"}),
              world.LogTexts());
}

INSTANTIATE_TEST_SUITE_P(Cases, RecorderLateTakeAfterTheEnd,
                         ::testing::Values(LateTakeCase{"HalfAMinuteLater", 30000, true},
                                           LateTakeCase{"JustInsideTheMinute", 57000, true},
                                           LateTakeCase{"AfterTheMinute", 90000, false}),
                         [](const ::testing::TestParamInfo<LateTakeCase>& info) { return std::string(info.param.Name); });

// A sleep of the PC inside that minute lengthens it by the sleep: CaptureApp
// slept too, and may make the start only once it wakes, past the minute.
TEST_F(RecorderRestart, SleepInsideTheMinuteOfALatePressLengthensIt) {
    BeginCapture(3);  // to 11:52
    ASSERT_TRUE(world.RunUntilTime(At(11, 51, 50), 400));
    world.Model.Config.RecordDelayMs = 30000;
    StopRecordingBySelf(&world.Model);
    world.Clock.ScheduleMachineSleep((2 * 60 + 10) * 1000, 55000, nullptr);  // 11:52:10 to 11:53:05
    ASSERT_TRUE(world.RunUntilTime(At(11, 55), 2000));
    EXPECT_EQ(2, world.Model.RecordingsStarted);
    EXPECT_EQ(2, world.Model.RecordingsStopped);
    EXPECT_EQ(SimNotRecording, world.Model.RecordState) << "the late start after the sleep was not stopped";
}

// An exit inside that minute leaves a stop in CaptureApp's queue behind the
// press it has not acted on: a CaptureApp that hangs with the start still to
// make, and so before it takes the stop, makes the late start and then stops
// it once it answers again.
TEST_F(RecorderRestart, ExitWhileALatePressMayBeTakenLeavesAStopBehindIt) {
    BeginCapture(3);  // to 11:52
    ASSERT_TRUE(world.RunUntilTime(At(11, 51, 50), 400));
    world.Model.Config.RecordDelayMs = 30000;
    StopRecordingBySelf(&world.Model);
    ASSERT_TRUE(world.RunUntilTime(At(11, 52, 5), 2000));
    ASSERT_EQ(Idle, CurrentRecorderState.load());
    ASSERT_EQ(SimStartPending, world.Model.RecordState);
    HangModel(&world.Model, world.Clock.ElapsedMs(), 60000);
    RecorderThreadId = 1234;
    StopRequested = 1;
    ASSERT_TRUE(world.RunUntil([&] { return Trace.back().Result == 0; }, 5));
    world.Clock.Advance(70000);  // it answers, and takes the stop behind the start
    EXPECT_EQ(SimNotRecording, world.Model.RecordState) << "CaptureApp was left recording after the exit";
}

// Once the watch has nothing of ours left to stop (the late start stopped, or
// the press taken before the end and stopped with the recording), a
// recording the user starts in CaptureApp within that minute is left alone.
struct UserAfterCase {
    const char* Name;
    int32_t TakenAfterMs;  // from the restart's press
    WORD UserSecond;       // of 11:52, when the user presses record
};

class RecorderUserRecordsAfterTheEnd : public RecorderTest, public ::testing::WithParamInterface<UserAfterCase> {};

TEST_P(RecorderUserRecordsAfterTheEnd, IsLeftAlone) {
    const UserAfterCase& c = GetParam();
    BeginCapture(3);  // to 11:52
    ASSERT_TRUE(world.RunUntilTime(At(11, 51, 50), 400));
    world.Model.Config.RecordDelayMs = c.TakenAfterMs;
    StopRecordingBySelf(&world.Model);
    ASSERT_TRUE(world.RunUntilTime(At(11, 52, c.UserSecond), 2000));
    EXPECT_EQ(Idle, CurrentRecorderState.load());
    EXPECT_EQ(2, world.Model.RecordingsStarted);
    EXPECT_EQ(2, world.Model.RecordingsStopped);
    const int stops = world.CaptureApp.Clicks[SimStopButton];
    world.Model.Config.RecordDelayMs = 0;
    ASSERT_TRUE(ModelSetText(&world.Model, SimFileNameBox, Path("mine.avi").c_str()));
    ASSERT_TRUE(PostModelClick(&world.Model, SimRecordButton));
    ASSERT_TRUE(world.RunUntilTime(At(11, 53, 30), 2000));
    EXPECT_EQ(SimRecording, world.Model.RecordState) << "the user's recording was stopped";
    EXPECT_EQ(stops, world.CaptureApp.Clicks[SimStopButton]);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecorderUserRecordsAfterTheEnd,
                         ::testing::Values(UserAfterCase{"LateStartStopped", 30000, 40},
                                           UserAfterCase{"TakenBeforeTheEnd", 8500, 20}),
                         [](const ::testing::TestParamInfo<UserAfterCase>& info) { return std::string(info.param.Name); });

}  // namespace
