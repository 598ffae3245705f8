// RecorderThread's costs in simulated time: one Idle tick (the choice of the
// next reservation and the countdown) over tables of several sizes, and a
// whole simulated day of recordings with CaptureApp misbehaving now and then.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "capturesim/capture_model.h"
#include "recorder/recorder_loop.h"
#include "recorder/recorder_state.h"
#include "reservations/reservation_table.h"
#include "settings/options.h"
#include "tests/fakes/recorder_scenario.h"
#include "tests/support/records.h"

namespace {

// UI effects that cost nothing, so that a long run measures the recorder.
UiPort SilentUi() {
    UiPort ui = {};
    ui.RefreshRow = [](void*, int32_t) {};
    ui.DeselectRow = [](void*, int32_t) {};
    ui.EnableAbortButton = [](void*, BOOL) {};
    ui.IsChangeEnabled = [](void*) -> BOOL { return FALSE; };
    ui.EnableEditorFields = [](void*, BOOL) {};
    ui.SetTitle = [](void*, const char*) {};
    ui.IsMainWindowVisible = [](void*) -> BOOL { return TRUE; };
    ui.SetTrayTip = [](void*, const char*) {};
    return ui;
}

void IdleTick(benchmark::State& state) {
    RecorderScenario world;
    ResetRecorder();
    world.Ports.Ui = SilentUi();
    const int count = (int)state.range(0);
    // Every reservation years ahead, however long the run: each tick scans
    // them all and counts down.
    for (int i = 0; i < count; ++i) {
        std::string name = "rec" + std::to_string(i) + ".avi";
        world.AddReservation(MakeRecord(world.File(name), LocalTime(2030, 5, 1 + i % 20, 20, i % 60), 30, 60,
                                        i % 3 ? Daily : Once, (DWORD)i + 1));
    }
    for (auto _ : state) RecorderTick(&world.Ports);
    if (CurrentRecorderState != Idle || world.Model.Launches != 0) state.SkipWithError("not idle");
    ResetRecorder();
}
BENCHMARK(IdleTick)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// 50 reservations of 20 minutes spread over a day; CaptureApp shows a message
// box in every fifth, vanishes in every seventh and loses the device in every
// eleventh. One iteration runs the whole day, tick by tick.
void SimulatedDay(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        RecorderScenario world(LocalFields(2024, 5, 1, 0, 0));
        ResetRecorder();
        world.Model.Config.BytesPerSecond = 10;
        world.Model.Config.CamLinkTicked = TRUE;
        SequenceNaming = 1;
        UncheckCamLink = 1;
        TrackFileSize = 1;
        for (int i = 0; i < 50; ++i) {
            int minutes = 10 + i * 28;
            std::string name = "show" + std::to_string(i) + ".avi";
            world.AddReservation(MakeRecord(world.File(name), LocalTime(2024, 5, 1, minutes / 60, minutes % 60),
                                            15, 20, Once, (DWORD)i + 1));
        }
        const uint64_t dayMs = 24ull * 3600 * 1000;
        int faults = 0;
        state.ResumeTiming();

        int32_t previous = Idle;
        int recording = -1;
        int ticks = 0;
        while (world.Clock.ElapsedMs() < dayMs) {
            RecorderTick(&world.Ports);
            ++ticks;
            int32_t now = CurrentRecorderState;
            if (now == Capturing && previous != Capturing) {
                ++recording;
                // One fault per faulty reservation, a few ticks into its capture.
                if (recording % 5 == 0) faults += ShowModelMessage(&world.Model, "テープがありません");
                else if (recording % 7 == 0) VanishModel(&world.Model), ++faults;
                else if (recording % 11 == 0) LoseDevice(&world.Model), ++faults;
            }
            if (now == Resuming && !world.Model.DeviceConnected) RestoreDevice(&world.Model);
            previous = now;
        }

        state.PauseTiming();
        int finished = 0;
        for (int i = 0; i < world.ReservationCount(); ++i)
            if ((world.ReadReservation(i).KindAndResult & ResultMask) != NoResult) ++finished;
        state.counters["settled"] = finished;
        state.counters["faults"] = faults;
        state.counters["ticks"] = ticks;
        ResetRecorder();
        SequenceNaming = 0;
        UncheckCamLink = 0;
        TrackFileSize = 0;
        state.ResumeTiming();
    }
}
BENCHMARK(SimulatedDay)->Unit(benchmark::kMillisecond)->Iterations(1);

// The first tick after start-up over a list whose daily reservations were
// last seen in 1601 (some 155,000 occurrences behind): each is marked missed,
// logged (range(1): with the log on) and moved on to its next occurrence.
// One iteration is that tick; the records are put back in between.
void CatchUpFrom1601(benchmark::State& state) {
    RecorderScenario world;
    ResetRecorder();
    world.Ports.Ui = SilentUi();
    const int count = (int)state.range(0);
    if (!ReserveRecords(&Reservations, count)) state.SkipWithError("no room");
    for (int i = 0; i < count; ++i) {
        std::string name = "old" + std::to_string(i) + ".avi";
        world.AddReservation(MakeRecord(world.File(name), LocalTime(1601, 1, 1 + i % 7, i % 24, i % 60), 0, 30,
                                        Daily | Finished, (DWORD)i + 1));
    }
    std::vector<Reservation> old(count);
    for (int i = 0; i < count; ++i) old[i] = world.ReadReservation(i);
    const DWORD log = (DWORD)state.range(1);
    for (auto _ : state) {
        state.PauseTiming();
        ResetRecorder();  // a fresh start: its first tick
        LogEnabled = log;
        Reservation* records = (Reservation*)LockTable(&Reservations);
        for (int i = 0; records && i < count; ++i) CopyRecord(&records[i], &old[i]);
        if (records) UnlockTable(&Reservations);
        state.ResumeTiming();
        RecorderTick(&world.Ports);
    }
    const Reservation last = world.ReadReservation(count - 1);
    SYSTEMTIME moved;
    if (last.KindAndResult != (Daily | Missed) || !FileTimeToSystemTime(&last.Start, &moved) || moved.wYear != 2024)
        state.SkipWithError("not caught up");
    state.counters["records"] = count;
    ResetRecorder();
}
BENCHMARK(CatchUpFrom1601)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);

}  // namespace
