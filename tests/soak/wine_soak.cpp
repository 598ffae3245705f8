// tarvolin-soak.exe: the real Tarvolin.exe under Wine for about half an hour,
// with the capture simulator as V-Osprin and a fault injected through the
// simulator's commands during most reservations. At the end it checks every
// outcome in the list Tarvolin saved, every file in the recordings folder and
// every line of the log against what was scheduled and injected, prints a
// summary and exits 1 on any mismatch.
//
//   tarvolin-soak FOLDER COUNT SEED
//
// FOLDER holds Tarvolin.exe and V-Osprin.exe (the script copies them there);
// the list, the settings, the log and rec\ are made in it. Texts are printed
// as code page 932.
#include <windows.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "capturesim/win32/sim_protocol.h"
#include "recorder/capture_app_controls.h"
#include "reservations/reservation.h"
#include "tests/program/program_driver.h"
#include "tests/support/log_pattern.h"
#include "tests/support/seeded_random.h"
#include "tests/support/records.h"
#include "tests/win32/live_support.h"

namespace {

// The simulator's recordings grow at this rate.
const int BytesPerSecond = 20000;
// Between the end of one reservation and the due of the next.
const int GapSeconds = 8;

enum Fault {
    NoFault,
    BoxMid,            // a box while recording: restart into a second file
    FailMid,           // the recording fails: it stops and a box says why
    StopMid,           // CaptureApp stops recording by itself
    DeviceLostMid,     // the device goes and comes back ten seconds later
    DeviceLostToEnd,   // the device goes and is back only after the end
    VanishMid,         // CaptureApp exits: relaunched, restarted
    HangShortMid,      // two seconds without an answer: a slow answer only
    HangLongMid,       // ten seconds without an answer: the capture goes on
    RefusedNames,      // the file-name box refuses the first few names
    SlowStart,         // the record press takes four seconds to take effect
    NoStartForAWhile,  // record presses do nothing until 15 s after the due
    DeviceLostAtDue,   // no device at the due, back 12 s later
    BoxAtDue,          // a box a second before the due
    BoxAfterEnd,       // a box three seconds after the end
    HangAtEnd,         // eight seconds without an answer across the end
    HangPastEnd,       // 45 s without an answer from 5 s before the end
    VanishAtDue,       // CaptureApp exits just before the due: launched again, then recorded
    NamesRefusedLong,  // the file-name box refuses more names than one entry retries
    FaultCount
};

const char* const FaultNames[FaultCount] = {
    "none",          "box-mid",         "fail-mid",       "stop-mid",      "device-lost-mid",   "device-lost-to-end",
    "vanish-mid",    "hang-short-mid",  "hang-long-mid",  "refused-names", "slow-start",        "no-start-for-a-while",
    "device-lost-at-due", "box-at-due", "box-after-end",  "hang-at-end",   "hang-past-end",
    "vanish-at-due", "names-refused-long"};

// Files each fault leaves: a restart makes a second one.
int FilesOf(Fault fault) {
    switch (fault) {
    case BoxMid: case FailMid: case StopMid: case DeviceLostMid: case VanishMid: return 2;
    default: return 1;
    }
}
bool Interrupts(Fault fault) { return FilesOf(fault) == 2 || fault == DeviceLostToEnd || fault == HangPastEnd; }
// Seconds after the end before the next due may come.
int GapAfter(Fault fault) {
    switch (fault) {
    case BoxAfterEnd: case HangAtEnd: return 16;
    case HangPastEnd: return 55;
    default: return GapSeconds;
    }
}

struct Planned {
    int Index;
    std::string Name;      // s01 ...
    DWORD Kind;
    Fault Injected;
    int Lead;              // seconds
    uint64_t Start;        // FILETIME ticks, local
    uint64_t Due, End;     // RecordingStart and RecordingEnd
    DWORD Id;
    std::string Text;      // the box text of the fault, if any
};

struct Event {
    uint64_t At;  // local FILETIME ticks
    int Command;
    std::string Text;
    int Reservation;
};

const char* KindName(DWORD kind) {
    static const char* const names[] = {"disabled", "once", "daily", "monday", "tuesday", "wednesday", "thursday",
                                        "friday", "saturday", "sunday", "mon-thu", "mon-fri", "mon-sat", "weekend"};
    return kind < 14 ? names[kind] : "?";
}

int WeekdayOf(uint64_t ticks) {
    FILETIME time = TicksFileTime(ticks);
    SYSTEMTIME fields;
    FileTimeToSystemTime(&time, &fields);
    return fields.wDayOfWeek;
}

std::string Clock(uint64_t ticks) {
    FILETIME time = TicksFileTime(ticks);
    SYSTEMTIME f;
    FileTimeToSystemTime(&time, &f);
    char text[16];
    snprintf(text, sizeof text, "%02u:%02u:%02u", f.wHour, f.wMinute, f.wSecond);
    return text;
}

// The step to the next occurrence, in days, worked out from the weekday the
// way a calendar would, for the kinds this run uses.
int DaysToNext(DWORD kind, int weekday) {
    switch (kind) {
    case Daily: return 1;
    case Monday: case Tuesday: case Wednesday: case Thursday: case Friday: case Saturday: case Sunday: return 7;
    case MondayToFriday: return weekday == 5 ? 3 : 1;
    case Weekend: return weekday == 0 ? 6 : 1;
    default: return 0;
    }
}

// A kind that repeats and whose rule takes in the reservation's own weekday.
DWORD RepeatingKind(Random* random, int weekday) {
    switch (random->Below(3)) {
    case 0: return Daily;
    case 1: return weekday == 0 ? Sunday : (DWORD)(Monday + weekday - 1);
    default: return weekday >= 1 && weekday <= 5 ? MondayToFriday : Weekend;
    }
}

std::string Folder;
std::string Path(const std::string& name) { return Folder + "\\" + name; }
std::string RecPath(const std::string& name) { return Folder + "\\rec\\" + name; }
std::string FileOf(const Planned& r, int n) {
    char suffix[16];
    snprintf(suffix, sizeof suffix, "_%03d.avi", n);
    return RecPath(r.Name + suffix);
}

// The run's plan: reservations back to back from firstDue, each with its
// fault and the events that inject it. Every kind of fault comes once in
// each round of the list, in a shuffled order, so a run of 30 has them all.
void MakePlan(int count, uint32_t seed, uint64_t firstDue, std::vector<Planned>* plan, std::vector<Event>* events) {
    Random random{0x9E3779B97F4A7C15ull ^ ((uint64_t)seed << 1 | 1)};
    std::vector<Fault> deck;
    uint64_t due = firstDue;
    const uint64_t second = TicksPerSecond;
    for (int i = 0; i < count; ++i) {
        if (deck.empty()) {
            for (int f = 0; f < FaultCount; ++f) deck.push_back((Fault)f);
            for (size_t k = deck.size() - 1; k > 0; --k) std::swap(deck[k], deck[(size_t)random.Below((int)k + 1)]);
        }
        Planned r;
        r.Index = i;
        char name[16];
        snprintf(name, sizeof name, "s%02d", i + 1);
        r.Name = name;
        r.Injected = deck.back();
        deck.pop_back();
        r.Lead = random.Below(7);
        r.Due = due;
        r.Start = due + (uint64_t)r.Lead * second;
        r.End = r.Start + 60 * second;
        r.Id = 0x50000u + (DWORD)i;
        int weekday = WeekdayOf(r.Start);
        r.Kind = random.Below(3) == 0 ? RepeatingKind(&random, weekday) : (DWORD)Once;
        r.Text = r.Name + ": テープの読み込みに失敗しました";
        if (r.Injected == FailMid) r.Text = r.Name + ": ディスクへの書き込みに失敗しました。録画を停止します。";
        plan->push_back(r);

        const uint64_t mid = r.Due + (uint64_t)(20 + random.Below(10)) * second;
        auto at = [&](uint64_t when, int command, const std::string& text) {
            events->push_back(Event{when, command, text, i});
        };
        switch (r.Injected) {
        case NoFault: break;
        case BoxMid: at(mid, SimCmdShowMessage, r.Text); break;
        case FailMid: at(mid, SimCmdFail, r.Text); break;
        case StopMid: at(mid, SimCmdStopBySelf, ""); break;
        case DeviceLostMid:
            at(mid, SimCmdLoseDevice, "");
            at(mid + 10 * second, SimCmdRestoreDevice, "");
            break;
        case DeviceLostToEnd:
            at(r.End - 20 * second, SimCmdLoseDevice, "");
            at(r.End + 3 * second, SimCmdRestoreDevice, "");
            break;
        case VanishMid: at(mid, SimCmdVanish, ""); break;
        case HangShortMid: at(mid, SimCmdHang, "2000"); break;
        case HangLongMid: at(mid, SimCmdHang, "10000"); break;
        case RefusedNames: at(r.Due - 3 * second, SimCmdRefuseFileName, "4"); break;
        case SlowStart:
            at(r.Due - 3 * second, SimCmdSetRecordDelay, "4000");
            at(r.End + 2 * second, SimCmdSetRecordDelay, "0");
            break;
        case NoStartForAWhile:
            at(r.Due - 3 * second, SimCmdSetRecordDelay, "-1");
            at(r.Due + 15 * second, SimCmdSetRecordDelay, "0");
            break;
        case DeviceLostAtDue:
            at(r.Due - 3 * second, SimCmdLoseDevice, "");
            at(r.Due + 12 * second, SimCmdRestoreDevice, "");
            break;
        case BoxAtDue: at(r.Due - 1 * second, SimCmdShowMessage, r.Text); break;
        case BoxAfterEnd: at(r.End + 3 * second, SimCmdShowMessage, r.Text); break;
        case HangAtEnd: at(r.End - 2 * second, SimCmdHang, "8000"); break;
        case HangPastEnd: at(r.End - 5 * second, SimCmdHang, "45000"); break;
        // Before the record press, which comes a tick after the due at the soonest.
        // Just before the due: the press comes at the due itself, so a
        // vanish a moment after it would race the press (either order is
        // right, and the native soak has the vanish inside the press).
        case VanishAtDue: at(r.Due - 3 * second / 10, SimCmdVanish, ""); break;
        // One entry tries a thousand times; the next one gets the name in.
        case NamesRefusedLong: at(r.Due - 3 * second, SimCmdRefuseFileName, "1100"); break;
        default: break;
        }
        due = r.End + (uint64_t)GapAfter(r.Injected) * second;
    }
    // One reservation that is kept but disabled, due in the middle: never recorded.
    if (count >= 3) {
        Planned off = (*plan)[(size_t)count / 2];
        off.Index = count;
        off.Name = "off";
        off.Kind = Disabled;
        off.Injected = NoFault;
        off.Id = 0x5FFFFu;
        plan->push_back(off);
    }
    std::stable_sort(events->begin(), events->end(), [](const Event& a, const Event& b) { return a.At < b.At; });
}

std::string ListLine(const Planned& r) {
    char line[600];
    FILETIME start = TicksFileTime(r.Start);
    std::string file = RecPath(r.Name + ".avi");
    snprintf(line, sizeof line, "%s|%lX|%lX|%u|%u|%d|%lX\r\n", file.c_str(), (unsigned long)start.dwHighDateTime,
             (unsigned long)start.dwLowDateTime, (unsigned)r.Lead, 1u, (int)r.Kind, (unsigned long)r.Id);
    return line;
}

// ---- the checks ----

std::vector<std::string> Mismatches;
void Mismatch(const std::string& what) {
    Mismatches.push_back(what);
    printf("MISMATCH %s\n", what.c_str());
}

// The expected log, line by line: "#" stands for a figure such as 12.3.
std::vector<std::string> ExpectedLog(const std::vector<Planned>& plan) {
    std::vector<std::string> lines;
    lines.push_back("V-Osprin.exe起動");
    for (const Planned& r : plan) {
        if (r.Kind == Disabled) continue;
        const std::string f0 = FileOf(r, 0), f1 = FileOf(r, 1);
        auto add = [&](const std::string& line) { lines.push_back(line); };
        if (r.Injected == BoxAtDue) add("メッセージ / " + r.Text);
        if (r.Injected == VanishAtDue) {
            add("V-Osprin.exeが終了されました");
            add("V-Osprin.exe起動");
        }
        if (r.Injected == NamesRefusedLong) add("ファイル名を入力できません");
        // Nothing is pressed until the device is back; its absence is logged once.
        if (r.Injected == DeviceLostAtDue) add("DV機器が切断されました");
        add(f0 + " 録画開始");
        switch (r.Injected) {
        case BoxMid: case FailMid: add(f0 + " 録画中断 #秒間 / " + r.Text); break;
        case StopMid: add("録画が停止されました"); add(f0 + " 録画中断 #秒間"); break;
        case DeviceLostMid: add("DV機器が切断されました"); add(f0 + " 録画中断 #秒間"); break;
        case DeviceLostToEnd: add("DV機器が切断されました"); break;
        case VanishMid:
            add("V-Osprin.exeが終了されました");
            add("V-Osprin.exe起動");
            add(f0 + " 録画中断 #秒間");
            break;
        case HangLongMid: case HangAtEnd:
            add("V-Osprin.exeが応答しません");
            add("V-Osprin.exeの応答が戻りました #秒間応答なし");
            break;
        case HangPastEnd:
            add("V-Osprin.exeが応答しません");
            add("V-Osprin.exeが応答しないため停止ボタンを押せません");
            add("V-Osprin.exeの応答が戻りました #秒間応答なし");
            break;
        default: break;
        }
        if (FilesOf(r.Injected) == 2) {
            add(f1 + " 録画再開");
            add(f1 + " 録画終了");
        } else {
            add(f0 + " 録画終了");
        }
        if (r.Injected == BoxAfterEnd) add("メッセージ / " + r.Text);
    }
    return lines;
}

void CheckLog(const std::vector<Planned>& plan) {
    std::vector<std::string> expected = ExpectedLog(plan);
    std::vector<std::string> actual = LogTexts(Path("Tarvolin.log"));
    size_t n = std::max(expected.size(), actual.size());
    int shown = 0;
    for (size_t i = 0; i < n; ++i) {
        const std::string want = i < expected.size() ? expected[i] : "(nothing)";
        const std::string got = i < actual.size() ? actual[i] : "(nothing)";
        if (i < expected.size() && i < actual.size() && LineMatches(want, got)) continue;
        if (shown++ < 12) Mismatch("log line " + std::to_string(i + 1) + ": \"" + got + "\", expected \"" + want + "\"");
    }
    if (shown > 12) Mismatch("log: " + std::to_string(shown - 12) + " more lines differ");
    printf("log: %u lines, %u expected\n", (unsigned)actual.size(), (unsigned)expected.size());
}

struct ListRecord {
    std::string FileName;
    uint64_t Start = 0;
    unsigned Lead = 0, Length = 0;
    DWORD KindAndResult = 0;
    bool Found = false;
};

std::map<DWORD, ListRecord> ReadList() {
    std::map<DWORD, ListRecord> records;
    for (const std::string& line : FileLines(Path("soak.lst"))) {
        size_t bar = line.find('|');
        if (bar == std::string::npos) continue;
        ListRecord r;
        r.FileName = line.substr(0, bar);
        unsigned long high = 0, low = 0, id = 0;
        int kind = 0;
        if (sscanf(line.c_str() + bar + 1, "%lX|%lX|%u|%u|%d|%lX", &high, &low, &r.Lead, &r.Length, &kind, &id) != 6)
            continue;
        r.Start = ((uint64_t)high << 32) | low;
        r.KindAndResult = (DWORD)kind;
        r.Found = true;
        records[(DWORD)id] = r;
    }
    return records;
}

std::map<std::string, int> OutcomeCounts;

void CheckOutcomes(const std::vector<Planned>& plan) {
    std::map<DWORD, ListRecord> list = ReadList();
    if (list.size() != plan.size())
        Mismatch("the list holds " + std::to_string(list.size()) + " reservations, " + std::to_string(plan.size()) +
                 " were given");
    for (const Planned& r : plan) {
        const ListRecord& saved = list[r.Id];
        if (!saved.Found) {
            Mismatch(r.Name + ": not in the saved list");
            continue;
        }
        DWORD result = r.Kind == Disabled ? NoResult : Interrupts(r.Injected) ? Interrupted : Finished;
        DWORD kind = saved.KindAndResult & KindMask, got = saved.KindAndResult & ResultMask;
        ++OutcomeCounts[ResultName(got)];
        if (kind != r.Kind || got != result)
            Mismatch(r.Name + " (" + KindName(r.Kind) + ", " + FaultNames[r.Injected] + "): " + KindName(kind) + "/" +
                     ResultName(got) + ", expected " + KindName(r.Kind) + "/" + ResultName(result));
        uint64_t start = r.Start;
        if (r.Kind != Disabled) start += (uint64_t)DaysToNext(r.Kind, WeekdayOf(r.Start)) * 24 * 3600 * TicksPerSecond;
        if (saved.Start != start)
            Mismatch(r.Name + " (" + KindName(r.Kind) + "): start moved by " +
                     std::to_string((long long)(saved.Start - r.Start) / (long long)TicksPerSecond) + " s, expected " +
                     std::to_string((long long)(start - r.Start) / (long long)TicksPerSecond));
        if (saved.FileName != RecPath(r.Name + ".avi") || saved.Lead != (unsigned)r.Lead || saved.Length != 1)
            Mismatch(r.Name + ": its name, lead or length changed");
    }
}

uint64_t FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return ((uint64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}

int FilesFound = 0;
uint64_t BytesFound = 0;

void CheckFiles(const std::vector<Planned>& plan) {
    std::map<std::string, bool> wanted;  // file name part -> seen
    for (const Planned& r : plan) {
        if (r.Kind == Disabled) continue;
        uint64_t total = 0;
        for (int n = 0; n < FilesOf(r.Injected); ++n) {
            std::string path = FileOf(r, n);
            wanted[path.substr(path.rfind('\\') + 1)] = false;
            uint64_t size = FileSize(path);
            total += size;
            if (size == 0) Mismatch(r.Name + ": " + path + " is missing or empty");
            if (size > (uint64_t)BytesPerSecond * (uint64_t)(60 + r.Lead + 10))
                Mismatch(r.Name + ": " + path + " holds " + std::to_string(size) + " bytes, more than its time allows");
        }
        // Every reservation records for at least 30 of its 60 seconds.
        if (total < (uint64_t)BytesPerSecond * 30)
            Mismatch(r.Name + " (" + FaultNames[r.Injected] + "): only " + std::to_string(total) + " bytes recorded");
    }
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(RecPath("*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            ++FilesFound;
            BytesFound += ((uint64_t)found.nFileSizeHigh << 32) | found.nFileSizeLow;
            if (name.find('.') == std::string::npos)
                Mismatch("rec\\" + name + " was left without its extension");
            else if (!wanted.count(name))
                Mismatch("rec\\" + name + " was not expected");
            else
                wanted[name] = true;
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    for (auto& w : wanted)
        if (!w.second) Mismatch("rec\\" + w.first + " is missing");
}

HWND Simulator() { return FindWindowA(CaptureAppClass, nullptr); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: tarvolin-soak FOLDER COUNT SEED\n");
        return 2;
    }
    setvbuf(stdout, nullptr, _IONBF, 0);
    Folder = argv[1];
    int count = atoi(argv[2]);
    uint32_t seed = (uint32_t)strtoul(argv[3], nullptr, 10);
    if (count < 1) count = 1;
    CreateDirectoryA(Path("rec").c_str(), nullptr);

    // The simulator as an installed V-Osprin, its recordings growing steadily.
    if (!RegisterAppPath(Path("V-Osprin.exe"))) {
        fprintf(stderr, "soak: cannot register the simulator\n");
        return 2;
    }
    WriteSimConfig(Path("V-Osprin.sim.ini"), {{SimKeyBytesPerSecond, BytesPerSecond}});
    TempDir::WriteAll(Path("Tarvolin.ini"),
                      "[Program]\r\nLog=Yes\r\nSerial=Yes\r\nTrackSize=Yes\r\n[Window]\r\nUncheckDVCam=Yes\r\n");

    std::vector<Planned> plan;
    std::vector<Event> events;
    uint64_t now = LocalNowTicks();
    now -= now % TicksPerSecond;
    MakePlan(count, seed, now + 30 * TicksPerSecond, &plan, &events);
    std::string list;
    for (const Planned& r : plan) list += ListLine(r);
    TempDir::WriteAll(Path("soak.lst"), list);
    const uint64_t lastEnd = plan[(size_t)count - 1].End;
    printf("soak: %d reservations, seed %u, from %s to %s\n", count, seed, Clock(plan[0].Due).c_str(),
           Clock(lastEnd).c_str());
    for (const Planned& r : plan)
        printf("  %s %-9s lead %d s, due %s, end %s, fault %s\n", r.Name.c_str(), KindName(r.Kind), r.Lead,
               Clock(r.Due).c_str(), Clock(r.End).c_str(), r.Kind == Disabled ? "-" : FaultNames[r.Injected]);

    StartedProcess tarvolin;
    std::string exe = Path("Tarvolin.exe");
    if (!tarvolin.Start(exe, "\"" + exe + "\" \"" + Path("soak.lst") + "\"")) {
        fprintf(stderr, "soak: Tarvolin did not start\n");
        return 2;
    }
    HWND main = nullptr;
    WaitFor([&] { return (main = FindMainWindow(tarvolin.Id())) != nullptr; }, 30000);
    if (!main) {
        fprintf(stderr, "soak: no main window\n");
        return 2;
    }

    std::map<std::string, int> injectedByKind;
    for (const Event& e : events) {
        for (uint64_t t = LocalNowTicks(); t < e.At; t = LocalNowTicks()) Sleep((DWORD)std::min<uint64_t>((e.At - t) / 10000, 200));
        const Planned& r = plan[(size_t)e.Reservation];
        HWND sim = Simulator();
        long answer = sim ? SimCommand(sim, e.Command, e.Text) : -1;
        printf("[%s] %s %s: command %d %s -> %ld\n", Clock(LocalNowTicks()).c_str(), r.Name.c_str(),
               FaultNames[r.Injected], e.Command, e.Text.c_str(), answer);
        if (answer != 1) Mismatch(r.Name + ": the simulator did not take command " + std::to_string(e.Command));
    }
    for (const Planned& r : plan)
        if (r.Kind != Disabled) ++injectedByKind[FaultNames[r.Injected]];

    // The last occurrence wound up and reported, then "終了" as the menu gives it.
    const uint64_t until = lastEnd + (uint64_t)(GapAfter(plan[(size_t)count - 1].Injected) + 2) * TicksPerSecond;
    while (LocalNowTicks() < until) Sleep(200);
    PostMenuCommand(main, 30001);
    long code = tarvolin.WaitExit(90000);
    // The simulators Tarvolin started, each ended by its own process.
    for (HWND sim = Simulator(); sim; sim = Simulator()) {
        DWORD id = 0;
        GetWindowThreadProcessId(sim, &id);
        EndProcessById(id);
        if (Simulator() == sim) break;
    }
    RemoveAppPath();
    if (code != 0) Mismatch("Tarvolin's exit code " + std::to_string(code) + (code < 0 ? " (it did not end)" : ""));

    CheckOutcomes(plan);
    CheckFiles(plan);
    CheckLog(plan);

    printf("\n== soak summary (seed %u)\n", seed);
    printf("reservations: %d, and %d disabled\n", count, (int)plan.size() - count);
    printf("outcomes:");
    for (auto& o : OutcomeCounts) printf(" %s %d", o.first.c_str(), o.second);
    printf("\nfaults:");
    for (auto& f : injectedByKind) printf(" %s %d", f.first.c_str(), f.second);
    printf("\nfiles: %d in rec\\, %llu bytes\n", FilesFound, (unsigned long long)BytesFound);
    printf("mismatches: %u\n", (unsigned)Mismatches.size());
    for (const std::string& m : Mismatches) printf("  %s\n", m.c_str());
    return Mismatches.empty() ? 0 : 1;
}
