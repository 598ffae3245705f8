// The DV device away: a CaptureApp may take a record press with no device and
// record nothing into a new file, so the recorder presses nothing while the
// status boxes are empty. It waits, shows the device as missing, and resumes
// into one new file when the device is back; the loss and the resumption are
// logged once each, and no file without data is left or named.
#include <string>
#include <vector>

#include "tests/core/recorder_test_fixture.h"

namespace {

struct LossCase {
    const char* Name;
    uint32_t AwaySeconds;  // 0: not back before the end
    BOOL RecordsWithoutDevice;
};

class RecorderDeviceAway : public RecorderTest, public ::testing::WithParamInterface<LossCase> {};

TEST_P(RecorderDeviceAway, OneRestartIntoOneFileWhenItIsBack) {
    const LossCase& c = GetParam();
    world.Model.Config.RecordsWithoutDevice = c.RecordsWithoutDevice;
    BeginCapture(10);  // 11:49 to 11:59
    world.RunTicks(20);
    LoseDevice(&world.Model);
    const uint64_t lost = Ticks(world.Clock.Now());
    world.RunTicks(1);
    ASSERT_EQ(Resuming, CurrentRecorderState.load());
    if (c.AwaySeconds) {
        FILETIME back = TicksFileTime(lost + (uint64_t)c.AwaySeconds * TicksPerSecond);
        ASSERT_TRUE(world.RunUntilTime(back, 2 * c.AwaySeconds + 10));
        EXPECT_EQ(Resuming, CurrentRecorderState.load());
        EXPECT_EQ(0u, world.Ui.LastTitle().find(Title("DV機器未接続 / 残り ")));
        RestoreDevice(&world.Model);
    }
    ASSERT_TRUE(world.RunUntil([&] { return Result() == Interrupted; }, 2000)) << world.Ui.Describe();
    world.RunTicks(2);

    const int restarts = c.AwaySeconds ? 1 : 0;
    EXPECT_EQ(1 + restarts, world.CaptureApp.Clicks[SimRecordButton]);
    EXPECT_EQ(1 + restarts, world.CaptureApp.Clicks[SimStopButton]);  // at the loss, and at the end after a restart
    std::vector<std::string> names = world.Dir.Names();
    std::vector<std::string> expectedNames = {"Tarvolin.log", "news_000.avi"};
    if (restarts) expectedNames.push_back("news_001.avi");
    EXPECT_EQ(expectedNames, names);

    std::vector<std::string> texts = world.LogTexts();
    std::vector<std::string> expected = {"V-Osprin.exe起動", Path("news_000.avi") + " 録画開始",
                                         "DV機器が切断されました"};
    if (restarts) {
        ASSERT_EQ(6u, texts.size());
        char gap[32];
        // The gap, to the restart once the device has stayed back for 3 s.
        snprintf(gap, sizeof gap, " 録画中断 %u.", c.AwaySeconds + 3);
        EXPECT_EQ(0u, texts[3].find(Path("news_000.avi") + gap)) << texts[3];
        expected.push_back(texts[3]);
        expected.push_back(Path("news_001.avi") + " 録画再開");
        expected.push_back(Path("news_001.avi") + " 録画終了");
    } else {
        expected.push_back(Path("news_000.avi") + " 録画終了");
    }
    EXPECT_EQ(expected, texts);
    ExpectLogTellsTheTruth();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecorderDeviceAway,
    ::testing::Values(LossCase{"ThirtySeconds", 30, TRUE}, LossCase{"FiveMinutes", 300, TRUE},
                      LossCase{"NotBackBeforeTheEnd", 0, TRUE}, LossCase{"ThirtySecondsPressRefused", 30, FALSE},
                      LossCase{"NotBackPressRefused", 0, FALSE}),
    [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.Name); });

// No device at the due: nothing is pressed until it comes; the absence is
// logged once, and a reservation whose device never came is missed for that.
class RecorderNoDeviceAtDue : public RecorderTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RecorderNoDeviceAtDue, StartWaitsForTheDevice) {
    const bool comes = GetParam();
    ASSERT_EQ(0, Add("news.avi", At(11, 50, 30), 0, 1, Once));
    world.RunTicks(1);  // launched
    LoseDevice(&world.Model);
    ASSERT_TRUE(world.RunUntilTime(At(11, 50, 50), 200));
    EXPECT_EQ(Starting, CurrentRecorderState.load());
    EXPECT_EQ(0, world.CaptureApp.Clicks[SimRecordButton]);
    EXPECT_EQ(0u, world.Ui.LastTitle().find(Title("DV機器未接続 / 残り 0時間 0分 ")));
    if (comes) RestoreDevice(&world.Model);
    ASSERT_TRUE(world.RunUntilTime(At(11, 51, 40), 300));
    std::vector<std::string> texts = world.LogTexts();
    EXPECT_EQ(1, Count(texts, "DV機器が切断されました"));
    if (comes) {
        EXPECT_EQ(1, world.CaptureApp.Clicks[SimRecordButton]);
        // Begun 23 s late: the device's absence cost the slot its beginning.
        EXPECT_EQ(Path("news_000.avi") + " 録画終了", Last(texts));
        EXPECT_EQ(0u, Last(texts, 1).find(Path("news_000.avi") + " 録画開始が予定より23.")) << Last(texts, 1);
        EXPECT_EQ(Path("news_000.avi") + " 録画開始", Last(texts, 2));
        EXPECT_EQ(Interrupted, Result());
    } else {
        EXPECT_EQ(0, world.CaptureApp.Clicks[SimRecordButton]);
        EXPECT_EQ(Path("news.avi") + " 録画未遂 2024-05-01 11:50 DV機器が接続されていませんでした", Last(texts));
        EXPECT_EQ(Missed, Result());
        EXPECT_EQ((std::vector<std::string>{"Tarvolin.log"}), world.Dir.Names());
    }
    ExpectLogTellsTheTruth();
}

INSTANTIATE_TEST_SUITE_P(Cases, RecorderNoDeviceAtDue, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "DeviceComes" : "NeverComes");
                         });

// The device goes between the look at the status boxes and the press, and
// CaptureApp takes the press anyway: the start did not take. It is stopped,
// its empty file removed, and nothing of it logged; the start is made into
// a file of its own once the device is back.
class RecorderPressWithoutDevice : public RecorderTest {
protected:
    RecorderPressWithoutDevice() {
        // The first record press takes the device with it, before CaptureApp
        // has handled the click.
        HookClicks([this](int id, BOOL) {
            if (id == ModelControlId(&world.Model, SimRecordButton) && !pressed) {
                pressed = true;
                LoseDevice(&world.Model);
            }
        });
    }

    bool pressed = false;
};

// CaptureApp names the file it stopped at once, or only later, and may keep
// it open until then, so that it cannot be deleted under its short name:
// whichever name the empty file has when the undo looks, it goes, and nothing
// in the log claims it. One held for longer than the undo waits goes before
// the next name is chosen.
struct RenameCase {
    uint32_t DelayMs;
    BOOL Held;
    bool LeftUntilNextStart;
};
class RecorderPressWithoutDeviceRename : public RecorderPressWithoutDevice,
                                         public ::testing::WithParamInterface<RenameCase> {};

TEST_P(RecorderPressWithoutDeviceRename, PressTakenWithNoDeviceIsUndone) {
    const RenameCase& c = GetParam();
    world.Model.Config.RecordsWithoutDevice = TRUE;
    world.Model.Config.RenameDelayMs = c.DelayMs;
    world.Model.Config.HoldsFileUntilNamed = c.Held;
    ASSERT_EQ(0, Add("news.avi", At(11, 50, 5), 0, 1, Once));
    ASSERT_TRUE(world.RunUntilTime(At(11, 50, 15), 200));
    EXPECT_EQ(Starting, CurrentRecorderState.load());
    EXPECT_EQ(1, world.CaptureApp.Clicks[SimRecordButton]);
    EXPECT_EQ(1, world.Model.RecordingsStarted);  // taken, with nothing to record
    EXPECT_EQ(SimNotRecording, world.Model.RecordState);
    const std::vector<std::string> left = {"Tarvolin.log", "news_000.avi"}, none = {"Tarvolin.log"};
    EXPECT_EQ(c.LeftUntilNextStart ? left : none, world.Dir.Names());
    EXPECT_EQ((std::vector<std::string>{"V-Osprin.exe起動", "DV機器が切断されました"}), world.LogTexts());
    RestoreDevice(&world.Model);
    ASSERT_TRUE(RunThroughReport(300));
    std::vector<std::string> texts = world.LogTexts();
    ASSERT_EQ(5u, texts.size()) << ::testing::PrintToString(texts);
    // Begun some 13 s late: the undo's waits move the tick a little.
    EXPECT_EQ(0u, texts[3].find(Path("news_000.avi") + " 録画開始が予定より13.")) << texts[3];
    texts[3] = "";
    EXPECT_EQ((std::vector<std::string>{"V-Osprin.exe起動", "DV機器が切断されました", Path("news_000.avi") + " 録画開始", "",
                                        Path("news_000.avi") + " 録画終了"}),
              texts);
    EXPECT_EQ(Interrupted, Result());
    world.RunTicks(8);  // the recording's own late name
    EXPECT_EQ(left, world.Dir.Names());
    ExpectLogTellsTheTruth();
}

// Held past the undo, and the device never comes back: the empty file is
// gone once the reservation is over, and the log names no file.
TEST_F(RecorderPressWithoutDevice, FileHeldPastTheUndoGoesWhenTheDeviceNeverComesBack) {
    world.Model.Config.RecordsWithoutDevice = TRUE;
    world.Model.Config.RenameDelayMs = 3000;
    world.Model.Config.HoldsFileUntilNamed = TRUE;
    ASSERT_EQ(0, Add("news.avi", At(11, 50, 5), 0, 1, Once));
    ASSERT_TRUE(world.RunUntilTime(At(11, 52, 0), 300));
    EXPECT_EQ(Idle, CurrentRecorderState.load());
    EXPECT_EQ((std::vector<std::string>{"Tarvolin.log"}), world.Dir.Names());
    for (const std::string& text : world.LogTexts()) EXPECT_EQ(std::string::npos, text.find("news_")) << text;
    ExpectLogTellsTheTruth();
}

// The undone press is no press of ours still to come: after the end, a
// recording the user starts in CaptureApp is left alone.
TEST_F(RecorderPressWithoutDevice, UserRecordingAfterTheEndIsLeftAlone) {
    world.Model.Config.RecordsWithoutDevice = TRUE;
    ASSERT_EQ(0, Add("news.avi", At(11, 50, 5), 0, 1, Once));
    ASSERT_TRUE(world.RunUntilTime(At(11, 51, 20), 300));
    EXPECT_EQ(Idle, CurrentRecorderState.load());
    const int stops = world.CaptureApp.Clicks[SimStopButton];
    RestoreDevice(&world.Model);
    ASSERT_TRUE(ModelSetText(&world.Model, SimFileNameBox, Path("mine.avi").c_str()));
    ASSERT_TRUE(PostModelClick(&world.Model, SimRecordButton));
    ASSERT_TRUE(world.RunUntilTime(At(11, 52, 0), 300));
    EXPECT_EQ(SimRecording, world.Model.RecordState) << "the user's recording was stopped";
    EXPECT_EQ(stops, world.CaptureApp.Clicks[SimStopButton]);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecorderPressWithoutDeviceRename,
                         ::testing::Values(RenameCase{0, FALSE, false}, RenameCase{300, FALSE, false},
                                           RenameCase{700, FALSE, false}, RenameCase{3000, FALSE, false},
                                           RenameCase{300, TRUE, false}, RenameCase{700, TRUE, false},
                                           RenameCase{3000, TRUE, true}),
                         [](const ::testing::TestParamInfo<RenameCase>& info) {
                             return "RenamedAfter" + std::to_string(info.param.DelayMs) + "Ms" +
                                    (info.param.Held ? "HeldOpen" : "");
                         });

}  // namespace

namespace {

// A device that comes and goes: no restart until it has stayed back for
// 3 s, so a minute of it costs one restart, not one file per return.
struct FlapCase {
    const char* Name;
    uint32_t PeriodMs;  // away this long, back this long, and so on
    int Restarts;
};

class RecorderFlappingDevice : public RecorderTest, public ::testing::WithParamInterface<FlapCase> {};

TEST_P(RecorderFlappingDevice, RestartsOnceItStaysBack) {
    const FlapCase& c = GetParam();
    BeginCapture(5);  // 11:49 to 11:54
    world.RunTicks(20);
    const uint64_t from = world.Clock.ElapsedMs();
    HookSleeps([&](DWORD) {
        const uint64_t t = world.Clock.ElapsedMs() - from;
        if (t >= 60000) {
            RestoreDevice(&world.Model);
            return;
        }
        if ((t / c.PeriodMs) % 2 == 0)
            LoseDevice(&world.Model);
        else
            RestoreDevice(&world.Model);
    });
    LoseDevice(&world.Model);
    ASSERT_TRUE(RunThroughReport(2000)) << world.Ui.Describe();

    EXPECT_EQ(1 + c.Restarts, world.CaptureApp.Clicks[SimRecordButton]);
    EXPECT_EQ(1 + c.Restarts, world.Model.RecordingsStarted);
    EXPECT_EQ(Interrupted, Result());
    EXPECT_EQ(1, Count(world.LogTexts(), "DV機器が切断されました"));
    ExpectLogTellsTheTruth();
}

INSTANTIATE_TEST_SUITE_P(Cases, RecorderFlappingDevice,
                         ::testing::Values(FlapCase{"EveryTwoSeconds", 2000, 1}, FlapCase{"EverySecond", 1000, 1},
                                           FlapCase{"TwiceASecond", 500, 1}),
                         [](const ::testing::TestParamInfo<FlapCase>& info) { return std::string(info.param.Name); });

}  // namespace
