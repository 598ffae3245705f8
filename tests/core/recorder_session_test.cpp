// The recording session against the simulated CaptureApp: message boxes,
// CaptureApp stopping, losing the device or vanishing, the size watch, the
// camera-link step, both control layouts, output names and long log lines.
#include <tuple>

#include "platform/text.h"
#include "platform/win32.h"
#include "tests/core/recorder_test_fixture.h"

namespace {

using RecorderSession = RecorderTest;

// A reservation due within five minutes: the first tick launches CaptureApp.
void LaunchForSoonReservation(RecorderScenario& world) {
    world.AddReservation(MakeRecord(world.File("news.avi"), At(11, 54), 0, 10, Once, 1));
    world.RunTicks(1);
    ASSERT_TRUE(world.Model.Running);
}

TEST_F(RecorderSession, MessageBoxWhileIdleIsLoggedAtOnceAndClosed) {
    LaunchForSoonReservation(world);
    ShowModelMessage(&world.Model, "空き容量が\r\n少なくなっています");
    world.RunTicks(1);
    EXPECT_EQ("メッセージ / 空き容量が  少なくなっています", Last(world.LogTexts()));
    EXPECT_EQ(nullptr, ModelFrontBox(&world.Model));
    EXPECT_EQ(1, world.CaptureApp.CloseRequests);
    EXPECT_EQ(Idle, CurrentRecorderState.load());
    world.RunTicks(1);
    EXPECT_EQ(2u, world.LogTexts().size());  // logged once, collection emptied
}

// CaptureApp reports a problem and stops: the recording restarts into a new
// file, and the restart logs the cut-off file, the gap and the text.
TEST_F(RecorderSession, MessageBoxDuringCaptureRestartsIntoANewFile) {
    BeginCapture(2);
    world.RunTicks(3);
    StopRecordingBySelf(&world.Model);
    ShowModelMessage(&world.Model, "書き込みエラー");
    world.RunTicks(1);
    EXPECT_EQ(Capturing, CurrentRecorderState.load());
    ASSERT_TRUE(RunThroughReport(300));
    EXPECT_EQ((std::vector<std::string>{"V-Osprin.exe起動", Path("news_000.avi") + " 録画開始",
                                        Path("news_000.avi") + " 録画中断 0.3秒間 / 書き込みエラー",
                                        Path("news_001.avi") + " 録画再開", Path("news_001.avi") + " 録画終了"}),
              world.LogTexts());
    EXPECT_TRUE(TempDir::Exists(Path("news_000.avi")));
    EXPECT_TRUE(TempDir::Exists(Path("news_001.avi")));
    EXPECT_EQ((DWORD)(Once | Interrupted), world.ReadReservation(0).KindAndResult);
}

// Two boxes with the same text while the restart cannot be made: collected
// once, logged at once from Resuming, which closes the interruption, so the
// end in Resuming writes no final line.
TEST_F(RecorderSession, RepeatedBoxIsCollectedOnceAndClosesTheInterruption) {
    BeginCapture(2);
    StopRecordingBySelf(&world.Model);
    LoseDevice(&world.Model);
    ShowModelMessage(&world.Model, "デバイスエラー");
    ShowModelMessage(&world.Model, "デバイスエラー");
    world.RunTicks(1);
    EXPECT_EQ(Resuming, CurrentRecorderState.load());
    EXPECT_EQ(1, CaptureIdle);
    world.RunTicks(1);
    EXPECT_EQ("メッセージ / デバイスエラー", Last(world.LogTexts()));
    EXPECT_EQ(0u, world.Ui.LastTitle().find(Title("DV機器未接続 / 残り 0時間 0分 ")));
    // No press is made while the device is away, so every tick is short.
    ASSERT_TRUE(world.RunUntil([&] { return CurrentRecorderState == Completed; }, 200));
    EXPECT_EQ(Ending, Last(Trace).Before);
    EXPECT_EQ(0, world.CaptureApp.Clicks[SimStopButton]);  // CaptureApp known idle
    EXPECT_EQ(1, world.CaptureApp.Clicks[SimRecordButton]);  // the first start only
    EXPECT_EQ("メッセージ / デバイスエラー", Last(world.LogTexts()));
    EXPECT_EQ((DWORD)(Once | Interrupted), world.ReadReservation(0).KindAndResult);
}

// The end while Resuming after a device loss, with no box in between: Ending,
// then a stop step that presses nothing and writes the final line at once.
TEST_F(RecorderSession, EndWhileResumingAfterADeviceLossEndsAtOnce) {
    BeginCapture(2);
    LoseDevice(&world.Model);
    ASSERT_TRUE(RunUntilState(Ending, 200));
    EXPECT_EQ(Resuming, Last(Trace).Before);
    const int stops = world.CaptureApp.Clicks[SimStopButton];  // the press at the loss
    world.RunTicks(1);
    EXPECT_EQ(Completed, CurrentRecorderState.load());
    EXPECT_EQ(stops, world.CaptureApp.Clicks[SimStopButton]);
    EXPECT_EQ(Path("news_000.avi") + " 録画終了", Last(world.LogTexts()));
    EXPECT_EQ((DWORD)(Once | Interrupted), world.ReadReservation(0).KindAndResult);
    EXPECT_EQ(Title("録画終了"), world.Ui.LastTitle());
    world.RunTicks(1);
    EXPECT_EQ(Idle, CurrentRecorderState.load());
    EXPECT_EQ(1, Count(world.LogTexts(), Path("news_000.avi") + " 録画終了"));  // no second line from a report
}

// A box that ends a capture, and no restart before the end: the stop step's
// final line carries its text, and nothing of the interruption is left for
// the next reservation, which starts afresh and finishes.
TEST_F(RecorderSession, InterruptionThatNeverResumesEndsWithItsMessages) {
    BeginCapture(2);
    world.Model.Config.RecordDelayMs = -1;
    StopRecordingBySelf(&world.Model);
    ShowModelMessage(&world.Model, "書き込みエラー");
    ASSERT_TRUE(world.RunUntil([&] { return CurrentRecorderState == Completed; }, 50));
    EXPECT_EQ(Ending, Last(Trace).Before);
    EXPECT_EQ(Path("news_000.avi") + " 録画終了 / 書き込みエラー", Last(world.LogTexts()));
    EXPECT_EQ((DWORD)(Once | Interrupted), world.ReadReservation(0).KindAndResult);

    world.Model.Config.RecordDelayMs = 0;
    ASSERT_EQ(1, Add("later.avi", At(11, 53), 0, 1, Once, 2));
    const size_t before = world.LogTexts().size();
    ASSERT_TRUE(RunThroughReport(400));
    std::vector<std::string> texts = world.LogTexts();
    EXPECT_EQ((std::vector<std::string>{Path("later_000.avi") + " 録画開始", Path("later_000.avi") + " 録画終了"}),
              std::vector<std::string>(texts.begin() + (long)before, texts.end()));
    EXPECT_EQ((DWORD)(Once | Finished), world.ReadReservation(1).KindAndResult);
}

TEST_F(RecorderSession, BoxInTheTickAfterTheStopEndsTheFinalLine) {
    BeginCapture(2);
    ASSERT_TRUE(RunUntilState(Reporting, 300));
    ShowModelMessage(&world.Model, "録画ファイルを閉じました");
    world.RunTicks(1);
    EXPECT_EQ(Path("news_000.avi") + " 録画終了 / 録画ファイルを閉じました", Last(world.LogTexts()));
    EXPECT_EQ(Idle, CurrentRecorderState.load());
    ShowModelMessage(&world.Model, "空き容量が少なくなっています");
    world.RunTicks(1);
    EXPECT_EQ("メッセージ / 空き容量が少なくなっています", Last(world.LogTexts()));  // the report's text is gone
}

TEST_F(RecorderSession, RecordButtonEnabledAgainRestarts) {
    BeginCapture(2);
    world.RunTicks(2);
    StopRecordingBySelf(&world.Model);
    world.RunTicks(1);
    EXPECT_EQ(Capturing, CurrentRecorderState.load());
    std::vector<std::string> texts = world.LogTexts();
    ASSERT_EQ(5u, texts.size());
    EXPECT_EQ("録画が停止されました", texts[2]);
    EXPECT_EQ(Path("news_000.avi") + " 録画中断 0.1秒間", texts[3]);
    EXPECT_EQ(Path("news_001.avi") + " 録画再開", texts[4]);
    // The restart was made while CaptureApp was known idle.
    std::vector<std::string> titles = world.Ui.Texts(UiSetTitle);
    EXPECT_EQ(0u, Last(titles).find(Title("DV機器未接続 / 残り 0時間 0分 ")));
}

// A status box that cannot be found counts as showing a device; found and
// empty, it is a loss: stop is pressed and the recording restarts once the
// device answers again. Only the last of the four is found here.
TEST_F(RecorderSession, EmptyStatusBoxIsALostDevice) {
    BeginCapture(3);
    for (SimControl box : {SimStatusBox1, SimStatusBox2, SimStatusBox3}) HideModelControl(&world.Model, box, TRUE);
    world.RunTicks(3);
    EXPECT_EQ(Capturing, CurrentRecorderState.load());
    LoseDevice(&world.Model);
    world.RunTicks(1);
    EXPECT_EQ(Resuming, CurrentRecorderState.load());
    EXPECT_EQ(1, Count(world.LogTexts(), "DV機器が切断されました"));
    EXPECT_EQ(1, world.CaptureApp.Clicks[SimStopButton]);
    RestoreDevice(&world.Model);
    ASSERT_TRUE(RunUntilState(Capturing, 12));  // once it has stayed back for 3 s
    std::vector<std::string> texts = world.LogTexts();
    EXPECT_EQ(Path("news_001.avi") + " 録画再開", Last(texts));
    EXPECT_EQ(0u, Last(texts, 1).find(Path("news_000.avi") + " 録画中断 "));
    // The stop press made CaptureApp name news_000.avi itself: no failed repair.
    for (const std::string& text : texts) EXPECT_EQ(std::string::npos, text.find("ファイル名変更に失敗")) << text;
    ASSERT_TRUE(RunThroughReport(500));
    EXPECT_EQ((DWORD)(Once | Interrupted), world.ReadReservation(0).KindAndResult);
    EXPECT_TRUE(TempDir::Exists(Path("news_000.avi")));
    EXPECT_TRUE(TempDir::Exists(Path("news_001.avi")));
}

// With TrackFileSize a file that stops growing across a sample is noticed
// (as itself, not as a lost device), and restarted; without it nothing is. A file that grows slowly grows
// between samples five seconds apart, also while the tick count wraps.
struct SizeWatchCase {
    const char* Name;
    int32_t Track;
    uint32_t BytesPerSecond;  // while it grows
    DWORD TickBase;
};

class RecorderSizeWatch : public RecorderTest, public ::testing::WithParamInterface<SizeWatchCase> {
protected:
    RecorderSizeWatch() : RecorderTest(GetParam().TickBase) {}
};

TEST_P(RecorderSizeWatch, FileThatStopsGrowing) {
    const SizeWatchCase& c = GetParam();
    const int track = c.Track;
    TrackFileSize = track;
    world.Model.Config.BytesPerSecond = c.BytesPerSecond;
    BeginCapture(3);
    world.RunTicks(25);  // growing: samples pass
    EXPECT_EQ(0, Count(world.LogTexts(), "録画ファイルが大きくなりません"));
    world.Model.Config.BytesPerSecond = 0;
    world.RunTicks(25);
    EXPECT_EQ(track, Count(world.LogTexts(), "録画ファイルが大きくなりません"));
    EXPECT_EQ(0, Count(world.LogTexts(), "DV機器が切断されました"));
    EXPECT_LE(track, world.CaptureApp.Clicks[SimStopButton]);
    world.Model.Config.BytesPerSecond = c.BytesPerSecond;
    ASSERT_TRUE(RunThroughReport(500));
    EXPECT_EQ((DWORD)(Once | (track ? Interrupted : Finished)), world.ReadReservation(0).KindAndResult);
    EXPECT_EQ(track, Count(world.LogTexts(), Path("news_001.avi") + " 録画再開"));
    ExpectLogTellsTheTruth();
}

INSTANTIATE_TEST_SUITE_P(Cases, RecorderSizeWatch,
                         ::testing::Values(SizeWatchCase{"NotTracked", 0, 100, 0}, SizeWatchCase{"Tracked", 1, 100, 0},
                                           // wraps some eight seconds in, between two samples
                                           SizeWatchCase{"SlowGrowthAcrossTheTickCountWrap", 1, 1, 0xFFFFFFFFu - 8000}),
                         [](const ::testing::TestParamInfo<SizeWatchCase>& info) {
                             return std::string(info.param.Name);
                         });

// The watch's handle on the file must not keep CaptureApp from naming it:
// CaptureApp stops by itself a moment before the end, the end comes while
// the restart is due, and nothing repairs the file after that.
TEST_F(RecorderSession, WatchedFileGetsItsFullNameWhenCaptureAppStopsBySelf) {
    TrackFileSize = 1;
    BeginCapture(2);
    // Just before the tick at the end: it sees the stop, then the end.
    ASSERT_TRUE(world.RunUntilTime(At(11, 51), 300));
    StopRecordingBySelf(&world.Model);
    ASSERT_TRUE(RunUntilState(Idle, 20));
    // Stopped at the end itself: the stop is pressed first, and nothing of
    // the slot was lost.
    EXPECT_EQ((DWORD)(Once | Finished), world.ReadReservation(0).KindAndResult);
    EXPECT_EQ(0, world.Model.RenameFailures);
    EXPECT_TRUE(TempDir::Exists(Path("news_000.avi")));
    EXPECT_FALSE(TempDir::Exists(Path("news_000")));
    EXPECT_EQ(Path("news_000.avi") + " 録画終了", Last(world.LogTexts()));
}

// CaptureApp closed during a capture: its short-named file is moved to the
// full name, CaptureApp is started again and the recording resumes.
TEST_F(RecorderSession, VanishedCaptureAppIsRelaunchedAndItsFileRepaired) {
    BeginCapture(2);
    world.RunTicks(4);
    VanishModel(&world.Model);
    ASSERT_TRUE(TempDir::Exists(Path("news_000")));
    world.RunTicks(1);
    EXPECT_EQ(Resuming, CurrentRecorderState.load());
    EXPECT_TRUE(TempDir::Exists(Path("news_000.avi")));
    EXPECT_FALSE(TempDir::Exists(Path("news_000")));
    world.RunTicks(1);
    EXPECT_EQ(Capturing, CurrentRecorderState.load());
    world.RunTicks(1);
    EXPECT_EQ(0u, world.Ui.LastTitle().find(Title("録画中 0時間 0分 0秒 / ")));  // counted from the resume
    ASSERT_TRUE(RunThroughReport(300));
    EXPECT_EQ((std::vector<std::string>{"V-Osprin.exe起動", Path("news_000.avi") + " 録画開始",
                                        "V-Osprin.exeが終了されました", "V-Osprin.exe起動",
                                        Path("news_000.avi") + " 録画中断 0.8秒間", Path("news_001.avi") + " 録画再開",
                                        Path("news_001.avi") + " 録画終了"}),
              world.LogTexts());
    EXPECT_EQ((DWORD)(Once | Interrupted), world.ReadReservation(0).KindAndResult);
    EXPECT_EQ((std::vector<int32_t>{1, 1, 0}), world.Ui.Values(UiEnableAbortButton));
}

// CaptureApp gone while a restart is pending is started again, and the
// recording resumes there. Gone while nothing is near, it is noted once and
// left until the next reservation comes within five minutes.
TEST_F(RecorderSession, CaptureAppGoneWhileResumingOrIdle) {
    BeginCapture(3);
    LoseDevice(&world.Model);
    ASSERT_TRUE(RunUntilState(Resuming, 5));
    VanishModel(&world.Model);
    RestoreDevice(&world.Model);
    world.RunTicks(1);
    EXPECT_EQ(Resuming, CurrentRecorderState.load());
    EXPECT_EQ(2, world.CaptureApp.Launches);
    ASSERT_TRUE(RunUntilState(Capturing, 12));
    EXPECT_EQ(Path("news_001.avi") + " 録画再開", Last(world.LogTexts()));
    // The gap runs from the loss, the first event, not from the vanishing,
    // to the restart once the device has stayed back for 3 s.
    EXPECT_EQ(Path("news_000.avi") + " 録画中断 4.3秒間", Last(world.LogTexts(), 1));
    ASSERT_TRUE(RunThroughReport(500));
    EXPECT_EQ((DWORD)(Once | Interrupted), world.ReadReservation(0).KindAndResult);

    VanishModel(&world.Model);
    world.RunTicks(3);
    EXPECT_EQ(2, Count(world.LogTexts(), "V-Osprin.exeが終了されました"));
    EXPECT_EQ(2, world.CaptureApp.Launches);
}

// CaptureApp took a restart's press only after the confirmation wait, and
// vanished before the next attempt: the file it began is left under its
// short name, and the next start moves it to its full name first, or removes
// it when it got no data.
TEST_F(RecorderSession, LeftOverOfAnUnconfirmedPressIsRepairedBeforeTheNextStart) {
    BeginCapture(3);
    LoseDevice(&world.Model);
    ASSERT_TRUE(RunUntilState(Resuming, 5));  // stop pressed: news_000.avi is complete
    world.Model.Config.RecordDelayMs = 10500;
    RestoreDevice(&world.Model);
    ASSERT_TRUE(world.RunUntil([&] { return world.CaptureApp.Clicks[SimRecordButton] == 2; }, 12));
    ASSERT_EQ(Resuming, CurrentRecorderState.load());
    ASSERT_TRUE(TempDir::Exists(Path("news_001")));
    VanishModel(&world.Model);
    world.Model.Config.RecordDelayMs = 0;
    ASSERT_TRUE(RunUntilState(Capturing, 5));
    // It got no data: removed, and its number is free for the restart.
    EXPECT_FALSE(TempDir::Exists(Path("news_001.avi")));
    EXPECT_EQ(Path("news_001.avi") + " 録画再開", Last(world.LogTexts()));
    EXPECT_EQ(Path("news_001"), std::string(world.Model.ShortPath));
}

// A press that is never confirmed, or a record button that cannot be clicked:
// a new attempt on every tick until the end, then Idle with nothing written,
// and the next choice marks the reservation Missed.
struct UnconfirmedCase {
    const char* Name;
    bool HideButton;
    int FailureLines;  // "録画ボタンを押せません"
    bool DeviceMissingShown;
};

class RecorderUnconfirmed : public RecorderTest, public ::testing::WithParamInterface<UnconfirmedCase> {};

TEST_P(RecorderUnconfirmed, RetriesUntilTheEndThenMisses) {
    const UnconfirmedCase& c = GetParam();
    world.Model.Config.RecordDelayMs = -1;
    ASSERT_EQ(0, Add("news.avi", At(11, 49), 0, 2, Once));
    world.RunTicks(1);
    if (c.HideButton) HideModelControl(&world.Model, SimRecordButton, TRUE);
    ASSERT_TRUE(RunUntilState(Idle, 400));
    EXPECT_EQ(Starting, Last(Trace).Before);
    EXPECT_EQ((DWORD)Once, world.ReadReservation(0).KindAndResult);
    world.RunTicks(1);
    EXPECT_EQ((DWORD)(Once | Missed), world.ReadReservation(0).KindAndResult);

    int attempts = (int)world.CaptureApp.TextsEntered.size();
    EXPECT_GE(attempts, 3);
    std::vector<std::string> texts = world.LogTexts();
    int failures = Count(texts, "録画ボタンを押せません");
    EXPECT_EQ(c.FailureLines ? attempts : 0, failures);
    // The launch, the failures, and why the reservation was missed.
    EXPECT_EQ(2 + failures, (int)texts.size());
    EXPECT_EQ(Path("news.avi") + " 録画未遂 2024-05-01 11:49 V-Osprin.exeが録画を開始しませんでした", Last(texts));
    bool missingShown = false;
    for (const std::string& title : world.Ui.Texts(UiSetTitle))
        missingShown |= title.find(Title("DV機器未接続 / 残り 0時間 ")) == 0;
    EXPECT_EQ(c.DeviceMissingShown, missingShown);
    // Every attempt got a name of its own choosing; none was recorded.
    EXPECT_EQ(Path("news_000.avi"), Last(world.CaptureApp.TextsEntered));
    EXPECT_EQ(0, world.Model.RecordingsStarted);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecorderUnconfirmed,
                         ::testing::Values(UnconfirmedCase{"NeverConfirmed", false, 0, true},
                                           UnconfirmedCase{"ButtonCannotBeClicked", true, 1, false}),
                         [](const ::testing::TestParamInfo<UnconfirmedCase>& info) {
                             return std::string(info.param.Name);
                         });

// The press counts when the record button goes disabled within about 10
// seconds of it, in that same start attempt.
class RecorderConfirmation : public RecorderTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(RecorderConfirmation, WaitsTenSecondsForTheButton) {
    const int32_t delayMs = GetParam();
    const bool confirmed = delayMs < 10000;
    world.Model.Config.RecordDelayMs = delayMs;
    ASSERT_EQ(0, Add("news.avi", At(11, 50), 0, 10, Once));
    world.RunTicks(2);
    EXPECT_EQ(1, world.CaptureApp.Clicks[SimRecordButton]);
    EXPECT_EQ(confirmed ? Capturing : Starting, CurrentRecorderState.load());
    EXPECT_EQ(confirmed ? 0 : 1, CaptureIdle);
    // A start 9.5 s after the press is one that lost the slot's first seconds.
    EXPECT_EQ(confirmed ? Path("news_000.avi") + " 録画開始が予定より9.8秒遅れました" : "V-Osprin.exe起動",
              Last(world.LogTexts()));
    if (confirmed) return;
    // The next attempt first shows the time left with the device missing.
    world.RunTicks(1);
    const int32_t s = (int32_t)((Ticks(At(12, 0)) - Last(Trace).At) / TicksPerSecond);
    ASSERT_GE(s, 60);
    EXPECT_EQ(s, RemainingSeconds.load());
    const std::string left = "0時間 " + std::to_string(s / 60) + "分 " + std::to_string(s % 60) + "秒";
    EXPECT_EQ(Title("DV機器未接続 / 残り " + left), Last(world.Ui.Texts(UiSetTitle)));
}

INSTANTIATE_TEST_SUITE_P(Cases, RecorderConfirmation, ::testing::Values(9500, 10500));

struct CamLinkCase {
    const char* Name;
    int32_t Option;  // UncheckCamLink
    BOOL Ticked;
    BOOL Hidden;
    BOOL ClickFails;  // found, but gone by the click
    int Clicks;
    int FailureLines;
    BOOL TickedAfter;
    uint32_t ControlsDelayMs = 0;  // the controls come this long after the window
};

class RecorderCamLink : public RecorderTest, public ::testing::WithParamInterface<CamLinkCase> {};

TEST_P(RecorderCamLink, ClearedOnceAfterTheLaunch) {
    const CamLinkCase& c = GetParam();
    UncheckCamLink = c.Option;
    world.Model.Config.CamLinkTicked = c.Ticked;
    if (c.Hidden) world.Model.Config.HiddenControls = 1u << SimCamLinkCheckBox;
    if (c.ClickFails) world.CaptureApp.RefusedClicks = 1u << SimCamLinkCheckBox;
    world.Model.Config.ControlsDelayMs = c.ControlsDelayMs;
    LaunchForSoonReservation(world);
    // A box not there is looked for as long as the launcher waits for a window.
    if (c.Hidden) {
        world.RunTicks(58);
        EXPECT_EQ(0, Count(world.LogTexts(), "DVカム連動のチェックを外せません"));
    }
    world.RunTicks(12);
    EXPECT_EQ(c.Clicks, world.CaptureApp.Clicks[SimCamLinkCheckBox]);
    EXPECT_EQ(c.FailureLines, Count(world.LogTexts(), "DVカム連動のチェックを外せません"));
    EXPECT_EQ(c.TickedAfter, world.Model.CamLinkTicked);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecorderCamLink,
                         ::testing::Values(CamLinkCase{"Ticked", 1, TRUE, FALSE, FALSE, 1, 0, FALSE},
                                           CamLinkCase{"Unticked", 1, FALSE, FALSE, FALSE, 0, 0, FALSE},
                                           CamLinkCase{"NotFound", 1, TRUE, TRUE, FALSE, 0, 1, TRUE},
                                           CamLinkCase{"ClickFails", 1, TRUE, FALSE, TRUE, 0, 1, TRUE},
                                           CamLinkCase{"OptionOff", 0, TRUE, FALSE, FALSE, 0, 0, TRUE},
                                           CamLinkCase{"ControlsLate", 1, TRUE, FALSE, FALSE, 1, 0, FALSE, 4000}),
                         [](const ::testing::TestParamInfo<CamLinkCase>& info) {
                             return std::string(info.param.Name);
                         });

// Both control layouts, chosen by CaptureApp's file version.
class RecorderLayout : public RecorderTest, public ::testing::WithParamInterface<int> {
protected:
    void UseLayout() {
        world.Model.Config.Layout = GetParam();
        world.Model.Config.FileVersionMajor = GetParam() ? 3 : 2;
    }
};

TEST_P(RecorderLayout, RecordsAndStopsWithTheLayoutsIds) {
    UseLayout();
    UncheckCamLink = 1;
    BeginCapture(2);
    EXPECT_EQ(GetParam(), CaptureAppLayout);
    EXPECT_FALSE(world.Model.CamLinkTicked);
    ASSERT_TRUE(RunThroughReport(300));
    EXPECT_EQ(0, world.CaptureApp.ClickMisses);
    EXPECT_EQ(1, world.CaptureApp.Clicks[SimStopButton]);
    EXPECT_EQ((DWORD)(Once | Finished), world.ReadReservation(0).KindAndResult);
    EXPECT_TRUE(TempDir::Exists(Path("news_000.avi")));
    EXPECT_EQ(0, Count(world.LogTexts(), "DVカム連動のチェックを外せません"));
}

INSTANTIATE_TEST_SUITE_P(Cases, RecorderLayout, ::testing::Values(0, 1));

// Each of the four status boxes, found by its layout's id, tells of a lost
// device when it is the only one shown.
class RecorderStatusBox : public RecorderTest, public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(RecorderStatusBox, EachBoxIsWatchedInEachLayout) {
    const int layout = std::get<0>(GetParam());
    const SimControl watched = (SimControl)(SimStatusBox1 + std::get<1>(GetParam()));
    world.Model.Config.Layout = layout;
    world.Model.Config.FileVersionMajor = layout ? 3 : 2;
    for (SimControl box : {SimStatusBox1, SimStatusBox2, SimStatusBox3, SimStatusBox4})
        if (box != watched) world.Model.Config.HiddenControls |= 1u << box;
    BeginCapture(3);
    LoseDevice(&world.Model);
    world.RunTicks(1);
    EXPECT_EQ(Resuming, CurrentRecorderState.load());
    EXPECT_EQ(1, Count(world.LogTexts(), "DV機器が切断されました"));
}

INSTANTIATE_TEST_SUITE_P(Cases, RecorderStatusBox, ::testing::Combine(::testing::Values(0, 1), ::testing::Range(0, 4)));

TEST_F(RecorderSession, SequenceNamingSkipsNamesTakenOnDisk) {
    TempDir::WriteAll(Path("news_000.avi"), "x");
    TempDir::WriteAll(Path("news_001"), "x");
    BeginCapture(2);
    EXPECT_EQ(Path("news_002.avi") + " 録画開始", Last(world.LogTexts()));
}

// Collected texts can be far longer than a log line: the line is cut to the
// 1024-byte work text on a character boundary, and a full collection takes no
// more texts.
TEST_F(RecorderSession, LongCollectedMessagesAreCutOnACharacterBoundary) {
    LaunchForSoonReservation(world);
    std::string collected = " / x";
    while (collected.size() + 2 < CollectedMessagesSize - 100) collected += "あ";
    CopyText(CollectedMessages, CollectedMessagesSize, collected.c_str());
    ShowModelMessage(&world.Model, std::string(1000, 'z').c_str());
    world.RunTicks(1);
    std::string text = Last(world.LogTexts());
    EXPECT_EQ(1022u, text.size());  // "メッセージ / x" is 14 bytes, then whole "あ"s
    EXPECT_EQ(0u, text.find("メッセージ / xあ"));
    EXPECT_EQ(std::string::npos, text.find('z'));
    size_t at = 0;
    while (at < text.size()) at += IsDBCSLeadByte((BYTE)text[at]) ? 2 : 1;
    EXPECT_EQ(text.size(), at);  // no half character at the end
    EXPECT_EQ('\0', CollectedMessages[0]);
}

}  // namespace
