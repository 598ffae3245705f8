#include "recorder/miss_reason.h"

#include <string.h>

#include "platform/text.h"
#include "recorder/output_naming.h"
#include "recorder/recorder_log.h"
#include "recorder/recorder_state.h"
#include "recorder/user_notice.h"

namespace {

// The last thing that went wrong with one occurrence: a record's Id and the
// Start it had then, so that a later occurrence or another record does not
// inherit it.
struct MissNote {
    int Set;
    DWORD Id;
    uint64_t Start;
    MissReason Reason;
};
MissNote Note;

int TicksRun;             // a tick has ended in this run
int FirstTick;            // this tick is the run's first
uint64_t TickStart;       // this tick's now
int32_t TickState;        // the state this tick began in
uint64_t LastTickStart;   // the previous tick's now
uint64_t LastWorkEnd;     // the wall clock when the previous tick went to sleep
DWORD LastWorkEndCount;   // the tick count then
// What passed before this tick by the tick count, and a step of the wall clock.
uint64_t GapNow;
int64_t StepNow;
// The latest pause: from the start of the tick before it to the start of the
// tick after it.
uint64_t PauseFrom, PauseTo;
// The wall-clock span the latest forward step went over.
uint64_t StepFrom, StepTo;
// The previous tick began or ended with a recording under way.
int LastTickBusy;
int PreviousBusy;         // LastTickBusy as this tick found it
// The reservation that last fell due, and the tick at which it did.
DWORD BusyId;
uint64_t BusyFrom;
// This tick's start waited for the device instead of pressing record.
int DeviceMissingThisTick;
// This tick found CaptureApp refusing our messages.
int RefusedThisTick;
// This tick's start got no data into its file.
int StalledThisTick;
// This tick made no attempt at all.
int NoAttemptThisTick;

int Busy(int32_t state) { return state != Idle && state != Completed; }

void NoteCurrent(MissReason reason) {
    Note.Set = 1;
    Note.Id = CurrentReservation.Id;
    Note.Start = FileTimeTicks(CurrentReservation.Start);
    Note.Reason = reason;
}

}  // namespace

void BeginMissTick(uint64_t now, DWORD tickCount, int32_t state) {
    FirstTick = !TicksRun;
    GapNow = 0;
    StepNow = 0;
    if (TicksRun) {
        // The tick count wraps every 49.7 days; a difference of two readings
        // does not.
        const uint64_t passed = (uint64_t)(DWORD)(tickCount - LastWorkEndCount) * 10000;
        GapNow = passed;
        const int64_t wall = (int64_t)(now - LastWorkEnd);
        const int64_t step = wall - (int64_t)passed;
        if (step > (int64_t)ClockStepThreshold || step < -(int64_t)ClockStepThreshold) {
            StepNow = step;
            if (step > 0) {
                StepFrom = now - (uint64_t)step;
                StepTo = now;
            }
            Note.Set = 0;
        }
        if (passed > PauseThreshold) {
            PauseFrom = LastTickStart;
            PauseTo = now;
            // Whatever went wrong before the pause is not why its time went by.
            Note.Set = 0;
        }
    }
    PreviousBusy = LastTickBusy;
    DeviceMissingThisTick = 0;
    RefusedThisTick = 0;
    StalledThisTick = 0;
    NoAttemptThisTick = 0;
    TickStart = now;
    TickState = state;
}

void EndMissTick(const ClockPort* clock, int32_t state) {
    // A start attempt that did not take: pressed and not confirmed, the press
    // refused, or a CaptureApp that would not stop or did not answer.
    if (TickState == Starting && state == Starting && !NoAttemptThisTick)
        NoteCurrent(RefusedThisTick          ? MissedMessagesRefused
                    : DeviceMissingThisTick ? MissedNoDevice
                    : StalledThisTick       ? MissedFileStalled
                                            : MissedRefused);
    if (!Busy(TickState) && Busy(state)) {
        BusyId = CurrentReservation.Id;
        BusyFrom = TickStart;
    }
    LastTickBusy = Busy(TickState) || Busy(state);
    LastTickStart = TickStart;
    SYSTEMTIME local;
    clock->GetLocalTime(clock->Context, &local);
    FILETIME end;
    LastWorkEnd = SystemTimeToFileTime(&local, &end) ? FileTimeTicks(end) : TickStart;
    LastWorkEndCount = clock->GetTickCount(clock->Context);
    TicksRun = 1;
}

uint64_t GapBeforeThisTick(void) { return GapNow; }

int64_t ClockStepBeforeThisTick(void) { return StepNow; }

void NoteLaunchFailed(void) { NoteCurrent(MissedLaunchFailed); }

void NoteLaunchNeedsElevation(void) { NoteCurrent(MissedNeedsElevation); }

void NoteDeviceMissing(void) { DeviceMissingThisTick = 1; }

void NoteMessagesRefused(void) { RefusedThisTick = 1; }

void NoteFileStalled(void) { StalledThisTick = 1; }

void NoteNoAttempt(void) { NoAttemptThisTick = 1; }

void NoteOutputUnusable(MissReason reason) {
    NoteCurrent(reason);
    NoAttemptThisTick = 1;
}

MissReason WhyMissed(const Reservation* record) {
    if (FirstTick) return MissedBeforeStart;
    if (Note.Set && Note.Id == record->Id && Note.Start == FileTimeTicks(record->Start)) return Note.Reason;
    const uint64_t end = RecordingEnd(record);
    // The clock was set past its end: whatever else was under way then.
    if (StepTo && StepFrom < end && end <= StepTo) return MissedClockChanged;
    // Still ahead or open when another reservation fell due, and gone by the
    // time the recorder was free again.
    if (PreviousBusy && BusyId != record->Id && end > BusyFrom) return MissedBusy;
    if (PauseTo && PauseFrom < end && end <= PauseTo) return MissedInPause;
    return MissedPastTime;
}

const char* MissReasonText(MissReason reason) {
    switch (reason) {
    case MissedBeforeStart: return "予約時刻にTarvolinが起動していませんでした";
    case MissedInPause: return "予約時刻にパソコンがスリープ中か、Tarvolinが止まっていました";
    case MissedLaunchFailed: return "V-Osprin.exeを起動できませんでした";
    case MissedNeedsElevation: return "V-Osprin.exeが管理者として実行する設定のため起動できませんでした";
    case MissedMessagesRefused: return "V-Osprin.exeが管理者として実行されていて操作できませんでした";
    case MissedRefused: return "V-Osprin.exeが録画を開始しませんでした";
    case MissedNoDevice: return "DV機器が接続されていませんでした";
    case MissedFileStalled: return "録画ファイルが大きくなりませんでした";
    case MissedBusy: return "ほかの予約を録画中でした";
    case MissedClockChanged: return "パソコンの時計かタイムゾーンが変更され、予約時刻を過ぎました";
    case MissedNoDrive: return "録画先のドライブが見つかりませんでした";
    case MissedNoFolder: return "録画フォルダを作成できませんでした";
    case MissedBadFileName: return "録画ファイル名がWindowsで使えない名前でした";
    default: return "予約時刻を過ぎていました";
    }
}

void LogMissed(const SYSTEMTIME* time, const Reservation* record, MissReason reason) {
    const int name = (int)sizeof record->FileName - 1;  // a record read from a damaged file may lack its NUL
    SYSTEMTIME start;
    if (FileTimeToSystemTime(&record->Start, &start))
        LogFormatted(time, MissReasonText(reason), "%.*s 録画未遂 %04hu-%02hu-%02hu %02hu:%02hu ", name,
                     record->FileName, start.wYear, start.wMonth, start.wDay, start.wHour, start.wMinute);
    else
        LogFormatted(time, MissReasonText(reason), "%.*s 録画未遂 ", name, record->FileName);
}

void NotifyMissed(const UiPort* ui, const Reservation* record, MissReason reason) {
    char templ[sizeof record->FileName];
    CopyTextN(templ, sizeof templ, record->FileName, strnlen(record->FileName, sizeof templ - 1));
    SYSTEMTIME start;
    if (FileTimeToSystemTime(&record->Start, &start))
        NotifyUserOf(ui, NoticeMissed, "%s %02hu/%02hu %02hu:%02hu\n%s", PathFileName(templ), start.wMonth,
                     start.wDay, start.wHour, start.wMinute, MissReasonText(reason));
    else
        NotifyUserOf(ui, NoticeMissed, "%s\n%s", PathFileName(templ), MissReasonText(reason));
}

void ResetMissReasons(void) {
    Note = MissNote();
    TicksRun = FirstTick = 0;
    TickStart = LastTickStart = LastWorkEnd = 0;
    LastWorkEndCount = 0;
    GapNow = 0;
    StepNow = 0;
    StepFrom = StepTo = 0;
    TickState = Idle;
    PauseFrom = PauseTo = 0;
    LastTickBusy = PreviousBusy = 0;
    BusyId = 0;
    BusyFrom = 0;
    DeviceMissingThisTick = RefusedThisTick = 0;
}
