// A file that stops growing while the device is there (a full disk, with the
// size watch on): its own cause, said once; restarts that get no data are not
// claimed, leave no empty file, and come further and further apart.
#include <string>
#include <vector>

#include "tests/core/recorder_test_fixture.h"

namespace {

struct StallCase {
    const char* Name;
    int FromSecond;   // of the capture's ticks: 0, a disk already full at the due
    int ForSeconds;   // -1: to the end
    int Restarts;     // "録画再開" lines
};

class RecorderFileStall : public RecorderTest, public ::testing::WithParamInterface<StallCase> {};

TEST_P(RecorderFileStall, OneCauseNoEmptyFilesAndRestartsThatBackOff) {
    const StallCase& c = GetParam();
    TrackFileSize = 1;
    const uint32_t rate = world.Model.Config.BytesPerSecond;
    std::vector<uint64_t> presses;
    HookClicks([&](int id, BOOL clicked) {
        if (clicked && id == ModelControlId(&world.Model, SimRecordButton)) presses.push_back(world.Clock.ElapsedMs());
    });
    uint64_t stallFrom = 0;
    if (c.FromSecond == 0) world.Model.Config.BytesPerSecond = 0;
    ASSERT_EQ(0, Add("news.avi", At(11, 50, 5), 0, 2, Once));  // 11:50:05 to 11:52:05
    ASSERT_TRUE(RunToTickAt(At(11, 50, 5), 100));
    if (c.FromSecond > 0) {
        world.RunTicks(2 * c.FromSecond);
        world.Model.Config.BytesPerSecond = 0;
    }
    stallFrom = world.Clock.ElapsedMs();
    if (c.ForSeconds >= 0) {
        ASSERT_TRUE(world.RunUntil([&] { return world.Clock.ElapsedMs() >= stallFrom + c.ForSeconds * 1000u; }, 500));
        world.Model.Config.BytesPerSecond = rate;
    }
    ASSERT_TRUE(world.RunUntil([&] { return CurrentRecorderState == Idle && Result() != Recording; }, 1000))
        << world.Ui.Describe();
    world.RunTicks(2);

    const std::vector<std::string> texts = world.LogTexts();
    EXPECT_EQ(1, Count(texts, "録画ファイルが大きくなりません"));
    EXPECT_EQ(0, Count(texts, "DV機器が切断されました"));
    int restarts = 0;
    for (const std::string& t : texts) restarts += t.find(" 録画再開") != std::string::npos;
    EXPECT_EQ(c.Restarts, restarts);
    EXPECT_EQ(Interrupted, Result());
    EXPECT_NE(SimRecording, world.Model.RecordState);
    // Each start that got nothing waits longer before the next: 5 s, 10 s,
    // 20 s... (a mid-capture stall's first restart comes at once).
    const size_t firstAttempt = c.FromSecond > 0 ? 1 : 0;
    EXPECT_GE(presses.size(), firstAttempt + 3) << "too few attempts to see the back-off";
    for (size_t i = firstAttempt + 2; i < presses.size(); ++i)
        EXPECT_GT(presses[i] - presses[i - 1], presses[i - 1] - presses[i - 2]) << "press " << i;
    ExpectLogTellsTheTruth();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecorderFileStall,
    ::testing::Values(StallCase{"TwentyFiveSecondsMid", 20, 25, 1}, StallCase{"ToTheEnd", 20, -1, 0},
                      // The first start gets nothing: no start is claimed until one gets data.
                      StallCase{"DiskFullAtTheDue", 0, 30, 0}),
    [](const ::testing::TestParamInfo<StallCase>& info) { return std::string(info.param.Name); });

}  // namespace

namespace {

// A disk full for the whole slot: no start is ever claimed, no file is left,
// and the reservation is missed for that reason.
TEST_F(RecorderTest, DiskFullForTheWholeSlotIsMissedForIt) {
    TrackFileSize = 1;
    world.Model.Config.BytesPerSecond = 0;
    ASSERT_EQ(0, Add("news.avi", At(11, 50, 5), 0, 1, Once));
    ASSERT_TRUE(world.RunUntil([&] { return Result() == Missed; }, 1000)) << world.Ui.Describe();
    const std::vector<std::string> texts = world.LogTexts();
    EXPECT_EQ(Path("news.avi") + " 録画未遂 2024-05-01 11:50 録画ファイルが大きくなりませんでした", Last(texts));
    EXPECT_EQ(1, Count(texts, "録画ファイルが大きくなりません"));
    EXPECT_EQ((std::vector<std::string>{"Tarvolin.log"}), world.Dir.Names());
    EXPECT_NE(SimRecording, world.Model.RecordState);
}

}  // namespace
