// The delays from a reservation's due time to the record click, and from its
// end to the stop click, over real recordings. Each program records in its
// own folder, with its own simulator whose click log says when each click
// arrived; the programs' due times interleave, so that no two programs' clicks
// are due at the same moment. Within a program the recordings come in rows,
// each due at the end of the one before it, as a user's evening of programmes
// does: there one stop and the next record are due at the same moment.
#include "bench/program/recording_clicks.h"

#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "bench/program/detached_start.h"
#include "recorder/status_line.h"
#include "reservations/list_file.h"
#include "reservations/reservation.h"
#include "tests/program/program_driver.h"
#include "tests/support/click_log.h"
#include "tests/support/records.h"
#include "tests/win32/live_support.h"

namespace {

const WORD ExitCommand = 30001;
const int LengthMinutes = 1;     // the shortest a reservation can be
const int ReportSeconds = 10;    // a program's gap after a row's last end before its next row's due
const DWORD TrayBound = 60000;   // start-up to the tray
const DWORD ExitBound = 60000;   // the tray menu's exit, a running stop included
const DWORD ReportBound = 60000; // after the last end, for the last final log line

std::string ClockText(uint64_t ticks) {
    FILETIME time = TicksFileTime(ticks);
    SYSTEMTIME fields;
    FileTimeToSystemTime(&time, &fields);
    char text[16];
    snprintf(text, sizeof text, "%02u:%02u:%02u", fields.wHour, fields.wMinute, fields.wSecond);
    return text;
}

struct Due {
    int Index;       // 0 first, over all programs
    DWORD Id;
    uint64_t Start;  // the reservation's Start (no lead): due
    uint64_t End;    // Start + length
    bool FollowsAnother;     // due at the end of the program's recording before it
    bool FollowedByAnother;  // the program's next recording is due at its end
};

struct Program {
    std::string Dir;
    std::vector<Due> Dues;
    PROCESS_INFORMATION Info = {};
    HWND Main = nullptr;

    std::string File(const char* name) const { return Dir + "\\" + name; }
    std::vector<std::string> Log() const { return LogTexts(File("Tarvolin.log")); }
    size_t LogLinesEnding(const std::string& end) const {
        size_t n = 0;
        for (auto& line : Log())
            if (line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0) ++n;
        return n;
    }
};

bool WriteFileText(const std::string& path, const std::string& text) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return false;
    bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
    return fclose(file) == 0 && written;
}

// The folder, the program, its settings (log and numbered names on), the
// simulator's start-up file with the click log (and, when answerMaxMs is not
// 0, its slow answers), and the list.
bool Prepare(Program* program, const char* exe, int answerMinMs, int answerMaxMs) {
    CreateDirectoryA(program->Dir.c_str(), nullptr);
    if (!CopyFileA(exe, program->File("Tarvolin.exe").c_str(), FALSE)) return false;
    std::string list;
    for (auto& due : program->Dues) {
        char name[64];
        snprintf(name, sizeof name, "rec%02d.avi", due.Index);
        Reservation r = MakeRecord(program->File(name), TicksFileTime(due.Start), 0, LengthMinutes, Once, due.Id);
        char line[320];
        size_t n = FormatListLine(&r, line, sizeof line);
        if (n == 0) return false;
        list.append(line, n);
    }
    std::string simulator = std::string("[") + SimConfigSection + "]\r\n" + SimKeyBytesPerSecond + "=20000\r\n" +
                            SimKeyClickLog + "=" + program->File("clicks.txt") + "\r\n";
    if (answerMaxMs > 0)
        simulator += std::string(SimKeyAnswerDelayMinMs) + "=" + std::to_string(answerMinMs) + "\r\n" +
                     SimKeyAnswerDelayMaxMs + "=" + std::to_string(answerMaxMs) + "\r\n";
    return WriteFileText(program->File("list.lst"), list) &&
           WriteFileText(program->File("Tarvolin.ini"), "[Program]\r\nLog=Yes\r\nSerial=Yes\r\n") &&
           WriteFileText(program->File("sim.ini"), simulator);
}

// The program's simulator inherits the start-up file's path from it.
bool Start(Program* program) {
    std::string exe = program->File("Tarvolin.exe");
    SetEnvironmentVariableA(SimConfigEnvVar, program->File("sim.ini").c_str());
    bool started = StartProcess(exe, "\"" + exe + "\" \"" + program->File("list.lst") + "\"", &program->Info);
    SetEnvironmentVariableA(SimConfigEnvVar, nullptr);
    if (started) CloseHandle(program->Info.hThread);
    return started;
}

size_t ProgramTipCount() {
    size_t n = 0;
    for (auto& tip : TrayTips())
        if (tip.compare(0, strlen(ProgramTitle), ProgramTitle) == 0) ++n;
    return n;
}

bool Ended(const Program& program) {
    return program.Info.hProcess && WaitForSingleObject(program.Info.hProcess, 0) == WAIT_OBJECT_0;
}

// "終了" from the tray menu, waited for; ended by its handle otherwise.
void Exit(Program* program) {
    if (!program->Info.hProcess) return;
    if (program->Main) PostMessageA(program->Main, WM_COMMAND, ExitCommand, 0);
    if (WaitForSingleObject(program->Info.hProcess, ExitBound) != WAIT_OBJECT_0) {
        fprintf(stderr, "%s did not end from its menu; terminated\n", program->Dir.c_str());
        TerminateProcess(program->Info.hProcess, 1);
        WaitForSingleObject(program->Info.hProcess, 10000);
    }
    CloseHandle(program->Info.hProcess);
    program->Info.hProcess = nullptr;
}

// The record and stop clicks of the click log, in the order they arrived.
std::vector<LoggedClick> Clicks(const Program& program) {
    std::vector<LoggedClick> clicks;
    LoggedClick click;
    for (auto& line : FileLines(program.File("clicks.txt")))
        if (ParseClickLine(line, &click)) clicks.push_back(click);
    return clicks;
}

// The outcome of the reservation with id in the list the program saved.
DWORD Result(const Program& program, DWORD id) {
    for (auto& line : FileLines(program.File("list.lst"))) {
        std::vector<char> text(line.begin(), line.end());
        text.push_back('\0');
        text.push_back('\0');
        Reservation r;
        if (ParseListLine(text.data(), line.size(), &r) && r.Id == id) return r.KindAndResult & ResultMask;
    }
    return 0xFFFFFFFFu;
}

// One line per recording, its clicks as ClicksByRecording parts them. A
// click before its due time counts, as a negative delay: it would be a fault.
bool Report(const std::vector<Program>& programs) {
    bool good = true;
    std::vector<std::string> lines(64);  // by recording; at most 64
    size_t total = 0;
    for (size_t p = 0; p < programs.size(); ++p) {
        const Program& program = programs[p];
        std::vector<uint64_t> ends;
        for (auto& due : program.Dues) ends.push_back(due.End);
        const std::vector<RecordingClickTimes> timed = ClicksByRecording(ends, Clicks(program));
        for (size_t k = 0; k < program.Dues.size(); ++k) {
            const Due& due = program.Dues[k];
            const uint64_t record = timed[k].Record, stop = timed[k].Stop;
            DWORD result = Result(program, due.Id);
            char line[256];
            int n = snprintf(line, sizeof line, "recording=%d program=%u due=%s", due.Index, (unsigned)p + 1,
                             ClockText(due.Start).c_str());
            if (record)
                n += snprintf(line + n, sizeof line - n, " record_click_ms=%.0f",
                              ((double)record - (double)due.Start) / 10000.0);
            if (stop && n < (int)sizeof line)
                n += snprintf(line + n, sizeof line - n, " stop_click_ms=%.0f",
                              ((double)stop - (double)due.End) / 10000.0);
            if (n < (int)sizeof line)
                snprintf(line + n, sizeof line - n,
                         " record_clicks=%d stop_clicks=%d back_to_back=%d before_back_to_back=%d result=%s",
                         timed[k].RecordCount, timed[k].StopCount, due.FollowsAnother ? 1 : 0,
                         due.FollowedByAnother ? 1 : 0, ResultName(result));
            if (!record || !stop || result != Finished) good = false;
            if ((size_t)due.Index < lines.size()) lines[due.Index] = line;
            ++total;
        }
    }
    for (size_t i = 0; i < total && i < lines.size(); ++i) printf("%s\n", lines[i].c_str());
    return good;
}

// The closest two moments at which clicks of different programs are due
// (starts and ends), in seconds; -1 with one program. Where a stagger lines
// one program's moment up with another's, the two programs contend for the
// machine and the wineserver, and the figure is no longer the recorder's.
long long ClosestApart(const std::vector<Program>& programs) {
    std::vector<std::pair<uint64_t, size_t>> moments;
    for (size_t p = 0; p < programs.size(); ++p)
        for (auto& due : programs[p].Dues) {
            moments.push_back({due.Start, p});
            moments.push_back({due.End, p});
        }
    long long closest = -1;
    for (auto& a : moments)
        for (auto& b : moments) {
            if (a.second == b.second) continue;
            const long long apart = (long long)(a.first > b.first ? a.first - b.first : b.first - a.first);
            if (closest < 0 || apart < closest) closest = apart;
        }
    return closest < 0 ? -1 : closest / (long long)TicksPerSecond;
}

}  // namespace

int RecordingClicks(const char* exe, const char* simulator, const char* folder, int recordings, int programCount,
                    int stagger, int leadIn, int backToBack, int answerMinMs, int answerMaxMs) {
    const int rows = backToBack >= 1 ? (recordings + backToBack - 1) / backToBack : 0;
    if (recordings < 1 || recordings > 64 || backToBack < 1 || programCount < 1 || programCount > rows ||
        stagger < 1 || leadIn < 1 || answerMinMs < 0 || answerMaxMs < answerMinMs) {
        fprintf(stderr, "clicks: 1-64 recordings in rows of 1 or more, 1 program to one a row, stagger and lead-in"
                        " of 1 s or more, answer delays 0 <= min <= max\n");
        return 2;
    }
    // A program's next row comes this long after its previous row's start.
    if (stagger * programCount < backToBack * LengthMinutes * 60 + ReportSeconds) {
        fprintf(stderr, "clicks: %d programs %d s apart would overlap their own rows of %d\n", programCount, stagger,
                backToBack);
        return 2;
    }
    if (!RegisterAppPath(simulator)) {
        fprintf(stderr, "clicks: cannot register %s as V-Osprin.exe\n", simulator);
        return 1;
    }
    const std::set<DWORD> simulatorsBefore = SimulatorProcesses();
    CreateDirectoryA(folder, nullptr);

    // Whole seconds, as the editor would give them.
    const uint64_t first = LocalNowTicks() / TicksPerSecond * TicksPerSecond + (uint64_t)leadIn * TicksPerSecond;
    std::vector<Program> programs(programCount);
    for (int p = 0; p < programCount; ++p) {
        char name[32];
        snprintf(name, sizeof name, "\\program-%d", p + 1);
        programs[p].Dir = std::string(folder) + name;
    }
    uint64_t lastEnd = 0;
    for (int i = 0; i < recordings; ++i) {
        const int row = i / backToBack, place = i % backToBack;
        Due due;
        due.Index = i;
        due.Id = (DWORD)i + 1;
        due.Start = first + (uint64_t)row * stagger * TicksPerSecond + (uint64_t)place * LengthMinutes * TicksPerMinute;
        due.End = due.Start + (uint64_t)LengthMinutes * TicksPerMinute;
        due.FollowsAnother = place > 0;
        due.FollowedByAnother = place + 1 < backToBack && i + 1 < recordings;
        programs[row % programCount].Dues.push_back(due);
        if (due.End > lastEnd) lastEnd = due.End;
    }
    printf("clicks recordings=%d programs=%d stagger_s=%d back_to_back=%d length_min=%d first_due=%s last_end=%s"
           " closest_apart_s=%lld answer_ms=%d-%d\n",
           recordings, programCount, stagger, backToBack, LengthMinutes, ClockText(first).c_str(),
           ClockText(lastEnd).c_str(), ClosestApart(programs), answerMinMs, answerMaxMs);
    fflush(stdout);

    bool good = true;
    for (auto& program : programs) {
        if (!Prepare(&program, exe, answerMinMs, answerMaxMs) || !Start(&program)) {
            fprintf(stderr, "clicks: cannot prepare or start %s\n", program.Dir.c_str());
            good = false;
            break;
        }
        size_t tips = (size_t)(&program - &programs[0]) + 1;
        if (!WaitFor([&] { return Ended(program) || (program.Main = FindMainWindow(program.Info.dwProcessId)); },
                     TrayBound) ||
            !WaitFor([&] { return Ended(program) || (!IsWindowVisible(program.Main) && ProgramTipCount() >= tips); },
                     TrayBound) ||
            Ended(program)) {
            fprintf(stderr, "clicks: %s did not reach the tray\n", program.Dir.c_str());
            good = false;
            break;
        }
    }
    // Every simulator up before the first due time, or the first delays
    // would be the launch's, not the recorder's.
    const std::string launched = "V-Osprin.exe起動";
    if (good) {
        const uint64_t now = LocalNowTicks();
        const DWORD untilFirst = first > now ? (DWORD)((first - now) / 10000) : 0;
        if (!WaitFor([&] {
                for (auto& program : programs)
                    if (!program.LogLinesEnding(launched)) return false;
                return true;
            }, untilFirst)) {
            fprintf(stderr, "clicks: not every simulator was up before the first due time; lengthen the lead-in\n");
            good = false;
        }
    }
    if (good) {
        // Each program has written its final line for every recording.
        const uint64_t now = LocalNowTicks();
        const DWORD untilEnd = lastEnd > now ? (DWORD)((lastEnd - now) / 10000) : 0;
        if (!WaitFor([&] {
                for (auto& program : programs)
                    if (Ended(program) || program.LogLinesEnding(" 録画終了") < program.Dues.size()) return false;
                return true;
            }, untilEnd + ReportBound))
            fprintf(stderr, "clicks: not every recording ended with its final log line\n");
    }
    for (auto& program : programs) Exit(&program);
    for (DWORD id : SimulatorProcesses())
        if (!simulatorsBefore.count(id)) EndProcessById(id);
    RemoveAppPath();
    return Report(programs) && good ? 0 : 1;
}
