// The recorder's tests: RecorderTick plugged into the scenario world, a trace of
// every tick (its time and the state before and after), and short-hands for
// the reservations and the expected log texts.
#pragma once
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "recorder/capture_app_state.h"
#include "recorder/output_naming.h"
#include "recorder/recorder_loop.h"
#include "recorder/recorder_state.h"
#include "recorder/recording_session.h"
#include "recorder/status_line.h"
#include "reservations/reservation.h"
#include "reservations/reservation_table.h"
#include "settings/options.h"
#include "tests/fakes/recorder_scenario.h"
#include "tests/support/records.h"

// 2024-05-01, the scenario clock's day; it starts at 11:50:00.000.
inline FILETIME At(WORD hour, WORD minute, WORD second = 0) { return LocalTime(2024, 5, 1, hour, minute, second); }
inline uint64_t Ticks(FILETIME time) { return FileTimeTicks(time); }

inline const char TitlePrefix[] = "Velmor Osprin Recorder / ";

class RecorderTest : public ::testing::Test {
protected:
    struct TickTrace {
        uint64_t At;  // the clock when the tick began
        int32_t Before;
        int32_t After;
        int Result;
    };

    // The clock starts at 11:50:00.000 and its tick count at tickBase.
    explicit RecorderTest(DWORD tickBase = 0) : world(LocalFields(2024, 5, 1, 11, 50), tickBase) {
        ResetRecorder();
        SequenceNaming = 1;  // predictable names unless a test says otherwise
        world.Model.Config.BytesPerSecond = 100;
        world.Tick = [this] { TickOnce(); };
    }
    ~RecorderTest() override {
        ResetRecorder();  // closes the size watch before the folder goes
        if (ClickHooked == this) ClickHooked = nullptr;
    }

    void TickOnce() {
        TickTrace trace{Ticks(world.Clock.Now()), CurrentRecorderState.load(), 0, 0};
        trace.Result = RecorderTick(&world.Ports);
        trace.After = CurrentRecorderState;
        Trace.push_back(trace);
    }

    int32_t Add(const std::string& name, FILETIME start, WORD lead, WORD length, DWORD kind, DWORD id = 1) {
        return world.AddReservation(MakeRecord(world.File(name), start, lead, length, kind, id));
    }
    std::string Path(const std::string& name) const { return world.File(name); }

    bool RunUntilState(int32_t state, int maxTicks) {
        return world.RunUntil([&] { return CurrentRecorderState == state; }, maxTicks);
    }

    // A Once reservation of news.avi due as the clock starts (11:50:00) and
    // ending at 11:49 + endsAfter minutes (11:51 for 2), so that the first
    // tick launches CaptureApp and the second one records: a start on time,
    // which loses nothing of the slot.
    void BeginCapture(WORD endsAfter = 10) {
        ASSERT_GE(endsAfter, 2);
        ASSERT_EQ(0, Add("news.avi", At(11, 50), 0, (WORD)(endsAfter - 1), Once));
        world.RunTicks(2);
        ASSERT_EQ(Capturing, CurrentRecorderState.load()) << world.Ui.Describe();
    }

    // Runs ticks until the clock is within span of when, then moves it on so
    // that the next tick begins exactly at when. Every tick must be shorter
    // than span (the longest, an unconfirmed press, takes about 10.5 s).
    bool RunToTickAt(FILETIME when, int maxTicks, DWORD spanMs = 15000) {
        const uint64_t at = Ticks(when);
        const uint64_t span = (uint64_t)spanMs * 10000;
        if (!world.RunUntil([&] { return Ticks(world.Clock.Now()) + span >= at; }, maxTicks)) return false;
        const uint64_t now = Ticks(world.Clock.Now());
        if (now > at) return false;
        world.Clock.Advance((DWORD)((at - now) / 10000));
        return Ticks(world.Clock.Now()) == at;
    }

    // Through the stop step to the final line, which the tick after writes
    // (that tick also turns Completed into Idle).
    bool RunThroughReport(int maxTicks) {
        if (!RunUntilState(Reporting, maxTicks)) return false;
        world.RunTicks(1);
        return CurrentRecorderState == Idle;
    }

    // The first traced tick (its index) that left the state in state, or -1.
    int FirstTickInto(int32_t state) const {
        for (size_t i = 0; i < Trace.size(); ++i)
            if (Trace[i].After == state && Trace[i].Before != state) return (int)i;
        return -1;
    }

    int32_t Result(int32_t index = 0) const { return world.ReadReservation(index).KindAndResult & ResultMask; }

    // The last item (or the one `back` before it) of a trace or of what the
    // UI, the log or CaptureApp received. A missing one fails the test and
    // yields an empty item, so that the test goes on to report the rest.
    template <typename T>
    static T Last(const std::vector<T>& items, size_t back = 0) {
        if (items.size() <= back) {
            ADD_FAILURE() << "wanted item " << back + 1 << " from the end of " << items.size();
            return T();
        }
        return items[items.size() - 1 - back];
    }

    int Count(const std::vector<std::string>& texts, const std::string& text) const {
        int n = 0;
        for (const std::string& t : texts) n += t == text;
        return n;
    }

    std::string Title(const std::string& status, const std::string& templ = "news.avi") const {
        return TitlePrefix + templ + " " + status;
    }

    // Sleeps through the port call hook(ms) after the simulated clock has moved.
    void HookSleeps(std::function<void(DWORD)> hook) {
        sleepHook = hook;
        world.Ports.Clock.Context = this;
        world.Ports.Clock.GetLocalTime = [](void* c, SYSTEMTIME* now) { ((RecorderTest*)c)->world.Clock.LocalTime(now); };
        world.Ports.Clock.GetTickCount = [](void* c) { return ((RecorderTest*)c)->world.Clock.Ticks(); };
        world.Ports.Clock.Sleep = [](void* c, DWORD ms) {
            RecorderTest* test = (RecorderTest*)c;
            test->world.Clock.Sleep(ms);
            if (test->sleepHook) test->sleepHook(ms);
        };
    }

    // Every ClickControl the recorder makes goes on to CaptureApp, and then
    // to hook with the id asked for and whether the control was found. The
    // click is only posted, so the hook runs before CaptureApp handles it.
    void HookClicks(std::function<void(int id, BOOL clicked)> hook) {
        clickHook = hook;
        ClickHooked = this;
        realCaptureApp = world.Ports.CaptureApp;
        world.Ports.CaptureApp.ClickControl = [](void* context, HWND parent, const char* className,
                                                 const char* windowText, int id, int x, int y) {
            BOOL clicked = ClickHooked->realCaptureApp.ClickControl(context, parent, className, windowText, id, x, y);
            ClickHooked->clickHook(id, clicked);
            return clicked;
        };
    }

    // What the log and the folder say agree: every file a line names is on
    // disk and got data, and no recording is left without its extension or
    // empty. Templates in these tests all have an extension.
    void ExpectLogTellsTheTruth() const {
        const std::string folder = world.Dir.Path() + "\\";
        for (const std::string& text : world.LogTexts()) {
            if (text.compare(0, folder.size(), folder) != 0) continue;
            const std::string path = text.substr(0, text.find(' '));
            if (text.find(" 録画未遂 ") != std::string::npos) continue;  // names the template
            EXPECT_TRUE(TempDir::Exists(path)) << "the log names a file that is not there: " << text;
            EXPECT_FALSE(TempDir::ReadAll(path).empty()) << "the log names a file that got no data: " << text;
        }
        for (const std::string& name : world.Dir.Names()) {
            if (name == "Tarvolin.log") continue;
            EXPECT_NE(std::string::npos, name.find('.')) << name << " was left without its extension";
            EXPECT_FALSE(TempDir::ReadAll(world.File(name)).empty()) << name << " is empty";
        }
    }

    RecorderScenario world;
    std::vector<TickTrace> Trace;

private:
    std::function<void(DWORD)> sleepHook;
    std::function<void(int, BOOL)> clickHook;
    CaptureAppPort realCaptureApp = {};
    inline static RecorderTest* ClickHooked = nullptr;  // the port's context is CaptureApp's, not ours
};
