#include "recorder/recording_session.h"

#include <string.h>

#include "platform/text.h"
#include "recorder/after_recording.h"
#include "recorder/capture_app_controls.h"
#include "recorder/capture_app_reach.h"
#include "recorder/capture_app_state.h"
#include "recorder/miss_reason.h"
#include "recorder/occurrence_history.h"
#include "recorder/output_naming.h"
#include "recorder/output_place.h"
#include "recorder/recorder_log.h"
#include "recorder/write_backs.h"
#include "recorder/recorder_state.h"
#include "recorder/status_line.h"
#include "recorder/user_notice.h"
#include "reservations/reservation.h"
#include "settings/event_log.h"
#include "settings/options.h"

uint64_t InterruptionStart;
uint64_t CaptureStartTime;
char CollectedMessages[CollectedMessagesSize];
int32_t WasInterrupted;
int32_t CaptureIdle;
int32_t StopOwed;
// The owed stop's click is already in CaptureApp's queue.
int32_t OwedStopPosted;

namespace {

// The growth watch on the file being recorded, kept open between samples.
struct SizeWatchState {
    HANDLE File;
    DWORD LastSample;   // GetTickCount of the last sample
    uint64_t LastSize;
    uint64_t BytesPerSecond;  // the growth between the last two samples; 0 before
    // The size when CaptureApp was first seen silent, while it was; what the
    // file gained over the silence tells whether it went on recording.
    int32_t SilenceTaken;
    uint64_t SilenceSize;
    uint64_t SilenceFrom;  // tick time
};
SizeWatchState SizeWatch = {INVALID_HANDLE_VALUE, 0, 0, 0, 0, 0, 0};

const DWORD PollMilliseconds = 100;
// The record press counts as failed after about 10 s of polls.
const int ConfirmPolls = 100;
// A stop press before a restart gets as long to bring the record button back.
// Polled every 10 ms, so that a start right after a stop (back to back) is
// pressed as soon as CaptureApp has taken the stop.
const int StopPolls = 1000;
const DWORD StopPollMilliseconds = 10;
// How long a due stop waits for a CaptureApp that does not answer before the
// capture is wound up without it.
const uint64_t StopWaitLimit = 30 * TicksPerSecond;
// A box that will not close is left for the next tick after about 10 s, so a
// stuck box cannot hold the thread (and the schedule) for ever.
const int CloseAttempts = 100;
const DWORD SizeSampleMilliseconds = 5000;
// How long after giving up a press is still watched for a late take.
const uint64_t LatePressWatch = 60 * TicksPerSecond;
const int ControlTextSize = 1024;

const char RecordingEndedWord[] = "録画終了";
const char RecordingAbortedWord[] = "録画中止";
// The final line of a capture whose stop could not be pressed: its end is
// logged once the owed stop has taken.
const char RecordingGoesOnWord[] = "停止ボタンを押せないため録画が続いています";

// The word of the final line, fixed by the stop step with the outcome, so a
// stop request before the report cannot turn a finished recording into an
// aborted one in the log.
const char* FinalWord = RecordingEndedWord;
// WasInterrupted as it was before the open interruption began: a restart
// that turns out to need none gives it back.
int32_t WasInterruptedBefore;
// The stop became due while CaptureApp did not answer (tick time), or 0.
uint64_t StopWaitSince;
// The record press of the current attempt was posted but not confirmed:
// CaptureApp may still take it late.
int32_t PressUnconfirmed;
// "停止ボタンを押しても録画が止まりません" is logged once per reservation.
int32_t StopRefusalLogged;
// So is "ファイル名を入力できません".
int32_t FileNameRefusalLogged;
// A stop press was posted and the record button has not yet been seen
// enabled since: the next start waits for it instead of pressing again.
int32_t StopPressPending;
// The device's absence has been logged ("DV機器が切断されました") and not
// yet ended by a confirmed start: a start that waits for the device logs it
// once, not on every tick.
int32_t DeviceAbsenceLogged;
// The tick time at which the status boxes were first seen full again after
// the device's absence (0: not back, or no absence). A restart waits until
// the device has stayed back for DeviceSettle, so that one that comes and
// goes does not cut the recording into a file per return.
uint64_t DeviceBackSince;
const uint64_t DeviceSettle = 3 * TicksPerSecond;
// "停止ボタンを押せません" was logged for a stop still owed: the retries on
// the ticks after it are not logged again.
int32_t StopClickFailureLogged;
// A press of ours was still unconfirmed when its recording was given up or
// wound up: CaptureApp may take it yet. Until this tick time the watch stops
// any recording it begins (0: none).
uint64_t LatePressWatchUntil;
// The undo of a press taken without a device left its empty file to
// CaptureApp, which still held it: between recordings it goes once it can.
int32_t HeldLeftOver;
// A file that stops growing while the device is there (a full disk): said
// once per reservation, and while it lasts the restarts back off, each start
// whose file got no data doubling the wait before the next, up to a minute.
int32_t FileStallLogged;
int32_t InFileStall;
uint64_t NextStartAt;     // tick time before which no start is made (0: none)
uint64_t StartBackoff;    // the wait after the latest start that got no data
const uint64_t FirstStartBackoff = 5 * TicksPerSecond;
// The stall is over (a start got data, or the reservation is wound up).
void EndFileStall(void) {
    InFileStall = 0;
    NextStartAt = 0;
    StartBackoff = 0;
}
const uint64_t LongestStartBackoff = 60 * TicksPerSecond;
// A start counts once its file has data: polled for as long as the size
// watch lets a file go without growing.
const int DataPolls = 50;
// A silence of CaptureApp's longer than this in which the watched file did
// not grow has lost its span of the slot.
const uint64_t SilenceLossBound = 3 * TicksPerSecond;
// No record press is made when less than this is left of the slot.
const uint64_t LastStartBefore = 2 * TicksPerSecond;
// A first start confirmed later than this after its due has lost the
// beginning of its slot: the outcome says so.
const uint64_t LateStartBound = 5 * TicksPerSecond;
// The tick time at which the status boxes were last read all full (0: not
// since an absence, or never): a start soon after needs not read them again
// before its press, and reads them after it instead.
uint64_t DeviceSeenAt;
const uint64_t DeviceSeenFresh = 30 * TicksPerSecond;
// The output name entered ahead of a due, for that occurrence of that
// reservation with that template: its press needs nothing sent first.
struct PreparedStart {
    int32_t Set;
    DWORD Id;
    uint64_t Due;
    char Template[sizeof CurrentReservation.FileName];
};
PreparedStart Prepared;
// The look ahead of a due: from this long before it, and not later than the
// slowest CaptureApp's answers could run into it.
const uint64_t AheadFrom = 20 * TicksPerSecond;
const uint64_t AheadUntil = 10 * TicksPerSecond;
// How long the watch's messages to CaptureApp took of late, in ms.
DWORD CheckCostMs;
// The box whose text was taken but which would not close: it is closed on
// the next tick without being read, collected or acted on again.
HWND UnclosedBox;

// The 64-bit size of an open file; 0 when it cannot be read or reads as negative.
int ReadFileSize(HANDLE file, uint64_t* size) {
    DWORD high = 0;
    SetLastError(0);
    DWORD low = GetFileSize(file, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != 0) return 0;
    uint64_t value = ((uint64_t)high << 32) | low;
    if ((int64_t)value < 0) return 0;
    *size = value;
    return 1;
}

// An interruption opens: the user is told once, with its cause, however
// long it lasts and whatever else happens in it.
// It began at since (the tick's now unless told otherwise).
void BeginInterruption(const RecorderPorts* ports, const TickTime* tick, const char* cause, uint64_t since = 0) {
    if (InterruptionStart == 0) {
        InterruptionStart = since ? since : tick->Now;
        WasInterruptedBefore = WasInterrupted;
        NotifyUserOf(&ports->Ui, NoticeInterrupted, "%s\n%s", PathFileName(RecordingFileName), cause);
    }
    WasInterrupted = 1;
}

// Tenths of a second from since to a fresh local time (now when the clock
// cannot be converted). The fresh time goes into at, so that the line that
// states the figure carries the time it was measured to.
uint64_t TenthsSince(const ClockPort* clock, uint64_t since, uint64_t now, SYSTEMTIME* at) {
    clock->GetLocalTime(clock->Context, at);
    FILETIME freshTime;
    uint64_t freshTicks = SystemTimeToFileTime(at, &freshTime) ? FileTimeTicks(freshTime) : now;
    return freshTicks > since ? (freshTicks - since) * 10 / TicksPerSecond : 0;
}

BOOL RecordButtonDisabled(const RecorderPorts* ports) {
    HWND record = FindCaptureAppControl(ports, &RecordButton);
    return record && !ports->CaptureApp.IsWindowEnabled(ports->CaptureApp.Context, record);
}

enum StopOutcome { NotRecording, StoppedNow, StillRecording, StopNotPressed };

// Before a start: CaptureApp must not be recording, or the record press
// would change nothing and the "start" would be the old file going on. A
// record button that cannot be found tells nothing and counts as idle. A
// stop already pressed (at a device loss, or at the end of the recording
// before) is waited for, not repeated; one that did not take by the end of
// the wait is pressed again on the next attempt.
StopOutcome StopRecordingFirst(const RecorderPorts* ports, const TickTime* tick) {
    const CaptureAppPort* app = &ports->CaptureApp;
    if (!RecordButtonDisabled(ports)) {
        StopPressPending = 0;
        return NotRecording;
    }
    if (!StopPressPending) {
        if (!ClickCaptureAppControl(ports, &StopButton, nullptr)) {
            if (!StopClickFailureLogged) LogText(&tick->Local, StopButtonFailedText);
            StopClickFailureLogged = 1;
            return StopNotPressed;
        }
        StopClickFailureLogged = 0;
        StopPressPending = 1;
    }
    for (int poll = 0; poll < StopPolls; ++poll) {
        ports->Clock.Sleep(ports->Clock.Context, StopPollMilliseconds);
        if (AbortRequested || StopRequested) return StillRecording;
        HWND record = FindCaptureAppControl(ports, &RecordButton);
        if (!record || app->IsWindowEnabled(app->Context, record)) {
            StopPressPending = 0;
            return StoppedNow;
        }
    }
    StopPressPending = 0;
    return StillRecording;
}

// The stop owed since a capture was wound up without CaptureApp: pressed
// now that it answers, if it still records; its file's end is logged once
// CaptureApp has given it its full name.
void PayOwedStop(const RecorderPorts* ports, const TickTime* tick) {
    StopOwed = 0;
    OwedStopPosted = 0;
    const StopOutcome stopped = StopRecordingFirst(ports, tick);
    // No stop button yet: pressed on a later tick.
    if (stopped == StopNotPressed) StopOwed = 1;
    // Stopped now, or by the click left in its queue while it was silent.
    if ((stopped == StoppedNow || stopped == NotRecording) && NameExists(RecordingFileName))
        LogFormatted(&tick->Local, nullptr, "%s %s", RecordingFileName, RecordingEndedWord);
}

void CheckGrowthOverSilence(const RecorderPorts* ports, const SYSTEMTIME* answered, uint64_t tenths);
void TellSilenceUnrecorded(const RecorderPorts* ports, const SYSTEMTIME* at, uint64_t tenths);
// A silence whose file's rate was not known yet as it ended: judged once the
// file has grown for a while after it.
struct SilenceVerdictState {
    int32_t Pending;
    uint64_t Tenths;  // the silence's length
    uint64_t Gained;  // what the file gained over it
    uint64_t Size;    // and its size as it ended
    DWORD SampledAt;  // then, by the tick count
};
SilenceVerdictState SilenceVerdict;

// Whether CaptureApp answers, on every tick it is there; logs when it stops
// and when it answers again, with how long it was away.
void CheckAnswering(const RecorderPorts* ports, const TickTime* tick) {
    // A window that has gone is the window-gone check's, not an answer.
    if (!CaptureAppWindow || !ports->CaptureApp.IsWindow(ports->CaptureApp.Context, CaptureAppWindow)) return;
    if (SilentAfterAll(ports, tick) || !NoAnswerSince) return;
    if (MessagesRefused) {
        // Only another CaptureApp takes our messages again (see the launch);
        // whatever ended the refusal, CaptureApp was not away.
        MessagesRefused = 0;
        NoAnswerSince = 0;
        if (StopOwed) PayOwedStop(ports, tick);
        return;
    }
    SYSTEMTIME answered;
    uint64_t tenths = TenthsSince(&ports->Clock, NoAnswerSince, tick->Now, &answered);
    LogFormatted(&answered, nullptr, "V-Osprin.exeの応答が戻りました %ld.%ld秒間応答なし",
                 (long)(int32_t)(tenths / 10), (long)(int32_t)(tenths % 10));
    NoAnswerSince = 0;
    CheckGrowthOverSilence(ports, &answered, tenths);
    // Its lines come after the answer, and carry its time.
    TickTime after = *tick;
    after.Local = answered;
    if (StopOwed) PayOwedStop(ports, &after);
}

void ShowHms(const UiPort* ui, const char* format, int32_t s) {
    ShowStatus(ui, format, (long)(s / 3600), (long)((s / 60) % 60), (long)(s % 60));
}

// The final line of a capture, a tick after its stop step.
void Report(const TickTime* tick) {
    LogFormatted(&tick->Local, CollectedMessages, "%s %s", RecordingFileName, FinalWord);
    InterruptionStart = 0;
    CollectedMessages[0] = '\0';
    CurrentRecorderState = Completed;
    // A tick after the stop: CaptureApp has given the file its full name.
    HistoryWriteOccurrence();
}

void CollectMessage(const char* text) {
    size_t have = strnlen(CollectedMessages, CollectedMessagesSize - 1);
    size_t length = strlen(text);
    // The same box shown twice in a row is collected once.
    if (have >= length && memcmp(CollectedMessages + have - length, text, length) == 0) return;
    if (have + 3 + length + 1 > CollectedMessagesSize) return;
    AppendText(CollectedMessages, CollectedMessagesSize, " / ");
    AppendText(CollectedMessages, CollectedMessagesSize, text);
}

// Boxes of a CaptureApp running as administrator that is not ours (ours
// takes our messages): logged once each, never read, closed or acted on.
const int RefusedBoxMemory = 8;
HWND RefusedBoxes[RefusedBoxMemory];
int RefusedBoxNext;
// A search that finds ever more boxes is cut off there.
const int BoxesPassedOverAtMost = 64;

// A box that does not take our messages while our CaptureApp does: one of a
// copy run as administrator. Logged the first time it is met.
int PassOverRefusedBox(const RecorderPorts* ports, const TickTime* tick, HWND box) {
    const CaptureAppPort* app = &ports->CaptureApp;
    if (!app->RefusesMessages || !app->RefusesMessages(app->Context, box)) return 0;
    if (CaptureAppWindow && app->RefusesMessages(app->Context, CaptureAppWindow)) return 0;
    for (HWND known : RefusedBoxes)
        if (known == box) return 1;
    LogText(&tick->Local, ElevatedBoxUnreadableText);
    RefusedBoxes[RefusedBoxNext] = box;
    RefusedBoxNext = (RefusedBoxNext + 1) % RefusedBoxMemory;
    return 1;
}

void CheckMessageBox(const RecorderPorts* ports, const TickTime* tick) {
    const CaptureAppPort* app = &ports->CaptureApp;
    HWND box = app->FindMessageBox(app->Context, nullptr);
    char text[LogWorkSize];
    text[0] = '\0';
    int read = 0;
    for (int passed = 0; box; ++passed) {
        // A box already read, that would not close last time: one event, so
        // it is neither logged nor collected again, nor does it interrupt the
        // recording that followed it; it is only closed.
        if (box == UnclosedBox) break;
        ports->Clock.Sleep(ports->Clock.Context, PollMilliseconds);
        read = app->GetMessageBoxText(app->Context, box, text, (int)sizeof text);
        if (read >= 0) break;
        // A box that takes nothing from us hides none behind it: the next one
        // may be our CaptureApp's.
        if (passed < BoxesPassedOverAtMost && PassOverRefusedBox(ports, tick, box)) {
            box = app->FindMessageBox(app->Context, box);
            continue;
        }
        // Nothing is known of a box that does not answer; it is read when it does.
        SilentAfterAll(ports, tick, box);
        return;
    }
    if (!box) {
        UnclosedBox = nullptr;
        return;
    }

    if (box != UnclosedBox) {
        text[sizeof text - 1] = '\0';
        // One event, one log line. CR and LF are never the second byte of a
        // double-byte character, so they can be replaced byte by byte.
        for (char* at = text; *at; ++at)
            if (*at == '\r' || *at == '\n') *at = ' ';
        CollectMessage(text);

        switch (CurrentRecorderState.load()) {
        case Reporting:
            Report(tick);
            break;
        case Capturing:
            BeginInterruption(ports, tick, text);
            CurrentRecorderState = Resuming;
            break;
        default:
            LogFormatted(&tick->Local, CollectedMessages, "メッセージ");
            InterruptionStart = 0;
            CollectedMessages[0] = '\0';
            break;
        }
    }

    // A box that outlasted a whole round of attempts gets one request a
    // tick from then on, so that it cannot hold every tick (and the presses
    // at the due and the end) for seconds.
    const int attempts = box == UnclosedBox ? 1 : CloseAttempts;
    UnclosedBox = nullptr;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (!app->CloseMessageBox(app->Context, box) && app->IsWindow(app->Context, box) &&
            SilentAfterAll(ports, tick, box))
            break;
        ports->Clock.Sleep(ports->Clock.Context, PollMilliseconds);
        if (!app->IsWindow(app->Context, box)) return;
        if (StopRequested) break;
    }
    if (app->IsWindow(app->Context, box)) UnclosedBox = box;
}

void CheckWindowGone(const RecorderPorts* ports, const TickTime* tick) {
    const CaptureAppPort* app = &ports->CaptureApp;
    if (!CaptureAppWindow || app->IsWindow(app->Context, CaptureAppWindow)) return;
    LogText(&tick->Local, CaptureAppClosedText);
    CaptureAppWindow = nullptr;
    ForgetCaptureAppState();
    int32_t state = CurrentRecorderState;
    // Gone before the start was made: the state step chooses the reservation
    // again and launches CaptureApp for it, instead of pressing record in a
    // window that is no more until the end.
    if (state == Starting) CurrentRecorderState = Idle;
    if (state == Capturing || state == Resuming) {
        BeginInterruption(ports, tick, CaptureAppClosedText);
        CurrentRecorderState = Relaunching;
        // Our own read handle on the short-named file would keep it from
        // being moved.
        CloseSizeWatch();
        RepairAfterVanish(&tick->Local);
    } else if (RecordingFileName[0]) {
        // Gone after the stop, before it named the file, or with its stop
        // still owed: the file it left under its short name gets its full one.
        char shortName[OutputNameSize];
        ShortFileName(RecordingFileName, shortName, sizeof shortName);
        if (strcmp(shortName, RecordingFileName) != 0 && NameExists(shortName) && !NameExists(RecordingFileName)) {
            CloseSizeWatch();
            RepairAfterVanish(&tick->Local);
        }
    }
}

// A found status box without text: the device is gone. A box that cannot
// be found counts as showing a device, and one that does not answer tells
// nothing.
int StatusBoxesEmpty(const RecorderPorts* ports, const TickTime* tick) {
    const CaptureAppPort* app = &ports->CaptureApp;
    for (int i = 0; i < StatusBoxCount; ++i) {
        HWND box = FindCaptureAppControl(ports, &StatusBoxes[i]);
        if (!box) continue;
        char text[ControlTextSize];
        text[0] = '\0';
        int length = app->GetControlText(app->Context, box, text, (int)sizeof text);
        if (length < 0) {
            if (SilentAfterAll(ports, tick, box)) return 0;
            continue;
        }
        if (length == 0 || text[0] == '\0') return 1;
    }
    return 0;
}

// The watched file has not grown since the sample before, more than five
// seconds ago; the tick count of that sample goes into since.
int FileStoppedGrowing(const RecorderPorts* ports, DWORD* since) {
    if (NoAnswerSince) return 0;
    if (!TrackFileSize || SizeWatch.File == INVALID_HANDLE_VALUE) return 0;
    DWORD ticks = ports->Clock.GetTickCount(ports->Clock.Context);
    if ((DWORD)(ticks - SizeWatch.LastSample) <= SizeSampleMilliseconds) return 0;
    *since = SizeWatch.LastSample;
    SizeWatch.LastSample = ticks;
    uint64_t size;
    if (!ReadFileSize(SizeWatch.File, &size)) return 0;
    if (size <= SizeWatch.LastSize) return 1;
    const DWORD span = ticks - *since;
    if (span) SizeWatch.BytesPerSecond = (size - SizeWatch.LastSize) * 1000 / span;
    SizeWatch.LastSize = size;
    return 0;
}

// CaptureApp was silent while it recorded: its silence is taken from the
// size watch's file as it began, and when it answers again, a file that
// gained less than half of what its rate gives for that span did not go on
// recording. The slot lost that span: the outcome and the log say so.
void TakeSilenceSize(void) {
    uint64_t size;
    if (!NoAnswerSince || SizeWatch.SilenceTaken || SizeWatch.File == INVALID_HANDLE_VALUE) return;
    if (!ReadFileSize(SizeWatch.File, &size)) return;
    SizeWatch.SilenceTaken = 1;
    SizeWatch.SilenceSize = size;
    SizeWatch.SilenceFrom = NoAnswerSince;
}

void CheckGrowthOverSilence(const RecorderPorts* ports, const SYSTEMTIME* answered, uint64_t tenths) {
    const int taken = SizeWatch.SilenceTaken;
    SizeWatch.SilenceTaken = 0;
    uint64_t size;
    if (!taken || SizeWatch.File == INVALID_HANDLE_VALUE || !ReadFileSize(SizeWatch.File, &size)) return;
    // The watch samples afresh from here: the silence is not a stall.
    SizeWatch.LastSample = ports->Clock.GetTickCount(ports->Clock.Context);
    SizeWatch.LastSize = size;
    if (CurrentRecorderState != Capturing || tenths * TicksPerSecond / 10 <= SilenceLossBound) return;
    // The rate between the watch's samples, or, before it has two, what the
    // file took from the start to the silence.
    uint64_t rate = SizeWatch.BytesPerSecond;
    const uint64_t silentFrom = SizeWatch.SilenceFrom;
    if (!rate && silentFrom > CaptureStartTime + TicksPerSecond)
        rate = SizeWatch.SilenceSize * TicksPerSecond / (silentFrom - CaptureStartTime);
    const uint64_t gained = size > SizeWatch.SilenceSize ? size - SizeWatch.SilenceSize : 0;
    if (!rate) {
        // Silent from the start: the rate is taken over the seconds after.
        SilenceVerdict = {1, tenths, gained, size, SizeWatch.LastSample};
        return;
    }
    if (gained * 2 >= rate * tenths / 10) return;
    TellSilenceUnrecorded(ports, answered, tenths);
}

void TellSilenceUnrecorded(const RecorderPorts* ports, const SYSTEMTIME* at, uint64_t tenths) {
    WasInterrupted = 1;
    HistoryNoteLoss(tenths);
    LogFormatted(at, nullptr, SilenceUnrecordedFormat, RecordingFileName, (long)(int32_t)(tenths / 10),
                 (long)(int32_t)(tenths % 10));
    NotifyUserOf(&ports->Ui, NoticeInterrupted, SilenceUnrecordedFormat, PathFileName(RecordingFileName),
                 (long)(int32_t)(tenths / 10), (long)(int32_t)(tenths % 10));
}

void JudgeSilenceLater(const RecorderPorts* ports, const TickTime* tick) {
    if (!SilenceVerdict.Pending) return;
    uint64_t size;
    if (CurrentRecorderState != Capturing || SizeWatch.File == INVALID_HANDLE_VALUE ||
        !ReadFileSize(SizeWatch.File, &size)) {
        SilenceVerdict.Pending = 0;
        return;
    }
    const DWORD ms = ports->Clock.GetTickCount(ports->Clock.Context) - SilenceVerdict.SampledAt;
    if (ms < 2000) return;
    SilenceVerdict.Pending = 0;
    const uint64_t rate = size > SilenceVerdict.Size ? (size - SilenceVerdict.Size) * 1000 / ms : 0;
    if (SilenceVerdict.Gained * 2 < rate * SilenceVerdict.Tenths / 10)
        TellSilenceUnrecorded(ports, &tick->Local, SilenceVerdict.Tenths);
}

// The status boxes say there is no device: no record press is made, for
// CaptureApp may take one and record nothing into a new file. The start
// waits, shown as the device missing, and logs the absence once.
void AwaitDevice(const RecorderPorts* ports, const TickTime* tick) {
    if (!CaptureIdle) {
        CaptureIdle = 1;
        const uint64_t end = RecordingEnd(&CurrentReservation);
        RemainingSeconds = end > tick->Now ? (int32_t)((end - tick->Now) / TicksPerSecond) : 0;
        ShowHms(&ports->Ui, DeviceMissingStatus, RemainingSeconds);
    }
    if (!DeviceAbsenceLogged) LogText(&tick->Local, DeviceLostText);
    DeviceAbsenceLogged = 1;
    NoteDeviceMissing();
}

// A file of that name exists and holds no byte.
int FileIsEmpty(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    uint64_t size = 1;
    int empty = ReadFileSize(file, &size) && size == 0;
    CloseHandle(file);
    return empty;
}

// A press that CaptureApp took with no device behind it: stopped again, and
// the empty file it began (under either name, as CaptureApp may be naming it
// as we look) removed, so that nothing on disk or in the log claims a
// recording that got no data. A file that got data is left alone. One that
// CaptureApp still holds open, empty, when the polls are over is no recording
// either: it goes with the attempt's leftovers once CaptureApp lets it go.
enum UndoOutcome { NotStopped, Removed, KeptWithData, LeftHeld };

int HoldsData(const char* path) { return NameExists(path) && !FileIsEmpty(path); }

UndoOutcome UndoEmptyStart(const RecorderPorts* ports, const TickTime* tick) {
    if (StopRecordingFirst(ports, tick) != StoppedNow) return NotStopped;
    PressUnconfirmed = 0;
    char shortName[OutputNameSize];
    ShortFileName(PendingFileName, shortName, sizeof shortName);
    for (int poll = 0; poll < 10; ++poll) {
        if (FileIsEmpty(PendingFileName)) DeleteFileA(PendingFileName);
        if (strcmp(shortName, PendingFileName) != 0 && FileIsEmpty(shortName)) DeleteFileA(shortName);
        if (!NameExists(shortName) && !NameExists(PendingFileName)) return Removed;
        if (!FileIsEmpty(shortName) && !FileIsEmpty(PendingFileName)) return KeptWithData;
        ports->Clock.Sleep(ports->Clock.Context, PollMilliseconds);
    }
    if (HoldsData(shortName) || HoldsData(PendingFileName)) return KeptWithData;
    HeldLeftOver = 1;
    return LeftHeld;
}

// An attempt's file that was never claimed and got no data, once CaptureApp
// is not recording (a press it took and ended, a start it began without the
// device): removed, so no empty recording is left behind.
void RemoveEmptyLeftOver(const RecorderPorts* ports) {
    if (!PendingFileName[0] || EqualIgnoringAsciiCase(PendingFileName, RecordingFileName)) return;
    if (CaptureAppWindow && (NoAnswerSince || RecordButtonDisabled(ports))) return;
    char shortName[OutputNameSize];
    ShortFileName(PendingFileName, shortName, sizeof shortName);
    if (FileIsEmpty(PendingFileName)) DeleteFileA(PendingFileName);
    if (strcmp(shortName, PendingFileName) != 0 && FileIsEmpty(shortName)) DeleteFileA(shortName);
    HeldLeftOver = HeldLeftOver && (FileIsEmpty(PendingFileName) || FileIsEmpty(shortName));
}

// Before a new name is chosen: the previous attempt's file gets its full
// name, or goes when it got no data.
void ClearPreviousAttempt(const RecorderPorts* ports, const TickTime* tick) {
    if (!PendingFileName[0]) return;
    CloseSizeWatch();
    RepairBeforeStart(&ports->Clock, &tick->Local);
    RemoveEmptyLeftOver(ports);
}

void OpenSizeWatch(const RecorderPorts* ports) {
    char shortName[OutputNameSize];
    ShortFileName(PendingFileName, shortName, sizeof shortName);
    // Sharing delete too: CaptureApp names the file when it stops, also when
    // it stops by itself while we still watch, and a rename needs every open
    // handle to allow it.
    HANDLE file = CreateFileA(shortName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    SizeWatch.File = file;
    SizeWatch.LastSample = ports->Clock.GetTickCount(ports->Clock.Context);
    uint64_t size = 0;
    SizeWatch.LastSize = ReadFileSize(file, &size) ? size : 0;
}

// A press taken while the status boxes say there is no device did not
// take: it is undone, and the start waits for the device. 1 when so.
int PressTakenWithoutDevice(const RecorderPorts* ports, const TickTime* tick) {
    if (!StatusBoxesEmpty(ports, tick)) return 0;
    if (!NoAnswerSince) {
        // Data came into it after all (the device was back for a moment):
        // the file stays, and the log says what it is.
        if (UndoEmptyStart(ports, tick) == KeptWithData)
            LogFormatted(&tick->Local, nullptr, "%s %s", PendingFileName, RecordingAbortedWord);
        AwaitDevice(ports, tick);
    }
    return 1;
}

// The recording is given up or wound up with a press not yet taken: the
// watch stops a start that CaptureApp makes of it all the same.
void GiveUpPress(const TickTime* tick) {
    if (!PressUnconfirmed) return;
    PressUnconfirmed = 0;
    LatePressWatchUntil = tick->Now + LatePressWatch;
}

// Between recordings: a late-taken press of ours records into a file nobody
// asked for. It is stopped, and its file removed while it is still empty; one
// that got data is kept, and the log says where it came from.
void StopLatePress(const RecorderPorts* ports, const TickTime* tick) {
    const int32_t state = CurrentRecorderState;
    if (!LatePressWatchUntil || (state != Idle && state != Completed)) return;
    if (tick->Now > LatePressWatchUntil || !CaptureAppWindow) {
        LatePressWatchUntil = 0;
        RemoveEmptyLeftOver(ports);
        return;
    }
    if (NoAnswerSince) return;
    if (!RecordButtonDisabled(ports)) {
        RemoveEmptyLeftOver(ports);
        return;
    }
    LatePressWatchUntil = 0;
    if (UndoEmptyStart(ports, tick) == KeptWithData)
        LogFormatted(&tick->Local, nullptr, "%s %s", PendingFileName, RecordingAbortedWord);
}

// CaptureApp records but its recording has gone wrong: stop is pressed,
// and the restart waits for it.
void StopForRestart(const RecorderPorts* ports, const TickTime* tick) {
    CloseSizeWatch();
    CaptureIdle = 1;
    CurrentRecorderState = Resuming;
    // A stop that could not be pressed is owed: the next start, or the
    // stop step at the end, presses it, for CaptureApp still records.
    if (ClickCaptureAppControl(ports, &StopButton, nullptr)) {
        StopPressPending = 1;
    } else {
        LogText(&tick->Local, StopButtonFailedText);
        StopClickFailureLogged = 1;
    }
}

void CaptureChecks(const RecorderPorts* ports, const TickTime* tick) {
    const CaptureAppPort* app = &ports->CaptureApp;
    CaptureIdle = 0;

    HWND record = FindCaptureAppControl(ports, &RecordButton);
    if (record && app->IsWindowEnabled(app->Context, record)) {
        LogText(&tick->Local, RecordingStoppedText);
        BeginInterruption(ports, tick, RecordingStoppedText);
        CurrentRecorderState = Resuming;
        CaptureIdle = 1;
    }

    if (!CaptureIdle) {
        const int noDevice = StatusBoxesEmpty(ports, tick);
        DeviceSeenAt = noDevice || NoAnswerSince ? 0 : tick->Now;
        DWORD grewAt = 0;
        if (noDevice) {
            LogText(&tick->Local, DeviceLostText);
            DeviceAbsenceLogged = 1;
            BeginInterruption(ports, tick, DeviceLostText);
            StopForRestart(ports, tick);
        } else if (FileStoppedGrowing(ports, &grewAt)) {
            // The device is there and CaptureApp says it records: the file
            // is its own cause (a full disk). Its data has been missing
            // since the sample before, which saw it grow.
            if (!FileStallLogged) LogText(&tick->Local, FileStalledText);
            FileStallLogged = 1;
            InFileStall = 1;
            const uint64_t quiet =
                (uint64_t)(DWORD)(ports->Clock.GetTickCount(ports->Clock.Context) - grewAt) * 10000;
            BeginInterruption(ports, tick, FileStalledText, tick->Now > quiet ? tick->Now - quiet : 0);
            StopForRestart(ports, tick);
        }
    }

    if (!CaptureIdle && !NoAnswerSince && TrackFileSize && SizeWatch.File == INVALID_HANDLE_VALUE)
        OpenSizeWatch(ports);
}

// The record press is confirmed: the interruption, if any, is logged and
// closed, and the capture of PendingFileName begins.
void ConfirmStart(const RecorderPorts* ports, const TickTime* tick, uint64_t takenAt) {
    const uint64_t now = tick->Now;
    PressUnconfirmed = 0;
    StopRefusalLogged = 0;
    FileNameRefusalLogged = 0;
    StopPressPending = 0;
    DeviceAbsenceLogged = 0;
    DeviceBackSince = 0;
    StopClickFailureLogged = 0;
    LatePressWatchUntil = 0;  // CaptureApp records what we asked of it now
    StopOwed = 0;             // and its stop, pressed before this start, took
    // It records now: were a silence to keep the capture checks from
    // clearing this, the stop at the end would be left unpressed.
    CaptureIdle = 0;
    // The start is confirmed now, after the wait: its lines carry this time,
    // the one to which the gap is measured.
    SYSTEMTIME confirmed;
    const uint64_t tenths = TenthsSince(&ports->Clock, InterruptionStart, now, &confirmed);
    if (InterruptionStart != 0) {
        LogFormatted(&confirmed, CollectedMessages, "%s 録画中断 %ld.%ld秒間", RecordingFileName,
                     (long)(int32_t)(tenths / 10), (long)(int32_t)(tenths % 10));
        CollectedMessages[0] = '\0';
    }
    CaptureStartTime = now;
    const UiPort* ui = &ports->Ui;
    if (ui->IsChangeEnabled(ui->Context) && EditorRecord.Id == CurrentReservation.Id)
        ui->EnableEditorFields(ui->Context, FALSE);
    CopyText(RecordingFileName, OutputNameSize, PendingFileName);
    NoteOccurrenceFile(RecordingFileName);
    HistoryNoteStart(RecordingFileName, takenAt, CurrentRecorderState == Starting);
    if (InterruptionStart != 0) HistoryNoteLoss(tenths);
    LogFormatted(&confirmed, nullptr, "%s 録画%s", RecordingFileName, InterruptionStart != 0 ? "再開" : "開始");
    if (InterruptionStart != 0)
        NotifyUserOf(ui, NoticeRestarted, "%s\n中断 %ld.%ld秒間", PathFileName(RecordingFileName),
                     (long)(int32_t)(tenths / 10), (long)(int32_t)(tenths % 10));
    // A first start well after its due has lost the slot's beginning, for
    // whatever held it (no device, a box at the press, a slow start, a
    // program started late): the outcome and the user are told.
    const uint64_t due = RecordingStart(&CurrentReservation);
    if (CurrentRecorderState == Starting && takenAt > due && takenAt - due > LateStartBound) {
        const uint64_t late = (takenAt - due) * 10 / TicksPerSecond;
        WasInterrupted = 1;
        HistoryNoteLoss(late);
        LogFormatted(&confirmed, nullptr, LateStartFormat, RecordingFileName, (long)(int32_t)(late / 10),
                     (long)(int32_t)(late % 10));
        NotifyUserOf(ui, NoticeInterrupted, LateStartFormat, PathFileName(RecordingFileName),
                     (long)(int32_t)(late / 10), (long)(int32_t)(late % 10));
    }
    EndFileStall();
    // Watched from the start, so that a silence right after it is measured too.
    if (TrackFileSize && SizeWatch.File == INVALID_HANDLE_VALUE) OpenSizeWatch(ports);
    InterruptionStart = 0;
    WriteBackRecording(ui);
    CurrentRecorderState = Capturing;
}

// CaptureApp went on recording the current file through the interruption and
// will not stop: the file is kept, and the interruption withdrawn.
void KeepRecording(const TickTime* tick) {
    LogFormatted(&tick->Local, CollectedMessages, "%s 録画継続", RecordingFileName);
    CollectedMessages[0] = '\0';
    InterruptionStart = 0;
    WasInterrupted = WasInterruptedBefore;
    CaptureIdle = 0;
    CurrentRecorderState = Capturing;
}

}  // namespace

void PostOwedStop(const RecorderPorts* ports) {
    // A record press of ours that CaptureApp may still take (it was silent,
    // or slow) would start a recording nobody is left to stop: a stop goes
    // in its queue after it.
    const int pressMayBeTaken = PressUnconfirmed || LatePressWatchUntil;
    if (!(StopOwed && !OwedStopPosted) && !pressMayBeTaken) return;
    if (!CaptureAppWindow || MessagesRefused) return;
    if (!ports->CaptureApp.IsWindow(ports->CaptureApp.Context, CaptureAppWindow)) return;
    ClickCaptureAppControl(ports, &StopButton, nullptr);
}

void NoteTickGap(const RecorderPorts* ports, const TickTime* tick, uint64_t gap) {
    if (gap <= SilenceLossBound) return;
    // CaptureApp stood still too: a press of ours it has not taken yet may
    // still come, for as long after the gap as was left before it.
    if (LatePressWatchUntil) LatePressWatchUntil += gap;
    uint64_t size = 0;
    const int sized = TrackFileSize && SizeWatch.File != INVALID_HANDLE_VALUE && ReadFileSize(SizeWatch.File, &size);
    const DWORD ticks = ports->Clock.GetTickCount(ports->Clock.Context);
    const uint64_t gained = sized && size > SizeWatch.LastSize ? size - SizeWatch.LastSize : 0;
    // What the file lacks of what its rate gives since the watch's last
    // sample: half of the gap or more, and the gap is a hole.
    int lost;
    if (sized && SizeWatch.BytesPerSecond) {
        const uint64_t expected = SizeWatch.BytesPerSecond * (uint64_t)(DWORD)(ticks - SizeWatch.LastSample) / 1000;
        const uint64_t missing = expected > gained ? expected - gained : 0;
        lost = missing * 2 * TicksPerSecond >= SizeWatch.BytesPerSecond * gap;
    }
    else if (sized && !gained)
        lost = 1;
    else
        lost = gap > PauseThreshold;
    if (sized) {
        SizeWatch.LastSample = ticks;
        SizeWatch.LastSize = size;
    }
    if (CurrentRecorderState != Capturing || !lost) return;
    WasInterrupted = 1;
    HistoryNoteLoss(gap * 10 / TicksPerSecond);
    const long seconds = (long)(int32_t)(gap / TicksPerSecond);
    LogFormatted(&tick->Local, nullptr, PauseUnrecordedFormat, RecordingFileName, seconds);
    NotifyUserOf(&ports->Ui, NoticeInterrupted, PauseUnrecordedFormat, PathFileName(RecordingFileName), seconds);
}

void CloseSizeWatch(void) {
    SizeWatch.SilenceTaken = 0;
    SilenceVerdict.Pending = 0;
    SizeWatch.BytesPerSecond = 0;
    if (SizeWatch.File == INVALID_HANDLE_VALUE) return;
    CloseHandle(SizeWatch.File);
    SizeWatch.File = INVALID_HANDLE_VALUE;
}

void ShowCaptureAppBlocked(const UiPort* ui, uint64_t now) {
    const char* warning = CaptureAppBlockedWarning();
    if (!warning) return;
    const uint64_t end = RecordingEnd(&CurrentReservation);
    const int32_t s = end > now ? (int32_t)((end - now) / TicksPerSecond) : 0;
    ShowWarnedStatus(ui, warning, RemainingStatus, (long)(s / 3600), (long)((s / 60) % 60), (long)(s % 60));
}

void ForgetCaptureAppState(void) {
    CheckCostMs = 0;
    DeviceSeenAt = 0;
    Prepared.Set = 0;
    NoAnswerSince = 0;
    MessagesRefused = 0;
    ElevationNeeded = 0;
    StopPressPending = 0;
    StopClickFailureLogged = 0;
    UnclosedBox = nullptr;
    StopOwed = 0;
    OwedStopPosted = 0;
    StopWaitSince = 0;
    PressUnconfirmed = 0;
    LatePressWatchUntil = 0;
}

void ResetSession(void) {
    CloseSizeWatch();
    ForgetOccurrenceFiles();
    for (HWND& known : RefusedBoxes) known = nullptr;
    RefusedBoxNext = 0;
    ForgetCaptureAppState();
    FinalWord = RecordingEndedWord;
    WasInterruptedBefore = 0;
    StopRefusalLogged = 0;
    FileNameRefusalLogged = 0;
    DeviceAbsenceLogged = 0;
    DeviceBackSince = 0;
    FileStallLogged = 0;
    EndFileStall();
    SizeWatch.LastSample = 0;
    SizeWatch.LastSize = 0;
    InterruptionStart = 0;
    CaptureStartTime = 0;
    memset(CollectedMessages, 0, sizeof CollectedMessages);
    WasInterrupted = 0;
    CaptureIdle = 0;
    HeldLeftOver = 0;
}

DWORD CaptureAppCheckCost(void) { return CheckCostMs; }

void WatchCaptureApp(const RecorderPorts* ports, const TickTime* tick, int pressDue) {
    const ClockPort* clock = &ports->Clock;
    const DWORD began = clock->GetTickCount(clock->Context);
    // A CaptureApp that answers slowly makes every message cost: a press due
    // in this tick is not kept waiting for a probe. Its silence is told by
    // the messages the press itself sends, and a silent one is still probed.
    int asked = 0;
    if (!pressDue || NoAnswerSince) {
        CheckAnswering(ports, tick);
        asked = 1;
    }
    if (!NoAnswerSince) CheckMessageBox(ports, tick);
    TakeSilenceSize();
    CheckWindowGone(ports, tick);
    if (CurrentRecorderState == Reporting) Report(tick);
    // A stop owed between recordings is pressed as soon as it can be; a start
    // presses it itself before anything else.
    const int32_t state = CurrentRecorderState;
    if (StopOwed && CaptureAppWindow && !NoAnswerSince && (state == Idle || state == Completed))
        PayOwedStop(ports, tick);
    // At the end the stop comes first: the checks would only delay it, and
    // what they could find no longer leads to a restart.
    if (CaptureAppWindow && !NoAnswerSince && CurrentRecorderState == Capturing && !pressDue) {
        CaptureChecks(ports, tick);
        JudgeSilenceLater(ports, tick);
        asked = 1;
    }
    StopLatePress(ports, tick);
    if (HeldLeftOver && (CurrentRecorderState == Idle || CurrentRecorderState == Completed)) RemoveEmptyLeftOver(ports);
    TakeSilenceSize();  // a silence the checks just met
    // What the probe and the checks cost, as the most of the last few: the
    // span before an instant in which they are left out.
    if (asked && !NoAnswerSince) {
        const DWORD cost = clock->GetTickCount(clock->Context) - began;
        CheckCostMs = cost > CheckCostMs * 3 / 4 ? cost : CheckCostMs * 3 / 4;
    }
}

// The name entered ahead is for this occurrence of this reservation, as it
// stands now (an edit since, or another choice, makes it stale).
static int PreparedFor(const Reservation* r) {
    return Prepared.Set && Prepared.Id == r->Id && Prepared.Due == RecordingStart(r) &&
           strncmp(Prepared.Template, r->FileName, sizeof Prepared.Template) == 0;
}

void PrepareStartAhead(const RecorderPorts* ports, const TickTime* tick, uint64_t due) {
    const CaptureAppPort* app = &ports->CaptureApp;
    if (!CaptureAppWindow || NoAnswerSince || due <= tick->Now) return;
    const uint64_t left = due - tick->Now;
    // The device is looked at up to the last tick whose reads cannot run
    // into the due, by what CaptureApp's answers have lately cost.
    const uint64_t cost = (uint64_t)CheckCostMs * 10000;
    if (left > AheadFrom || left <= 2 * cost + TicksPerSecond) return;
    if (StatusBoxesEmpty(ports, tick) || NoAnswerSince) {
        DeviceSeenAt = 0;
        return;
    }
    DeviceSeenAt = tick->Now;
    if (left <= AheadUntil) return;
    if (PreparedFor(&CurrentReservation) || LatePressWatchUntil || StopOwed) return;
    // Recording something: the start stops it first, and names afterwards.
    if (RecordButtonDisabled(ports)) return;
    ClearPreviousAttempt(ports, tick);
    // A date-and-time name says when the recording is due to begin: the
    // press will come then.
    SYSTEMTIME at;
    const FILETIME dueTime = TicksFileTime(due);
    if (!FileTimeToSystemTime(&dueTime, &at)) at = tick->Local;
    ChooseOutputName(CurrentReservation.FileName, &at);
    if (!app->SetCaptureFileName(app->Context, PendingFileName)) {
        SilentAfterAll(ports, tick);
        return;
    }
    Prepared.Set = 1;
    Prepared.Id = CurrentReservation.Id;
    Prepared.Due = due;
    CopyTextN(Prepared.Template, sizeof Prepared.Template, CurrentReservation.FileName,
              strnlen(CurrentReservation.FileName, sizeof Prepared.Template - 1));
}

// The file-name box still holds the name entered ahead (someone may have
// typed into it since): one message, where entering it again takes two.
static int BoxHoldsPendingName(const RecorderPorts* ports) {
    const CaptureAppPort* app = &ports->CaptureApp;
    HWND box = FindCaptureAppControl(ports, &FileNameBox);
    if (!box) return 0;
    char text[ControlTextSize];
    const int length = app->GetControlText(app->Context, box, text, (int)sizeof text);
    return length >= 0 && strcmp(text, PendingFileName) == 0;
}

// A file of that name exists and holds data.
static int FileHasData(const char* path) { return NameExists(path) && !FileIsEmpty(path); }

// A start is only a start once its file has data (what the log names as
// started must have some): polled for as long as the size watch lets a file
// go without growing.
static int StartGotData(const RecorderPorts* ports, const char* shortName, uint64_t* since = nullptr) {
    for (int poll = 0;; ++poll) {
        if (FileHasData(shortName) || FileHasData(PendingFileName)) {
            // Data that came only now says when the recording began.
            if (poll && since) *since = FreshTicks(&ports->Clock, *since);
            return 1;
        }
        if (poll >= DataPolls || AbortRequested || StopRequested) return 0;
        ports->Clock.Sleep(ports->Clock.Context, PollMilliseconds);
    }
}

// CaptureApp took the press but wrote nothing (a full disk): the start is not
// claimed, its empty file goes, and the next attempt waits, longer each time.
static void UndoStartWithoutData(const RecorderPorts* ports, const TickTime* tick) {
    NoteFileStalled();
    if (!FileStallLogged) LogText(&tick->Local, FileStalledText);
    FileStallLogged = 1;
    InFileStall = 1;
    if (UndoEmptyStart(ports, tick) == KeptWithData)
        LogFormatted(&tick->Local, nullptr, "%s %s", PendingFileName, RecordingAbortedWord);
    CaptureIdle = 1;
    StartBackoff = StartBackoff ? StartBackoff * 2 : FirstStartBackoff;
    if (StartBackoff > LongestStartBackoff) StartBackoff = LongestStartBackoff;
    NextStartAt = FreshTicks(&ports->Clock, tick->Now) + StartBackoff;
    const uint64_t end = RecordingEnd(&CurrentReservation);
    RemainingSeconds = end > tick->Now ? (int32_t)((end - tick->Now) / TicksPerSecond) : 0;
    ShowHms(&ports->Ui, FileStalledStatus, RemainingSeconds);
}

// The end (or an abort) has come before a start was made: Starting gives the
// reservation up, Resuming winds the recording up. 1 when so.
static int GiveUpStartAtEnd(const TickTime* tick, uint64_t end, uint64_t now) {
    if (end > now + LastStartBefore && !AbortRequested) return 0;
    // A start in the last moments would record next to nothing, and its press
    // could be taken after the end: a restart winds the recording up instead,
    // and a first start presses nothing more until the end gives it up.
    if (end > now && !AbortRequested) {
        if (CurrentRecorderState == Resuming) CurrentRecorderState = Ending;
        NoteNoAttempt();
        return 1;
    }
    if (CurrentRecorderState == Starting)
        CurrentRecorderState = AbortRequested ? Ending : Idle;
    else
        CurrentRecorderState = Ending;
    if (CurrentRecorderState == Idle) GiveUpPress(tick);
    return 1;
}

void StartStep(const RecorderPorts* ports, const TickTime* tick) {
    const CaptureAppPort* app = &ports->CaptureApp;
    const ClockPort* clock = &ports->Clock;
    // The watch before may have held the tick for seconds (a box that would
    // not close at once): whether the end has come is read off the clock.
    const uint64_t now = FreshTicks(clock, tick->Now);
    // Afresh: a length changed in the editor counts at once.
    const uint64_t end = RecordingEnd(&CurrentReservation);

    // An output with nowhere to go is shown as such below, never as a device
    // left missing by the recording before.
    if (CaptureIdle && end > now && !OutputWarning()) {
        RemainingSeconds = (int32_t)((end - now) / TicksPerSecond);
        ShowHms(&ports->Ui, InFileStall ? FileStalledStatus : DeviceMissingStatus, RemainingSeconds);
    }
    if (GiveUpStartAtEnd(tick, end, now)) return;
    if (NextStartAt && now < NextStartAt) {
        NoteFileStalled();
        return;
    }

    // CaptureApp that does not answer gets nothing posted: the start waits.
    // One that refuses our messages cannot be made to record; the start
    // waits all the same, for it is cheap to ask again and the user may
    // close that CaptureApp meanwhile, when ours is started in its place.
    if (NoAnswerSince) {
        if (MessagesRefused) ShowCaptureAppBlocked(&ports->Ui, now);
        return;
    }
    // A press that CaptureApp took late, while it did not answer, is a start
    // after all: it records into the name it was given.
    if (PressUnconfirmed && RecordButtonDisabled(ports)) {
        if (PressTakenWithoutDevice(ports, tick)) return;
        char shortName[OutputNameSize];
        ShortFileName(PendingFileName, shortName, sizeof shortName);
        if (NameExists(shortName)) {
            if (StartGotData(ports, shortName))
                ConfirmStart(ports, tick, tick->Now);
            else if (!AbortRequested && !StopRequested)
                UndoStartWithoutData(ports, tick);
            return;
        }
    }
    PressUnconfirmed = 0;

    // Every start begins a new file, so CaptureApp must have stopped first.
    const StopOutcome stopped = StopRecordingFirst(ports, tick);
    if (stopped == StillRecording || stopped == StopNotPressed) {
        if (AbortRequested || StopRequested || SilentAfterAll(ports, tick)) return;
        if (CurrentRecorderState == Resuming && !CaptureIdle) {
            KeepRecording(tick);
            return;
        }
        // The stop owed since a device loss: pressed on the next tick it can
        // be, while the start waits for the device.
        if (stopped == StopNotPressed && CaptureIdle) return;
        if (!StopRefusalLogged) LogText(&tick->Local, RecordingWillNotStopText);
        StopRefusalLogged = 1;
        return;
    }
    if (AbortRequested || StopRequested) return;
    // A recording that has nowhere to go is not pressed for: CaptureApp would
    // only say it cannot create the file, and the slot would pass as its
    // failure or the device's.
    if (!OutputReadyForStart(ports, tick)) return;
    // No press while the status boxes say there is no device: the start
    // waits for it to come back, and then makes one new file.
    // Read shortly before (the capture before, or the look ahead of the due)
    // and not gone since: the press comes first, and the boxes are read
    // after it, where a press taken without the device is undone.
    const int deviceSeen = CurrentRecorderState == Starting && DeviceSeenAt && !DeviceAbsenceLogged &&
                           now - DeviceSeenAt <= DeviceSeenFresh;
    if (!deviceSeen && StatusBoxesEmpty(ports, tick)) {
        DeviceBackSince = 0;
        DeviceSeenAt = 0;
        if (!NoAnswerSince) AwaitDevice(ports, tick);
        return;
    }
    if (NoAnswerSince) return;
    if (!deviceSeen) DeviceSeenAt = tick->Now;
    if (DeviceAbsenceLogged) {
        if (!DeviceBackSince) DeviceBackSince = now;
        if (now - DeviceBackSince < DeviceSettle) {
            NoteDeviceMissing();
            return;
        }
    }

    const int prepared =
        CurrentRecorderState == Starting && PreparedFor(&CurrentReservation) && BoxHoldsPendingName(ports);
    Prepared.Set = 0;  // for one press only
    if (!prepared) ClearPreviousAttempt(ports, tick);
    if (!prepared) ChooseOutputName(CurrentReservation.FileName, &tick->Local);
    // A name the box did not take leaves the previous one in it, and a press
    // would record over that file under a name the log does not give: nothing
    // is pressed, and the next tick enters the name again.
    if (!prepared && !app->SetCaptureFileName(app->Context, PendingFileName)) {
        if (SilentAfterAll(ports, tick)) return;
        if (!FileNameRefusalLogged) LogText(&tick->Local, FileNameFailedText);
        FileNameRefusalLogged = 1;
        return;
    }

    // The stop before and the name may have taken seconds: a press that
    // would come after the end is not made.
    if (GiveUpStartAtEnd(tick, RecordingEnd(&CurrentReservation), FreshTicks(clock, now))) return;
    if (!ClickCaptureAppControl(ports, &RecordButton, nullptr)) {
        // A refused post is CaptureApp's refusal, said as such.
        if (SilentAfterAll(ports, tick)) return;
        LogText(&tick->Local, RecordButtonFailedText);
        return;
    }
    PressUnconfirmed = 1;
    // Clicks are posted: the start counts only once the button is disabled.
    HWND record = FindCaptureAppControl(ports, &RecordButton);
    BOOL enabled = TRUE;
    for (int poll = 0; poll < ConfirmPolls; ++poll) {
        clock->Sleep(clock->Context, PollMilliseconds);
        if (AbortRequested || StopRequested) break;
        enabled = record && app->IsWindowEnabled(app->Context, record);
        if (!enabled) break;
    }
    if (AbortRequested || StopRequested) return;
    // A button that went with its window says nothing of a start: the
    // window-gone check deals with it at the next tick.
    if (!app->IsWindow(app->Context, CaptureAppWindow)) return;
    if (enabled) {
        CaptureIdle = 1;
        SilentAfterAll(ports, tick);
        return;
    }
    // When CaptureApp began (or, below, when its file first got data): the
    // checks that follow take time of their own.
    const uint64_t takenAt = FreshTicks(clock, now);
    // The button alone does not make a start: CaptureApp may take the press
    // with no device behind it, and what the log names as started must be on
    // disk, under the name CaptureApp writes while recording.
    if (PressTakenWithoutDevice(ports, tick)) return;
    char shortName[OutputNameSize];
    ShortFileName(PendingFileName, shortName, sizeof shortName);
    for (int poll = 0; !NameExists(shortName) && !NameExists(PendingFileName); ++poll) {
        if (poll >= ConfirmPolls || AbortRequested || StopRequested) {
            CaptureIdle = 1;
            return;
        }
        clock->Sleep(clock->Context, PollMilliseconds);
    }
    uint64_t began = takenAt;
    if (!StartGotData(ports, shortName, &began)) {
        if (!AbortRequested && !StopRequested) UndoStartWithoutData(ports, tick);
        return;
    }
    ConfirmStart(ports, tick, began);
}

void CaptureStep(const RecorderPorts* ports, const TickTime* tick) {
    const uint64_t now = tick->Now;
    const uint64_t end = RecordingEnd(&CurrentReservation);
    if (end > now) {
        int32_t e = now > CaptureStartTime ? (int32_t)((now - CaptureStartTime) / TicksPerSecond) : 0;
        int32_t r = (int32_t)((end - now) / TicksPerSecond);
        RemainingSeconds = r;
        ShowStatus(&ports->Ui, CapturingStatus, (long)(e / 3600), (long)((e / 60) % 60), (long)(e % 60),
                   (long)(r / 3600), (long)((r / 60) % 60), (long)(r % 60));
    }
    if (end > now && !AbortRequested) return;
    // The stop waits a while for a CaptureApp that does not answer, so that a
    // short hang at the end still ends the recording normally. An exit does
    // not wait.
    // A refusal does not pass: the stop is owed at once.
    if (NoAnswerSince && !MessagesRefused && !StopRequested) {
        if (!StopWaitSince) StopWaitSince = now;
        if (now - StopWaitSince < StopWaitLimit) return;
    }
    StopStep(ports, tick);
}

void StopStep(const RecorderPorts* ports, const TickTime* tick) {
    const UiPort* ui = &ports->Ui;
    CloseSizeWatch();
    StopWaitSince = 0;
    // A start CaptureApp has not yet taken is watched for.
    if (PressUnconfirmed && !RecordButtonDisabled(ports)) GiveUpPress(tick);
    PressUnconfirmed = 0;
    StopRefusalLogged = 0;
    FileNameRefusalLogged = 0;
    // A CaptureApp that does not answer gets no stop press; it is owed one,
    // and no end is logged for a file it has not closed.
    int unstoppable = !CaptureIdle && NoAnswerSince != 0;
    // Known idle, CaptureApp gets no stop; but a stop that could not be
    // pressed at a device loss is still owed while its record button says
    // it records.
    const int owed = CaptureIdle && !NoAnswerSince && !StopPressPending && RecordButtonDisabled(ports);
    // Winding up with CaptureApp silent (past the wait, or leaving the
    // program): the stop click is posted all the same. It waits in
    // CaptureApp's queue and is taken once it answers, so the recording does
    // not run on until the disk is full, whether or not we are still there.
    int stopPosted = 0;
    int stillRecording = 0;
    if (unstoppable) {
        StopOwed = 1;
        if (!MessagesRefused) stopPosted = ClickCaptureAppControl(ports, &StopButton, nullptr);
        OwedStopPosted = stopPosted;
    } else if (!CaptureIdle || owed) {
        if (ClickCaptureAppControl(ports, &StopButton, nullptr)) {
            StopPressPending = 1;
        } else if (!CaptureIdle && SilentAfterAll(ports, tick)) {
            // Refused (or unanswered) at the stop: CaptureApp records on,
            // so no end is claimed for its file.
            unstoppable = 1;
            StopOwed = 1;
        } else {
            LogText(&tick->Local, StopButtonFailedText);
            // Still recording with no stop button to press: the stop is owed
            // and pressed on the ticks after, and no end is claimed until then.
            if (RecordButtonDisabled(ports)) stillRecording = 1;
        }
    }
    DeviceAbsenceLogged = 0;
    DeviceBackSince = 0;
    StopClickFailureLogged = 0;
    if (stillRecording) {
        StopOwed = 1;
        StopClickFailureLogged = 1;
    }
    FileStallLogged = 0;
    EndFileStall();

    const int aborted = AbortRequested != 0;
    FinalWord = stillRecording ? RecordingGoesOnWord : aborted ? RecordingAbortedWord : RecordingEndedWord;
    ShowStatus(ui, aborted ? RecordingAbortedStatus : RecordingEndedStatus);
    // Only an interruption that never resumed gets its final line here; after
    // a capture the report at the next tick writes it.
    if (unstoppable)
        LogFormatted(&tick->Local, CollectedMessages, "%s",
                     MessagesRefused              ? CaptureAppRefusesAtStopText
                     : stopPosted && StopRequested ? CaptureAppHungStopPostedText
                     : stopPosted                  ? CaptureAppHungStopQueuedText
                                                   : CaptureAppHungAtStopText);
    else if (InterruptionStart != 0)
        LogFormatted(&tick->Local, CollectedMessages, "%s %s", RecordingFileName, FinalWord);
    RemainingSeconds = 0;
    CollectedMessages[0] = '\0';
    // An interruption that never resumed lost the rest of the slot.
    if (InterruptionStart != 0 && tick->Now > InterruptionStart)
        HistoryNoteLoss((tick->Now - InterruptionStart) * 10 / TicksPerSecond);
    InterruptionStart = 0;

    ui->EnableAbortButton(ui->Context, FALSE);
    ui->EnableEditorFields(ui->Context, TRUE);
    const uint32_t result = aborted ? Stopped : (WasInterrupted || unstoppable) ? Interrupted : Finished;
    WriteBackOutcome(ui, result);
    HandOverOccurrenceFiles(ui);
    HistoryEndOccurrence(tick->Now, result);
    CurrentRecorderState = CurrentRecorderState == Capturing && !unstoppable ? Reporting : Completed;
    // After a capture the line waits for the report, when the file has its name.
    if (CurrentRecorderState == Completed) HistoryWriteOccurrence();
}
