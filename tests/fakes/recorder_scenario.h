// The world of a recorder test: a fresh folder, a simulated clock, the
// simulated CaptureApp, a recording UI and system, assembled into
// RecorderPorts, with the process-wide table, options, recorder state and log
// reset around it.
//
// The recorder's tick is plugged in by the test:
//     RecorderScenario world;
//     world.Tick = [&] { RecorderTick(&world.Ports); };
// and then driven with RunTicks / RunUntil, which never run unbounded.
#pragma once
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "capturesim/capture_model.h"
#include "platform/win32.h"
#include "recorder/ports.h"
#include "reservations/reservation.h"
#include "tests/fakes/fake_system.h"
#include "tests/fakes/fake_ui.h"
#include "tests/fakes/sim_capture_app.h"
#include "tests/fakes/sim_clock.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"


class RecorderScenario {
public:
    // The clock starts at start (default 2024-05-01 11:50:00.000, a Wednesday)
    // and its tick count at tickBase.
    RecorderScenario();
    explicit RecorderScenario(const SYSTEMTIME& start, DWORD tickBase = 0);
    ~RecorderScenario();
    RecorderScenario(const RecorderScenario&) = delete;
    RecorderScenario& operator=(const RecorderScenario&) = delete;

    TempDir Dir;               // also the program's folder: the log lands here
    CaptureModel Model;        // configure Model.Config before the first launch
    SimClock Clock;            // the model lives on this clock
    SimCaptureApp CaptureApp;  // over Model and Clock
    FakeUi Ui;
    FakeSystem System;         // on Clock
    RecorderPorts Ports;       // Clock, CaptureApp, Ui and System's ports

    // One pass of the recorder's loop, its sleep included. Set by the test.
    std::function<void()> Tick;
    int32_t TicksRun = 0;

    // Dir.File(name): a Windows-form path in the test's folder.
    std::string File(const std::string& name) const { return Dir.File(name); }

    // The process-wide reservation table. AddReservation returns the record's
    // index, or -1 when it could not be added.
    int32_t AddReservation(const Reservation& record);
    int32_t ReservationCount() const;
    Reservation ReadReservation(int32_t index) const;  // all zero when out of range

    // Runs count ticks; false (and a test failure) when no Tick is set.
    bool RunTicks(int count);
    // Runs ticks until done() holds, testing it before each tick; true when
    // it held within maxTicks ticks.
    bool RunUntil(const std::function<bool()>& done, int maxTicks);
    // Runs ticks until the clock reaches until (local time), at most maxTicks.
    bool RunUntilTime(FILETIME until, int maxTicks);

    // The event log: its bytes, its lines without CR LF, and the lines
    // without their "[yyyy-mm-dd hh:mm:ss] " stamps.
    std::string LogBytes() const;
    std::vector<std::string> LogLines() const;
    std::vector<std::string> LogTexts() const;

private:
    bool RunOneTick();  // false when no tick could be run
    void ResetProcessState();
};
