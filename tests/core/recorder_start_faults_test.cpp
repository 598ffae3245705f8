// Faults as a start is made: CaptureApp gone at the due or under the record
// press, and a file-name box that will not take the name. Each start must
// record into the file the log names, or claim nothing.
#include "tests/core/recorder_test_fixture.h"

namespace {

class RecorderStartFaults : public RecorderTest {
protected:
    // Every path the log names exists on disk.
    void ExpectLoggedFilesExist() {
        const std::string folder = world.Dir.Path() + "\\";
        for (const std::string& text : world.LogTexts()) {
            if (text.compare(0, folder.size(), folder) != 0) continue;
            std::string path = text.substr(0, text.find(' '));
            EXPECT_TRUE(TempDir::Exists(path)) << "the log names a file that is not there: " << text;
        }
    }
};

// CaptureApp exits once the start is due and before it is made, either
// between the ticks or while the record press waits for its button: it is
// launched again and the reservation recorded, not pressed at in a window
// that is gone until it is missed.
struct VanishCase {
    const char* Name;
    bool DuringThePress;
};

class RecorderVanishAtStart : public RecorderStartFaults, public ::testing::WithParamInterface<VanishCase> {};

TEST_P(RecorderVanishAtStart, IsLaunchedAgainAndRecorded) {
    const VanishCase& c = GetParam();
    world.Model.Config.RecordDelayMs = 3000;
    ASSERT_EQ(0, Add("news.avi", At(11, 51), 0, 2, Once));
    ASSERT_TRUE(RunUntilState(Starting, 200));
    if (c.DuringThePress) {
        HookSleeps([&](DWORD) {
            if (world.CaptureApp.Clicks[SimRecordButton] == 1 && world.CaptureApp.Launches == 1) VanishModel(&world.Model);
        });
    } else {
        VanishModel(&world.Model);
    }
    ASSERT_TRUE(RunUntilState(Capturing, 100)) << world.Ui.Describe();
    ASSERT_TRUE(RunThroughReport(400));

    EXPECT_EQ((DWORD)(Once | Finished), world.ReadReservation(0).KindAndResult);
    EXPECT_EQ(2, world.CaptureApp.Launches);
    EXPECT_EQ((std::vector<std::string>{"V-Osprin.exe起動", "V-Osprin.exeが終了されました", "V-Osprin.exe起動",
                                        Path("news_000.avi") + " 録画開始", Path("news_000.avi") + " 録画終了"}),
              world.LogTexts());
    EXPECT_TRUE(TempDir::Exists(Path("news_000.avi")));
    ExpectLoggedFilesExist();
}

INSTANTIATE_TEST_SUITE_P(Cases, RecorderVanishAtStart,
                         ::testing::Values(VanishCase{"BetweenTicks", false}, VanishCase{"DuringThePress", true}),
                         [](const ::testing::TestParamInfo<VanishCase>& info) { return std::string(info.param.Name); });

// The box refuses the name for longer than one entry retries, while it still
// holds the name of an earlier recording: nothing is pressed (a press would
// record over that file), the refusal is logged once, and the start is made
// as soon as the name goes in.
TEST_F(RecorderStartFaults, NameTheBoxWillNotTakeIsNotRecordedUnder) {
    ASSERT_EQ(0, Add("news.avi", At(11, 51), 0, 2, Once));
    ASSERT_TRUE(RunUntilState(Starting, 200));
    ASSERT_TRUE(ModelSetText(&world.Model, SimFileNameBox, Path("old.avi").c_str()));
    world.Model.Config.FileNameRefusals = 1500;  // one entry tries 1000 times
    world.RunTicks(1);
    EXPECT_EQ(0, world.CaptureApp.Clicks[SimRecordButton]);
    EXPECT_EQ("ファイル名を入力できません", Last(world.LogTexts()));
    ASSERT_TRUE(RunThroughReport(400));

    // The name went in some 15 s after the due: the slot's beginning is lost.
    EXPECT_EQ((DWORD)(Once | Interrupted), world.ReadReservation(0).KindAndResult);
    EXPECT_EQ(1, world.CaptureApp.Clicks[SimRecordButton]);
    EXPECT_EQ(1, Count(world.LogTexts(), "ファイル名を入力できません"));
    EXPECT_EQ(Path("news_000.avi") + " 録画終了", Last(world.LogTexts()));
    EXPECT_TRUE(TempDir::Exists(Path("news_000.avi")));
    EXPECT_FALSE(TempDir::Exists(Path("old")));
    EXPECT_EQ(0, world.Model.RenameFailures);
    ExpectLoggedFilesExist();
}

}  // namespace
