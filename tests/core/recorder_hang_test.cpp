// A CaptureApp that stops answering, and one that shows a box but goes on
// recording: the recorder posts nothing to a silent CaptureApp, takes it to
// be recording still, and never logs a file start, restart or end that is not
// on disk.
#include "tests/core/recorder_test_fixture.h"

namespace {

class RecorderHang : public RecorderTest {
protected:
    void Hang(uint32_t ms) { HangModel(&world.Model, world.Clock.ElapsedMs(), ms); }

    // Seconds of the day in the stamp of the first log line whose text
    // begins with text; -1 when there is none.
    long StampSeconds(const std::string& text) const {
        for (const std::string& line : world.LogLines()) {
            unsigned y, mo, d, h, mi, se;
            const size_t head = strlen("[2024-05-01 11:50:00] ");
            if (line.size() < head || line.compare(head, text.size(), text) != 0) continue;
            if (sscanf(line.c_str(), "[%u-%u-%u %u:%u:%u]", &y, &mo, &d, &h, &mi, &se) != 6) return -1;
            return (long)(h * 3600 + mi * 60 + se);
        }
        return -1;
    }

    std::vector<std::string> Matching(const std::string& part) const {
        std::vector<std::string> found;
        for (const std::string& text : world.LogTexts())
            if (text.find(part) != std::string::npos) found.push_back(text);
        return found;
    }
};

// Hangs in the middle of a capture, with the size watch on: the capture goes
// on as one file. It ends Finished unless the watched file stopped growing
// through a silence of more than 5 s (the simulator writes nothing while it
// hangs), which the log and the outcome then tell. A hang shorter than the 3 s bound on a
// send is only a slow answer; longer ones are logged once each way, the
// second line with how long CaptureApp was away.
struct HangCase {
    const char* Name;
    uint32_t HangMs;
    bool Logged;
    long AwayTenthsMin, AwayTenthsMax;
    bool AfterTheProbe = false;  // begins just after a tick's probe was answered
    // The simulator writes nothing while it hangs: a silence of more than
    // 5 s in which the watched file did not grow is a part of the slot lost.
    bool Unrecorded = false;
};

class RecorderHangMidCapture : public RecorderHang, public ::testing::WithParamInterface<HangCase> {};

TEST_P(RecorderHangMidCapture, CaptureGoesOnAsOneFile) {
    const HangCase& c = GetParam();
    TrackFileSize = 1;
    BeginCapture(2);  // 11:49 to 11:51; the capture began at 11:50:00.5
    world.RunTicks(20);
    if (c.AfterTheProbe)
        world.CaptureApp.HangAfterNextProbeMs = c.HangMs;
    else
        Hang(c.HangMs);
    world.RunTicks(3);
    EXPECT_EQ(Capturing, CurrentRecorderState.load());
    ASSERT_TRUE(RunThroughReport(400)) << world.Ui.Describe();

    EXPECT_EQ((DWORD)(Once | (c.Unrecorded ? Interrupted : Finished)), world.ReadReservation(0).KindAndResult);
    EXPECT_EQ(c.Unrecorded ? 1u : 0u, Matching(" V-Osprin.exeが応答しなかった").size());
    EXPECT_EQ(1, world.CaptureApp.Clicks[SimRecordButton]);
    EXPECT_EQ(1, world.CaptureApp.Clicks[SimStopButton]);
    EXPECT_EQ(1, world.Model.RecordingsStarted);
    EXPECT_TRUE(TempDir::Exists(Path("news_000.avi")));
    EXPECT_FALSE(TempDir::Exists(Path("news_001.avi")));
    std::vector<std::string> texts = world.LogTexts();
    EXPECT_EQ(0, Count(texts, "DV機器が切断されました"));
    EXPECT_EQ(0, Count(texts, "録画が停止されました"));
    EXPECT_TRUE(Matching("ファイル名変更に失敗").empty());
    EXPECT_TRUE(Matching("録画再開").empty());
    EXPECT_EQ(c.Logged ? 1 : 0, Count(texts, "V-Osprin.exeが応答しません"));
    std::vector<std::string> back = Matching("V-Osprin.exeの応答が戻りました ");
    ASSERT_EQ(c.Logged ? 1u : 0u, back.size());
    if (c.Logged) {
        long seconds = 0, tenths = 0;
        ASSERT_EQ(2, sscanf(back[0].c_str() + strlen("V-Osprin.exeの応答が戻りました "), "%ld.%ld", &seconds, &tenths))
            << back[0];
        EXPECT_GE(seconds * 10 + tenths, c.AwayTenthsMin) << back[0];
        EXPECT_LE(seconds * 10 + tenths, c.AwayTenthsMax) << back[0];
        // Each line is stamped with the moment it tells of: the answer line
        // lies as far after the silence line as the silence it states.
        const long silent = StampSeconds("V-Osprin.exeが応答しません");
        const long answered = StampSeconds("V-Osprin.exeの応答が戻りました ");
        EXPECT_GE(answered - silent, seconds) << back[0];
        EXPECT_LE(answered - silent, seconds + 1) << back[0];
    }
    EXPECT_EQ(Path("news_000.avi") + " 録画終了", texts.back());
    ExpectLogTellsTheTruth();
}

INSTANTIATE_TEST_SUITE_P(Cases, RecorderHangMidCapture,
                         ::testing::Values(HangCase{"TwoSeconds", 2000, false, 0, 0},
                                           HangCase{"FiveSeconds", 5000, true, 45, 50, false, true},
                                           HangCase{"TenSeconds", 10000, true, 95, 100, false, true},
                                           // It outlasts the end at 11:51, whose tick starts at the end
                                           // itself, off the 500 ms steps the hang began on: the answer
                                           // is seen up to a tick after the hang is over.
                                           HangCase{"AMinute", 60000, true, 595, 605, false, true},
                                           // The status read waits out its bound, and the probe after it
                                           // is answered as the hang ends: still a silence, not a slow answer.
                                           HangCase{"FiveSecondsAfterTheProbe", 5000, true, 45, 55, true, true},
                                           HangCase{"TwoSecondsAfterTheProbe", 2000, false, 0, 0, true}),
                         [](const ::testing::TestParamInfo<HangCase>& info) { return std::string(info.param.Name); });

// The end comes while CaptureApp does not answer: the stop waits for it, and
// is pressed as soon as it answers.
TEST_F(RecorderHang, EndDuringAShortHangIsPressedWhenCaptureAppAnswers) {
    BeginCapture(2);
    ASSERT_TRUE(world.RunUntilTime(At(11, 50, 55), 300));
    Hang(15000);  // until 11:51:10
    ASSERT_TRUE(RunThroughReport(100));
    EXPECT_EQ((DWORD)(Once | Finished), world.ReadReservation(0).KindAndResult);
    EXPECT_EQ(1, world.CaptureApp.Clicks[SimStopButton]);
    const TickTrace* reporting = nullptr;
    for (const TickTrace& t : Trace)
        if (t.After == Reporting && !reporting) reporting = &t;
    ASSERT_NE(nullptr, reporting);
    EXPECT_GE(reporting->At, Ticks(At(11, 51, 10)));  // not before it answered
    EXPECT_LT(reporting->At, Ticks(At(11, 51, 14)));
    EXPECT_EQ(Path("news_000.avi") + " 録画終了", world.LogTexts().back());
    ExpectLogTellsTheTruth();
}

// CaptureApp still silent long after the end: the recording is wound up
// without it (no press into its queue), written Interrupted with a line that
// says why, and no end is logged for the file it has not closed. Once it
// answers, the owed stop is pressed and the file's end is logged then.
TEST_F(RecorderHang, HangThatOutlastsTheEndIsWoundUpAndStoppedLater) {
    BeginCapture(2);
    ASSERT_TRUE(world.RunUntil([&] { return Ticks(world.Clock.Now()) >= Ticks(At(11, 50, 50)); }, 300));
    Hang(70000);  // until about 11:52:00
    ASSERT_TRUE(RunUntilState(Completed, 200));
    EXPECT_GE(Trace.back().At, Ticks(At(11, 51, 30)));
    EXPECT_LT(Trace.back().At, Ticks(At(11, 51, 34)));
    EXPECT_EQ((DWORD)(Once | Interrupted), world.ReadReservation(0).KindAndResult);
    // The stop waits in the hung CaptureApp's queue, and the line says so.
    EXPECT_EQ(1, world.CaptureApp.Clicks[SimStopButton]);
    EXPECT_EQ(1, world.Model.PendingClickCount);
    std::vector<std::string> texts = world.LogTexts();
    EXPECT_EQ("V-Osprin.exeが応答しません。停止ボタンを押しました (応答が戻ると録画が止まります)", texts.back());
    EXPECT_TRUE(Matching("録画終了").empty());
    EXPECT_EQ(Title("録画終了"), world.Ui.LastTitle());
    EXPECT_EQ(1, StopOwed);

    // CaptureApp answers again, takes the stop it was left, and names the
    // file; only then is the end logged.
    ASSERT_TRUE(world.RunUntil([&] { return StopOwed == 0; }, 100));
    EXPECT_GE(Ticks(world.Clock.Now()), Ticks(At(11, 52)));
    world.RunTicks(2);
    EXPECT_EQ(Idle, CurrentRecorderState.load());
    EXPECT_EQ(Path("news_000.avi") + " 録画終了", world.LogTexts().back());
    EXPECT_EQ(1, world.CaptureApp.Clicks[SimStopButton]);
    EXPECT_EQ(1, world.Model.RecordingsStopped);
    ExpectLogTellsTheTruth();
}

// The program exits while CaptureApp does not answer: no wait for it;
// Stopped, and the line says why. The stop click is posted all the same, so
// the recording ends once CaptureApp answers, with its file fully named.
TEST_F(RecorderHang, ExitWhileCaptureAppHangsLeavesTheStopInItsQueue) {
    BeginCapture(10);
    world.RunTicks(4);
    Hang(600000);
    world.RunTicks(3);
    RecorderThreadId = 1234;
    StopRequested = 1;
    ASSERT_TRUE(world.RunUntil([&] { return Trace.back().Result == 0; }, 5));
    EXPECT_EQ((DWORD)(Once | Stopped), world.ReadReservation(0).KindAndResult);
    EXPECT_EQ(1, world.CaptureApp.Clicks[SimStopButton]);
    EXPECT_EQ("V-Osprin.exeが応答しないまま終了します。停止ボタンを押しました (応答が戻ると録画が止まります)",
              world.LogTexts().back());
    EXPECT_TRUE(Matching("録画中止").empty());
    EXPECT_EQ(SimRecording, world.Model.RecordState);

    world.Clock.Advance(600000);  // the hang is over, with nobody left to ask
    EXPECT_EQ(SimNotRecording, world.Model.RecordState);
    EXPECT_EQ(1, world.Model.RecordingsStopped);
    EXPECT_TRUE(TempDir::Exists(Path("news_000.avi")));
    EXPECT_FALSE(TempDir::Exists(Path("news_000")));
}

// CaptureApp hangs with the record press in its queue and takes it late,
// after the confirmation gave up: the start is confirmed then, into the name
// it was given, instead of a stray second file.
TEST_F(RecorderHang, PressTakenLateIsConfirmedThen) {
    ASSERT_EQ(0, Add("news.avi", At(11, 49), 0, 2, Once));
    world.RunTicks(1);
    ASSERT_EQ(Starting, CurrentRecorderState.load());
    bool hung = false;
    HookSleeps([&](DWORD ms) {
        if (!hung && ms == 100 && world.CaptureApp.Clicks[SimRecordButton] == 1) {
            hung = true;
            Hang(20000);
        }
    });
    ASSERT_TRUE(RunUntilState(Capturing, 100));
    EXPECT_EQ(1, world.CaptureApp.Clicks[SimRecordButton]);
    EXPECT_EQ(0, world.CaptureApp.Clicks[SimStopButton]);
    ASSERT_TRUE(RunThroughReport(300));
    // Held at the press by the hang: the slot's first seconds are lost.
    EXPECT_EQ((DWORD)(Once | Interrupted), world.ReadReservation(0).KindAndResult);
    std::vector<std::string> texts = world.LogTexts();
    EXPECT_EQ(1, Count(texts, Path("news_000.avi") + " 録画開始"));
    EXPECT_EQ(1, Count(texts, "V-Osprin.exeが応答しません"));
    EXPECT_EQ(1, world.Model.RecordingsStarted);
    ExpectLogTellsTheTruth();
}

// A box while CaptureApp goes on recording: the restart first stops it, so
// the new name really starts a new file and the old one gets its full name
// from CaptureApp.
TEST_F(RecorderHang, BoxWhileStillRecordingStopsBeforeTheRestart) {
    BeginCapture(2);
    world.RunTicks(4);
    ShowModelMessage(&world.Model, "ドロップフレームが発生しました");
    ASSERT_TRUE(world.RunUntil([&] { return world.Model.RecordingsStarted == 2; }, 5));
    EXPECT_EQ(Capturing, CurrentRecorderState.load());
    EXPECT_EQ(1, world.CaptureApp.Clicks[SimStopButton]);
    ASSERT_TRUE(RunThroughReport(300));
    std::vector<std::string> texts = world.LogTexts();
    ASSERT_EQ(5u, texts.size());
    EXPECT_EQ(0u, texts[2].find(Path("news_000.avi") + " 録画中断 "));
    EXPECT_NE(std::string::npos, texts[2].find("秒間 / ドロップフレームが発生しました"));
    EXPECT_EQ(Path("news_001.avi") + " 録画再開", texts[3]);
    EXPECT_TRUE(Matching("ファイル名変更に失敗").empty());
    EXPECT_EQ((DWORD)(Once | Interrupted), world.ReadReservation(0).KindAndResult);
    EXPECT_TRUE(TempDir::Exists(Path("news_000.avi")));
    EXPECT_TRUE(TempDir::Exists(Path("news_001.avi")));
    ExpectLogTellsTheTruth();
}

// A box while CaptureApp goes on recording and cannot be stopped (its stop
// button gone): the current file is kept, the box's text logged with it, and
// as nothing was cut the outcome stays Finished.
TEST_F(RecorderHang, BoxWhileRecordingThatWillNotStopKeepsTheFile) {
    BeginCapture(2);
    world.RunTicks(4);
    ShowModelMessage(&world.Model, "ドロップフレームが発生しました");
    HideModelControl(&world.Model, SimStopButton, TRUE);
    world.RunTicks(2);
    EXPECT_EQ(Capturing, CurrentRecorderState.load());
    HideModelControl(&world.Model, SimStopButton, FALSE);
    ASSERT_TRUE(RunThroughReport(300));
    std::vector<std::string> texts = world.LogTexts();
    EXPECT_EQ((std::vector<std::string>{"V-Osprin.exe起動", Path("news_000.avi") + " 録画開始", "停止ボタンを押せません",
                                        Path("news_000.avi") + " 録画継続 / ドロップフレームが発生しました",
                                        Path("news_000.avi") + " 録画終了"}),
              texts);
    EXPECT_EQ((DWORD)(Once | Finished), world.ReadReservation(0).KindAndResult);
    EXPECT_EQ(1, world.Model.RecordingsStarted);
    EXPECT_EQ(1, world.CaptureApp.Clicks[SimRecordButton]);
    ExpectLogTellsTheTruth();
}

// A stop request that comes after the stop step of a finished capture and
// before its final line: the line says what the list says.
TEST_F(RecorderHang, StopRequestBeforeTheFinalLineKeepsTheFinishedWord) {
    HookSleeps([&](DWORD ms) {
        if (ms == 500 && CurrentRecorderState == Reporting && !StopRequested) {
            RecorderThreadId = 1234;
            StopRequested = 1;
        }
    });
    BeginCapture(2);
    ASSERT_TRUE(world.RunUntil([&] { return !Trace.empty() && Trace.back().Result == 0; }, 300));
    EXPECT_EQ((DWORD)(Once | Finished), world.ReadReservation(0).KindAndResult);
    EXPECT_EQ(Path("news_000.avi") + " 録画終了", world.LogTexts().back());
}

// A reservation falls due while CaptureApp records something else and cannot
// be stopped: nothing is pressed, no start is claimed, and the reservation is
// missed at its end.
TEST_F(RecorderHang, DueWhileCaptureAppRecordsAndWillNotStopClaimsNoStart) {
    ASSERT_EQ(0, Add("news.avi", At(11, 50, 5), 0, 1, Once));
    world.RunTicks(1);  // launched
    HWND box = ModelControlHandle(&world.Model, SimFileNameBox);
    ASSERT_TRUE(ModelSetText(&world.Model, SimFileNameBox, Path("by hand.avi").c_str()));
    ASSERT_TRUE(PostModelClick(&world.Model, SimRecordButton));
    HideModelControl(&world.Model, SimStopButton, TRUE);
    ASSERT_TRUE(box);
    ASSERT_TRUE(RunUntilState(Starting, 20));
    ASSERT_TRUE(RunUntilState(Idle, 200));
    world.RunTicks(1);
    EXPECT_EQ((DWORD)(Once | Missed), world.ReadReservation(0).KindAndResult);
    EXPECT_EQ(0, world.CaptureApp.Clicks[SimRecordButton]);
    std::vector<std::string> texts = world.LogTexts();
    EXPECT_EQ(1, Count(texts, "停止ボタンを押しても録画が止まりません"));
    EXPECT_TRUE(Matching("録画開始").empty());
    EXPECT_TRUE(world.CaptureApp.TextsEntered.empty());
}

// CaptureApp stops answering just as the name is entered: the record button
// is not pressed into its queue, and the start is made once it answers.
TEST_F(RecorderHang, HangAsTheNameIsEnteredPressesNothing) {
    static RecorderScenario* scene;
    scene = &world;
    world.Ports.CaptureApp.SetCaptureFileName = [](void*, const char* path) {
        if (scene->CaptureApp.TextsEntered.empty()) HangModel(&scene->Model, scene->Clock.ElapsedMs(), 8000);
        return scene->CaptureApp.SetCaptureFileName(path);
    };
    ASSERT_EQ(0, Add("news.avi", At(11, 49), 0, 2, Once));
    world.RunTicks(2);
    EXPECT_EQ(Starting, CurrentRecorderState.load());
    EXPECT_EQ(0, world.CaptureApp.Clicks[SimRecordButton]);
    EXPECT_EQ(0, world.Model.PendingClickCount);
    ASSERT_TRUE(RunUntilState(Capturing, 30));
    EXPECT_EQ(1, world.CaptureApp.Clicks[SimRecordButton]);
    ASSERT_TRUE(RunThroughReport(300));
    // Held at the press by the hang: the slot's first seconds are lost.
    EXPECT_EQ((DWORD)(Once | Interrupted), world.ReadReservation(0).KindAndResult);
    EXPECT_EQ(1, Count(world.LogTexts(), "V-Osprin.exeが応答しません"));
    EXPECT_EQ(1, world.Model.RecordingsStarted);
    ExpectLogTellsTheTruth();
}

}  // namespace

namespace {

// Silent from its very first second, before the size watch knew the file's
// rate: the rate is taken over the seconds after the silence, and the span
// the file did not grow through is told as lost all the same.
TEST_F(RecorderHang, SilenceRightAfterTheStartIsJudgedOnceTheRateIsKnown) {
    TrackFileSize = 1;
    BeginCapture(3);
    HangModel(&world.Model, world.Clock.ElapsedMs(), 10000);
    ASSERT_TRUE(RunThroughReport(400)) << world.Ui.Describe();
    EXPECT_EQ((DWORD)(Once | Interrupted), world.ReadReservation(0).KindAndResult);
    int told = 0;
    for (const std::string& text : world.LogTexts())
        told += text.find(Path("news_000.avi") + " V-Osprin.exeが応答しなかった") == 0;
    EXPECT_EQ(1, told);
    EXPECT_EQ(1, world.Model.RecordingsStarted);
    ExpectLogTellsTheTruth();
}

}  // namespace
