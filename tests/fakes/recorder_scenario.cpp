/*
 * Builds the world of a recorder test and drives the recorder through it tick by tick. The
 * constructor wires the fakes' ports together, clears what an earlier test left in the
 * process-wide globals and points the program's folder at the temporary one. The run methods then
 * call the test's Tick, and the log readers read the file again on each call.
 */
#include "tests/fakes/recorder_scenario.h"

#include <gtest/gtest.h>
#include <string.h>

#include "recorder/recorder_loop.h"
#include "recorder/recorder_state.h"
#include "reservations/reservation_table.h"
#include "settings/event_log.h"
#include "settings/options.h"
#include "settings/settings_store.h"

namespace {
const size_t StampLength = 22;  // "[2024-05-01 11:50:00] "
}

RecorderScenario::RecorderScenario() : RecorderScenario(LocalFields(2024, 5, 1, 11, 50)) {}

RecorderScenario::RecorderScenario(const SYSTEMTIME& start, DWORD tickBase)
    : Clock(start, tickBase), CaptureApp(&Model, &Clock), System(&Clock) {
    Clock.Attach(&Model);
    Ports.Clock = Clock.Port();
    Ports.CaptureApp = CaptureApp.Port();
    Ports.Ui = Ui.Port();
    Ports.System = System.Port();
    // The reset turns LogEnabled off, so logging is switched on after it, once the program's
    // folder is the test's own.
    ResetProcessState();
    OverrideProgramFolder((Dir.Path() + "\\").c_str());
    LogEnabled = 1;
}

RecorderScenario::~RecorderScenario() {
    VanishModel(&Model);  // its file handle would keep the folder from going
    // Closes the log while its folder still exists: Dir is a member, so it is destroyed after this
    // body has run.
    ResetProcessState();
    LogEnabled = 0;
    OverrideProgramFolder(nullptr);
}

void RecorderScenario::ResetProcessState() {
    CloseLog();
    FreeTable(&Reservations);
    ResetRecorder();  // shared and private recorder state, the size watch closed
    EditorIndex = -1;
    memset(&EditorRecord, 0, sizeof EditorRecord);
    LogEnabled = 0;
    SequenceNaming = 0;
    TrackFileSize = 0;
    AlwaysOnTop = 0;
    UncheckCamLink = 0;
}

int32_t RecorderScenario::AddReservation(const Reservation& record) {
    // Taken before the append raises Count: with 3 records present, the new one gets index 3.
    int32_t index = Reservations.Count;
    return AppendRecord(&Reservations, &record) ? index : -1;
}

int32_t RecorderScenario::ReservationCount() const { return Reservations.Count; }

Reservation RecorderScenario::ReadReservation(int32_t index) const {
    Reservation record;
    memset(&record, 0, sizeof record);
    Reservation* records = (Reservation*)LockTable(&Reservations);
    if (records && index >= 0 && index < Reservations.Count) CopyRecord(&record, &records[index]);
    if (records) UnlockTable(&Reservations);
    return record;
}

bool RecorderScenario::RunOneTick() {
    // Calling an empty std::function would throw, so a forgotten Tick becomes a test failure and
    // ends the run.
    if (!Tick) {
        ADD_FAILURE() << "RecorderScenario::Tick is not set";
        return false;
    }
    ++TicksRun;
    Tick();
    return true;
}

bool RecorderScenario::RunTicks(int count) {
    for (int i = 0; i < count; ++i)
        if (!RunOneTick()) return false;
    return true;
}

bool RecorderScenario::RunUntil(const std::function<bool()>& done, int maxTicks) {
    for (int i = 0; i < maxTicks; ++i) {
        if (done()) return true;
        if (!RunOneTick()) return false;
    }
    // Catches a condition that the last tick brought about; with maxTicks 0 it is the sole test.
    return done();
}

bool RecorderScenario::RunUntilTime(FILETIME until, int maxTicks) {
    uint64_t target = FileTimeTicks(until);
    return RunUntil([&] { return FileTimeTicks(Clock.Now()) >= target; }, maxTicks);
}

std::string RecorderScenario::LogBytes() const { return TempDir::ReadAll(Dir.File("Tarvolin.log")); }

std::vector<std::string> RecorderScenario::LogLines() const {
    std::vector<std::string> lines;
    std::string bytes = LogBytes();
    size_t from = 0;
    while (from < bytes.size()) {
        size_t end = bytes.find("\r\n", from);
        // An unterminated last line runs to the end of the bytes. A final CR LF adds no empty
        // line: after "ab\r\n" from is 4, the size, and the loop ends.
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(from, end - from));
        from = end + 2;
    }
    return lines;
}

std::vector<std::string> RecorderScenario::LogTexts() const {
    std::vector<std::string> texts;
    // Cuts by position without looking for a stamp; a line under 22 bytes is kept whole.
    for (const std::string& line : LogLines()) texts.push_back(line.size() >= StampLength ? line.substr(StampLength) : line);
    return texts;
}
