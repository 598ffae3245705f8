// CaptureApp at other privileges than ours: set to run as administrator, so
// that it cannot be started; running as administrator, so that it refuses
// every message we send or post; and a copy of it run so by the user, whose
// boxes we can neither read nor close. Each is said once, for what it is,
// and never taken for a hung CaptureApp, a start or an end.
#include "tests/core/recorder_test_fixture.h"

namespace {

const char NeedsElevation[] = "V-Osprin.exeは管理者として実行する設定のため起動できません";
const char Refuses[] = "V-Osprin.exeが管理者として実行されているため操作できません";
const char RefusesAtStop[] = "V-Osprin.exeが管理者として実行されているため停止ボタンを押せません";
const char ElevatedBox[] = "管理者として実行中のV-Osprin.exeのメッセージを読めません";
const char NotAnswering[] = "V-Osprin.exeが応答しません";
const char MissedNeedsElevation[] = "V-Osprin.exeが管理者として実行する設定のため起動できませんでした";
const char MissedRefused[] = "V-Osprin.exeが管理者として実行されていて操作できませんでした";

class RecorderElevation : public RecorderTest {
protected:
    bool Logs(const std::string& part) const {
        for (const std::string& text : world.LogTexts())
            if (text.find(part) != std::string::npos) return true;
        return false;
    }
    std::string MissedLine(const char* reason, const char* when = "2024-05-01 11:49") const {
        return Path("news.avi") + " 録画未遂 " + when + " " + reason;
    }
};

// Set to run as administrator: every tick's launch fails at once. It is
// logged once, not as a plain failure on every tick, shown before the
// countdown, and named as the reason of the miss. Once the user mends it, the
// next reservation is launched and recorded as usual, with the warning gone.
TEST_F(RecorderElevation, CaptureAppSetToRunAsAdministratorIsSaidOnceAndMissedForThat) {
    world.CaptureApp.NeedsElevation = true;
    ASSERT_EQ(0, Add("news.avi", At(11, 49), 0, 2, Once, 1));
    ASSERT_EQ(1, Add("later.avi", At(11, 56), 0, 1, Once, 2));
    world.RunTicks(3);
    EXPECT_EQ(Title("V-Osprin.exe起動不可 (要管理者権限) 開始まで - 0時間 1分 1秒"), world.Ui.LastTitle());
    ASSERT_TRUE(world.RunUntil([&] { return Result(0) == Missed; }, 1000)) << world.Ui.Describe();
    EXPECT_GT(world.CaptureApp.Launches, 100);  // tried again on every tick
    EXPECT_EQ((std::vector<std::string>{NeedsElevation, MissedLine(MissedNeedsElevation)}), world.LogTexts());

    world.CaptureApp.NeedsElevation = false;
    ASSERT_TRUE(world.RunUntil([&] { return Result(1) == Finished && CurrentRecorderState == Idle; }, 2000))
        << world.Ui.Describe();
    EXPECT_EQ((std::vector<std::string>{NeedsElevation, MissedLine(MissedNeedsElevation), "V-Osprin.exe起動",
                                        Path("later_000.avi") + " 録画開始", Path("later_000.avi") + " 録画終了"}),
              world.LogTexts());
    EXPECT_EQ(std::string::npos, world.Ui.LastTitle().find("管理者"));
}

// CaptureApp runs as administrator from its launch, whether the reservation
// falls due at once or later: it is said once for what it is (not as a hang),
// nothing is clicked or entered in vain, the status says so, and the
// occurrence, which can only wait for that CaptureApp to go, ends Missed for
// that reason with no start claimed.
struct RefusedFromLaunchCase {
    const char* Name;
    WORD Minute;
    const char* IdleTitle;  // the countdown after the launch, or null
    const char* When;
};

class RecorderElevationFromLaunch : public RecorderElevation,
                                    public ::testing::WithParamInterface<RefusedFromLaunchCase> {};

TEST_P(RecorderElevationFromLaunch, RefusalIsSaidOnceAndTheOccurrenceMissed) {
    const RefusedFromLaunchCase& c = GetParam();
    world.CaptureApp.Elevated = true;
    UncheckCamLink = 1;
    ASSERT_EQ(0, Add("news.avi", At(11, c.Minute), 0, 2, Once, 1));
    world.RunTicks(1);
    if (c.IdleTitle) {
        world.RunTicks(1);
        EXPECT_EQ(Title(c.IdleTitle), world.Ui.LastTitle());
    }
    ASSERT_TRUE(world.RunUntil([&] { return CurrentRecorderState == Starting; }, 1000));
    world.RunTicks(2);
    EXPECT_EQ(0u, world.Ui.LastTitle().find(TitlePrefix + std::string("news.avi V-Osprin.exe操作不可 (管理者として実行中) 残り 0時間 ")))
        << world.Ui.LastTitle();
    ASSERT_TRUE(world.RunUntil([&] { return Result(0) == Missed; }, 2000)) << world.Ui.Describe();
    EXPECT_EQ((std::vector<std::string>{"V-Osprin.exe起動", "DVカム連動のチェックを外せません", Refuses,
                                        MissedLine(MissedRefused, c.When)}),
              world.LogTexts());
    EXPECT_EQ(1, world.CaptureApp.Launches);
    EXPECT_EQ(0, world.CaptureApp.Clicks[SimRecordButton]);
    EXPECT_TRUE(world.CaptureApp.TextsEntered.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecorderElevationFromLaunch,
    ::testing::Values(RefusedFromLaunchCase{"DueAtStartUp", 49, nullptr, "2024-05-01 11:49"},
                      RefusedFromLaunchCase{"LaunchedWithinTheLead", 53,
                                            "V-Osprin.exe操作不可 (管理者として実行中) 開始まで 0時間 2分 59秒",
                                            "2024-05-01 11:53"}),
    [](const ::testing::TestParamInfo<RefusedFromLaunchCase>& info) { return std::string(info.param.Name); });

// A CaptureApp that takes to refusing during a capture: the refusal is not a
// hang to be waited out at the end, and its stop, which cannot be pressed, is
// not claimed: no end is logged for the file that goes on recording, and the
// outcome is Interrupted, not Finished.
TEST_F(RecorderElevation, RefusalDuringACaptureIsNeverReportedAsItsEnd) {
    BeginCapture(2);  // 11:49 to 11:51
    world.RunTicks(4);
    world.CaptureApp.Elevated = true;
    ASSERT_TRUE(world.RunUntil([&] { return CurrentRecorderState == Completed || CurrentRecorderState == Idle; }, 400));
    EXPECT_LE(Ticks(world.Clock.Now()), Ticks(At(11, 51, 2)));  // at the end, not after a wait
    EXPECT_EQ((DWORD)(Once | Interrupted), world.ReadReservation(0).KindAndResult);
    EXPECT_EQ((std::vector<std::string>{"V-Osprin.exe起動", Path("news_000.avi") + " 録画開始", Refuses, RefusesAtStop}),
              world.LogTexts());
    EXPECT_EQ(0, world.CaptureApp.Clicks[SimStopButton]);
    world.RunTicks(5);
    EXPECT_FALSE(Logs("録画終了"));
    EXPECT_FALSE(Logs(NotAnswering));
}

// A copy run as administrator by the user shows a box that we can neither
// read nor close. It is said once and passed over: the recording starts and
// runs as usual, and a box of our own CaptureApp behind it still interrupts
// and restarts it.
TEST_F(RecorderElevation, BoxOfACopyRunAsAdministratorIsPassedOver) {
    world.CaptureApp.ElevatedBoxShown = true;
    BeginCapture(2);
    world.RunTicks(3);
    StopRecordingBySelf(&world.Model);
    ShowModelMessage(&world.Model, "書き込みエラー");
    ASSERT_TRUE(RunThroughReport(400)) << world.Ui.Describe();
    const std::vector<std::string> texts = world.LogTexts();
    ASSERT_EQ(6u, texts.size()) << ::testing::PrintToString(texts);
    EXPECT_EQ(ElevatedBox, texts[0]);
    EXPECT_EQ(Path("news_000.avi") + " 録画開始", texts[2]);
    EXPECT_EQ(0u, texts[3].find(Path("news_000.avi") + " 録画中断 ")) << texts[3];
    EXPECT_NE(std::string::npos, texts[3].find(" / 書き込みエラー")) << texts[3];
    EXPECT_EQ(Path("news_001.avi") + " 録画再開", texts[4]);
    EXPECT_EQ(Path("news_001.avi") + " 録画終了", texts[5]);
    EXPECT_EQ((DWORD)(Once | Interrupted), world.ReadReservation(0).KindAndResult);
    EXPECT_EQ(1, world.CaptureApp.CloseRequests);  // ours only
    EXPECT_TRUE(world.CaptureApp.ElevatedBoxShown);
    ExpectLogTellsTheTruth();
}

}  // namespace
