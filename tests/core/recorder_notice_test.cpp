// What the recorder tells the user through the UI port's Notify: one notice
// per event, of its kind and with its text, however many ticks the event
// lasts or is seen again.
#include <string>
#include <vector>

#include "recorder/dv_rate.h"
#include "recorder/user_notice.h"
#include "tests/core/recorder_test_fixture.h"

namespace {

struct Notice {
    int32_t Kind;
    std::string Text;
    bool operator==(const Notice& other) const { return Kind == other.Kind && Text == other.Text; }
};

void PrintTo(const Notice& notice, std::ostream* out) { *out << notice.Kind << " \"" << notice.Text << "\""; }

class RecorderNotice : public RecorderTest {
protected:
    std::vector<Notice> Notices() const {
        std::vector<Notice> notices;
        for (const UiEffect& effect : world.Ui.Notices) notices.push_back(Notice{effect.Value, effect.Text});
        return notices;
    }
};

// Interruptions, each followed by its restart: the break is told once as it
// opens, with its cause, and the restart once, with the new file and the gap.
enum Fault { SelfStop, DeviceLost, MessageBox, UserClosed };

struct InterruptionCase {
    const char* Name;
    Fault Cause;
    const char* Text;  // the cause as the notice gives it
};

class RecorderNoticeInterruption : public RecorderNotice, public ::testing::WithParamInterface<InterruptionCase> {};

TEST_P(RecorderNoticeInterruption, BreakAndRestartAreToldOnceEach) {
    const InterruptionCase& c = GetParam();
    BeginCapture(10);
    world.RunTicks(4);
    ASSERT_TRUE(Notices().empty());
    switch (c.Cause) {
    case SelfStop: StopRecordingBySelf(&world.Model); break;
    case DeviceLost: LoseDevice(&world.Model); break;
    case MessageBox: ShowModelMessage(&world.Model, "ドロップフレーム"); break;
    case UserClosed: QuitModel(&world.Model); break;
    }
    if (c.Cause == DeviceLost) {
        // Several ticks without a device: still one break.
        world.RunTicks(6);
        RestoreDevice(&world.Model);
    }
    ASSERT_TRUE(world.RunUntil([&] { return Count(world.LogTexts(), Path("news_001.avi") + " 録画再開") == 1; }, 200))
        << world.Ui.Describe();
    world.RunTicks(6);
    ASSERT_EQ(2u, Notices().size());
    EXPECT_EQ((Notice{NoticeInterrupted, std::string("news_000.avi\n") + c.Text}), Notices()[0]);
    EXPECT_EQ(NoticeRestarted, Notices()[1].Kind);
    EXPECT_EQ(0u, Notices()[1].Text.find("news_001.avi\n中断 ")) << Notices()[1].Text;
    EXPECT_NE(std::string::npos, Notices()[1].Text.find("秒間")) << Notices()[1].Text;
}

INSTANTIATE_TEST_SUITE_P(Causes, RecorderNoticeInterruption,
                         ::testing::Values(InterruptionCase{"SelfStop", SelfStop, "録画が停止されました"},
                                           InterruptionCase{"DeviceLost", DeviceLost, "DV機器が切断されました"},
                                           InterruptionCase{"MessageBox", MessageBox, "ドロップフレーム"},
                                           InterruptionCase{"UserClosed", UserClosed, "V-Osprin.exeが終了されました"}),
                         [](const ::testing::TestParamInfo<InterruptionCase>& info) { return std::string(info.param.Name); });

// The events outside a capture, each run well past the moment it is first
// seen: every one gives exactly the notices listed, in order.
struct EventCase {
    const char* Name;
    void (*Arrange)(RecorderNotice* test);
    int Ticks;
    std::vector<Notice> Expected;
};

class RecorderNoticeEvent : public RecorderNotice, public ::testing::WithParamInterface<EventCase> {
public:
    RecorderScenario& World() { return world; }
    int32_t AddNews(FILETIME start, WORD length, DWORD kind = Once) { return Add("news.avi", start, 0, length, kind); }
};

TEST_P(RecorderNoticeEvent, IsToldOnce) {
    const EventCase& c = GetParam();
    c.Arrange(static_cast<RecorderNoticeEvent*>(this));
    world.RunTicks(c.Ticks);
    EXPECT_EQ(c.Expected, Notices()) << world.Ui.Describe();
}

const char NotRunning[] = "予約時刻にTarvolinが起動していませんでした";

INSTANTIATE_TEST_SUITE_P(
    Events, RecorderNoticeEvent,
    ::testing::Values(
        // Gone by before the first tick; a daily one far behind is caught up
        // in one step, and told once too.
        EventCase{"MissedBeforeStart",
                  [](RecorderNotice* t) { ((RecorderNoticeEvent*)t)->AddNews(At(11, 0), 10); }, 20,
                  {{NoticeMissed, std::string("news.avi 05/01 11:00\n") + NotRunning}}},
        EventCase{"DailyMissedBeforeStart",
                  [](RecorderNotice* t) { ((RecorderNoticeEvent*)t)->AddNews(LocalTime(2024, 4, 1, 9, 0, 0), 10, Daily); },
                  20, {{NoticeMissed, std::string("news.avi 04/01 09:00\n") + NotRunning}}},
        // Checked at the lead, and not again while the countdown runs on
        // into the recording.
        EventCase{"SpaceShort",
                  [](RecorderNotice* t) {
                      ((RecorderNoticeEvent*)t)->World().System.FreeBytes = 59 * DvBytesPerMinute + 1000;
                      ((RecorderNoticeEvent*)t)->AddNews(At(11, 52), 60);
                  },
                  600, {{NoticeSpaceShort, "news.avi\n空き 59分 / 必要 60分"}}},
        // Every tick's launch fails the same way: said once, then the miss.
        EventCase{"NeedsElevation",
                  [](RecorderNotice* t) {
                      ((RecorderNoticeEvent*)t)->World().CaptureApp.NeedsElevation = true;
                      ((RecorderNoticeEvent*)t)->AddNews(At(11, 49), 2);
                  },
                  400,
                  {{NoticeCaptureApp, "V-Osprin.exeは管理者として実行する設定のため起動できません"},
                   {NoticeMissed, "news.avi 05/01 11:49\nV-Osprin.exeが管理者として実行する設定のため起動できませんでした"}}},
        EventCase{"Refuses",
                  [](RecorderNotice* t) {
                      ((RecorderNoticeEvent*)t)->World().CaptureApp.Elevated = true;
                      ((RecorderNoticeEvent*)t)->AddNews(At(11, 49), 2);
                  },
                  400,
                  {{NoticeCaptureApp, "V-Osprin.exeが管理者として実行されているため操作できません"},
                   {NoticeMissed, "news.avi 05/01 11:49\nV-Osprin.exeが管理者として実行されていて操作できませんでした"}}}),
    [](const ::testing::TestParamInfo<EventCase>& info) { return std::string(info.param.Name); });

// A CaptureApp that stops answering mid-capture is told once, for all the
// ticks it stays silent; the capture goes on, so nothing else is told.
TEST_F(RecorderNotice, CaptureAppNotAnsweringIsToldOnce) {
    BeginCapture(3);
    world.RunTicks(10);
    HangModel(&world.Model, world.Clock.ElapsedMs(), 20000);
    ASSERT_TRUE(RunThroughReport(600)) << world.Ui.Describe();
    EXPECT_EQ(1, Count(world.LogTexts(), "V-Osprin.exeが応答しません"));
    EXPECT_EQ((std::vector<Notice>{{NoticeCaptureApp, "V-Osprin.exeが応答しません"}}), Notices());
}

// A recording without trouble tells nothing.
TEST_F(RecorderNotice, PlainRecordingTellsNothing) {
    BeginCapture(2);
    ASSERT_TRUE(RunThroughReport(400));
    EXPECT_TRUE(Notices().empty());
}

}  // namespace
