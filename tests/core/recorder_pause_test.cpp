// What the PC does to a capture between two ticks: a sleep (every process
// stops, CaptureApp records nothing) leaves a hole that the outcome, the log
// and the user are told of, as soon as the size watch shows it, and without
// the watch once it is over a minute; a program frozen while CaptureApp recorded on
// leaves none; a wall clock set forward or back, or a new time zone, is said
// as such and is never taken for a sleep.
#include <string>
#include <vector>

#include "recorder/user_notice.h"
#include "settings/event_log.h"
#include "tests/core/recorder_test_fixture.h"

namespace {

struct PauseCase {
    const char* Name;
    bool MachineSleeps;  // else the program alone is frozen and CaptureApp records on
    DWORD PauseMs;
    bool Watch;          // the size watch on
    bool Unrecorded;     // the hole is told, and the outcome is Interrupted
};

class RecorderPause : public RecorderTest, public ::testing::WithParamInterface<PauseCase> {};

std::string PauseLine(const std::string& file, long seconds) {
    char text[512];
    snprintf(text, sizeof text, PauseUnrecordedFormat, file.c_str(), seconds);
    return text;
}

TEST_P(RecorderPause, AHoleInTheFileIsAnInterruption) {
    const PauseCase& c = GetParam();
    TrackFileSize = c.Watch;
    const uint64_t pauseAt = 3 * 60 * 1000;  // 11:53, in a capture from 11:50 to 11:59
    bool paused = false;
    if (c.MachineSleeps) {
        world.Clock.ScheduleMachineSleep(pauseAt, c.PauseMs, nullptr);
    } else {
        HookSleeps([&](DWORD ms) {
            if (paused || ms > 500 || world.Clock.ElapsedMs() < pauseAt) return;
            paused = true;
            world.Clock.Advance(c.PauseMs);
        });
    }
    BeginCapture(10);
    const std::string file = RecordingFileName;
    ASSERT_TRUE(RunThroughReport(3000)) << world.Ui.Describe();

    const std::vector<std::string> texts = world.LogTexts();
    // The tick after the pause began at least PauseMs after the one before
    // went to sleep, and at most one tick's sleep more.
    int lines = 0;
    for (const std::string& t : texts) lines += t.find("パソコンのスリープなどで") != std::string::npos;
    EXPECT_EQ(c.Unrecorded ? 1 : 0, lines);
    if (c.Unrecorded) {
        const long s = (long)(c.PauseMs / 1000);
        EXPECT_TRUE(Count(texts, PauseLine(file, s)) + Count(texts, PauseLine(file, s + 1)) == 1)
            << "no line for " << s << " s";
    }
    EXPECT_EQ(0, Count(texts, FileStalledText)) << "the pause was taken for a stalled file";
    EXPECT_EQ(0, Count(texts, DeviceLostText));
    int notices = 0;
    for (const UiEffect& n : world.Ui.Notices)
        notices += n.Value == NoticeInterrupted && n.Text.find("パソコンのスリープなどで") != std::string::npos;
    EXPECT_EQ(c.Unrecorded ? 1 : 0, notices);
    EXPECT_EQ(c.Unrecorded ? Interrupted : Finished, Result());
    ExpectLogTellsTheTruth();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecorderPause,
    ::testing::Values(PauseCase{"MachineSleepsWithTheWatchOn", true, 90000, true, true},
                      PauseCase{"MachineSleepsWithTheWatchOff", true, 90000, false, true},
                      // The watch sees a hole of seconds; without it, a pause
                      // (with the tick's own sleep, 59.5 s) is too short to tell.
                      PauseCase{"MachineSleepsSecondsWithTheWatchOn", true, 5000, true, true},
                      PauseCase{"MachineSleepsTwoSecondsWithTheWatchOn", true, 2000, true, false},
                      PauseCase{"MachineSleepsUnderAMinuteWithTheWatchOff", true, 59000, false, false},
                      PauseCase{"MachineSleepsJustOverAMinute", true, 60000, false, true},
                      // The file grew on at its rate: nothing was lost.
                      PauseCase{"ProgramFrozenWhileCaptureAppRecords", false, 90000, true, false}),
    [](const ::testing::TestParamInfo<PauseCase>& info) { return std::string(info.param.Name); });

// The wall clock moved while the tick count did not: set by hand, by a
// sync, or a new time zone. Said once, with how far and which way; neither a
// sleep nor a hole in the file; the capture ends by the clock as it now runs.
struct StepCase {
    const char* Name;
    int StepSeconds;
    const char* Line;
    WORD EndHour, EndMinute;  // the clock at the stop (the end is 11:59)
};

class RecorderClockStep : public RecorderTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(RecorderClockStep, IsLoggedAndIsNoPause) {
    const StepCase& c = GetParam();
    BeginCapture(10);
    ASSERT_TRUE(world.RunUntil([&] { return world.Clock.ElapsedMs() >= 3 * 60 * 1000; }, 1000));
    const FILETIME moved =
        TicksFileTime(Ticks(world.Clock.Now()) + (uint64_t)((int64_t)c.StepSeconds * (int64_t)TicksPerSecond));
    SYSTEMTIME movedLocal;
    FileTimeToSystemTime(&moved, &movedLocal);
    world.Clock.SetLocalTime(movedLocal);
    ASSERT_TRUE(RunThroughReport(5000)) << world.Ui.Describe();

    const std::vector<std::string> texts = world.LogTexts();
    int steps = 0;
    for (const std::string& t : texts) {
        EXPECT_EQ(std::string::npos, t.find("スリープ")) << t;
        steps += t.find("パソコンの時計") != std::string::npos;
    }
    EXPECT_EQ(*c.Line ? 1 : 0, steps);
    if (*c.Line) {
        EXPECT_EQ(1, Count(texts, c.Line));
    }
    EXPECT_EQ(Finished, Result());
    SYSTEMTIME stopped;
    world.Clock.LocalTime(&stopped);
    EXPECT_EQ(c.EndHour, stopped.wHour);
    EXPECT_EQ(c.EndMinute, stopped.wMinute);
    ExpectLogTellsTheTruth();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecorderClockStep,
    ::testing::Values(StepCase{"Forward", 3600, "パソコンの時計かタイムゾーンが変更され、時刻が1時間0分0秒進みました", 12, 53},
                      StepCase{"Back", -1830, "パソコンの時計かタイムゾーンが変更され、時刻が0時間30分30秒戻りました", 11, 59},
                      // A sync's correction of a few seconds is no step.
                      StepCase{"TenSeconds", 10, "", 11, 59},
                      StepCase{"ElevenSeconds", 11, "パソコンの時計かタイムゾーンが変更され、時刻が0時間0分11秒進みました", 11, 59}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.Name); });

}  // namespace
