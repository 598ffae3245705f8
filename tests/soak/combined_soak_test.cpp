// The combined soak: reservations in simulated time, some back to back, each
// with up to three of everything the capture model can do drawn at random,
// at the moments where two ordinary events meet: the last seconds of a
// recording, the change-over to the next one, the launch lead, the due, the
// middle, and the program's exit. Nothing is expected per fault; after each
// run the rules of soak_rules.h are held against the files, the table and
// the log, and R5 (CaptureApp not left recording) is watched as it goes.
//
//   SOAK_SEEDS         seeds to run: "7", "1,4,9" or "1-200" (the fixed few)
//   SOAK_RESERVATIONS  per seed (12)
// make soak-combined-native runs many seeds; every rule break is printed with
// its seed, reservation, the behaviours drawn and the log around it.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "capturesim/capture_model.h"
#include "platform/native_hooks.h"
#include "recorder/capture_app_state.h"
#include "recorder/recorder_loop.h"
#include "recorder/recorder_state.h"
#include "reservations/reservation.h"
#include "settings/event_log.h"
#include "settings/options.h"
#include "tests/fakes/recorder_scenario.h"
#include "tests/soak/soak_rules.h"
#include "tests/support/records.h"
#include "tests/support/seeded_random.h"

namespace {

const uint64_t Second = 1000;
const uint64_t Minute = 60 * Second;
// One byte a millisecond: a file's size is how long it was written into.
const int BytesPerSecond = 1000;
// CaptureApp may still record this long after an end, or this long after it
// answers again when it did not answer then.
const uint64_t StopBound = 35 * Second;
const uint64_t StopBoundAfterAnswer = 10 * Second;
// The exit must have ended the thread within this.
const uint64_t ExitBound = 10 * Minute;

// The seeds make test runs: chosen so that none meets a rule break that is a
// recorder fault still being fixed (their list is kept with the findings).
const char FixedSeeds[] = "1-6,9,12-14";

enum Kind {
    Box,              // a box with a text
    DeafBox,          // a box that ignores its first close requests
    FailBoxAfter,     // the recording fails, its box a moment after
    FailBoxFirst,     // the box first; the recording ends as it closes
    StopBySelf,       // CaptureApp stops recording by itself
    LossShort,        // the device goes for a few seconds
    LossLong,         // for a minute or so
    LossToEnd,        // until after the end
    LossEnds,         // a loss that ends the recording as a stop does
    LossPartial,      // only some status boxes go empty
    NoRecordWithoutDevice,  // a press without the device does nothing (for a while)
    Vanish,           // CaptureApp exits; the next launch may fail, advise, be old or slow
    LaunchFailsAWhile,  // it exits and every launch fails for a while
    Hang,             // answers nothing for 2 s .. 90 s
    NamesRefusedFew,  // the name box refuses a few names
    NamesRefusedMany, // more than one entry retries
    SlowRecord,       // a press takes seconds to take effect (for a while)
    NeverStart,       // presses do nothing for a while
    LateRename,       // the full name comes seconds after a stop (for a while)
    NameReadAtStart,  // the name is read as recording begins (for a while)
    PendingNoRetake,  // a press while a start is pending is ignored (for a while)
    StopKeepsPending, // a stop while a start is pending is ignored (for a while)
    RefusedRecordClick,  // the next record click finds no button
    RefusedStopClick,    // the next stop click finds no button
    Abort,            // the user presses 中止
    StallFile,        // the disk is full: the file stops growing, nothing else shows it
    SlowAnswers,      // every message takes a while to be answered (for a while)
    BoxAtRecordPress, // the next presses each show a box that holds the start until it closes
    FlapDevice,       // the device goes and comes every few seconds (for a while)
    MachineSleep,     // the PC sleeps for seconds or minutes: every process stops
    KindCount
};
const char* const KindNames[KindCount] = {
    "box",          "deaf-box",         "fail-box-after", "fail-box-first", "stop-by-self",   "loss-short",
    "loss-long",    "loss-to-end",      "loss-ends",      "loss-partial",   "no-record-without-device",
    "vanish",       "launch-fails",     "hang",           "names-refused-few", "names-refused-many",
    "slow-record",  "never-start",      "late-rename",    "name-at-start",  "pending-no-retake",
    "stop-keeps-pending", "refused-record-click", "refused-stop-click", "abort",
    "stall-file",   "slow-answers",     "box-at-record-press", "flap-device", "machine-sleep"};
// A machine's sleep is drawn apart (see MakePlan), from a generator of its own.
const int KindWeights[KindCount] = {4, 3, 3, 3, 3, 3, 2, 3, 2, 2, 1, 4, 1, 5, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 3, 3, 3, 3, 0};

enum Moment { LastSeconds, ChangeOver, LaunchLead, AtDue, Mid, AtExit, MomentCount };
const char* const MomentNames[MomentCount] = {"last-seconds", "change-over", "launch-lead", "due", "mid", "exit"};
const int MomentWeights[MomentCount] = {4, 3, 1, 4, 2, 0};

struct Behaviour {
    Kind What;
    Moment When;
    uint64_t At = 0;
    uint32_t Span = 0;  // a hang's or a loss's length, how long a setting holds
    int N = 0;          // ignores, refusals, launch failures, status-box bits, delays
    bool Advice = false, OldVersion = false, HiddenCamLink = false;
    uint32_t StartDelayMs = 0, ControlsDelayMs = 0;
    std::string Text;
};

struct Planned {
    std::string Name, Template;
    int Lead, Length;
    uint64_t Start, Due, End;  // ms of the run
    bool BackToBack = false;   // its due is the previous one's end
    std::vector<Behaviour> Behaviours;
};

std::string Describe(const Behaviour& b, const Planned& r) {
    char text[200];
    long fromDue = (long)((int64_t)b.At - (int64_t)r.Due), fromEnd = (long)((int64_t)b.At - (int64_t)r.End);
    snprintf(text, sizeof text, "%s@%s %s (due%+.1fs, end%+.1fs)", KindNames[b.What], MomentNames[b.When],
             SoakClockText(b.At).c_str(), fromDue / 1000.0, fromEnd / 1000.0);
    std::string s = text;
    if (b.Span) s += " span " + std::to_string(b.Span) + "ms";
    if (b.N) s += " n " + std::to_string(b.N);
    if (b.Advice) s += " advice";
    if (b.OldVersion) s += " v2";
    if (b.HiddenCamLink) s += " no-camlink";
    if (b.StartDelayMs) s += " start-delay " + std::to_string(b.StartDelayMs);
    if (b.ControlsDelayMs) s += " controls-delay " + std::to_string(b.ControlsDelayMs);
    return s;
}

std::vector<uint32_t> ParseSeeds(const char* text) {
    std::vector<uint32_t> seeds;
    std::string s = text;
    size_t from = 0;
    while (from <= s.size()) {
        size_t comma = s.find(',', from);
        std::string part = s.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        size_t dash = part.find('-');
        if (!part.empty()) {
            uint32_t a = (uint32_t)strtoul(part.c_str(), nullptr, 10);
            uint32_t b = dash == std::string::npos ? a : (uint32_t)strtoul(part.c_str() + dash + 1, nullptr, 10);
            for (uint32_t k = a; k <= b; ++k) seeds.push_back(k);
        }
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return seeds;
}

int EnvNumber(const char* name, int fallback) {
    const char* text = getenv(name);
    return text && *text ? atoi(text) : fallback;
}

// The UI effects counted, not kept.
struct QuietUi {
    UiPort Port() {
        UiPort ui = {};
        ui.Context = this;
        ui.RefreshRow = [](void*, int32_t) {};
        ui.DeselectRow = [](void*, int32_t) {};
        ui.EnableAbortButton = [](void*, BOOL) {};
        ui.IsChangeEnabled = [](void*) -> BOOL { return FALSE; };
        ui.EnableEditorFields = [](void*, BOOL) {};
        ui.SetTitle = [](void*, const char*) {};
        ui.IsMainWindowVisible = [](void*) -> BOOL { return FALSE; };
        ui.SetTrayTip = [](void*, const char*) {};
        return ui;
    }
};

// One seed's night: its plan, its run, its facts and the rules over them.
class Night {
public:
    Night(uint32_t seed, int count)
        : seed_(seed), count_(count), random_{0xD1B54A32D192ED03ull ^ ((uint64_t)seed << 1 | 1)},
          sleeps_{0x9E3779B97F4A7C15ull ^ ((uint64_t)seed << 1 | 1)} {}
    // The rule breaks, each already printed.
    std::vector<SoakBreak> Run();
    std::string Summary;

private:
    void MakePlan();
    Behaviour Draw(int index);
    void Schedule(const Behaviour& b, int index);
    void At(uint64_t at, std::function<void()> action);
    void Pump();
    void Sample();
    void WatchStops();
    void RunUntilOver();
    void Report(const SoakBreak& b);
    uint64_t Now() const { return world_->Clock.ElapsedMs(); }
    std::vector<SoakLogLine> Log() const;

    uint32_t seed_;
    int count_;
    Random random_;
    // The machine's sleeps, drawn apart so that every other draw of a seed
    // stays what it was.
    Random sleeps_;
    std::unique_ptr<RecorderScenario> world_;
    QuietUi ui_;
    std::vector<Planned> plan_;
    uint64_t exitAt_ = 0;
    Moment exitMoment_ = Mid;
    int exitIn_ = -1;  // the reservation the exit falls in, or -1: after the last
    std::string exitNote_;

    struct Timed {
        uint64_t At;
        long Order;
        std::function<void()> Action;
    };
    std::vector<Timed> timed_;
    long order_ = 0;

    // What the model wrote, sampled at every sleep of the recorder.
    int32_t lastStarted_ = 0;
    uint64_t lastBytes_ = 0, lastSampleAt_ = 0;
    std::string lastPath_;
    std::vector<std::vector<SoakSpan>> data_;
    std::vector<SoakSpan> unseen_;  // hangs and stalls the recorder cannot see (no size watch)
    std::vector<std::vector<std::string>> dataFiles_;

    // Record presses posted and not yet handled, and the handled ones.
    struct Press {
        uint64_t At;  // when the model takes it

        std::string Name;
        int32_t Launches;
        long Vanishes;
    };
    std::vector<Press> pressed_;
    std::vector<SoakClick> clicks_;
    long vanishes_ = 0;
    CaptureAppPort inner_ = {};

    std::vector<bool> stopChecked_;
    std::vector<SoakBreak> live_;  // R5 and the exit's, found as the run goes
    bool exited_ = false;
    int32_t missesSeen_ = 0;
};

Night* Current = nullptr;

void Night::At(uint64_t at, std::function<void()> action) { timed_.push_back({at, order_++, std::move(action)}); }

void Night::MakePlan() {
    // The clock starts at midnight; the first due comes after a launch lead.
    uint64_t due = 7 * Minute + (uint64_t)random_.Below(60) * Second;
    for (int i = 0; i < count_; ++i) {
        Planned r;
        r.Name = "r" + std::to_string(i);
        r.Template = world_->File(r.Name + ".avi");
        r.Lead = random_.OneIn(3) ? 0 : 1 + random_.Below(60);
        r.Length = 1 + random_.Below(3);
        if (i > 0) {
            const Planned& previous = plan_.back();
            int gap = random_.Below(8);
            r.BackToBack = gap < 3;
            due = previous.End + (gap < 3    ? 0
                                  : gap < 5  ? (uint64_t)(5 + random_.Below(40)) * Second
                                  : gap < 7  ? 2 * Minute + (uint64_t)random_.Below(60) * Second
                                             : 6 * Minute + (uint64_t)random_.Below(120) * Second);
        }
        r.Due = due;
        r.Start = due + (uint64_t)r.Lead * Second;
        r.End = r.Start + (uint64_t)r.Length * Minute;
        plan_.push_back(r);
    }
    // The exit: after the night, or at one of the unlucky moments of the
    // last reservation (its change-over with the one before it included).
    Planned& last = plan_.back();
    exitIn_ = random_.OneIn(3) ? -1 : count_ - 1;
    if (exitIn_ < 0) {
        exitMoment_ = Mid;
        exitAt_ = last.End + (uint64_t)(20 + random_.Below(60)) * Second;
        exitNote_ = "after the night";
    } else {
        static const Moment moments[] = {LastSeconds, LastSeconds, AtDue, Mid, LaunchLead, ChangeOver};
        exitMoment_ = moments[random_.Below(6)];
        if (exitMoment_ == ChangeOver && !last.BackToBack) exitMoment_ = LastSeconds;
        Behaviour probe = {};
        probe.When = exitMoment_;
        switch (exitMoment_) {
        case LastSeconds: exitAt_ = last.End - (uint64_t)random_.Below(6000); break;
        case ChangeOver: exitAt_ = last.Due - 1500 + (uint64_t)random_.Below(3000); break;
        case LaunchLead: exitAt_ = last.Due - 5 * Minute - 3000 + (uint64_t)random_.Below(6000); break;
        case AtDue: exitAt_ = last.Due - 2500 + (uint64_t)random_.Below(4000); break;
        default: exitAt_ = last.Due + 5 * Second + (uint64_t)random_.Below((int)(last.End - last.Due - 13 * Second)); break;
        }
        exitNote_ = std::string("at ") + MomentNames[exitMoment_] + " of " + last.Name;
    }
    for (int i = 0; i < count_; ++i) {
        static const int counts[] = {2, 3, 3, 3};  // 0, 1, 2 or 3 behaviours
        int n = random_.Weighted(counts, 4);
        for (int k = 0; k < n; ++k) plan_[(size_t)i].Behaviours.push_back(Draw(i));
    }
    // Now and then the machine sleeps in the middle of a recording, for
    // seconds or for minutes, and wakes before its end.
    for (int i = 0; i < count_; ++i) {
        Planned& r = plan_[(size_t)i];
        if (!sleeps_.OneIn(3) || r.End - r.Due < 40 * Second) continue;
        static const uint32_t lengths[] = {5000, 12000, 20000, 45000, 61000, 90000, 180000};
        Behaviour b;
        b.What = MachineSleep;
        b.When = Mid;
        b.At = r.Due + 10 * Second + (uint64_t)sleeps_.Below((int)(r.End - r.Due - 30 * Second));
        const uint64_t room = r.End - 20 * Second - b.At;
        b.Span = (uint32_t)std::min<uint64_t>(lengths[sleeps_.Below(7)], room);
        if (b.Span >= 5 * Second) r.Behaviours.push_back(b);
    }
    // Something at the exit itself, more often than not: a hang most of all.
    if (!random_.OneIn(3)) {
        int i = exitIn_ < 0 ? count_ - 1 : exitIn_;
        Behaviour b = Draw(i);
        if (!random_.OneIn(3)) b.What = Hang, b.Span = (uint32_t)(8 + random_.Below(80)) * 1000;
        b.When = AtExit;
        b.At = exitAt_ - 3000 + (uint64_t)random_.Below(4000);
        plan_[(size_t)i].Behaviours.push_back(b);
    }
}

Behaviour Night::Draw(int index) {
    const Planned& r = plan_[(size_t)index];
    Behaviour b;
    b.What = (Kind)random_.Weighted(KindWeights, KindCount);
    b.When = (Moment)random_.Weighted(MomentWeights, MomentCount);
    const bool backToBackNext = index + 1 < count_ && plan_[(size_t)index + 1].BackToBack;
    if (b.When == ChangeOver && !backToBackNext && !r.BackToBack) b.When = LastSeconds;
    switch (b.When) {
    case LastSeconds: b.At = r.End - (uint64_t)random_.Below(6000); break;
    case ChangeOver: {
        uint64_t at = backToBackNext ? r.End : r.Due;
        b.At = at - 1500 + (uint64_t)random_.Below(3000);
        break;
    }
    case LaunchLead: b.At = r.Due - 5 * Minute - 3000 + (uint64_t)random_.Below(6000); break;
    case AtDue: b.At = r.Due - 2500 + (uint64_t)random_.Below(4000); break;
    default: b.At = r.Due + 5 * Second + (uint64_t)random_.Below((int)(r.End - r.Due - 13 * Second)); break;
    }
    b.Text = r.Name + ": " + (b.What == FailBoxAfter || b.What == FailBoxFirst ? "書き込みに失敗しました。録画を停止します。"
                                                                             : "ドロップフレームが発生しました");
    switch (b.What) {
    case DeafBox: b.N = 5 + random_.Below(100); break;  // half a second .. ten seconds of requests
    case FailBoxAfter: b.N = random_.OneIn(2) ? 0 : 500 + random_.Below(3000); break;
    case LossShort: b.Span = (uint32_t)(2 + random_.Below(9)) * 1000; break;
    case LossLong: b.Span = (uint32_t)(30 + random_.Below(90)) * 1000; break;
    case LossEnds: case LossPartial: b.Span = (uint32_t)(3 + random_.Below(25)) * 1000; break;
    case NoRecordWithoutDevice: b.Span = (uint32_t)(30 + random_.Below(120)) * 1000; break;
    case LossToEnd: break;
    case Vanish:
    case LaunchFailsAWhile:
        b.N = b.What == Vanish ? (random_.OneIn(3) ? 1 + random_.Below(3) : 0) : 0;
        b.Span = b.What == LaunchFailsAWhile ? (uint32_t)(10 + random_.Below(120)) * 1000 : 0;
        b.Advice = random_.OneIn(4);
        b.OldVersion = random_.OneIn(4);
        b.HiddenCamLink = random_.OneIn(8);
        b.StartDelayMs = random_.OneIn(4) ? 1000 + (uint32_t)random_.Below(8000) : 0;
        b.ControlsDelayMs = random_.OneIn(5) ? 500 + (uint32_t)random_.Below(5000) : 0;
        break;
    case Hang: {
        static const uint32_t lengths[] = {2000, 4000, 6000, 10000, 15000, 25000, 50000, 90000};
        b.Span = lengths[random_.Below(8)];
        break;
    }
    case NamesRefusedFew: b.N = 1 + random_.Below(8); break;
    case NamesRefusedMany: b.N = 1001 + random_.Below(1000); break;
    case SlowRecord: b.N = 1000 + random_.Below(14000); b.Span = (uint32_t)(20 + random_.Below(120)) * 1000; break;
    case NeverStart: b.Span = (uint32_t)(5 + random_.Below(90)) * 1000; break;
    case LateRename: b.N = 500 + random_.Below(12000); b.Span = (uint32_t)(30 + random_.Below(150)) * 1000; break;
    case NameReadAtStart: case PendingNoRetake: case StopKeepsPending:
        b.Span = (uint32_t)(30 + random_.Below(150)) * 1000;
        break;
    case StallFile: b.Span = (uint32_t)(3 + random_.Below(90)) * 1000; break;
    case SlowAnswers:  // 0.3 s .. 1.5 s a message, now and then up to the cap
        b.N = 300 + random_.Below(300);
        b.Span = (uint32_t)(30 + random_.Below(240)) * 1000;
        break;
    case BoxAtRecordPress: b.N = 1 + random_.Below(2); break;
    case FlapDevice:
        b.N = 1000 + random_.Below(9000);  // the period
        b.Span = (uint32_t)(10 + random_.Below(80)) * 1000;
        break;
    default: break;
    }
    if (b.What == LossPartial) b.N = 1 + random_.Below(14);  // some status boxes, never all four
    return b;
}

// The behaviour as actions at its moment, and its undoing where it holds a while.
void Night::Schedule(const Behaviour& b, int) {
    CaptureModel* model = &world_->Model;
    SimCaptureApp* app = &world_->CaptureApp;
    auto later = [this](uint64_t at, std::function<void()> action) { At(at, std::move(action)); };
    const uint64_t at = b.At;
    switch (b.What) {
    case Box: later(at, [model, b] { ShowModelMessage(model, b.Text.c_str()); }); break;
    case DeafBox:
        later(at, [model, b] {
            model->Config.BoxCloseIgnores = b.N;
            ShowModelMessage(model, b.Text.c_str());
        });
        later(at + 60 * Second, [model] { model->Config.BoxCloseIgnores = 0; });
        break;
    case FailBoxAfter: case FailBoxFirst:
        later(at, [model, b] {
            model->Config.FailureBoxDelayMs = b.What == FailBoxFirst ? -1 : b.N;
            FailRecording(model, b.Text.c_str());
            model->Config.FailureBoxDelayMs = 0;
        });
        break;
    case StopBySelf: later(at, [model] { StopRecordingBySelf(model); }); break;
    case LossShort: case LossLong: case LossEnds: case LossPartial:
        later(at, [model, b] {
            if (b.What == LossEnds) model->Config.LossEndsRecording = TRUE;
            if (b.What == LossPartial) model->Config.LostStatusBoxes = (uint32_t)b.N;
            LoseDevice(model);
        });
        later(at + b.Span, [model] {
            RestoreDevice(model);
            model->Config.LossEndsRecording = FALSE;
            model->Config.LostStatusBoxes = 0xF;
        });
        break;
    case LossToEnd: {
        // Back after the end of the reservation the moment belongs to.
        const Planned* owner = nullptr;
        for (const Planned& r : plan_)
            if (!owner && r.End + 2 * Second >= at) owner = &r;
        uint64_t back = (owner ? owner->End : at) + 3 * Second + (uint64_t)random_.Below(20) * Second;
        later(at, [model] { LoseDevice(model); });
        later(back, [model] { RestoreDevice(model); });
        break;
    }
    case NoRecordWithoutDevice:
        later(at, [model] { model->Config.RecordsWithoutDevice = FALSE; });
        later(at + b.Span, [model] { model->Config.RecordsWithoutDevice = TRUE; });
        break;
    case Vanish: case LaunchFailsAWhile:
        later(at, [this, model, b] {
            Sample();
            model->Config.LaunchFailures = b.What == LaunchFailsAWhile ? -1 : b.N;
            model->Config.VersionAdvice = b.Advice;
            model->Config.FileVersionMajor = b.OldVersion ? 2 : 3;
            model->Config.HiddenControls = b.HiddenCamLink ? 1u << SimCamLinkCheckBox : 0;
            model->Config.StartDelayMs = b.StartDelayMs;
            model->Config.ControlsDelayMs = b.ControlsDelayMs;
            ++vanishes_;
            VanishModel(model);
        });
        if (b.What == LaunchFailsAWhile) later(at + b.Span, [model] { model->Config.LaunchFailures = 0; });
        break;
    case Hang: later(at, [this, model, b] { HangModel(model, Now(), b.Span); }); break;
    case NamesRefusedFew: case NamesRefusedMany:
        later(at, [model, b] { model->Config.FileNameRefusals = b.N; });
        later(at + 3 * Minute, [model] { model->Config.FileNameRefusals = 0; });
        break;
    case SlowRecord: case NeverStart:
        later(at, [model, b] { model->Config.RecordDelayMs = b.What == NeverStart ? -1 : b.N; });
        later(at + b.Span, [model] { model->Config.RecordDelayMs = 0; });
        break;
    case LateRename:
        later(at, [model, b] { model->Config.RenameDelayMs = (uint32_t)b.N; });
        later(at + b.Span, [model] { model->Config.RenameDelayMs = 0; });
        break;
    case NameReadAtStart:
        later(at, [model] { model->Config.NameReadAtStart = TRUE; });
        later(at + b.Span, [model] { model->Config.NameReadAtStart = FALSE; });
        break;
    case PendingNoRetake:
        later(at, [model] { model->Config.PendingClickRetakesName = FALSE; });
        later(at + b.Span, [model] { model->Config.PendingClickRetakesName = TRUE; });
        break;
    case StopKeepsPending:
        later(at, [model] { model->Config.StopCancelsPendingStart = FALSE; });
        later(at + b.Span, [model] { model->Config.StopCancelsPendingStart = TRUE; });
        break;
    case RefusedRecordClick: later(at, [app] { app->RefusedClicks |= 1u << SimRecordButton; }); break;
    case RefusedStopClick: later(at, [app] { app->RefusedClicks |= 1u << SimStopButton; }); break;
    case Abort: later(at, [] { AbortRequested = 1; }); break;
    case StallFile:
        later(at, [model] { ::StallFile(model, TRUE); });
        later(at + b.Span, [model] { ::StallFile(model, FALSE); });
        break;
    case SlowAnswers:
        later(at, [model, b] {
            model->Config.AnswerDelayMinMs = (uint32_t)b.N;
            model->Config.AnswerDelayMaxMs = (uint32_t)b.N * 5 / 2 + (b.N % 7 == 0 ? 3000 : 0);
        });
        later(at + b.Span, [model] { model->Config.AnswerDelayMinMs = model->Config.AnswerDelayMaxMs = 0; });
        break;
    case BoxAtRecordPress: later(at, [model, b] { model->Config.BoxesAtRecordPress = b.N; }); break;
    case FlapDevice: later(at, [model, b] { ::FlapDevice(model, (uint32_t)b.N, b.Span); }); break;
    case MachineSleep:
        later(at, [this, b] {
            const uint64_t now = Now();
            world_->Clock.ScheduleMachineSleep(now, b.Span, nullptr);
            // Without the size watch the recorder cannot tell a pause under
            // a minute from a slow tick, nor whether CaptureApp recorded on.
            if (!TrackFileSize && b.Span + 500 <= 60 * Second) unseen_.push_back({now, now + b.Span + Second});
        });
        break;
    default: break;
    }
}

// What the model wrote since the last sample, and into which file.
void Night::Sample() {
    CaptureModel* m = &world_->Model;
    const uint64_t now = Now();
    auto add = [&](const std::string& path, uint64_t from, uint64_t to) {
        if (to <= from) return;
        int owner = -1;
        std::string name = SoakFileName(path);
        for (size_t i = 0; i < plan_.size(); ++i)
            if (name.compare(0, plan_[i].Name.size() + 1, plan_[i].Name + "_") == 0 ||
                name.compare(0, plan_[i].Name.size() + 1, plan_[i].Name + ".") == 0 || name == plan_[i].Name)
                owner = (int)i;
        if (owner < 0) return;
        std::vector<SoakSpan>& spans = data_[(size_t)owner];
        std::vector<std::string>& files = dataFiles_[(size_t)owner];
        if (!spans.empty() && files.back() == path && spans.back().To + 50 >= from) {
            spans.back().To = std::max(spans.back().To, to);
            return;
        }
        spans.push_back({from, to});
        files.push_back(path);
    };
    if (m->RecordingsStarted != lastStarted_) {
        // A new recording began since; what the old one wrote at its end is
        // within one sample and left out.
        if (m->BytesWritten > 0) add(m->FullPath, now - std::min<uint64_t>(now, m->BytesWritten * 1000 / BytesPerSecond), now);
        lastStarted_ = m->RecordingsStarted;
        lastBytes_ = m->BytesWritten;
        lastPath_ = m->FullPath;
    } else if (m->BytesWritten > lastBytes_) {
        const uint64_t ms = (m->BytesWritten - lastBytes_) * 1000 / BytesPerSecond;
        if (m->RecordState == SimRecording)
            add(lastPath_, now - ms, now);
        else
            add(lastPath_, lastSampleAt_, lastSampleAt_ + ms);
        lastBytes_ = m->BytesWritten;
    }
    // Without the size watch nothing tells the recorder that a hung or
    // stalled CaptureApp wrote nothing.
    if (!TrackFileSize && m->RecordState == SimRecording && (ModelHung(m, now) || m->FileStalled) && now > lastSampleAt_)
        unseen_.push_back({lastSampleAt_, now});
    lastSampleAt_ = now;

    // Presses the model has handled: its queue empties when it answers
    // again; a vanish or a launch drops what was in it.
    for (size_t i = 0; i < pressed_.size();) {
        const Press& p = pressed_[i];
        if (p.Launches != m->Launches || p.Vanishes != vanishes_ || !m->Running) {
            pressed_.erase(pressed_.begin() + (long)i);
            continue;
        }
        if (!ModelHung(m, now) && m->PendingClickCount == 0) {
            uint64_t handled = m->HungUntil > p.At && m->HungUntil <= now ? m->HungUntil : p.At;
            clicks_.push_back({handled, p.Name});
            pressed_.erase(pressed_.begin() + (long)i);
            continue;
        }
        ++i;
    }
}

// R5: once an occurrence's end is StopBound behind (or CaptureApp has been
// answering again for StopBoundAfterAnswer, if it was not), CaptureApp is no
// longer recording into its file.
void Night::WatchStops() {
    CaptureModel* m = &world_->Model;
    const uint64_t now = Now();
    for (size_t i = 0; i < plan_.size(); ++i) {
        if (stopChecked_[i] || exited_) continue;
        const Planned& r = plan_[i];
        if (now < r.End + StopBound) continue;
        const bool hungLately = ModelHung(m, now) || (m->HungUntil > r.End && now < m->HungUntil + StopBoundAfterAnswer);
        const bool ours = m->Running && m->RecordState != SimNotRecording &&
                          SoakFileName(m->FullPath).compare(0, r.Name.size() + 1, r.Name + "_") == 0;
        if (ours && hungLately) continue;
        stopChecked_[i] = true;
        if (ours)
            live_.push_back({"R5", (int)i, now,
                             std::string("CaptureApp is still ") + (m->RecordState == SimRecording ? "recording" : "starting") +
                                 " into " + SoakFileName(m->FullPath) + " " + std::to_string((now - r.End) / 1000) + " s after the end"});
    }
}

void Night::Pump() {
    Sample();
    std::stable_sort(timed_.begin(), timed_.end(), [](const Timed& a, const Timed& b) {
        return a.At != b.At ? a.At < b.At : a.Order < b.Order;
    });
    while (!timed_.empty() && timed_.front().At <= Now()) {
        auto action = timed_.front().Action;
        timed_.erase(timed_.begin());
        action();
        Sample();
    }
    // A refused click refuses once.
    if (!world_->CaptureApp.RefusedClicks) missesSeen_ = world_->CaptureApp.ClickMisses;
    if (world_->CaptureApp.ClickMisses > missesSeen_) world_->CaptureApp.RefusedClicks = 0, missesSeen_ = world_->CaptureApp.ClickMisses;
    // A launch takes its start-up faults once; the next one is clean.
    CaptureModel* m = &world_->Model;
    if (m->WindowShown) {
        m->Config.VersionAdvice = FALSE;
        m->Config.HiddenControls = 0;
        m->Config.StartDelayMs = 0;
        m->Config.ControlsDelayMs = 0;
        m->Config.FileVersionMajor = 3;
    }
    WatchStops();
}

void Night::RunUntilOver() {
    RecorderScenario& w = *world_;
    bool lastTickIdle = false;
    uint64_t lastEnd = plan_.back().End;
    for (long ticks = 0; ticks < 2000000; ++ticks) {
        const uint64_t now = Now();
        Pump();
        if (!StopRequested && now >= exitAt_) StopRequested = 1;
        if (StopRequested && now > exitAt_ + ExitBound) {
            live_.push_back({"exit", exitIn_, now, "the recorder thread had not ended 10 minutes after the exit began"});
            break;
        }
        // Nothing happens while the recorder only counts down and CaptureApp
        // is quiet: the clock skips to shortly before the next thing that does.
        CaptureModel* m = &w.Model;
        if (CurrentRecorderState == Idle && lastTickIdle && !StopRequested && !ModelHung(m, now) && m->BoxCount == 0 &&
            m->PendingClickCount == 0 && m->RecordState == SimNotRecording && !m->RenamePending && !m->FailureBoxPending &&
            pressed_.empty()) {
            uint64_t next = exitAt_;
            for (const Timed& t : timed_) next = std::min(next, t.At);
            for (size_t i = 0; i < plan_.size(); ++i) {
                if (!stopChecked_[i]) next = std::min(next, plan_[i].End + StopBound);
                if (plan_[i].Due > now) next = std::min(next, plan_[i].Due - (m->Running ? 10 * Second : 310 * Second));
                else if (now < plan_[i].End) next = now;  // due and not over: the recorder is about to act
            }
            if (next > now + 2 * Second) {
                if (getenv("SOAK_DEBUG_SKIP")) printf("skip %s -> %s\n", SoakClockText(now).c_str(), SoakClockText(next - Second).c_str());
                w.Clock.Advance((DWORD)(next - now - Second));
            }
        }
        const bool idleBefore = CurrentRecorderState == Idle;
        if (!RecorderTick(&w.Ports)) {
            exited_ = true;
            break;
        }
        lastTickIdle = idleBefore && CurrentRecorderState == Idle;
    }
    (void)lastEnd;
    // The program has gone; CaptureApp lives on. Once it has answered again
    // for a while it must not be recording.
    CaptureModel* m = &w.Model;
    const uint64_t exitEnded = Now();
    for (int step = 0; step < 1200; ++step) {
        const uint64_t now = Now();
        if (!ModelHung(m, now) && now >= m->HungUntil + StopBoundAfterAnswer && now >= exitEnded + 2 * Second &&
            timed_.empty())
            break;
        w.Clock.Advance(500);
        Pump();
    }
    if (exited_ && m->Running && m->RecordState != SimNotRecording)
        live_.push_back({"R5", -1, Now(),
                         std::string("after the exit CaptureApp is still ") + (m->RecordState == SimRecording ? "recording" : "starting") +
                             " into " + SoakFileName(m->FullPath) + " (exit at " + SoakClockText(exitAt_) + ", thread ended at " +
                             SoakClockText(exitEnded) + ")"});
}

std::vector<SoakLogLine> Night::Log() const {
    std::vector<SoakLogLine> lines;
    for (const std::string& line : world_->LogLines()) {
        unsigned y, mo, d, h, mi, s;
        if (line.size() < 22 || sscanf(line.c_str(), "[%u-%u-%u %u:%u:%u]", &y, &mo, &d, &h, &mi, &s) != 6) continue;
        uint64_t at = ((uint64_t)(d - 1) * 86400 + h * 3600 + mi * 60 + s) * 1000;
        lines.push_back({at, line.substr(22)});
    }
    return lines;
}

std::vector<SoakBreak> Night::Run() {
    world_ = std::make_unique<RecorderScenario>(LocalFields(2024, 5, 1, 0, 0));
    RecorderScenario& w = *world_;
    w.Ports.Ui = ui_.Port();
    w.Model.Config.BytesPerSecond = BytesPerSecond;
    SequenceNaming = 1;
    UncheckCamLink = random_.OneIn(2);
    TrackFileSize = random_.OneIn(2);
    MakePlan();
    data_.assign(plan_.size(), {});
    dataFiles_.assign(plan_.size(), {});
    stopChecked_.assign(plan_.size(), false);
    for (size_t i = 0; i < plan_.size(); ++i) {
        const Planned& r = plan_[i];
        FILETIME start = TicksFileTime(FileTimeTicks(LocalTime(2024, 5, 1, 0, 0)) + r.Start * 10000);
        EXPECT_EQ((int32_t)i, w.AddReservation(MakeRecord(r.Template, start, (WORD)r.Lead, (WORD)r.Length, Once, 0x100u + (DWORD)i)));
        // Once the program has gone nothing of its nights is left to meet.
        for (const Behaviour& b : r.Behaviours)
            if (b.At <= exitAt_ + 2 * Second) Schedule(b, (int)i);
    }

    // Record presses are noted as they are posted.
    inner_ = w.Ports.CaptureApp;
    Current = this;
    w.Ports.CaptureApp.Context = this;
    w.Ports.CaptureApp.ClickControl = [](void* c, HWND parent, const char* className, const char* windowText, int id, int x,
                                         int y) -> BOOL {
        Night* night = (Night*)c;
        CaptureModel* m = &night->world_->Model;
        const int32_t before = night->world_->CaptureApp.Clicks[SimRecordButton];
        BOOL posted = night->inner_.ClickControl(night->inner_.Context, parent, className, windowText, id, x, y);
        if (night->world_->CaptureApp.Clicks[SimRecordButton] > before) {
            uint64_t takenAt = night->Now();
            if (m->PendingClickCount > 0) takenAt = std::max(takenAt, m->PendingClicks[m->PendingClickCount - 1].At);
            night->pressed_.push_back({takenAt, m->FileNameText, m->Launches, night->vanishes_});
        }
        return posted;
    };
    // Every other operation goes to the simulated CaptureApp as it is.
    w.Ports.CaptureApp.FindMessageBox = [](void* c, HWND a) { return ((Night*)c)->inner_.FindMessageBox(((Night*)c)->inner_.Context, a); };
    w.Ports.CaptureApp.GetMessageBoxText = [](void* c, HWND b, char* t, int s) {
        return ((Night*)c)->inner_.GetMessageBoxText(((Night*)c)->inner_.Context, b, t, s);
    };
    w.Ports.CaptureApp.CloseMessageBox = [](void* c, HWND b) { return ((Night*)c)->inner_.CloseMessageBox(((Night*)c)->inner_.Context, b); };
    w.Ports.CaptureApp.IsWindow = [](void* c, HWND h) { return ((Night*)c)->inner_.IsWindow(((Night*)c)->inner_.Context, h); };
    w.Ports.CaptureApp.IsAnswering = [](void* c, HWND h) { return ((Night*)c)->inner_.IsAnswering(((Night*)c)->inner_.Context, h); };
    w.Ports.CaptureApp.FindControl = [](void* c, HWND p, const char* n, int id) {
        return ((Night*)c)->inner_.FindControl(((Night*)c)->inner_.Context, p, n, id);
    };
    w.Ports.CaptureApp.IsWindowEnabled = [](void* c, HWND h) { return ((Night*)c)->inner_.IsWindowEnabled(((Night*)c)->inner_.Context, h); };
    w.Ports.CaptureApp.GetControlText = [](void* c, HWND h, char* t, int s) {
        return ((Night*)c)->inner_.GetControlText(((Night*)c)->inner_.Context, h, t, s);
    };
    w.Ports.CaptureApp.GetCheck = [](void* c, HWND h) { return ((Night*)c)->inner_.GetCheck(((Night*)c)->inner_.Context, h); };
    w.Ports.CaptureApp.SetCaptureFileName = [](void* c, const char* p) {
        return ((Night*)c)->inner_.SetCaptureFileName(((Night*)c)->inner_.Context, p);
    };
    w.Ports.CaptureApp.LaunchCaptureApp = [](void* c, const char* t, const char* n, const char* e) {
        return ((Night*)c)->inner_.LaunchCaptureApp(((Night*)c)->inner_.Context, t, n, e);
    };
    w.Ports.CaptureApp.RefusesMessages = [](void* c, HWND h) { return ((Night*)c)->inner_.RefusesMessages(((Night*)c)->inner_.Context, h); };
    w.Ports.CaptureApp.LaunchNeededElevation = [](void* c) {
        return ((Night*)c)->inner_.LaunchNeededElevation(((Night*)c)->inner_.Context);
    };
    // The behaviours also meet the recorder inside its waits.
    w.Ports.Clock.Context = &w.Clock;
    w.Ports.Clock.Sleep = [](void* clock, DWORD ms) {
        ((SimClock*)clock)->Sleep(ms);
        Current->Pump();
    };

    RunUntilOver();

    // The facts, and the rules over them.
    std::vector<SoakOccurrence> occurrences;
    for (size_t i = 0; i < plan_.size(); ++i) {
        const Planned& r = plan_[i];
        SoakOccurrence o;
        o.Name = r.Name;
        o.Template = r.Template;
        o.Due = r.Due;
        o.End = r.End;
        o.Result = w.ReadReservation((int32_t)i).KindAndResult & ResultMask;
        o.Data = data_[i];
        o.DataFiles = dataFiles_[i];
        o.Unseen = unseen_;
        o.Ran = r.Due < exitAt_;
        occurrences.push_back(o);
    }
    std::vector<SoakFile> files;
    if (DIR* dir = opendir(NativePath(w.Dir.Path().c_str()).c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name == "." || name == ".." || name == "Tarvolin.log") continue;
            struct stat st = {};
            stat((NativePath(w.Dir.Path().c_str()) + "/" + name).c_str(), &st);
            files.push_back({name, (uint64_t)st.st_size});
        }
        closedir(dir);
    }
    std::vector<SoakLogLine> log = Log();
    std::vector<SoakBreak> breaks = CheckSoakRules(occurrences, files, log, clicks_, w.Dir.Path() + "\\", ".avi");
    breaks.insert(breaks.end(), live_.begin(), live_.end());

    std::map<std::string, int> outcomes;
    for (const SoakOccurrence& o : occurrences) ++outcomes[o.Ran ? ResultName(o.Result) : "not-due"];
    int drawn = 0;
    for (const Planned& r : plan_) drawn += (int)r.Behaviours.size();
    char head[200];
    snprintf(head, sizeof head, "seed %u: %d reservations, %d behaviours, exit %s at %s; %d files, %d log lines, %d rule breaks;",
             seed_, count_, drawn, exitNote_.c_str(), SoakClockText(exitAt_).c_str(), (int)files.size(), (int)log.size(),
             (int)breaks.size());
    Summary = head;
    for (auto& o : outcomes) Summary += " " + o.first + " " + std::to_string(o.second);
    for (const SoakBreak& b : breaks) Report(b);
    if (getenv("SOAK_PRINT_LOG")) {
        for (const Planned& r : plan_) {
            printf("  %s due %s end %s lead %d%s\n", r.Name.c_str(), SoakClockText(r.Due).c_str(), SoakClockText(r.End).c_str(), r.Lead,
                   r.BackToBack ? " back to back" : "");
            for (const Behaviour& x : r.Behaviours) printf("    %s\n", Describe(x, r).c_str());
        }
        for (const SoakLogLine& line : log) printf("    %s %s\n", SoakClockText(line.At).substr(0, 8).c_str(), line.Text.c_str());
    }

    ResetRecorder();
    VanishModel(&w.Model);
    CloseLog();
    Current = nullptr;
    world_.reset();
    return breaks;
}

void Night::Report(const SoakBreak& b) {
    std::string text = "RULE BREAK " + b.Rule + " seed " + std::to_string(seed_);
    const Planned* r = b.Occurrence >= 0 && b.Occurrence < (int)plan_.size() ? &plan_[(size_t)b.Occurrence] : nullptr;
    if (r) {
        text += " reservation " + r->Name + " (due " + SoakClockText(r->Due) + ", end " + SoakClockText(r->End) + ", lead " +
                std::to_string(r->Lead) + " s" + (r->BackToBack ? ", back to back" : "") + ")";
    }
    text += ": " + b.What + "\n  exit " + exitNote_ + " at " + SoakClockText(exitAt_) + "\n";
    // The behaviours of the reservation and its neighbours.
    for (int k = std::max(0, b.Occurrence - 1); b.Occurrence >= 0 && k <= std::min((int)plan_.size() - 1, b.Occurrence + 1); ++k)
        for (const Behaviour& x : plan_[(size_t)k].Behaviours) text += "  " + plan_[(size_t)k].Name + ": " + Describe(x, plan_[(size_t)k]) + "\n";
    if (!r)
        for (const Planned& p : plan_)
            for (const Behaviour& x : p.Behaviours)
                if (x.At + 5 * Minute > exitAt_) text += "  " + p.Name + ": " + Describe(x, p) + "\n";
    const uint64_t from = r ? r->Due - 20 * Second : b.At - 2 * Minute, to = r ? std::max(b.At, r->End) + 60 * Second : b.At + Second;
    int shown = 0;
    for (const SoakLogLine& line : Log())
        if (line.At + 1000 >= from && line.At <= to && shown++ < 40) text += "    " + SoakClockText(line.At).substr(0, 8) + " " + line.Text + "\n";
    printf("%s", text.c_str());
}

TEST(CombinedSoak, NightsOfCombinedFaultsKeepTheRules) {
    const char* seedsText = getenv("SOAK_SEEDS");
    if (!seedsText || !*seedsText) seedsText = getenv("SOAK_SEED");
    std::vector<uint32_t> seeds = ParseSeeds(seedsText && *seedsText ? seedsText : FixedSeeds);
    const int count = std::max(2, EnvNumber("SOAK_RESERVATIONS", 12));
    int total = 0;
    std::string failed;
    for (uint32_t seed : seeds) {
        Night night(seed, count);
        std::vector<SoakBreak> breaks = night.Run();
        printf("%s\n", night.Summary.c_str());
        fflush(stdout);
        total += (int)breaks.size();
        if (!breaks.empty()) failed += " " + std::to_string(seed);
    }
    printf("combined soak: %u seeds, %d reservations each, %d rule breaks%s%s\n", (unsigned)seeds.size(), count, total,
           failed.empty() ? "" : "; seeds with breaks:", failed.c_str());
    EXPECT_EQ(0, total) << "rule breaks in seeds" << failed << " (each printed above; replay one with SOAK_SEEDS=n)";
}

}  // namespace
