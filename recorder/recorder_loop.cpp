#include "recorder/recorder_loop.h"

#include <stdio.h>
#include <string.h>

#include "recorder/capture_app_launch.h"
#include "recorder/capture_app_reach.h"
#include "recorder/capture_app_state.h"
#include "recorder/early_look.h"
#include "recorder/miss_reason.h"
#include "recorder/occurrence_history.h"
#include "recorder/output_naming.h"
#include "recorder/output_place.h"
#include "recorder/recorder_log.h"
#include "recorder/recorder_state.h"
#include "recorder/recording_hold.h"
#include "recorder/recording_session.h"
#include "recorder/space_check.h"
#include "recorder/space_floor.h"
#include "recorder/stay_awake.h"
#include "recorder/status_line.h"
#include "reservations/reservation.h"
#include "reservations/reservation_table.h"
#include "settings/event_log.h"

namespace {

const DWORD TickMilliseconds = 500;
// CaptureApp is started this long before the recording is due.
const uint64_t LaunchLead = 300 * TicksPerSecond;

// RecordingStart of CurrentReservation, taken when it was chosen.
uint64_t Due;
// This tick's prepare step found the chosen reservation within the launch
// lead: from here until its recording is wound up the system is required.
int LeadOpen;

// The last five minutes before due, and any time after it.
int WithinLaunchLead(uint64_t now) { return Due < LaunchLead || now > Due - LaunchLead; }

// Whether the record's repeat rule can move it on. Once, unknown kinds and a
// Start the calendar cannot hold stay where they are; such a record is
// recorded (or missed) once and is settled from then on, like Once.
int CanAdvance(const Reservation* record) {
    Reservation trial = *record;
    AdvanceOccurrence(&trial);
    return FileTimeTicks(trial.Start) != FileTimeTicks(record->Start);
}

// The UI thread sets the reason Windows shows for a held session end: it
// is told when the hold is taken and let go, not left to find out.
void TellHoldChanged(const UiPort* ui) {
    if (ui->HoldChanged) ui->HoldChanged(ui->Context);
}

// Marks an occurrence that went by unrecorded and, for a repeating record,
// moves it on to the first occurrence whose end lies ahead: where stepping
// one occurrence at a time would take it, but at once however far behind
// it is (a list from 1601 would otherwise take minutes).
void MarkMissed(const UiPort* ui, int32_t index, const Reservation* record, int steps, const TickTime* tick) {
    if (MarkRecordMissed(&Reservations, index, record->Id, steps, tick->Now, nullptr)) {
        const MissReason reason = WhyMissed(record);
        LogMissed(&tick->Local, record, reason);
        HistoryWriteMissed(record, MissReasonText(reason));
        NotifyMissed(ui, record, reason);
    }
    ui->RefreshRow(ui->Context, index);
}

// The earliest pending reservation into CurrentReservation; 1 when there is one.
int ChooseNextReservation(const UiPort* ui, const TickTime* tick) {
    const uint64_t now = tick->Now;
    CurrentReservation.Id = 0;
    uint64_t best = UINT64_MAX;
    Reservation chosen;
    int found = 0;

    void* items = LockTable(&Reservations);
    if (items) {
        const Reservation* records = (const Reservation*)items;
        // Count is read afresh: the UI may delete records under our pin.
        for (int32_t i = 0; i < Reservations.Count; ++i) {
            Reservation r;
            CopyRecord(&r, &records[i]);
            DWORD kind = r.KindAndResult & KindMask;
            DWORD result = r.KindAndResult & ResultMask;
            if (kind == Disabled) continue;
            // Settled: Once, or a record that cannot move on, with any result.
            // The trial step is made only when it decides something, not for
            // every pending record on every tick.
            if (result != NoResult && (kind == Once || !CanAdvance(&r))) continue;
            if (RecordingEnd(&r) > now) {
                // Strict, so of equal starts the lower index wins.
                if (RecordingStart(&r) < best) {
                    chosen = r;
                    best = RecordingStart(&r);
                    found = 1;
                }
                continue;
            }
            // The exit is not held up by a long catch-up: an occurrence that
            // went by before this run can wait for the next start, which will
            // say the same of it. One that went by while the program ran is
            // marked now, as only this run can tell why.
            if (StopRequested && WhyMissed(&r) == MissedBeforeStart) continue;
            MarkMissed(ui, i, &r, kind != Once && CanAdvance(&r), tick);
        }
        UnlockTable(&Reservations);
    }

    if (!found) {
        CurrentReservation.FileName[0] = '\0';
        return 0;
    }
    CopyRecord(&CurrentReservation, &chosen);
    Due = best;
    return 1;
}

// The earliest RecordingStart among the records the next choice could take
// (UINT64_MAX when none), read under the pin and changing nothing.
uint64_t NextDue(uint64_t now) {
    uint64_t best = UINT64_MAX;
    void* items = LockTable(&Reservations);
    if (!items) return best;
    const Reservation* records = (const Reservation*)items;
    for (int32_t i = 0; i < Reservations.Count; ++i) {
        Reservation r;
        CopyRecord(&r, &records[i]);
        const DWORD kind = r.KindAndResult & KindMask;
        if (kind == Disabled || (kind == Once && (r.KindAndResult & ResultMask) != NoResult)) continue;
        if (r.Id == CurrentReservation.Id) continue;  // the one being wound up
        if (RecordingEnd(&r) > now && RecordingStart(&r) < best) best = RecordingStart(&r);
    }
    UnlockTable(&Reservations);
    return best;
}

void ShowCountdown(const UiPort* ui, uint64_t now) {
    // In 64 bits: a start 69 years ahead has more seconds than 32 bits hold,
    // while its hours (at most about 5 * 10^8 for any tick count) always fit.
    uint64_t s = (Due >= now ? Due - now : now - Due) / TicksPerSecond;
    const char* format = Due >= now ? CountdownStatus : CountdownPastStatus;
    // A CaptureApp that cannot be started or driven outweighs the space: no
    // recording comes of it at all.
    if (const char* blocked = CaptureAppBlockedWarning()) {
        ShowWarnedStatus(ui, blocked, format, (long)(s / 3600), (long)((s / 60) % 60), (long)(s % 60));
        return;
    }
    // Nor can a recording that has nowhere to go.
    if (const char* output = OutputWarning()) {
        ShowWarnedStatus(ui, output, format, (long)(s / 3600), (long)((s / 60) % 60), (long)(s % 60));
        return;
    }
    int32_t freeMinutes, neededMinutes;
    if (SpaceShortFor(Due, &freeMinutes, &neededMinutes)) {
        char warning[64];
        snprintf(warning, sizeof warning, SpaceShortWarningFormat, (long)freeMinutes, (long)neededMinutes);
        ShowWarnedStatus(ui, warning, format, (long)(s / 3600), (long)((s / 60) % 60), (long)(s % 60));
        return;
    }
    ShowStatus(ui, format, (long)(s / 3600), (long)((s / 60) % 60), (long)(s % 60));
}

// A record or stop press falls due in this tick or the next: the start at
// the due, the stop at the end, and the chain from one recording's stop to
// the next one's press when they are back to back.
int PressDue(uint64_t now) {
    switch (CurrentRecorderState.load()) {
    case Starting:
    case Reporting:
    case Completed: return 1;
    // The end, or so near it that the capture checks, at what they have
    // lately cost a slow CaptureApp, would still wait on it then.
    case Capturing:
        return RecordingEnd(&CurrentReservation) <= now + ((uint64_t)CaptureAppCheckCost() + 500) * 10000;
    case Idle:
        return CurrentReservation.Id != 0 &&
               Due <= now + TicksPerSecond + (uint64_t)CaptureAppCheckCost() * 10000;
    default: return 0;
    }
}

// The recording cannot go on without CaptureApp and the program is exiting:
// wind it up as aborted so that the thread can end.
void WindUpWithoutCaptureApp(const RecorderPorts* ports, const TickTime* tick) {
    CaptureIdle = 1;  // nothing to press stop on
    AbortRequested = 1;
    StopStep(ports, tick);
}

// Idle after a choice, and Relaunching: launch CaptureApp within five minutes
// of due, and move on once due has come.
void PrepareStep(const RecorderPorts* ports, const TickTime* tick) {
    const CaptureAppPort* app = &ports->CaptureApp;
    const uint64_t now = tick->Now;
    if (WithinLaunchLead(now)) {
        LeadOpen = 1;
        // Before the launch, whose wait may be long. A relaunch is held by
        // the recording's own request.
        if (CurrentRecorderState == Idle) KeepSystemAwake(&ports->System, 1);
        if (CaptureAppWindow && !app->IsWindow(app->Context, CaptureAppWindow)) CaptureAppWindow = nullptr;
        if (!CaptureAppWindow) {
            if (!LaunchCaptureAppStep(ports, tick)) {
                if (CurrentRecorderState == Relaunching && StopRequested) WindUpWithoutCaptureApp(ports, tick);
                if (CurrentRecorderState == Relaunching) ShowCaptureAppBlocked(&ports->Ui, now);
                return;
            }
            if (StopRequested) return;
        }
    }
    if (now >= Due) {
        AbortRequested = 0;
        ports->Ui.EnableAbortButton(ports->Ui.Context, TRUE);
        CurrentRecorderState = CurrentRecorderState == Relaunching ? Resuming : Starting;
    }
}

void IdleStep(const RecorderPorts* ports, const TickTime* tick) {
    if (!ChooseNextReservation(&ports->Ui, tick)) {
        ShowStatus(&ports->Ui, NoReservationStatus);
        return;
    }
    ShowCountdown(&ports->Ui, tick->Now);
    const char* blocked = CaptureAppBlockedWarning();
    PrepareStep(ports, tick);
    // The launch just made may have found CaptureApp blocked, or free again.
    if (CurrentRecorderState == Idle && CaptureAppBlockedWarning() != blocked) ShowCountdown(&ports->Ui, tick->Now);
    if (CurrentRecorderState == Idle && WithinLaunchLead(tick->Now)) PrepareStartAhead(ports, tick, Due);
    // Can it be written where it is to go (its folder made if need be), and
    // will it fit, after the launch that the lead begins with. A fault or a
    // shortfall just found is shown at once, also by a tick that found the
    // reservation due.
    if (WithinLaunchLead(tick->Now) && CheckOutputAtLead(ports, tick)) ShowCountdown(&ports->Ui, tick->Now);
    // Room is made first, so that the shortfall is judged on what is left.
    if (WithinLaunchLead(tick->Now)) KeepSpaceFloor(ports, tick, Due);
    if (WithinLaunchLead(tick->Now) && CheckSpaceAtLead(ports, tick, Due)) ShowCountdown(&ports->Ui, tick->Now);
}

// The system is required from the launch lead until the recording has been
// wound up: in every state but Idle and Completed, and in Idle while the
// chosen reservation is within its lead. A CaptureApp that cannot be started
// again keeps the recording in Relaunching past its end, with nothing left
// to record: that holds the system no longer.
int SystemRequired(uint64_t now) {
    const int32_t state = CurrentRecorderState;
    if (state == Relaunching) return now < RecordingEnd(&CurrentReservation);
    return LeadOpen || (state != Idle && state != Completed);
}

// The tick's sleep: 500 ms, but never past the instant the next tick has to
// act on, so that the record press comes at the due time and the stop at
// the end rather than up to a tick later. That instant is due while Idle,
// the end while a recording is being started or captured, the next
// reservation's due after a stop, and at once after the tick in which due
// came (the press is the next tick's). An instant that
// had already come when this tick began was acted on (or could not be, as a
// launch that failed), and the tick keeps its 500 ms.
DWORD TickSleep(const ClockPort* clock, const TickTime* tick, int32_t before) {
    const int32_t state = CurrentRecorderState;
    if (state == Starting && before != Starting) return 0;
    uint64_t at;
    if (state == Idle && LeadOpen)
        at = Due;
    else if (state == Starting || state == Resuming || state == Capturing)
        at = RecordingEnd(&CurrentReservation);
    else if (state == Reporting)
        // Back to back: the next recording may be due the moment this one
        // ended, and its press is two ticks away (the report, then the start).
        at = NextDue(tick->Now);
    else
        return TickMilliseconds;
    if (state == Reporting && at <= tick->Now) return 0;
    if (at <= tick->Now) return TickMilliseconds;
    // The tick's own work took time: the instant is measured from now.
    const uint64_t now = FreshTicks(clock, tick->Now);
    if (at <= now) return 0;
    const uint64_t ms = (at - now + 9999) / 10000;
    return ms < TickMilliseconds ? (DWORD)ms : TickMilliseconds;
}

// "時刻が1時間0分0秒進みました": what the log can say of a step of the clock.
void LogClockStep(const TickTime* tick, int64_t step) {
    const uint64_t s = (uint64_t)(step < 0 ? -step : step) / TicksPerSecond;
    LogFormatted(&tick->Local, nullptr, ClockStepFormat, (long)(s / 3600), (long)((s / 60) % 60), (long)(s % 60),
                 step < 0 ? ClockBackWord : ClockForwardWord);
}

}  // namespace

int RecorderTick(const RecorderPorts* ports) {
    TickTime tick;
    ports->Clock.GetLocalTime(ports->Clock.Context, &tick.Local);
    FILETIME now;
    tick.Now = SystemTimeToFileTime(&tick.Local, &now) ? FileTimeTicks(now) : 0;

    BeginMissTick(tick.Now, ports->Clock.GetTickCount(ports->Clock.Context), CurrentRecorderState);
    if (const int64_t step = ClockStepBeforeThisTick()) LogClockStep(&tick, step);
    NoteTickGap(ports, &tick, GapBeforeThisTick());
    WatchCaptureApp(ports, &tick, PressDue(tick.Now));
    // Before the state step, so that a box that has come is cleared before
    // a record press in this same tick.
    LookForCamLinkBox(ports, &tick);

    const int32_t before = CurrentRecorderState;
    LeadOpen = 0;
    switch (CurrentRecorderState.load()) {
    case Completed:
        CurrentRecorderState = Idle;
        IdleStep(ports, &tick);
        RetryHistory(tick.Now);
        break;
    case Idle:
        IdleStep(ports, &tick);
        RetryHistory(tick.Now);
        break;
    case Relaunching:
        PrepareStep(ports, &tick);
        break;
    case Starting:
        WasInterrupted = 0;
        StartStep(ports, &tick);
        break;
    case Resuming:
        StartStep(ports, &tick);
        break;
    case Capturing:
        CaptureStep(ports, &tick);
        if (CurrentRecorderState == Capturing) KeepSpaceFloor(ports, &tick, Due);
        break;
    case Ending:
        StopStep(ports, &tick);
        break;
    default:  // Reporting: the watch has done it
        break;
    }

    EndMissTick(&ports->Clock, CurrentRecorderState);
    const int required = SystemRequired(tick.Now);
    KeepSystemAwake(&ports->System, required);
    // The same span holds back a session end the user asks for.
    const int32_t after = CurrentRecorderState;
    if (PublishRecordingHold(required, after != Idle && after != Completed, &CurrentReservation, Due))
        TellHoldChanged(&ports->Ui);
    SleepForTick(&ports->Clock, TickSleep(&ports->Clock, &tick, before));

    if (StopRequested) {
        int32_t state = CurrentRecorderState;
        if (state == Idle || state == Completed) {
            PostOwedStop(ports);
            RetryHistory(0);
            KeepSystemAwake(&ports->System, 0);
            if (PublishRecordingHold(0, 0, nullptr, 0)) TellHoldChanged(&ports->Ui);
            RecorderThreadId = 0;
            return 0;
        }
        // Wind the recording up first.
        AbortRequested = 1;
    }
    return 1;
}

void RunRecorder(const RecorderPorts* ports) {
    while (RecorderTick(ports)) {
    }
}

void ResetRecorder(void) {
    CurrentRecorderState = Idle;
    StopRequested = 0;
    AbortRequested = 0;
    RecorderThreadId = 0;
    RemainingSeconds = 0;
    memset(&CurrentReservation, 0, sizeof CurrentReservation);
    Due = 0;
    LeadOpen = 0;
    ResetStayAwake();
    PublishRecordingHold(0, 0, nullptr, 0);
    TakeLookRequest();
    ResetSpaceCheck();
    ResetSpaceFloor();
    ResetOutputCheck();
    ResetSession();
    ForgetCamLinkLook();
    ResetMissReasons();
    ResetOccurrenceHistory();
    memset(PendingFileName, 0, sizeof PendingFileName);
    memset(RecordingFileName, 0, sizeof RecordingFileName);
    memset(StatusText, 0, sizeof StatusText);
    CaptureAppWindow = nullptr;
    CaptureAppLayout = 0;
}
