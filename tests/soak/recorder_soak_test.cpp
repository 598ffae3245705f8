// The recorder's soak: a month of reservations of every kind run natively in
// simulated time against the capture model, with faults of every kind the
// model has injected into most occurrences, at their due, in the middle and
// at their end. Every occurrence is checked against what the schedule and the
// faults say must come of it, worked out here from the calendar and the
// fault list alone: its result and next start in the table, its files on
// disk, and its lines in the log. At the end nothing the stand-ins count may
// be left open.
//
// The size comes from the environment (make soak-native sets the month):
//   SOAK_DAYS (7), SOAK_RESERVATIONS (60), SOAK_SEED (1)
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "capturesim/capture_model.h"
#include "platform/native_hooks.h"
#include "recorder/capture_app_state.h"
#include "recorder/output_naming.h"
#include "recorder/recorder_loop.h"
#include "recorder/recorder_state.h"
#include "recorder/recording_session.h"
#include "reservations/reservation.h"
#include "reservations/reservation_table.h"
#include "settings/event_log.h"
#include "settings/options.h"
#include "tests/fakes/recorder_scenario.h"
#include "tests/support/log_pattern.h"
#include "tests/support/seeded_random.h"
#include "tests/support/records.h"

namespace {

const uint64_t Second = 1000;  // the simulation counts milliseconds
const uint64_t Minute = 60 * Second;
const uint64_t Day = 24 * 60 * Minute;
// Each reservation has a time of day of its own: slots this long, the
// occurrence in the first four minutes of its slot, nothing in the rest.
const uint64_t SlotLength = 7 * Minute;
const int SlotCount = 200;
// The result is looked at this long after an occurrence's end, when every
// fault of it has played out (the longest, a hang past the end, by 50 s).
const uint64_t CheckAfterEnd = 70 * Second;
const int BytesPerSecond = 10;

int EnvNumber(const char* name, int fallback) {
    const char* text = getenv(name);
    return text && *text ? atoi(text) : fallback;
}

// Which weekdays (0 Sunday .. 6 Saturday) a kind records on: the calendar's
// view of the repeat rules, not the stepping the recorder does.
bool Includes(DWORD kind, int weekday) {
    switch (kind) {
    case Daily: return true;
    case Monday: case Tuesday: case Wednesday: case Thursday: case Friday: case Saturday:
        return weekday == (int)(kind - Monday + 1);
    case Sunday: return weekday == 0;
    case MondayToThursday: return weekday >= 1 && weekday <= 4;
    case MondayToFriday: return weekday >= 1 && weekday <= 5;
    case MondayToSaturday: return weekday >= 1 && weekday <= 6;
    case Weekend: return weekday == 0 || weekday == 6;
    default: return false;
    }
}

// Day 1 is 2024-05-01, a Wednesday; day 0 the day before.
int WeekdayOfDay(int day) { return ((day + 2) % 7 + 7) % 7; }

// "2024-05-01 00:08" for minute m of day d (days from April to June).
std::string DateText(int day, int minute) {
    int month = 5;
    if (day < 1) day += 30, month = 4;
    if (day > 31) day -= 31, month = 6;
    char text[64];
    snprintf(text, sizeof text, "2024-%02d-%02d %02d:%02d", month, day, minute / 60, minute % 60);
    return text;
}

enum FaultKind {
    // At the due.
    BoxAtDue,            // a box a second before the due: logged at once
    HangAtDue,           // eight seconds without an answer across the due
    VanishAtDue,         // CaptureApp exits as the start is due: relaunched, then recorded
    DeviceLostAtDue,     // no device at the due, back 15 s later
    RefusedClick,        // the first record click finds no button
    FewNamesRefused,     // the file-name box refuses a few names: absorbed by the retries
    ManyNamesRefused,    // it refuses more names than two entries retry
    SlowStart,           // the record press takes 4 s to take effect
    StartAfterConfirm,   // it takes 12 s: longer than the confirmation waits
    NoStartForAWhile,    // record presses do nothing until 20 s after the due
    VanishInPress,       // CaptureApp exits while the record press waits for its button
    NoStartAtAll,        // nor until after the end: the occurrence is missed
    // In the middle.
    BoxMid,              // a box while recording goes on
    FailMid,             // the recording stops and a box says why
    StopMid,             // CaptureApp stops recording by itself
    DeviceLostMid,       // the device goes and comes back
    VanishMid,           // CaptureApp exits (and may fail to start a few times, come up
                         // slowly or be found in its older version)
    HangShortMid,        // two seconds: a slow answer only
    HangMid,             // ten seconds without an answer
    HangLongMid,         // a minute without an answer
    AbortMid,            // the user presses 中止
    // At the end.
    DeviceLostToEnd,     // the device goes 20 s before the end, back after it
    HangAcrossEnd,       // 15 s without an answer across the end: stopped late
    HangPastEnd,         // 50 s: wound up without CaptureApp, stopped when it answers
    BoxInReport,         // a box between the stop and the final line
    BoxAfterEnd,         // a box twenty seconds after the end
    VanishAfterEnd,      // CaptureApp exits after the end: launched for the next one
    FaultKindCount
};

const char* const FaultNames[FaultKindCount] = {
    "box-at-due",      "hang-at-due",    "vanish-at-due", "device-lost-at-due", "refused-click",
    "few-names-refused", "many-names-refused", "slow-start", "start-after-confirm", "no-start-for-a-while",
    "vanish-in-press", "no-start-at-all", "box-mid",        "fail-mid",      "stop-mid",           "device-lost-mid",
    "vanish-mid",      "hang-short-mid", "hang-mid",      "hang-long-mid",      "abort-mid",
    "device-lost-to-end", "hang-across-end", "hang-past-end", "box-in-report", "box-after-end",
    "vanish-after-end"};

bool AtDue(FaultKind kind) { return kind <= NoStartAtAll; }
bool AtEnd(FaultKind kind) { return kind >= DeviceLostToEnd; }
struct Occurrence;
bool Watched(const Occurrence& o);
// Faults at the due that hold the first start more than five seconds past
// it: the slot's beginning is lost, which the log and the outcome say.
bool StartsLate(FaultKind kind) {
    return kind == HangAtDue || kind == DeviceLostAtDue || kind == ManyNamesRefused || kind == StartAfterConfirm ||
           kind == NoStartForAWhile;
}
// Faults in the middle that cut the file and restart into the next one.
bool Restarts(FaultKind kind) {
    return kind == BoxMid || kind == FailMid || kind == StopMid || kind == DeviceLostMid || kind == VanishMid;
}

struct Fault {
    explicit Fault(FaultKind kind) : Kind(kind) {}
    FaultKind Kind;
    uint64_t At = 0;          // when it is injected (ms of the simulation)
    uint32_t Span = 0;        // a hang's length, a device's absence
    int LaunchFailures = 0;   // for a vanish: launches that fail before one works
    bool Advice = false;      //   and whether the version advice comes first
    bool HiddenCamLink = false;  // and whether the camera-link box is missing
    int32_t Version = 3;      //   the major file version the next launch finds (2: the older ids)
    uint32_t StartDelayMs = 0;  // and how long its main window takes to appear
    std::string Text;         // a box's text
};

struct Occurrence {
    int Reservation;
    int Day;
    uint64_t Due, End;        // RecordingStart and RecordingEnd, ms of the simulation
    std::vector<Fault> Faults;
    // Expected.
    DWORD Result = Finished;
    int Files = 1;
    int FirstFile = 0;        // the sequence number of its first file
    std::vector<std::string> Lines;
    uint64_t NextStart = 0;   // the record's Start afterwards, ms of the simulation
    bool Checked = false;
};

// The size watch is on every other day (see the run): on days 2, 4, ...
bool Watched(const Occurrence& o) { return o.Day >= 1 && (o.Day - 1) % 2 == 1; }

struct Planned {
    std::string Template;     // full path
    DWORD Kind;
    int Slot;
    int FirstDay;             // of its Start when it was made
    int Lead;                 // seconds
    int Length;               // minutes
    DWORD Id;
    std::vector<int> Days;    // the days it records on within the run
    int NextFile = 0;
};

class RecorderSoak : public ::testing::Test {
protected:
    RecorderSoak() : world(LocalFields(2024, 4, 30, 23, 50)) {}

    // Milliseconds of the simulation at day d, minute-of-day m.
    uint64_t DayStart(int day) const { return dayOneMs + (uint64_t)(int64_t)(day - 1) * (int64_t)Day; }
    FILETIME AtMs(uint64_t ms) const {
        return TicksFileTime(FileTimeTicks(LocalTime(2024, 5, 1, 0, 0)) - dayOneMs * 10000 + ms * 10000);
    }
    uint64_t MsOf(FILETIME time) const {
        int64_t ticks = (int64_t)(FileTimeTicks(time) - (FileTimeTicks(LocalTime(2024, 5, 1, 0, 0)) - dayOneMs * 10000));
        return (uint64_t)(ticks / 10000);
    }
    uint64_t StartOf(const Planned& r, int day) const {
        return DayStart(day) + (uint64_t)r.Slot * SlotLength + Minute;
    }

    void MakeSchedule(int days, int count, Random* random);
    void PlanFaults(Occurrence* o, const Planned& r, Random* random);
    void Expect(Occurrence* o, Planned* r, bool* captureAppRunning);
    void Inject(const Fault& fault, const Occurrence& o);
    void CheckOccurrence(Occurrence* o);
    void CheckLogAgainst(const std::vector<std::string>& expected);
    std::vector<std::string> FilesOf(const Planned& r) const;

    RecorderScenario world;
    uint64_t dayOneMs = 10 * Minute;  // the clock starts ten minutes before day 1
    std::vector<Planned> plan;
    std::vector<Occurrence> occurrences;
    std::vector<std::string> expectedLines;
    std::map<std::string, int> faultCounts;
    int staleOnce = 0, staleRepeating = 0;
    // Injections that wait for their time, in the order they were made.
    struct Timed {
        uint64_t At;
        std::function<void()> Action;
    };
    std::vector<Timed> timed;
    // The vanish after which CaptureApp is to be launched for the next occurrence.
    const Fault* pendingLaunch = nullptr;
    int failures = 0;
    long baseFiles = 0;
};

std::string Sequence(const std::string& templ, int n) {
    char suffix[16];
    snprintf(suffix, sizeof suffix, "_%03d.avi", n);
    return templ.substr(0, templ.size() - 4) + suffix;
}

void RecorderSoak::MakeSchedule(int days, int count, Random* random) {
    // Every kind, in the proportions a real list might have: half once, the
    // rest daily, weekly, weekday ranges, and one kept disabled.
    std::vector<int> slots;
    for (int s = 0; s < SlotCount; ++s) slots.push_back(s);
    for (size_t k = slots.size() - 1; k > 0; --k) std::swap(slots[k], slots[(size_t)random->Below((int)k + 1)]);
    for (int i = 0; i < count && i < SlotCount; ++i) {
        Planned r;
        r.Slot = slots[(size_t)i];
        r.Id = 0x1000u + (DWORD)i;
        r.Lead = random->OneIn(3) ? 0 : random->Below(61);
        r.Length = 1 + random->Below(3);
        r.Template = world.File("r" + std::to_string(i) + ".avi");
        if (i == count - 1 && count > 1) r.Kind = Disabled;
        else if (i % 2 == 0) r.Kind = Once;
        else if (i % 10 == 1 || i % 10 == 3) r.Kind = Daily;
        else if (i % 10 == 5 || i % 10 == 7) r.Kind = (DWORD)(Monday + random->Below(7));
        else r.Kind = (DWORD)(MondayToThursday + random->Below(4));
        // A few were made before the run and went by while it was not: they
        // are missed at the first tick (and repeating ones moved on).
        const bool stale = r.Kind != Disabled && random->OneIn(20);
        if (r.Kind == Once || r.Kind == Disabled) {
            r.FirstDay = stale ? -random->Below(5) : 1 + random->Below(days);
            if (r.Kind == Once && !stale) r.Days.push_back(r.FirstDay);
            if (stale && r.Kind == Once) ++staleOnce;
        } else {
            // Its first day: the first day it includes, from a week back
            // (stale) or from day 1 on.
            int from = stale ? -6 : 1 + random->Below(3);
            r.FirstDay = from;
            while (!Includes(r.Kind, WeekdayOfDay(r.FirstDay))) ++r.FirstDay;
            for (int d = std::max(r.FirstDay, 1); d <= days; ++d)
                if (Includes(r.Kind, WeekdayOfDay(d))) r.Days.push_back(d);
            if (stale && r.FirstDay < 1) ++staleRepeating;
        }
        plan.push_back(r);
        FILETIME start = AtMs(StartOf(r, r.FirstDay));
        ASSERT_EQ(i, world.AddReservation(MakeRecord(r.Template, start, (WORD)r.Lead, (WORD)r.Length, r.Kind, r.Id)));
    }
    for (size_t i = 0; i < plan.size(); ++i)
        for (int day : plan[i].Days) {
            Occurrence o;
            o.Reservation = (int)i;
            o.Day = day;
            uint64_t start = StartOf(plan[i], day);
            o.Due = start - (uint64_t)plan[i].Lead * Second;
            o.End = start + (uint64_t)plan[i].Length * Minute;
            occurrences.push_back(o);
        }
    std::sort(occurrences.begin(), occurrences.end(),
              [](const Occurrence& a, const Occurrence& b) { return a.Due < b.Due; });
}

// One fault or a few: at most one at the due, as many in the middle as the
// length leaves room for (a minute apart), at most one at the end. Some
// occurrences run clean.
void RecorderSoak::PlanFaults(Occurrence* o, const Planned& r, Random* random) {
    if (random->OneIn(8)) return;
    auto text = [&](const char* what) {
        return std::string(PathFileName(r.Template.c_str())) + " 第" + std::to_string(o->Day) + "日: " + what;
    };
    const uint64_t start = o->Due + (uint64_t)r.Lead * Second;  // minute 0 of the recording
    if (random->OneIn(3)) {
        Fault f((FaultKind)random->Below(NoStartAtAll + 1));
        if (f.Kind == NoStartAtAll && !random->OneIn(3)) f.Kind = SlowStart;  // a missed one now and then
        f.At = o->Due;
        f.Text = text("テープがありません");
        o->Faults.push_back(f);
        if (f.Kind == NoStartAtAll) return;
    }
    // The middle faults come in the minutes after the first (so that a start
    // fault has played out), one a minute at most.
    const int mids = r.Length == 1 ? (o->Faults.empty() ? 1 : 0) : random->Below(r.Length);
    for (int m = 0; m < mids; ++m) {
        Fault f((FaultKind)(BoxMid + random->Below(AbortMid - BoxMid + 1)));
        if (f.Kind == AbortMid && m + 1 < mids) f.Kind = BoxMid;
        f.At = (r.Length == 1 ? o->Due + 25 * Second : start + (uint64_t)(m + 1) * Minute - 30 * Second) +
               (uint64_t)random->Below(5) * Second;
        // A minute's hang would outlast a one-minute recording.
        if (f.Kind == HangLongMid && r.Length == 1) f.Kind = HangMid;
        if (f.Kind == DeviceLostMid) f.Span = (uint32_t)(5 + random->Below(r.Length == 1 ? 5 : 15)) * 1000;
        if (f.Kind == VanishMid) {
            f.LaunchFailures = random->OneIn(3) ? 1 + random->Below(3) : 0;
            f.Advice = random->OneIn(4);
            f.HiddenCamLink = random->OneIn(6);
            f.Version = random->OneIn(3) ? 2 : 3;
            f.StartDelayMs = random->OneIn(4) ? 4000 : 0;
        }
        f.Text = text(f.Kind == FailMid ? "書き込みに失敗しました。録画を停止します。" : "ドロップフレームが発生しました");
        o->Faults.push_back(f);
        if (f.Kind == AbortMid) return;
        if (f.Kind == HangLongMid) break;  // it takes up the minute after it too
    }
    if ((r.Length > 1 || o->Faults.empty()) && random->OneIn(2)) {
        Fault f((FaultKind)(DeviceLostToEnd + random->Below(FaultKindCount - DeviceLostToEnd)));
        f.At = o->End;
        f.Text = text("録画を終了しました");
        if (f.Kind == VanishAfterEnd) {
            f.LaunchFailures = random->OneIn(3) ? 1 + random->Below(3) : 0;
            f.Advice = random->OneIn(4);
            f.HiddenCamLink = random->OneIn(6);
            f.Version = random->OneIn(3) ? 2 : 3;
            f.StartDelayMs = random->OneIn(4) ? 4000 : 0;
        }
        o->Faults.push_back(f);
    }
}

std::string AdviceLine() {
    std::string text = std::string("メッセージ / ") + VersionAdviceText;
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

// What the occurrence must leave: worked out from its faults alone.
void RecorderSoak::Expect(Occurrence* o, Planned* r, bool* captureAppRunning) {
    std::vector<std::string>& lines = o->Lines;
    auto launch = [&](const Fault* by) {
        for (int n = 0; by && n < by->LaunchFailures; ++n) lines.push_back("V-Osprin.exe起動失敗");
        if (by && by->Advice) lines.push_back(AdviceLine());
        lines.push_back("V-Osprin.exe起動");
        if (by && by->HiddenCamLink) lines.push_back("DVカム連動のチェックを外せません");
        *captureAppRunning = true;
    };
    if (!*captureAppRunning) launch(pendingLaunch);
    pendingLaunch = nullptr;

    o->FirstFile = r->NextFile;
    int file = r->NextFile;
    bool interrupted = false, aborted = false, missed = false;
    std::string finalTail;
    auto name = [&](int n) { return Sequence(r->Template, n); };
    for (const Fault& f : o->Faults) {
        if (!AtDue(f.Kind)) continue;
        switch (f.Kind) {
        case BoxAtDue: lines.push_back("メッセージ / " + f.Text); break;
        case HangAtDue:
            lines.push_back("V-Osprin.exeが応答しません");
            lines.push_back("V-Osprin.exeの応答が戻りました #秒間応答なし");
            break;
        case VanishAtDue: case VanishInPress:
            lines.push_back("V-Osprin.exeが終了されました");
            lines.push_back("V-Osprin.exe起動");
            break;
        case RefusedClick: lines.push_back("録画ボタンを押せません"); break;
        // Nothing is pressed until it is back; its absence is logged once.
        case DeviceLostAtDue: lines.push_back("DV機器が切断されました"); break;
        case ManyNamesRefused: lines.push_back("ファイル名を入力できません"); break;
        case NoStartAtAll: missed = true; break;
        default: break;
        }
    }
    if (missed) {
        // Marked at the first tick after the end, with why.
        lines.push_back(r->Template + " 録画未遂 " + DateText(o->Day, r->Slot * 7 + 1) +
                        " V-Osprin.exeが録画を開始しませんでした");
        o->Files = 0;
        o->Result = Missed;
        return;
    }
    lines.push_back(name(file) + " 録画開始");
    for (const Fault& f : o->Faults) {
        if (!StartsLate(f.Kind)) continue;
        lines.push_back(name(file) + " 録画開始が予定より#秒遅れました");
        interrupted = true;
        break;
    }
    for (const Fault& f : o->Faults) {
        if (AtDue(f.Kind) || AtEnd(f.Kind)) continue;
        switch (f.Kind) {
        case BoxMid: case FailMid:
            lines.push_back(name(file) + " 録画中断 #秒間 / " + f.Text);
            break;
        case StopMid:
            lines.push_back("録画が停止されました");
            lines.push_back(name(file) + " 録画中断 #秒間");
            break;
        case DeviceLostMid:
            lines.push_back("DV機器が切断されました");
            lines.push_back(name(file) + " 録画中断 #秒間");
            break;
        case VanishMid:
            lines.push_back("V-Osprin.exeが終了されました");
            launch(&f);
            lines.push_back(name(file) + " 録画中断 #秒間");
            break;
        case HangMid: case HangLongMid:
            lines.push_back("V-Osprin.exeが応答しません");
            lines.push_back("V-Osprin.exeの応答が戻りました #秒間応答なし");
            // The model writes nothing while it hangs, which the size watch sees.
            if (Watched(*o)) {
                lines.push_back(name(file) + " V-Osprin.exeが応答しなかった#秒間は録画されていません");
                interrupted = true;
            }
            break;
        case AbortMid: aborted = true; break;
        default: break;
        }
        if (Restarts(f.Kind)) {
            interrupted = true;
            lines.push_back(name(++file) + " 録画再開");
        }
    }
    const Fault* last = nullptr;
    for (const Fault& f : o->Faults)
        if (AtEnd(f.Kind)) last = &f;
    std::string word = aborted ? " 録画中止" : " 録画終了";
    if (last && last->Kind == DeviceLostToEnd) {
        lines.push_back("DV機器が切断されました");
        interrupted = true;
    }
    if (last && last->Kind == HangAcrossEnd) {
        lines.push_back("V-Osprin.exeが応答しません");
        lines.push_back("V-Osprin.exeの応答が戻りました #秒間応答なし");
        if (Watched(*o)) {
            lines.push_back(name(file) + " V-Osprin.exeが応答しなかった#秒間は録画されていません");
            interrupted = true;
        }
    }
    if (last && last->Kind == HangPastEnd) {
        lines.push_back("V-Osprin.exeが応答しません");
        // The stop waits in its queue, and is taken as it answers.
        lines.push_back("V-Osprin.exeが応答しません。停止ボタンを押しました (応答が戻ると録画が止まります)");
        lines.push_back("V-Osprin.exeの応答が戻りました #秒間応答なし");
        interrupted = true;
    }
    if (last && last->Kind == BoxInReport) finalTail = " / " + last->Text;
    lines.push_back(name(file) + word + finalTail);
    if (last && last->Kind == BoxAfterEnd) lines.push_back("メッセージ / " + last->Text);
    if (last && last->Kind == VanishAfterEnd) {
        lines.push_back("V-Osprin.exeが終了されました");
        *captureAppRunning = false;
        pendingLaunch = last;
    }
    o->Files = file - r->NextFile + 1;
    r->NextFile = file + 1;
    o->Result = aborted ? Stopped : interrupted ? Interrupted : Finished;
}

void RecorderSoak::Inject(const Fault& f, const Occurrence& o) {
    CaptureModel* model = &world.Model;
    const uint64_t now = world.Clock.ElapsedMs();
    auto later = [&](uint64_t at, std::function<void()> action) { timed.push_back({at, action}); };
    switch (f.Kind) {
    case BoxAtDue: case BoxMid: case BoxAfterEnd: ShowModelMessage(model, f.Text.c_str()); break;
    case FailMid:
        StopRecordingBySelf(model);
        ShowModelMessage(model, f.Text.c_str());
        break;
    case StopMid: StopRecordingBySelf(model); break;
    case HangAtDue: HangModel(model, now, 8000); break;
    case HangShortMid: HangModel(model, now, 2000); break;
    case HangMid: HangModel(model, now, 10000); break;
    case HangLongMid: HangModel(model, now, 60000); break;
    case HangAcrossEnd: HangModel(model, now, 15000); break;
    case HangPastEnd: HangModel(model, now, 50000); break;
    case VanishAtDue: case BoxInReport: break;  // on a state: see the run
    case VanishMid: case VanishAfterEnd:
        model->Config.LaunchFailures = f.LaunchFailures;
        model->Config.VersionAdvice = f.Advice;
        model->Config.HiddenControls = f.HiddenCamLink ? 1u << SimCamLinkCheckBox : 0;
        model->Config.FileVersionMajor = f.Version;
        model->Config.StartDelayMs = f.StartDelayMs;
        VanishModel(model);
        break;
    case DeviceLostAtDue:
        LoseDevice(model);
        later(o.Due + 15 * Second, [model] { RestoreDevice(model); });
        break;
    case DeviceLostMid:
        LoseDevice(model);
        later(now + f.Span, [model] { RestoreDevice(model); });
        break;
    case DeviceLostToEnd:
        LoseDevice(model);
        later(o.End + 10 * Second, [model] { RestoreDevice(model); });
        break;
    case RefusedClick: world.CaptureApp.RefusedClicks = 1u << SimRecordButton; break;
    case FewNamesRefused: model->Config.FileNameRefusals = 5; break;
    // The entry ahead of the due and the one at it each give up after 1000,
    // and the next one, a tick later, gets the name in.
    case ManyNamesRefused: model->Config.FileNameRefusals = 2500; break;
    case SlowStart: case StartAfterConfirm: case NoStartForAWhile: case NoStartAtAll: case VanishInPress:
        model->Config.RecordDelayMs = f.Kind == SlowStart      ? 4000
                                      : f.Kind == VanishInPress ? 3000
                                      : f.Kind == StartAfterConfirm ? 12000
                                                                    : -1;
        // The first press taken late: a CaptureApp that starts over at every
        // press while a start is pending would never start with a delay this
        // long (a case of its own in the recorder's tests).
        if (f.Kind == StartAfterConfirm) model->Config.PendingClickRetakesName = FALSE;
        later(f.Kind == NoStartForAWhile ? o.Due + 20 * Second : o.End + 5 * Second, [model] {
            model->Config.RecordDelayMs = 0;
            model->Config.PendingClickRetakesName = TRUE;
        });
        break;
    case AbortMid: AbortRequested = 1; break;
    default: break;
    }
}

// Its result and next start in the table, its files on disk, and nothing
// left open once it is over.
void RecorderSoak::CheckOccurrence(Occurrence* o) {
    o->Checked = true;
    const Planned& r = plan[(size_t)o->Reservation];
    std::string what = r.Template + " (" + KindDisplayName(r.Kind) + ") on day " + std::to_string(o->Day) + ", faults";
    for (const Fault& f : o->Faults) what += std::string(" ") + FaultNames[f.Kind];
    int32_t index = -1;
    for (int32_t i = 0; i < world.ReservationCount(); ++i)
        if (world.ReadReservation(i).Id == r.Id) index = i;
    ASSERT_GE(index, 0) << what;
    Reservation record = world.ReadReservation(index);
    EXPECT_EQ(r.Kind | o->Result, record.KindAndResult) << what;
    EXPECT_EQ(o->NextStart, MsOf(record.Start)) << what << ": Start is " << (int64_t)(MsOf(record.Start) - o->NextStart) / 1000
                                                << " s from the next occurrence";
    for (int n = o->FirstFile; n < o->FirstFile + o->Files; ++n) {
        std::string file = Sequence(r.Template, n);
        FILE* f = fopen(NativePath(file.c_str()).c_str(), "rb");
        EXPECT_TRUE(f) << what << ": " << file << " is missing";
        if (!f) continue;
        fseek(f, 0, SEEK_END);
        long size = ftell(f);
        fclose(f);
        EXPECT_GT(size, 0) << file;
        EXPECT_LE(size, BytesPerSecond * (long)((o->End - o->Due) / Second + 60)) << file;
        EXPECT_FALSE(TempDir::Exists(file.substr(0, file.size() - 4))) << file << " is also there without its extension";
    }
    std::string next = Sequence(r.Template, o->FirstFile + o->Files);
    EXPECT_FALSE(TempDir::Exists(next)) << what << ": an extra file " << next;
    EXPECT_FALSE(TempDir::Exists(next.substr(0, next.size() - 4))) << what << ": an extra file without extension";
    EXPECT_EQ(baseFiles, NativeOpenFileCount()) << what << ": file handles left open";
    EXPECT_EQ(1, NativeGlobalBlockCount()) << what << ": memory blocks";
    EXPECT_EQ(0, NativeGlobalLockCount()) << what << ": table pins left";
    failures = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

void RecorderSoak::CheckLogAgainst(const std::vector<std::string>& expectedLines) {
    std::vector<std::string> actual = world.LogTexts();
    // A camera-link box not there is looked for as long as the launcher
    // waits for a window, so its line comes up to 30 s after the launch,
    // among whatever the recording logged meanwhile: counted, not placed.
    const std::string camLink = "DVカム連動のチェックを外せません";
    std::vector<std::string> expected = expectedLines;
    const auto camLinkLines = [&](std::vector<std::string>* lines) {
        const auto from = std::remove(lines->begin(), lines->end(), camLink);
        const long n = (long)(lines->end() - from);
        lines->erase(from, lines->end());
        return n;
    };
    EXPECT_EQ(camLinkLines(&expected), camLinkLines(&actual)) << "lines " << camLink;
    int shown = 0;
    for (size_t i = 0; i < std::max(expected.size(), actual.size()) && shown < 10; ++i) {
        bool same = i < expected.size() && i < actual.size() && LineMatches(expected[i], actual[i]);
        if (same) continue;
        ++shown;
        ADD_FAILURE() << "log line " << i + 1 << ": \"" << (i < actual.size() ? actual[i] : "(nothing)") << "\"\n  expected \""
                      << (i < expected.size() ? expected[i] : "(nothing)") << "\"";
    }
    // Every file a line names as started, resumed, cut or ended is on disk
    // under that very name.
    const std::string folder = world.Dir.Path() + "\\";
    for (const std::string& text : actual) {
        if (text.compare(0, folder.size(), folder) != 0) continue;
        std::string path = text.substr(0, text.find(' '));
        // A missed occurrence's line names its reservation, not a recording.
        if (text.compare(path.size(), strlen(" 録画未遂"), " 録画未遂") == 0) continue;
        EXPECT_TRUE(TempDir::Exists(path)) << "the log names a file that is not there: " << text;
    }
}

int HostDescriptors() {
    int n = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir)) ++n;
        closedir(dir);
    }
    return n;
}

// The UI effects counted, not kept: a month of titles would be millions.
struct CountingUi {
    long Refreshes = 0, Titles = 0;
    UiPort Port() {
        UiPort ui = {};
        ui.Context = this;
        ui.RefreshRow = [](void* c, int32_t) { ++((CountingUi*)c)->Refreshes; };
        ui.DeselectRow = [](void*, int32_t) {};
        ui.EnableAbortButton = [](void*, BOOL) {};
        ui.IsChangeEnabled = [](void*) -> BOOL { return FALSE; };
        ui.EnableEditorFields = [](void*, BOOL) {};
        ui.SetTitle = [](void* c, const char*) { ++((CountingUi*)c)->Titles; };
        ui.IsMainWindowVisible = [](void*) -> BOOL { return FALSE; };
        ui.SetTrayTip = [](void*, const char*) {};
        return ui;
    }
};

TEST_F(RecorderSoak, ScheduleOfEveryKindWithFaultsOfEveryKind) {
    const int days = std::max(1, EnvNumber("SOAK_DAYS", 7));
    const int count = std::min(SlotCount, std::max(2, EnvNumber("SOAK_RESERVATIONS", 60)));
    const uint32_t seed = (uint32_t)EnvNumber("SOAK_SEED", 1);
    Random random{0x2545F4914F6CDD1Dull ^ ((uint64_t)seed << 1 | 1)};

    const int hostFds = HostDescriptors();
    baseFiles = NativeOpenFileCount();
    ASSERT_EQ(0, NativeGlobalBlockCount());
    CountingUi ui;
    world.Ports.Ui = ui.Port();
    world.Model.Config.BytesPerSecond = BytesPerSecond;
    world.Model.Config.CamLinkTicked = TRUE;
    SequenceNaming = 1;
    UncheckCamLink = 1;

    ASSERT_NO_FATAL_FAILURE(MakeSchedule(days, count, &random));
    // The first tick marks what went by before the run, in table order.
    for (const Planned& r : plan)
        if (r.FirstDay < 1 && r.Kind != Disabled)
            expectedLines.push_back(r.Template + " 録画未遂 " + DateText(r.FirstDay, r.Slot * 7 + 1) +
                                    " 予約時刻にTarvolinが起動していませんでした");
    bool running = false;
    for (Occurrence& o : occurrences) {
        Planned& r = plan[(size_t)o.Reservation];
        PlanFaults(&o, r, &random);
        Expect(&o, &r, &running);
        int nextDay = o.Day + 1;
        if (r.Kind != Once)
            while (!Includes(r.Kind, WeekdayOfDay(nextDay))) ++nextDay;
        o.NextStart = StartOf(r, r.Kind == Once ? o.Day : nextDay);
        expectedLines.insert(expectedLines.end(), o.Lines.begin(), o.Lines.end());
        for (const Fault& f : o.Faults) ++faultCounts[FaultNames[f.Kind]];
    }

    // Every fault at its moment: by the clock, or by the recorder's state.
    struct Pending {
        uint64_t At;
        const Fault* F;
        const Occurrence* O;
    };
    std::vector<Pending> pending;
    for (const Occurrence& o : occurrences)
        for (const Fault& f : o.Faults) {
            uint64_t at = f.At;
            switch (f.Kind) {
            case BoxAtDue: case HangAtDue: case RefusedClick: at = o.Due - Second; break;
            case DeviceLostAtDue: case SlowStart:
            case StartAfterConfirm: case NoStartForAWhile: case NoStartAtAll: case VanishInPress:
                at = o.Due - 2 * Second;
                break;
            // The name is entered some seconds ahead of the due: the box
            // refuses from before then.
            case FewNamesRefused: case ManyNamesRefused: at = o.Due - 25 * Second; break;
            case DeviceLostToEnd: at = o.End - 20 * Second; break;
            case HangAcrossEnd: case HangPastEnd: at = o.End - 5 * Second; break;
            case BoxAfterEnd: case VanishAfterEnd: at = o.End + 20 * Second; break;
            default: break;
            }
            pending.push_back({at, &f, &o});
        }
    std::stable_sort(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) { return a.At < b.At; });

    world.Tick = [&] { RecorderTick(&world.Ports); };
    world.RunTicks(1);
    // The reservations that went by before the run: missed, and the
    // repeating ones moved on to their first occurrence ahead.
    for (const Planned& r : plan) {
        if (r.FirstDay >= 1 || r.Kind == Disabled) continue;
        Reservation record;
        for (int32_t i = 0; i < world.ReservationCount(); ++i)
            if (world.ReadReservation(i).Id == r.Id) record = world.ReadReservation(i);
        EXPECT_EQ(r.Kind | Missed, record.KindAndResult) << r.Template;
        uint64_t start = StartOf(r, r.FirstDay);
        if (r.Kind != Once) {
            int day = 1;
            while (!Includes(r.Kind, WeekdayOfDay(day))) ++day;
            start = StartOf(r, day);
        }
        EXPECT_EQ(start, MsOf(record.Start)) << r.Template;
    }

    // Day days + 1 begins with slot 0, whose occurrence is not part of the run.
    const uint64_t runEnd = DayStart(days + 1) - Minute;
    size_t nextFault = 0, nextCheck = 0;
    const Occurrence* vanishOnStart = nullptr;
    const Occurrence* boxOnReport = nullptr;
    const Fault* boxFault = nullptr;
    int32_t missesBefore = 0;
    long ticks = 1;
    bool lastTickIdle = false;
    const Occurrence* vanishInPress = nullptr;
    int32_t clicksBefore = 0;
    // Faults go in between the ticks and in every sleep within one, so that
    // they also meet the recorder in the middle of its waits.
    std::function<void()> pump = [&] {
        const uint64_t now = world.Clock.ElapsedMs();
        while (nextFault < pending.size() && pending[nextFault].At <= now) {
            const Pending& p = pending[nextFault++];
            if (p.F->Kind == VanishAtDue) vanishOnStart = p.O;
            if (p.F->Kind == BoxInReport) boxOnReport = p.O, boxFault = p.F;
            if (p.F->Kind == RefusedClick) missesBefore = world.CaptureApp.ClickMisses;
            if (p.F->Kind == VanishInPress) vanishInPress = p.O, clicksBefore = world.CaptureApp.Clicks[SimRecordButton];
            Inject(*p.F, *p.O);
        }
        for (size_t i = 0; i < timed.size();) {
            if (timed[i].At <= now) {
                auto action = timed[i].Action;
                timed.erase(timed.begin() + (long)i);
                action();
            } else {
                ++i;
            }
        }
        if (vanishInPress && CurrentRecorderState == Starting &&
            world.CaptureApp.Clicks[SimRecordButton] > clicksBefore) {
            VanishModel(&world.Model);
            vanishInPress = nullptr;
        }
        if (world.CaptureApp.RefusedClicks && world.CaptureApp.ClickMisses > missesBefore)
            world.CaptureApp.RefusedClicks = 0;
        // A launch takes the start-up faults once; the next launch is clean.
        if (world.Model.WindowShown) {
            world.Model.Config.VersionAdvice = FALSE;
            world.Model.Config.HiddenControls = 0;
            world.Model.Config.StartDelayMs = 0;
        }
    };
    static std::function<void()>* sleepPump;
    sleepPump = &pump;
    world.Ports.Clock.Context = &world.Clock;
    world.Ports.Clock.Sleep = [](void* clock, DWORD ms) {
        ((SimClock*)clock)->Sleep(ms);
        (*sleepPump)();
    };
    while (world.Clock.ElapsedMs() < runEnd && failures <= 20) {
        const uint64_t now = world.Clock.ElapsedMs();
        // The size watch is on every other day, as a user might switch it.
        TrackFileSize = now >= dayOneMs && ((now - dayOneMs) / Day) % 2 == 1;
        pump();
        // These two wait for the state the recorder is in between its ticks.
        if (vanishOnStart && CurrentRecorderState == Starting) {
            VanishModel(&world.Model);
            vanishOnStart = nullptr;
        }
        if (boxOnReport && CurrentRecorderState == Reporting) {
            ShowModelMessage(&world.Model, boxFault->Text.c_str());
            boxOnReport = nullptr;
        }
        while (nextCheck < occurrences.size() && occurrences[nextCheck].End + CheckAfterEnd <= now &&
               CurrentRecorderState == Idle) {
            CheckOccurrence(&occurrences[nextCheck++]);
        }

        // Nothing happens while the recorder only counts down: the clock
        // skips to shortly before the next thing that does.
        // Not right after a tick that left another state either: the
        // recorder marks a missed occurrence at the next tick, and a gap of
        // a minute before it would read as the machine asleep.
        if (CurrentRecorderState == Idle && lastTickIdle && !ModelHung(&world.Model, now) && world.Model.BoxCount == 0 &&
            timed.empty() && !vanishOnStart && !boxOnReport && !vanishInPress) {
            uint64_t next = runEnd;
            if (nextFault < pending.size()) next = std::min(next, pending[nextFault].At);
            if (nextCheck < occurrences.size()) {
                const Occurrence& o = occurrences[nextCheck];
                next = std::min(next, o.End + CheckAfterEnd);
                next = std::min(next, o.Due - (world.Model.Running ? 10 * Second : 310 * Second));
            }
            if (next > now + 2 * Second) world.Clock.Advance((DWORD)(next - now - Second));
        }
        const bool idleBefore = CurrentRecorderState == Idle;
        RecorderTick(&world.Ports);
        lastTickIdle = idleBefore && CurrentRecorderState == Idle;
        ++ticks;
    }
    EXPECT_EQ(occurrences.size(), nextCheck) << "occurrences left unchecked";

    // The whole log, line by line, and the file system as a whole.
    CheckLogAgainst(expectedLines);
    int expectedFiles = 0;
    for (const Occurrence& o : occurrences) expectedFiles += o.Files;
    // A press made on the device seen just before the due, which CaptureApp
    // took after the device went, is undone and leaves no file.
    EXPECT_LE(expectedFiles, world.Model.RecordingsStarted);
    EXPECT_EQ(0, world.Model.RenameFailures);
    int found = 0;
    if (DIR* dir = opendir(NativePath(world.Dir.Path().c_str()).c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name == "." || name == ".." || name == "Tarvolin.log") continue;
            ++found;
            EXPECT_NE(std::string::npos, name.find(".avi")) << name << " was left without its extension";
        }
        closedir(dir);
    }
    EXPECT_EQ(expectedFiles, found);
    for (const Planned& r : plan)
        if (r.Kind == Disabled) {
            Reservation record;
            for (int32_t i = 0; i < world.ReservationCount(); ++i)
                if (world.ReadReservation(i).Id == r.Id) record = world.ReadReservation(i);
            EXPECT_EQ((DWORD)Disabled, record.KindAndResult);
            EXPECT_EQ(StartOf(r, r.FirstDay), MsOf(record.Start));
        }

    // Nothing left open once the run is wound up as the exit does.
    ResetRecorder();
    VanishModel(&world.Model);
    CloseLog();
    EXPECT_EQ(baseFiles, NativeOpenFileCount());
    EXPECT_EQ(hostFds, HostDescriptors());
    EXPECT_EQ(0, NativeGlobalLockCount());
    FreeTable(&Reservations);
    EXPECT_EQ(0, NativeGlobalBlockCount());

    int faults = 0;
    std::string byKind;
    for (auto& f : faultCounts) {
        faults += f.second;
        byKind += " " + f.first + " " + std::to_string(f.second);
    }
    std::map<std::string, int> outcomes;
    for (const Occurrence& o : occurrences)
        outcomes[o.Result == Finished ? "finished" : o.Result == Interrupted ? "interrupted" : o.Result == Stopped ? "stopped" : "missed"]++;
    printf("soak: %d days, %d reservations (seed %u): %u occurrences, %d faults, %d files, %u log lines, %ld ticks\n",
           days, count, seed, (unsigned)occurrences.size(), faults, expectedFiles, (unsigned)expectedLines.size(), ticks);
    printf("outcomes:");
    for (auto& o : outcomes) printf(" %s %d", o.first.c_str(), o.second);
    printf(" (and %d once, %d repeating missed before the run)\nfaults:%s\n", staleOnce, staleRepeating, byKind.c_str());
}

}  // namespace
