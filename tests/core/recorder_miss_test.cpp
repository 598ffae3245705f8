// A reservation marked Missed gets one log line that says why, as far as the
// recorder can tell: the program was not running, the machine slept through
// it, CaptureApp could not be started or would not record, or another
// reservation was being recorded. The Missed rules themselves are the loop's.
#include "tests/core/recorder_test_fixture.h"

namespace {

struct MissCase {
    const char* Name;
    WORD Hour, Minute, Second, Lead, Length;  // news.avi, Once, Id 1: the one that is missed
    int32_t LaunchFailures;  // the model's; -1: every launch fails
    int32_t RecordDelayMs;   // the model's; -1: no press is ever confirmed
    DWORD LaunchMs;          // each launch takes so long (a chooser left open)
    WORD PauseHour, PauseMinute, PauseSecond;  // the first 500 ms sleep from then on lasts PauseMs
    DWORD PauseMs;           // 0: no pause
    bool BusyFirst;          // other.avi (Id 2) records from 11:49 to 12:09 first
    bool AddedLater;         // news.avi is added after the first tick
    const char* Reason;
    bool ClockSet = false;   // the pause is the wall clock set PauseMs forward, in no time
};

class RecorderMiss : public RecorderTest, public ::testing::WithParamInterface<MissCase> {
protected:
    static RecorderMiss* current;
    static HWND SlowLaunch(void*, const char* title, const char* className, const char* exeName) {
        current->world.Clock.Advance(current->GetParam().LaunchMs);
        return current->world.CaptureApp.LaunchCaptureApp(title, className, exeName);
    }
};
RecorderMiss* RecorderMiss::current;

std::vector<std::string> MissedLines(const std::vector<std::string>& texts) {
    std::vector<std::string> found;
    for (const std::string& text : texts)
        if (text.find(" 録画未遂 ") != std::string::npos) found.push_back(text);
    return found;
}

TEST_P(RecorderMiss, TheLogSaysWhy) {
    const MissCase& c = GetParam();
    world.Model.Config.LaunchFailures = c.LaunchFailures;
    world.Model.Config.RecordDelayMs = c.RecordDelayMs;
    if (c.LaunchMs) {
        current = this;
        world.Ports.CaptureApp.LaunchCaptureApp = SlowLaunch;
    }
    bool paused = false;
    // The tick's own sleep: 500 ms, or none after the tick in which due
    // came (no wait inside a tick is 0 ms long).
    HookSleeps([&](DWORD ms) {
        if (!c.PauseMs || paused || (ms != 500 && ms != 0) ||
            Ticks(world.Clock.Now()) < Ticks(At(c.PauseHour, c.PauseMinute, c.PauseSecond)))
            return;
        paused = true;
        if (!c.ClockSet) {
            world.Clock.Advance(c.PauseMs);
            return;
        }
        SYSTEMTIME moved;
        const FILETIME ahead = TicksFileTime(Ticks(world.Clock.Now()) + (uint64_t)c.PauseMs * 10000);
        FileTimeToSystemTime(&ahead, &moved);
        world.Clock.SetLocalTime(moved);
    });
    if (c.BusyFirst) {
        ASSERT_EQ(0, Add("other.avi", At(11, 50), 0, 19, Once, 2));
    }
    const FILETIME start = At(c.Hour, c.Minute, c.Second);
    if (c.AddedLater) world.RunTicks(3);
    const int32_t index = Add("news.avi", start, c.Lead, c.Length, Once, 1);
    ASSERT_GE(index, 0);

    ASSERT_TRUE(world.RunUntil([&] { return Result(index) == Missed; }, 5000)) << world.Ui.Describe();
    char when[32];
    snprintf(when, sizeof when, "2024-05-01 %02u:%02u", (unsigned)c.Hour, (unsigned)c.Minute);
    const std::vector<std::string> expected = {Path("news.avi") + " 録画未遂 " + when + " " + c.Reason};
    EXPECT_EQ(expected, MissedLines(world.LogTexts()));
    EXPECT_EQ((DWORD)(Once | Missed), world.ReadReservation(index).KindAndResult);
    // Nothing else is marked, and the line is not written again.
    world.RunTicks(3);
    EXPECT_EQ(expected, MissedLines(world.LogTexts()));
    if (c.BusyFirst) {
        EXPECT_EQ((DWORD)(Once | Finished), world.ReadReservation(0).KindAndResult);
    }
}

const char NotRunning[] = "予約時刻にTarvolinが起動していませんでした";
const char Asleep[] = "予約時刻にパソコンがスリープ中か、Tarvolinが止まっていました";
const char NoLaunch[] = "V-Osprin.exeを起動できませんでした";
const char Refused[] = "V-Osprin.exeが録画を開始しませんでした";
const char Busy[] = "ほかの予約を録画中でした";
const char Past[] = "予約時刻を過ぎていました";
const char ClockChanged[] = "パソコンの時計かタイムゾーンが変更され、予約時刻を過ぎました";

const DWORD Hours2 = 2 * 3600 * 1000;

INSTANTIATE_TEST_SUITE_P(
    Cases, RecorderMiss,
    ::testing::Values(
        // Over before the first tick of the run.
        MissCase{"EndedBeforeStartUp", 11, 0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, false, false, NotRunning},
        // Added by the user with a time already gone.
        MissCase{"AddedAfterItsTime", 11, 0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, false, true, Past},
        // The whole window inside one long sleep.
        MissCase{"AsleepOverItsWindow", 12, 0, 0, 0, 10, 0, 0, 0, 11, 58, 0, Hours2, false, false, Asleep},
        // Fallen due at start-up, then asleep before the first press.
        MissCase{"AsleepRightAfterItFellDue", 11, 49, 0, 0, 10, 0, 0, 0, 11, 50, 0, Hours2, false, false, Asleep},
        // The failed launches before the sleep are not why it went by.
        MissCase{"AsleepAfterFailedLaunches", 11, 57, 0, 0, 2, -1, 0, 0, 11, 55, 0, Hours2, false, false, Asleep},
        // A window of 10 s (11:54:50 to 11:55:00) inside a sleep of 50 s: too
        // short to count as a pause; 61 s counts.
        MissCase{"PauseUnderAMinuteIsNoPause", 11, 55, 0, 10, 0, 0, 0, 0, 11, 54, 30, 50000, false, false, Past},
        MissCase{"PauseOverAMinuteCounts", 11, 55, 0, 10, 0, 0, 0, 0, 11, 54, 30, 61000, false, false, Asleep},
        MissCase{"CaptureAppCannotBeStarted", 11, 52, 0, 0, 1, -1, 0, 0, 0, 0, 0, 0, false, false, NoLaunch},
        // Two hours inside the launch (the chooser open, then cancelled) are
        // the launch's, not a pause.
        MissCase{"LaunchThatTakesHoursAndFails", 11, 52, 0, 0, 1, -1, 0, Hours2, 0, 0, 0, 0, false, false, NoLaunch},
        MissCase{"RecordPressNeverConfirmed", 11, 49, 0, 0, 2, 0, -1, 0, 0, 0, 0, 0, false, false, Refused},
        MissCase{"AnotherReservationWasRecording", 11, 52, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, true, false, Busy},
        // The clock set two hours forward over its window is no sleep, and
        // nothing that was under way then is why it went by.
        MissCase{"ClockSetForwardOverItsWindow", 12, 0, 0, 0, 10, 0, 0, 0, 11, 58, 0, Hours2, false, false,
                 ClockChanged, true},
        MissCase{"ClockSetForwardDuringAnotherRecording", 12, 20, 0, 0, 10, 0, 0, 0, 12, 0, 0, Hours2, true, false,
                 ClockChanged, true},
        // A new time zone nine hours ahead with it due in 78 s.
        MissCase{"ZoneChangedWithItDueIn78Seconds", 11, 52, 0, 0, 10, 0, 0, 0, 11, 50, 42, 9 * 3600 * 1000, false,
                 false, ClockChanged, true}),
    [](const ::testing::TestParamInfo<MissCase>& info) { return std::string(info.param.Name); });

// A daily reservation missed while the program was not running is logged once
// with the occurrence it held, and then stepped on as before.
TEST_F(RecorderTest, DailyMissedAtStartUpIsLoggedOnceWithItsOccurrence) {
    ASSERT_EQ(0, Add("daily.avi", LocalTime(2024, 4, 28, 11, 20), 0, 30, Daily | Finished));
    world.RunTicks(3);
    EXPECT_EQ((std::vector<std::string>{Path("daily.avi") + " 録画未遂 2024-04-28 11:20 " + NotRunning}),
              MissedLines(world.LogTexts()));
    EXPECT_EQ(Ticks(LocalTime(2024, 5, 2, 11, 20)), Ticks(world.ReadReservation(0).Start));
}

// The exit does not wait for the catch-up of a long list whose times went by
// before the program started. Once the stop is asked for, the records not yet
// reached stay as they were (no mark, no line, no step) and the thread ends
// after that tick; the ones reached before are wholly done, each on the
// occurrence that single steps would reach. The next start catches up the rest.
TEST_F(RecorderTest, StopDuringTheStartUpCatchUpLeavesTheRestForTheNextStart) {
    const int total = 300, stopAt = 120;
    // From the calendar's first week; every other one is still open at 11:50.
    auto start = [](int i) { return LocalTime(1601, 1, 1 + i % 7, i % 2 ? 11 : 8, 30); };
    auto caughtUp = [](int i) { return Ticks(LocalTime(2024, 5, i % 2 ? 1 : 2, i % 2 ? 11 : 8, 30)); };
    for (int i = 0; i < total; ++i)
        ASSERT_EQ(i, Add("r" + std::to_string(i) + ".avi", start(i), 0, 30, Daily | Finished, (DWORD)i + 1));
    static UiPort real;
    static int refreshes, requestAt;
    real = world.Ports.Ui;
    refreshes = 0;
    requestAt = stopAt;
    world.Ports.Ui.RefreshRow = [](void* context, int32_t row) {
        real.RefreshRow(context, row);
        if (++refreshes == requestAt) StopRequested = 1;
    };
    RecorderThreadId = 1234;
    world.RunTicks(1);
    EXPECT_EQ(0, Last(Trace).Result);
    EXPECT_EQ(0u, RecorderThreadId.load());
    EXPECT_EQ((size_t)stopAt, MissedLines(world.LogTexts()).size());
    for (int i = 0; i < total; ++i) {
        SCOPED_TRACE(i);
        const Reservation r = world.ReadReservation(i);
        EXPECT_EQ((DWORD)(Daily | (i < stopAt ? Missed : Finished)), r.KindAndResult);
        EXPECT_EQ(i < stopAt ? caughtUp(i) : Ticks(start(i)), Ticks(r.Start));
    }

    ResetRecorder();  // the next start
    world.Ports.Ui = real;
    world.RunTicks(1);
    const std::vector<std::string> lines = MissedLines(world.LogTexts());
    ASSERT_EQ((size_t)total, lines.size());
    EXPECT_EQ(Path("r299.avi") + " 録画未遂 1601-01-06 11:30 " + NotRunning, lines.back());
    for (int i = 0; i < total; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((DWORD)(Daily | Missed), world.ReadReservation(i).KindAndResult);
        EXPECT_EQ(caughtUp(i), Ticks(world.ReadReservation(i).Start));
    }
}

// A stop asked for later in the run does not leave behind what went by while
// the program ran: the next start could not tell why, and only this run can
// (here another reservation was being recorded). It is marked, logged and
// stepped on before the thread ends.
TEST_F(RecorderTest, StopLaterInTheRunStillMarksWhatWentByMeanwhile) {
    ASSERT_EQ(0, Add("news.avi", At(11, 49), 0, 10, Once, 1));
    ASSERT_EQ(1, Add("other.avi", At(11, 51), 0, 2, Daily, 2));
    world.RunTicks(2);
    ASSERT_EQ(Capturing, CurrentRecorderState.load());
    ASSERT_TRUE(world.RunUntilTime(At(11, 54), 1000));  // other.avi's end has gone by
    RecorderThreadId = 1234;
    StopRequested = 1;
    ASSERT_TRUE(world.RunUntil([&] { return Last(Trace).Result == 0; }, 10));
    EXPECT_EQ((DWORD)(Once | Stopped), world.ReadReservation(0).KindAndResult);
    EXPECT_EQ((DWORD)(Daily | Missed), world.ReadReservation(1).KindAndResult);
    EXPECT_EQ(Ticks(LocalTime(2024, 5, 2, 11, 51)), Ticks(world.ReadReservation(1).Start));
    EXPECT_EQ((std::vector<std::string>{Path("other.avi") + " 録画未遂 2024-05-01 11:51 " + Busy}),
              MissedLines(world.LogTexts()));
}

}  // namespace
