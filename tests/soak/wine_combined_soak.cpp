// tarvolin-combined-soak.exe: the real Tarvolin.exe under Wine with the
// capture simulator as V-Osprin, one-minute reservations (some back to back),
// and up to three behaviours per reservation sent through the simulator's
// commands at the unlucky moments: the last seconds, the change-over, the
// launch lead, the due, the middle, and the exit (終了 from Tarvolin's menu,
// often while the simulator does not answer). Nothing is expected per
// behaviour: the rules of soak_rules.h are held against the saved list,
// rec\, the log and the simulator's click log; R5 is asked of the simulator
// as the run goes and once more after the exit.
//
//   tarvolin-combined-soak FOLDER COUNT SEED
//
// Exits 1 on any rule break. Texts are printed as code page 932.
#include <windows.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "capturesim/capture_model.h"
#include "capturesim/win32/sim_protocol.h"
#include "recorder/capture_app_controls.h"
#include "reservations/reservation.h"
#include "tests/program/program_driver.h"
#include "tests/soak/soak_rules.h"
#include "tests/support/records.h"
#include "tests/support/seeded_random.h"
#include "tests/win32/live_support.h"

namespace {

const int BytesPerSecond = 20000;
const uint64_t Second = 1000;
// R5 is first asked this long after a reservation's end. If one of our own hangs reached past that
// end, StopBoundAfterAnswer must also have gone by since the hang ran out, and the later of the
// two moments counts.
const uint64_t StopBound = 35 * Second;
const uint64_t StopBoundAfterAnswer = 10 * Second;

// KindNames and KindWeights are indexed by these values, so a new kind needs an entry at the same
// position in both, a case in Draw if it takes parameters, and a case in Commands, or it is drawn
// and printed but sends nothing.
enum Kind {
    Box, DeafBox, FailBoxAfter, FailBoxFirst, StopBySelf, LossShort, LossLong, LossToEnd, LossEnds, LossPartial,
    NoRecordWithoutDevice, Vanish, Hang, NamesRefusedFew, NamesRefusedMany, SlowRecord, NeverStart, LateRename,
    StopKeepsPending, StallFile, SlowAnswers, BoxAtRecordPress, FlapDevice, KindCount
};
const char* const KindNames[KindCount] = {
    "box",       "deaf-box",    "fail-box-after", "fail-box-first", "stop-by-self", "loss-short", "loss-long",
    "loss-to-end", "loss-ends", "loss-partial",   "no-record-without-device", "vanish", "hang",
    "names-refused-few", "names-refused-many", "slow-record", "never-start", "late-rename", "stop-keeps-pending",
    "stall-file", "slow-answers", "box-at-record-press", "flap-device"};
// Relative weights that add up to 58: Hang has 5 of them, LossLong 1.
const int KindWeights[KindCount] = {4, 3, 3, 3, 3, 3, 1, 3, 2, 2, 1, 4, 5, 1, 1, 2, 2, 2, 1, 3, 3, 3, 3};

enum Moment { LastSeconds, ChangeOver, LaunchLead, AtDue, Mid, AtExit, MomentCount };
const char* const MomentNames[MomentCount] = {"last-seconds", "change-over", "launch-lead", "due", "mid", "exit"};
// AtExit has weight 0 because it is no moment of a reservation: main sets it by hand on the
// behaviour it places around the exit.
const int MomentWeights[MomentCount] = {4, 3, 1, 4, 2, 0};

// ms of the run are ms since the local midnight of the run's first day, so
// that SoakClockText prints the wall clock.
uint64_t Midnight;
// Ticks are 100 ns units, hence the 10000. The subtraction is unsigned, so Midnight must be set
// before the first call and no earlier time may be passed in. Times after the next midnight simply
// count on past 86,400,000.
uint64_t MsOf(uint64_t ticks) { return (ticks - Midnight) / 10000; }
uint64_t NowMs() { return MsOf(LocalNowTicks()); }

// What and When have no default and must be set by whoever makes one. Span is a length in ms,
// while the meaning of N depends on the kind: a count for DeafBox and the refused names, a delay
// in ms for SlowRecord, LateRename and SlowAnswers.
struct Behaviour {
    Kind What;
    Moment When;
    uint64_t At = 0;
    uint32_t Span = 0;
    int N = 0;
    bool Advice = false, HiddenCamLink = false;
    uint32_t StartDelayMs = 0, ControlsDelayMs = 0;
};

struct Planned {
    std::string Name;
    int Lead = 0;
    // Start is the time written to the list, Due is Lead seconds before it, and End is 60 s after
    // Start. With a lead of 4 s, a due of 12:00:00 gives a start of 12:00:04 and an end of
    // 12:01:04.
    uint64_t Start, Due, End;  // ms of the run
    bool BackToBack = false;
    DWORD Id;
    std::vector<Behaviour> Behaviours;
};

// Commands are sorted by At and then by Order, so commands of the same millisecond keep the order
// in which they were added. Several behaviours rely on this to set an option before the event that
// uses it.
struct Command {
    uint64_t At;
    long Order;
    int Code;          // a SimCommand, or one of the actions below
    std::string Text;
    int Reservation;
    long Group;  // the behaviour it belongs to: its commands move together
};
// The two actions are carried out by the loop in main and are not sent to the simulator, so they
// go through even while it hangs.
const int ActExit = -1;       // 終了 from the menu
const int ActVariantIni = -2; // the next launch's start-up file gets Text's keys

std::string Folder;
std::string Path(const std::string& name) { return Folder + "\\" + name; }
std::string RecPath(const std::string& name) { return Folder + "\\rec\\" + name; }

// Fields left at zero are not printed. The offsets are taken as signed numbers, so a moment before
// the due or the end shows with a minus sign.
std::string Describe(const Behaviour& b, const Planned& r) {
    char text[200];
    snprintf(text, sizeof text, "%s@%s %s (due%+.1fs, end%+.1fs)", KindNames[b.What], MomentNames[b.When], SoakClockText(b.At).c_str(),
             ((int64_t)b.At - (int64_t)r.Due) / 1000.0, ((int64_t)b.At - (int64_t)r.End) / 1000.0);
    std::string s = text;
    if (b.Span) s += " span " + std::to_string(b.Span) + "ms";
    if (b.N) s += " n " + std::to_string(b.N);
    if (b.Advice) s += " advice";
    if (b.HiddenCamLink) s += " no-camlink";
    if (b.StartDelayMs) s += " start-delay " + std::to_string(b.StartDelayMs);
    if (b.ControlsDelayMs) s += " controls-delay " + std::to_string(b.ControlsDelayMs);
    return s;
}

// Picks a random time within the window of the moment. The change-over lies 1.5 s either side of
// this reservation's end if the next one follows directly, and otherwise around its own due, where
// the previous one ends.
uint64_t MomentTime(Random* random, Moment when, const Planned& r, bool backToBackNext) {
    switch (when) {
    case LastSeconds: return r.End - (uint64_t)random->Below(6000);
    case ChangeOver: return (backToBackNext ? r.End : r.Due) - 1500 + (uint64_t)random->Below(3000);
    case LaunchLead: return r.Due - 300 * Second - 3000 + (uint64_t)random->Below(6000);
    case AtDue: return r.Due - 2500 + (uint64_t)random->Below(4000);
    // The middle runs from 5 s after the due to 8 s before the end. End minus Due is 60 s plus the
    // lead, so the range handed to Below is at least 47 s and never zero or negative.
    default: return r.Due + 5 * Second + (uint64_t)random->Below((int)(r.End - r.Due - 13 * Second));
    }
}

// Needs the whole plan, because the moment depends on the neighbours: whether the next reservation
// follows directly, and how long after the first one this one falls due. The moment is corrected
// before the time is drawn from it, and the time comes before the parameters, since LossToEnd
// computes its span from At.
Behaviour Draw(Random* random, const std::vector<Planned>& plan, size_t index) {
    const Planned& r = plan[index];
    const bool nextBackToBack = index + 1 < plan.size() && plan[index + 1].BackToBack;
    Behaviour b;
    b.What = (Kind)random->Weighted(KindWeights, KindCount);
    b.When = (Moment)random->Weighted(MomentWeights, MomentCount);
    // A change-over needs a neighbour that touches this reservation on either side; without one
    // the moment becomes the last seconds.
    if (b.When == ChangeOver && !nextBackToBack && !r.BackToBack) b.When = LastSeconds;
    // The launch lead matters only with no CaptureApp: the first one, or
    // after a vanish before it.
    if (b.When == LaunchLead && index > 0) b.What = Vanish;
    // Nor before the program has started.
    if (b.When == LaunchLead && r.Due < plan.front().Due + 300 * Second - 30 * Second) b.When = AtDue;
    // By now a launch lead is left only for reservations due at least 270 s after the first. The
    // first is due about 30 s into the run, so 300 s before such a due is no earlier than about
    // the start of the run.
    b.At = MomentTime(random, b.When, r, nextBackToBack);
    switch (b.What) {
    case DeafBox: b.N = 5 + random->Below(100); break;
    case FailBoxAfter: b.N = random->OneIn(2) ? 0 : 500 + random->Below(3000); break;
    case LossShort: b.Span = (uint32_t)(2 + random->Below(9)) * 1000; break;
    case LossLong: b.Span = (uint32_t)(20 + random->Below(40)) * 1000; break;
    case LossEnds: case LossPartial: b.Span = (uint32_t)(3 + random->Below(20)) * 1000; break;
    // The device comes back 3 to 17 s after the end: with the loss 10 s before the end, the span
    // is 13 to 27 s. At can lie past the end at a change-over, and the comparison keeps the
    // unsigned difference from wrapping there.
    case LossToEnd: b.Span = (uint32_t)(r.End > b.At ? r.End - b.At : 0) + (uint32_t)(3 + random->Below(15)) * 1000; break;
    case NoRecordWithoutDevice: b.Span = (uint32_t)(30 + random->Below(60)) * 1000; break;
    case Vanish:
        b.Advice = random->OneIn(4);
        b.HiddenCamLink = random->OneIn(8);
        b.StartDelayMs = random->OneIn(4) ? 1000 + (uint32_t)random->Below(6000) : 0;
        b.ControlsDelayMs = random->OneIn(5) ? 500 + (uint32_t)random->Below(4000) : 0;
        break;
    case Hang: {
        static const uint32_t lengths[] = {2000, 4000, 6000, 10000, 15000, 25000, 50000};
        b.Span = lengths[random->Below(7)];
        break;
    }
    case NamesRefusedFew: b.N = 1 + random->Below(8); break;
    case NamesRefusedMany: b.N = 1001 + random->Below(300); break;
    case SlowRecord: b.N = 1000 + random->Below(12000); b.Span = (uint32_t)(20 + random->Below(60)) * 1000; break;
    case NeverStart: b.Span = (uint32_t)(5 + random->Below(60)) * 1000; break;
    case LateRename: b.N = 500 + random->Below(8000); b.Span = (uint32_t)(30 + random->Below(60)) * 1000; break;
    case StopKeepsPending: b.Span = (uint32_t)(30 + random->Below(60)) * 1000; break;
    case StallFile: b.Span = (uint32_t)(3 + random->Below(50)) * 1000; break;
    case SlowAnswers: b.N = 300 + random->Below(300); b.Span = (uint32_t)(20 + random->Below(80)) * 1000; break;
    case BoxAtRecordPress: b.N = 1 + random->Below(2); break;
    case FlapDevice: b.N = 1000 + random->Below(9000); b.Span = (uint32_t)(10 + random->Below(50)) * 1000; break;
    default: break;
    }
    // Set here because LossPartial shares its case with LossEnds, which has no use for N. The
    // range of 1 to 14 stays below the 15 that Commands puts back when the device returns.
    if (b.What == LossPartial) b.N = 1 + random->Below(14);
    return b;
}

// Both counters run through the whole plan. Commands raises Group once per behaviour, and Add
// stamps the current value on each command.
long Order = 0, Group = 0;
void Add(std::vector<Command>* commands, uint64_t at, int code, const std::string& text, int reservation) {
    commands->push_back(Command{at, Order++, code, text, reservation, Group});
}

// Turns one behaviour into timed commands. Kinds that change a setting of the simulator also add
// the command that puts it back, so that it does not spill over into the rest of the run. Both
// carry the same Group, so a postponed behaviour keeps its length.
void Commands(const Behaviour& b, const Planned& r, int index, std::vector<Command>* out) {
    ++Group;
    const uint64_t at = b.At;
    const std::string text = r.Name + (b.What == FailBoxAfter || b.What == FailBoxFirst ? ": ディスクへの書き込みに失敗しました。録画を停止します。"
                                                                                       : ": テープの読み込みに失敗しました");
    auto add = [&](uint64_t when, int code, const std::string& t) { Add(out, when, code, t, index); };
    switch (b.What) {
    case Box: add(at, SimCmdShowMessage, text); break;
    case DeafBox:
        // The setting has to be in place before the box appears. Both commands have the same time,
        // so their order here decides.
        add(at, SimCmdSetBoxCloseIgnores, std::to_string(b.N));
        add(at, SimCmdShowMessage, text);
        add(at + 40 * Second, SimCmdSetBoxCloseIgnores, "0");
        break;
    case FailBoxAfter: case FailBoxFirst:
        add(at, SimCmdSetFailureBoxDelay, b.What == FailBoxFirst ? "-1" : std::to_string(b.N));
        add(at, SimCmdFail, text);
        add(at + 5 * Second, SimCmdSetFailureBoxDelay, "0");
        break;
    case StopBySelf: add(at, SimCmdStopBySelf, ""); break;
    case LossShort: case LossLong: case LossEnds: case LossPartial: case LossToEnd:
        // The options of the loss go ahead of the loss itself, and are put back only after the
        // device has returned.
        if (b.What == LossEnds) add(at, SimCmdSetLossEndsRecording, "1");
        if (b.What == LossPartial) add(at, SimCmdSetLostStatusBoxes, std::to_string(b.N));
        add(at, SimCmdLoseDevice, "");
        add(at + b.Span, SimCmdRestoreDevice, "");
        if (b.What == LossEnds) add(at + b.Span, SimCmdSetLossEndsRecording, "0");
        if (b.What == LossPartial) add(at + b.Span, SimCmdSetLostStatusBoxes, "15");
        break;
    case NoRecordWithoutDevice:
        add(at, SimCmdSetRecordsWithoutDevice, "0");
        add(at + b.Span, SimCmdSetRecordsWithoutDevice, "1");
        break;
    case Vanish: {
        std::string keys;
        if (b.Advice) keys += std::string(SimKeyVersionAdvice) + "=1\r\n";
        if (b.HiddenCamLink) keys += std::string(SimKeyHiddenControls) + "=" + std::to_string(1 << SimCamLinkCheckBox) + "\r\n";
        if (b.StartDelayMs) keys += std::string(SimKeyStartDelayMs) + "=" + std::to_string(b.StartDelayMs) + "\r\n";
        if (b.ControlsDelayMs) keys += std::string(SimKeyControlsDelayMs) + "=" + std::to_string(b.ControlsDelayMs) + "\r\n";
        // The start-up file must be changed before the simulator vanishes, since the launch that
        // follows may read it at once. Without keys the base file stays as it is and the next
        // launch is a plain one.
        if (!keys.empty()) add(at, ActVariantIni, keys);
        add(at, SimCmdVanish, "");
        break;
    }
    case Hang: add(at, SimCmdHang, std::to_string(b.Span)); break;
    case NamesRefusedFew: case NamesRefusedMany:
        add(at, SimCmdRefuseFileName, std::to_string(b.N));
        add(at + 90 * Second, SimCmdRefuseFileName, "0");
        break;
    case SlowRecord: case NeverStart:
        add(at, SimCmdSetRecordDelay, b.What == NeverStart ? "-1" : std::to_string(b.N));
        add(at + b.Span, SimCmdSetRecordDelay, "0");
        break;
    case LateRename:
        add(at, SimCmdSetRenameDelay, std::to_string(b.N));
        add(at + b.Span, SimCmdSetRenameDelay, "0");
        break;
    case StopKeepsPending:
        add(at, SimCmdSetStopCancelsPendingStart, "0");
        add(at + b.Span, SimCmdSetStopCancelsPendingStart, "1");
        break;
    case StallFile:
        add(at, SimCmdStallFile, "1");
        add(at + b.Span, SimCmdStallFile, "0");
        break;
    case SlowAnswers:
        // Two numbers, the second two and a half times the first: 300 becomes "300 750".
        add(at, SimCmdSetAnswerDelay, std::to_string(b.N) + " " + std::to_string(b.N * 5 / 2));
        add(at + b.Span, SimCmdSetAnswerDelay, "0 0");
        break;
    case BoxAtRecordPress: add(at, SimCmdBoxAtRecordPress, std::to_string(b.N)); break;
    case FlapDevice: add(at, SimCmdFlapDevice, std::to_string(b.N) + " " + std::to_string(b.Span)); break;
    default: break;
    }
}

// Writes one line of the list: file, start as the high and low half of a FILETIME in hex, lead in
// seconds, length, kind and id in hex. The start is the reserved time, not the due. The length of
// 1 must agree with the 60 s used for End, and main reads the same layout back after the run.
std::string ListLine(const Planned& r) {
    char line[600];
    FILETIME start = TicksFileTime(Midnight + r.Start * 10000);
    std::string file = RecPath(r.Name + ".avi");
    snprintf(line, sizeof line, "%s|%lX|%lX|%u|%u|%d|%lX\r\n", file.c_str(), (unsigned long)start.dwHighDateTime,
             (unsigned long)start.dwLowDateTime, (unsigned)r.Lead, 1u, (int)Once, (unsigned long)r.Id);
    return line;
}

// The keys each launch gets, with the variant's keys added at the end of the same section. An
// empty variant gives the normal file, which main also uses to take a variant back.
std::string BaseIni(const std::string& variant) {
    std::string text = std::string("[") + SimConfigSection + "]\r\n";
    if (UseKindSimModel()) text += std::string(SimKeyKindModel) + "=1\r\n";
    text += std::string(SimKeyBytesPerSecond) + "=" + std::to_string(BytesPerSecond) + "\r\n";
    text += std::string(SimKeyClickLog) + "=" + Path("clicks.log") + "\r\n";
    return text + variant;
}

// Looked up afresh at each use, because the window changes when the simulator vanishes and is
// launched again. Null means that none is there.
HWND Simulator() { return FindWindowA(CaptureAppClass, nullptr); }

// A line starts with "[YYYY-MM-DD HH:MM:SS] ", which is 22 characters; lines without such a stamp
// are skipped. The stamps are local time and are converted without any time zone step, just like
// Midnight. They hold whole seconds, so At can be up to a second before the real event.
std::vector<SoakLogLine> ReadLog() {
    std::vector<SoakLogLine> lines;
    for (const std::string& line : FileLines(Path("Tarvolin.log"))) {
        SYSTEMTIME f = {};
        unsigned y, mo, d, h, mi, s;
        if (line.size() < 22 || sscanf(line.c_str(), "[%u-%u-%u %u:%u:%u]", &y, &mo, &d, &h, &mi, &s) != 6) continue;
        f.wYear = (WORD)y, f.wMonth = (WORD)mo, f.wDay = (WORD)d, f.wHour = (WORD)h, f.wMinute = (WORD)mi, f.wSecond = (WORD)s;
        FILETIME t;
        SystemTimeToFileTime(&f, &t);
        lines.push_back({MsOf(FileTimeTicks(t)), line.substr(22)});
    }
    return lines;
}

// An empty result also covers a folder that cannot be searched. The size is put together from both
// halves, so files over 4 GB count correctly.
std::vector<SoakFile> ReadFolder() {
    std::vector<SoakFile> files;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(RecPath("*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return files;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        files.push_back({name, ((uint64_t)found.nFileSizeHigh << 32) | found.nFileSizeLow});
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return files;
}

// The short-named file being recorded into, if one is there: its owner.
int RecordingOwner(const std::vector<SoakOccurrence>& occurrences) {
    // A name without a dot counts as a file still being recorded into. If there are several, the
    // last one found decides; -1 means there is none.
    int owner = -1;
    for (const SoakFile& f : ReadFolder())
        if (f.Name.find('.') == std::string::npos) owner = SoakOwner(occurrences, f.Name);
    return owner;
}

}  // namespace

// Draws the whole plan first, writes the files, starts Tarvolin and then works through the
// commands while asking R5. After the exit it gathers the facts and checks the remaining rules.
// Returns 2 when the run could not be set up, which tells that apart from a rule break.
int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: tarvolin-combined-soak FOLDER COUNT SEED\n");
        return 2;
    }
    // Unbuffered, so that what was printed is still there if the run is cut short.
    setvbuf(stdout, nullptr, _IONBF, 0);
    Folder = argv[1];
    // At least one reservation, since plan.front() and plan.back() are used below; text that is no
    // number gives 0 and so becomes 1.
    const int count = std::max(1, atoi(argv[2]));
    const uint32_t seed = (uint32_t)strtoul(argv[3], nullptr, 10);
    // Each seed gives a different state that is never zero: the seed's part fits in 33 bits, while
    // the constant has higher bits set. All draws happen before Tarvolin starts, so the same COUNT
    // and SEED give the same plan, shifted to the time of the start.
    Random random{0xA0761D6478BD642Full ^ ((uint64_t)seed << 1 | 1)};
    CreateDirectoryA(Path("rec").c_str(), nullptr);
    if (!RegisterAppPath(Path("V-Osprin.exe"))) {
        fprintf(stderr, "soak: cannot register the simulator\n");
        return 2;
    }
    TempDir::WriteAll(Path("V-Osprin.sim.ini"), BaseIni(""));
    TempDir::WriteAll(Path("Tarvolin.ini"),
                      "[Program]\r\nLog=Yes\r\nSerial=Yes\r\nTrackSize=Yes\r\n[Window]\r\nUncheckDVCam=Yes\r\n");

    {
        // Cuts the time of day off the local time to get the zero point of the run. This must come
        // before the first NowMs.
        uint64_t now = LocalNowTicks();
        FILETIME t = TicksFileTime(now);
        SYSTEMTIME f;
        FileTimeToSystemTime(&t, &f);
        f.wHour = f.wMinute = f.wSecond = f.wMilliseconds = 0;
        SystemTimeToFileTime(&f, &t);
        Midnight = FileTimeTicks(t);
    }

    // The plan: one-minute reservations, a third back to back, from 30 s on.
    std::vector<Planned> plan;
    // Rounded down to a whole second, so dues and starts fall on full seconds; the first due is 29
    // to 30 s away.
    uint64_t due = NowMs() / 1000 * 1000 + 30 * Second;
    for (int i = 0; i < count; ++i) {
        Planned r;
        char name[16];
        snprintf(name, sizeof name, "s%02d", i + 1);
        r.Name = name;
        // The id is the key by which the saved outcome is matched to its reservation after the
        // run.
        r.Id = 0x60000u + (DWORD)i;
        r.Lead = random.Below(7);
        if (i > 0) {
            r.BackToBack = random.OneIn(3);
            // Either no gap at all or 8 to 32 s. The gap runs from the previous end to this due,
            // not to this start, so back to back means that the lead begins the moment the
            // previous one ends.
            due = plan.back().End + (r.BackToBack ? 0 : (uint64_t)(8 + random.Below(25)) * Second);
        }
        r.Due = due;
        r.Start = due + (uint64_t)r.Lead * Second;
        r.End = r.Start + 60 * Second;
        plan.push_back(r);
    }
    // The exit: after the last end, or in one of its unlucky moments.
    const Planned& last = plan.back();
    // last refers into plan, so no reservation may be added from here on; adding behaviours to one
    // is fine.
    uint64_t exitAt;
    std::string exitNote;
    if (random.OneIn(3)) {
        exitAt = last.End + (uint64_t)(15 + random.Below(20)) * Second;
        exitNote = "after the last end";
    } else {
        // LastSeconds stands here twice to double its chance.
        static const Moment moments[] = {LastSeconds, LastSeconds, AtDue, Mid, ChangeOver};
        Moment m = moments[random.Below(5)];
        if (m == ChangeOver && !last.BackToBack) m = LastSeconds;
        exitAt = MomentTime(&random, m, last, false);
        exitNote = std::string("at ") + MomentNames[m] + " of " + last.Name;
    }
    std::vector<Command> commands;
    for (size_t i = 0; i < plan.size(); ++i) {
        // The index drawn is the number of behaviours: none with a weight of 2 in 11, and one, two
        // or three with 3 in 11 each.
        static const int counts[] = {2, 3, 3, 3};
        int n = random.Weighted(counts, 4);
        for (int k = 0; k < n; ++k) plan[i].Behaviours.push_back(Draw(&random, plan, i));
    }
    if (!random.OneIn(3)) {
        Behaviour b = Draw(&random, plan, plan.size() - 1);
        // The comma expressions all belong to the if. Two times in three the drawn behaviour is
        // replaced by a hang of 8 to 57 s, so that Tarvolin often has to end while the simulator
        // does not answer.
        if (!random.OneIn(3)) b = Behaviour{}, b.What = Hang, b.Span = (uint32_t)(8 + random.Below(50)) * 1000;
        b.When = AtExit;
        // From 3 s before the exit to 1 s after it, whatever moment Draw had chosen.
        b.At = exitAt - 3000 + (uint64_t)random.Below(4000);
        plan.back().Behaviours.push_back(b);
    }
    for (size_t i = 0; i < plan.size(); ++i)
        for (const Behaviour& b : plan[i].Behaviours)
            if (b.At <= exitAt + 2 * Second) Commands(b, plan[i], (int)i, &commands);
    // The exit gets a group of its own, so it is not moved when a behaviour is postponed for a
    // hang.
    ++Group;
    Add(&commands, exitAt, ActExit, "", (int)plan.size() - 1);
    std::stable_sort(commands.begin(), commands.end(), [](const Command& a, const Command& b) {
        return a.At != b.At ? a.At < b.At : a.Order < b.Order;
    });

    std::string list;
    for (const Planned& r : plan) list += ListLine(r);
    TempDir::WriteAll(Path("soak.lst"), list);
    printf("combined soak: %d reservations, seed %u, exit %s at %s\n", count, seed, exitNote.c_str(), SoakClockText(exitAt).c_str());
    for (const Planned& r : plan) {
        printf("  %s lead %d s, due %s, end %s%s\n", r.Name.c_str(), r.Lead, SoakClockText(r.Due).c_str(), SoakClockText(r.End).c_str(),
               r.BackToBack ? ", back to back" : "");
        for (const Behaviour& b : r.Behaviours) printf("    %s\n", Describe(b, r).c_str());
    }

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

    // Built in the order of plan, so one index serves both; the owners returned by SoakOwner are
    // compared with plan indexes below. Result, Ran and the data fields are filled in after the
    // run.
    std::vector<SoakOccurrence> occurrences;
    for (const Planned& r : plan) {
        SoakOccurrence o;
        o.Name = r.Name;
        o.Template = RecPath(r.Name + ".avi");
        o.Due = r.Due;
        o.End = r.End;
        o.SpansKnown = false;
        occurrences.push_back(o);
    }
    std::vector<SoakBreak> breaks;
    std::vector<bool> stopChecked(plan.size(), false);
    uint64_t hungUntil = 0;  // as far as our own hang commands say
    HWND variantFrom = nullptr;  // the simulator window a variant start-up file waits to outlive
    bool variantPending = false, exitPosted = false;
    size_t next = 0;
    // A limit for the case that the commands never run out; the normal way out is the break after
    // the exit.
    const uint64_t giveUp = std::max(exitAt, last.End) + 10 * 60 * Second;
    while (NowMs() < giveUp) {
        const uint64_t now = NowMs();
        // Commands due; none goes to a simulator that cannot answer it (the
        // send would wait out its bound and the command land later).
        while (next < commands.size() && commands[next].At <= now) {
            // A reference into the vector: after the sort below it may name another command, which
            // is why that branch leaves the loop at once.
            Command& c = commands[next];
            if (c.Code == ActExit) {
                PostMenuCommand(main, 30001);
                exitPosted = true;
                printf("[%s] exit: 終了 from the menu\n", SoakClockText(NowMs()).c_str());
                ++next;
                continue;
            }
            if (c.Code == ActVariantIni) {
                TempDir::WriteAll(Path("V-Osprin.sim.ini"), BaseIni(c.Text));
                // The window that is there now, or null. The base file comes back only when a
                // different window shows up, because the old simulator may live on until its
                // vanish command arrives.
                variantFrom = Simulator();
                variantPending = true;
                ++next;
                continue;
            }
            // Example: a command of 97,000 with a hang until 100,000 is moved by 3,500 to 100,500,
            // and one of the same behaviour 5 s later stays 5 s behind it. The difference cannot
            // wrap, as the command is due and the hang ends after now.
            if (hungUntil > now) {
                // After the hang, and the rest of its behaviour as much later.
                const uint64_t delay = hungUntil + 500 - c.At;
                const long group = c.Group;
                for (size_t k = next; k < commands.size(); ++k)
                    if (commands[k].Group == group) commands[k].At += delay;
                std::stable_sort(commands.begin() + (long)next, commands.end(), [](const Command& a, const Command& b) {
                    return a.At != b.At ? a.At < b.At : a.Order < b.Order;
                });
                break;
            }
            HWND sim = Simulator();
            // A command is used up whatever the answer: with no simulator there it is noted as -1
            // and not tried again.
            long answer = sim ? SimCommand(sim, c.Code, c.Text, 3000) : -1;
            printf("[%s] %s: command %d %s -> %ld\n", SoakClockText(NowMs()).c_str(), plan[(size_t)c.Reservation].Name.c_str(), c.Code,
                   c.Text.c_str(), answer);
            // Counted from the answer rather than the planned time, and only if the simulator took
            // the command.
            if (c.Code == SimCmdHang && answer == 1) hungUntil = NowMs() + (uint64_t)atoi(c.Text.c_str());
            ++next;
        }
        // A variant start-up file holds for one launch.
        if (variantPending && Simulator() && Simulator() != variantFrom) {
            // Gives the new simulator time to read its start-up file; written back too early, the
            // variant's keys could be lost before they were read.
            Sleep(300);
            TempDir::WriteAll(Path("V-Osprin.sim.ini"), BaseIni(""));
            variantPending = false;
        }
        // R5 while the program runs.
        for (size_t i = 0; i < plan.size() && !exitPosted; ++i) {
            if (stopChecked[i] || now < plan[i].End + StopBound) continue;
            // With an end at 100 s and a hang until 140 s, the question waits until 150 s instead
            // of 135 s. A hang until 120 s changes nothing, since 130 s is before 135 s anyway.
            if (hungUntil > plan[i].End && now < hungUntil + StopBoundAfterAnswer) continue;
            // Marked before asking, so each reservation is judged at most once.
            stopChecked[i] = true;
            HWND sim = Simulator();
            long state = sim ? SimQuery(sim, SimQueryRecordState) : 0;
            // The state alone is not enough: by now the next reservation may rightly be recording,
            // so the open file must belong to this one.
            if (state == SimRecording && RecordingOwner(occurrences) == (int)i)
                breaks.push_back({"R5", (int)i, now, "the simulator is still recording into " + plan[i].Name + "'s file " +
                                                         std::to_string((now - plan[i].End) / 1000) + " s after the end"});
        }
        // The commands left after the exit are still sent, among them those that put settings
        // back.
        if (exitPosted && next >= commands.size()) break;
        Sleep(100);
    }
    long code = tarvolin.WaitExit(120000);
    if (code != 0) breaks.push_back({"exit", -1, NowMs(), "Tarvolin's exit code " + std::to_string(code) + (code < 0 ? " (it did not end)" : "")});
    // After the exit: once the simulator answers again, and a while after, it must not record.
    {
        const uint64_t exited = NowMs();
        HWND sim = nullptr;
        long state = -1;
        while (NowMs() < exited + 150 * Second) {
            sim = Simulator();
            if (!sim) break;
            // Asks no sooner than 2 s after the exit and 10 s after our last hang. The first real
            // answer ends the wait; a negative one is tried again until the 150 s are over and is
            // then reported below. If the simulator is gone, there is nothing to report.
            if (NowMs() >= std::max(hungUntil + StopBoundAfterAnswer, exited + 2 * Second) &&
                (state = SimQuery(sim, SimQueryRecordState)) >= 0)
                break;
            Sleep(500);
        }
        if (sim && state == SimRecording)
            breaks.push_back({"R5", RecordingOwner(occurrences), NowMs(),
                              "after the exit (" + SoakClockText(exited) + ") the simulator is still recording"});
        if (sim && state < 0) breaks.push_back({"R5", -1, NowMs(), "after the exit the simulator does not answer"});
    }
    for (HWND sim = Simulator(); sim; sim = Simulator()) {
        DWORD id = 0;
        GetWindowThreadProcessId(sim, &id);
        EndProcessById(id);
        // Finding the same window again means that it could not be ended; without this the loop
        // would not stop.
        if (Simulator() == sim) break;
    }
    RemoveAppPath();

    // The facts: outcomes from the saved list, data from the files' sizes,
    // presses from the click log.
    std::map<DWORD, DWORD> results;
    for (const std::string& line : FileLines(Path("soak.lst"))) {
        // The path is skipped up to the first bar, which cannot be part of a Windows file name.
        // The rest is read in the layout of ListLine, and lines that do not fit are passed over.
        size_t bar = line.find('|');
        unsigned long high, low, id;
        unsigned lead, length;
        int kind;
        if (bar == std::string::npos ||
            sscanf(line.c_str() + bar + 1, "%lX|%lX|%u|%u|%d|%lX", &high, &low, &lead, &length, &kind, &id) != 6)
            continue;
        // The saved kind field also carries the outcome, so the mask cuts out that part.
        results[(DWORD)id] = (DWORD)kind & ResultMask;
    }
    std::vector<SoakFile> files = ReadFolder();
    for (size_t i = 0; i < plan.size(); ++i) {
        // A reservation missing from the saved list counts as having no result.
        occurrences[i].Result = results.count(plan[i].Id) ? results[plan[i].Id] : NoResult;
        // Judged by the planned exit time: a reservation due at or after it is listed as not due.
        occurrences[i].Ran = plan[i].Due < exitAt;
        for (const SoakFile& f : files)
            if (SoakOwner(occurrences, f.Name) == (int)i && f.Size > 0) {
                // Added up over all files of the reservation, since a recording may be split over
                // several.
                occurrences[i].DataMs += f.Size * 1000 / BytesPerSecond;
                ++occurrences[i].FilesWithData;
            }
    }
    // A record press the simulator handled outside every reservation's slot
    // (the press of a back-to-back pair's first one after its end lands in
    // the second's slot, and is not told apart here: the native soak does).
    std::vector<SoakClick> clicks;
    for (const std::string& line : FileLines(Path("clicks.log"))) {
        unsigned long long ticks = 0;
        char button[16] = {};
        // The width of 15 leaves room for the closing zero in button. Only record presses matter
        // here.
        if (sscanf(line.c_str(), "%15s %llu", button, &ticks) != 2 || strcmp(button, "record") != 0) continue;
        const uint64_t at = MsOf(ticks);
        int owner = -1;
        for (size_t i = 0; i < plan.size(); ++i)
            if (at + 2 * Second >= plan[i].Due && at <= plan[i].End) owner = (int)i;
        // A press from 2 s before a due up to its end is in order. Others are charged to the
        // latest reservation already due, which is the last match because plan is in order of
        // time. A press before the first due has no owner and is left out.
        if (owner >= 0) continue;
        for (size_t i = 0; i < plan.size(); ++i)
            if (plan[i].Due <= at) owner = (int)i;
        if (owner >= 0) clicks.push_back({at, plan[(size_t)owner].Name + ".avi"});
    }
    std::vector<SoakLogLine> log = ReadLog();
    std::vector<SoakBreak> found = CheckSoakRules(occurrences, files, log, clicks, RecPath(""), ".avi");
    // Put in front, so the breaks noted during the run are printed after those found from the
    // files.
    breaks.insert(breaks.begin(), found.begin(), found.end());

    std::map<std::string, int> outcomes;
    for (const SoakOccurrence& o : occurrences) ++outcomes[o.Ran ? ResultName(o.Result) : "not-due"];
    for (const SoakBreak& b : breaks) {
        printf("RULE BREAK %s seed %u", b.Rule.c_str(), seed);
        const Planned* r = b.Occurrence >= 0 && b.Occurrence < (int)plan.size() ? &plan[(size_t)b.Occurrence] : nullptr;
        if (r)
            printf(" reservation %s (due %s, end %s, lead %d s%s)", r->Name.c_str(), SoakClockText(r->Due).c_str(),
                   SoakClockText(r->End).c_str(), r->Lead, r->BackToBack ? ", back to back" : "");
        printf(": %s\n  exit %s at %s\n", b.What.c_str(), exitNote.c_str(), SoakClockText(exitAt).c_str());
        // The neighbours' behaviours are printed too, since one of them can still be at work
        // around a change-over. A break without a reservation skips this loop.
        for (int k = std::max(0, b.Occurrence - 1); r && k <= std::min((int)plan.size() - 1, b.Occurrence + 1); ++k)
            for (const Behaviour& x : plan[(size_t)k].Behaviours) printf("  %s: %s\n", plan[(size_t)k].Name.c_str(), Describe(x, plan[(size_t)k]).c_str());
        // The part of the log to print: from 20 s before the due to 60 s after the end or the
        // break, whichever is later. Without a reservation it is the two minutes before the break.
        // The extra second in the test below makes up for the log's whole-second stamps.
        const uint64_t from = r ? r->Due - 20 * Second : b.At - 120 * Second, to = r ? std::max(b.At, r->End) + 60 * Second : b.At + Second;
        for (const SoakLogLine& line : log)
            if (line.At + 1000 >= from && line.At <= to) printf("    %s %s\n", SoakClockText(line.At).substr(0, 8).c_str(), line.Text.c_str());
    }
    printf("\n== combined soak summary (seed %u)\nreservations: %d, exit %s\noutcomes:", seed, count, exitNote.c_str());
    for (auto& o : outcomes) printf(" %s %d", o.first.c_str(), o.second);
    printf("\nfiles: %u in rec\\\nrule breaks: %u\n", (unsigned)files.size(), (unsigned)breaks.size());
    return breaks.empty() ? 0 : 1;
}
