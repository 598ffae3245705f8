// The last seconds of a recording: whatever holds the recorder there (a box
// that will not close at once), no record press comes after the end, and the
// final line names the file that has the recording.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/core/recorder_test_fixture.h"

namespace {

struct LateBoxCase {
    const char* Name;
    int32_t BoxDelayMs;   // FailureBoxDelayMs: -1, the box first and the recording ends as it closes
    int32_t Ignores;      // SC_CLOSEs the box stays on screen for (one every 100 ms)
    int SecondsBeforeEnd; // when the box comes
    int Starts;           // recordings CaptureApp makes in all
};

class RecorderBoxAtTheEnd : public RecorderTest, public ::testing::WithParamInterface<LateBoxCase> {};

TEST_P(RecorderBoxAtTheEnd, NoPressAfterTheEnd) {
    const LateBoxCase& c = GetParam();
    world.Model.Config.FailureBoxDelayMs = c.BoxDelayMs;
    world.Model.Config.BoxCloseIgnores = c.Ignores;
    const uint64_t end = Ticks(At(11, 51));
    std::vector<uint64_t> recordPresses;
    HookClicks([&](int id, BOOL clicked) {
        if (clicked && id == ModelControlId(&world.Model, SimRecordButton))
            recordPresses.push_back(Ticks(world.Clock.Now()));
    });
    BeginCapture(2);  // 11:49 to 11:51
    ASSERT_TRUE(RunToTickAt(LocalTime(2024, 5, 1, 11, 50, 60 - c.SecondsBeforeEnd), 400));
    FailRecording(&world.Model, "ディスクへの書き込みに失敗しました");
    ASSERT_TRUE(world.RunUntil([&] { return CurrentRecorderState == Idle && Result() != Recording; }, 200))
        << world.Ui.Describe();
    world.RunTicks(4);

    for (uint64_t at : recordPresses) EXPECT_LT(at, end) << "a record press after the end";
    EXPECT_EQ(c.Starts, world.Model.RecordingsStarted);
    EXPECT_NE(SimRecording, world.Model.RecordState);
    EXPECT_EQ(Interrupted, Result());
    const std::vector<std::string> texts = world.LogTexts();
    const std::string last = c.Starts == 1 ? Path("news_000.avi") : Path("news_001.avi");
    EXPECT_EQ(0u, texts.back().find(last + " 録画終了")) << texts.back();
    EXPECT_TRUE(std::none_of(texts.begin(), texts.end(),
                             [](const std::string& t) { return t.find("録画中止") != std::string::npos; }));
    ExpectLogTellsTheTruth();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecorderBoxAtTheEnd,
    ::testing::Values(
        // Open from 4 s before the end to 2 s after it: the recording is wound up, not restarted.
        LateBoxCase{"BoxFirstOutlivesTheEnd", -1, 60, 4, 1},
        LateBoxCase{"BoxAfterTheFailureOutlivesTheEnd", 0, 60, 4, 1},
        // Closed 1.5 s before the end: the restart is still worth its press.
        LateBoxCase{"BoxClosedBeforeTheEnd", -1, 15, 4, 2}),
    [](const ::testing::TestParamInfo<LateBoxCase>& info) { return std::string(info.param.Name); });

}  // namespace

namespace {

// The stop button is gone at the end (a click finds nothing): no end is
// claimed while CaptureApp records on; the stop is pressed as soon as the
// button is back, and only then is the end logged.
TEST_F(RecorderTest, StopThatCannotBePressedIsOwedAndTheEndNotClaimed) {
    BeginCapture(2);  // to 11:51
    ASSERT_TRUE(RunToTickAt(At(11, 50, 58), 400));
    HideModelControl(&world.Model, SimStopButton, TRUE);
    ASSERT_TRUE(RunThroughReport(20));
    EXPECT_EQ(SimRecording, world.Model.RecordState);
    std::vector<std::string> texts = world.LogTexts();
    EXPECT_EQ("停止ボタンを押せません", Last(texts, 1));
    EXPECT_EQ(Path("news_000.avi") + " 停止ボタンを押せないため録画が続いています", Last(texts));
    world.RunTicks(10);
    EXPECT_EQ(texts, world.LogTexts()) << "tried again on every tick, said once";
    HideModelControl(&world.Model, SimStopButton, FALSE);
    world.RunTicks(2);
    EXPECT_EQ(SimNotRecording, world.Model.RecordState);
    EXPECT_EQ(Path("news_000.avi") + " 録画終了", Last(world.LogTexts()));
    EXPECT_EQ(Finished, Result());
    ExpectLogTellsTheTruth();
}

}  // namespace
