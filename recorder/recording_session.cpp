#include "recorder/recording_session.h"

#include <string.h>

#include "platform/text.h"
#include "recorder/capture_app_controls.h"
#include "recorder/capture_app_state.h"
#include "recorder/output_naming.h"
#include "recorder/recorder_log.h"
#include "recorder/recorder_loop.h"
#include "recorder/recorder_state.h"
#include "recorder/status_line.h"
#include "reservations/reservation.h"
#include "settings/event_log.h"
#include "settings/options.h"

uint64_t InterruptionStart;
uint64_t CaptureStartTime;
char CollectedMessages[CollectedMessagesSize];
int32_t WasInterrupted;
int32_t CaptureIdle;

namespace {

// The growth watch on the file being recorded, kept open between samples.
struct SizeWatchState {
    HANDLE File;
    DWORD LastSample;   // GetTickCount of the last sample
    uint64_t LastSize;
};
SizeWatchState SizeWatch = {INVALID_HANDLE_VALUE, 0, 0};

const DWORD PollMilliseconds = 100;
// The record press counts as failed after about 10 s of polls.
const int ConfirmPolls = 100;
// A box that will not close is left for the next tick after about 10 s, so a
// stuck box cannot hold the thread (and the schedule) for ever.
const int CloseAttempts = 100;
const DWORD SizeSampleMilliseconds = 5000;
const int ControlTextSize = 1024;

const char RecordingEndedWord[] = "録画終了";
const char RecordingAbortedWord[] = "録画中止";

HWND Find(const RecorderPorts* ports, const CaptureAppControl* control) {
    return ports->CaptureApp.FindControl(ports->CaptureApp.Context, CaptureAppWindow, control->ClassName,
                                         ControlId(control, CaptureAppLayout));
}

BOOL Click(const RecorderPorts* ports, const CaptureAppControl* control, const char* windowText) {
    return ports->CaptureApp.ClickControl(ports->CaptureApp.Context, CaptureAppWindow, control->ClassName,
                                          windowText, ControlId(control, CaptureAppLayout), 1, 1);
}

void BeginInterruption(uint64_t now) {
    if (InterruptionStart == 0) InterruptionStart = now;
    WasInterrupted = 1;
}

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

void ShowHms(const UiPort* ui, const char* format, int32_t s) {
    ShowStatus(ui, format, (long)(s / 3600), (long)((s / 60) % 60), (long)(s % 60));
}

// The final line of a capture, a tick after its stop step.
void Report(const TickTime* tick) {
    LogFormatted(&tick->Local, CollectedMessages, "%s %s", RecordingFileName,
                 AbortRequested ? RecordingAbortedWord : RecordingEndedWord);
    InterruptionStart = 0;
    CollectedMessages[0] = '\0';
    CurrentRecorderState = Completed;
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

void CheckMessageBox(const RecorderPorts* ports, const TickTime* tick) {
    const CaptureAppPort* app = &ports->CaptureApp;
    HWND box = app->FindMessageBox(app->Context);
    if (!box) return;

    ports->Clock.Sleep(ports->Clock.Context, PollMilliseconds);
    char text[LogWorkSize];
    text[0] = '\0';
    app->GetMessageBoxText(app->Context, box, text, (int)sizeof text);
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
        BeginInterruption(tick->Now);
        CurrentRecorderState = Resuming;
        break;
    default:
        LogFormatted(&tick->Local, CollectedMessages, "メッセージ");
        InterruptionStart = 0;
        CollectedMessages[0] = '\0';
        break;
    }

    for (int attempt = 0; attempt < CloseAttempts; ++attempt) {
        app->CloseMessageBox(app->Context, box);
        ports->Clock.Sleep(ports->Clock.Context, PollMilliseconds);
        if (!app->IsWindow(app->Context, box) || StopRequested) break;
    }
}

void CheckWindowGone(const RecorderPorts* ports, const TickTime* tick) {
    const CaptureAppPort* app = &ports->CaptureApp;
    if (!CaptureAppWindow || app->IsWindow(app->Context, CaptureAppWindow)) return;
    LogText(&tick->Local, CaptureAppClosedText);
    CaptureAppWindow = nullptr;
    int32_t state = CurrentRecorderState;
    if (state == Capturing || state == Resuming) {
        BeginInterruption(tick->Now);
        CurrentRecorderState = Relaunching;
        // Our own read handle on the short-named file would keep it from
        // being moved.
        CloseSizeWatch();
        RepairAfterVanish(&tick->Local);
    }
}

// A found status box without text, or a watched file that stopped growing.
int DeviceLost(const RecorderPorts* ports) {
    const CaptureAppPort* app = &ports->CaptureApp;
    for (int i = 0; i < StatusBoxCount; ++i) {
        HWND box = Find(ports, &StatusBoxes[i]);
        if (!box) continue;
        char text[ControlTextSize];
        text[0] = '\0';
        int length = app->GetControlText(app->Context, box, text, (int)sizeof text);
        if (length <= 0 || text[0] == '\0') return 1;
    }
    if (!TrackFileSize || SizeWatch.File == INVALID_HANDLE_VALUE) return 0;
    DWORD ticks = ports->Clock.GetTickCount(ports->Clock.Context);
    if ((DWORD)(ticks - SizeWatch.LastSample) <= SizeSampleMilliseconds) return 0;
    SizeWatch.LastSample = ticks;
    uint64_t size;
    if (!ReadFileSize(SizeWatch.File, &size)) return 0;
    if (size <= SizeWatch.LastSize) return 1;
    SizeWatch.LastSize = size;
    return 0;
}

void OpenSizeWatch(const RecorderPorts* ports) {
    char shortName[OutputNameSize];
    ShortFileName(PendingFileName, shortName, sizeof shortName);
    HANDLE file = CreateFileA(shortName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    SizeWatch.File = file;
    SizeWatch.LastSample = ports->Clock.GetTickCount(ports->Clock.Context);
    uint64_t size = 0;
    SizeWatch.LastSize = ReadFileSize(file, &size) ? size : 0;
}

void CaptureChecks(const RecorderPorts* ports, const TickTime* tick) {
    const CaptureAppPort* app = &ports->CaptureApp;
    CaptureIdle = 0;

    HWND record = Find(ports, &RecordButton);
    if (record && app->IsWindowEnabled(app->Context, record)) {
        LogText(&tick->Local, RecordingStoppedText);
        BeginInterruption(tick->Now);
        CurrentRecorderState = Resuming;
        CaptureIdle = 1;
    }

    if (!CaptureIdle && DeviceLost(ports)) {
        CloseSizeWatch();
        LogText(&tick->Local, DeviceLostText);
        BeginInterruption(tick->Now);
        CaptureIdle = 1;
        CurrentRecorderState = Resuming;
        if (!Click(ports, &StopButton, nullptr)) LogText(&tick->Local, StopButtonFailedText);
    }

    if (!CaptureIdle && TrackFileSize && SizeWatch.File == INVALID_HANDLE_VALUE) OpenSizeWatch(ports);
}

}  // namespace

void CloseSizeWatch(void) {
    if (SizeWatch.File == INVALID_HANDLE_VALUE) return;
    CloseHandle(SizeWatch.File);
    SizeWatch.File = INVALID_HANDLE_VALUE;
}

void ResetSession(void) {
    CloseSizeWatch();
    SizeWatch.LastSample = 0;
    SizeWatch.LastSize = 0;
    InterruptionStart = 0;
    CaptureStartTime = 0;
    memset(CollectedMessages, 0, sizeof CollectedMessages);
    WasInterrupted = 0;
    CaptureIdle = 0;
}

void WatchCaptureApp(const RecorderPorts* ports, const TickTime* tick) {
    CheckMessageBox(ports, tick);
    CheckWindowGone(ports, tick);
    if (CurrentRecorderState == Reporting) Report(tick);
    if (CaptureAppWindow && CurrentRecorderState == Capturing) CaptureChecks(ports, tick);
}

void UncheckCamLinkStep(const RecorderPorts* ports, const TickTime* tick) {
    const CaptureAppPort* app = &ports->CaptureApp;
    HWND box = Find(ports, &CamLinkCheckBox);
    if (!box) {
        LogText(&tick->Local, CamLinkUncheckFailedText);
        return;
    }
    if ((app->GetCheck(app->Context, box) & 1) && !Click(ports, &CamLinkCheckBox, CamLinkCaption))
        LogText(&tick->Local, CamLinkUncheckFailedText);
}

void StartStep(const RecorderPorts* ports, const TickTime* tick) {
    const CaptureAppPort* app = &ports->CaptureApp;
    const ClockPort* clock = &ports->Clock;
    const uint64_t now = tick->Now;
    // Afresh: a length changed in the editor counts at once.
    const uint64_t end = RecordingEnd(&CurrentReservation);

    if (CaptureIdle && end > now) {
        RemainingSeconds = (int32_t)((end - now) / TicksPerSecond);
        ShowHms(&ports->Ui, DeviceMissingStatus, RemainingSeconds);
    }
    if (end <= now || AbortRequested) {
        if (CurrentRecorderState == Starting)
            CurrentRecorderState = AbortRequested ? Ending : Idle;
        else
            CurrentRecorderState = Ending;
        return;
    }

    if (PendingFileName[0]) {
        CloseSizeWatch();
        RepairBeforeStart(clock, &tick->Local);
    }
    ChooseOutputName(CurrentReservation.FileName, &tick->Local);
    app->SetCaptureFileName(app->Context, PendingFileName);

    if (!Click(ports, &RecordButton, nullptr)) {
        LogText(&tick->Local, RecordButtonFailedText);
        return;
    }
    // Clicks are posted: the start counts only once the button is disabled.
    HWND record = Find(ports, &RecordButton);
    BOOL enabled = TRUE;
    for (int poll = 0; poll < ConfirmPolls; ++poll) {
        clock->Sleep(clock->Context, PollMilliseconds);
        if (AbortRequested || StopRequested) break;
        enabled = record && app->IsWindowEnabled(app->Context, record);
        if (!enabled) break;
    }
    if (AbortRequested || StopRequested) return;
    if (enabled) {
        CaptureIdle = 1;
        return;
    }

    if (InterruptionStart != 0) {
        SYSTEMTIME fresh;
        clock->GetLocalTime(clock->Context, &fresh);
        FILETIME freshTime;
        uint64_t freshTicks = SystemTimeToFileTime(&fresh, &freshTime) ? FileTimeTicks(freshTime) : now;
        uint64_t tenths =
            freshTicks > InterruptionStart ? (freshTicks - InterruptionStart) * 10 / TicksPerSecond : 0;
        LogFormatted(&tick->Local, CollectedMessages, "%s 録画中断 %ld.%ld秒間", RecordingFileName,
                     (long)(int32_t)(tenths / 10), (long)(int32_t)(tenths % 10));
        CollectedMessages[0] = '\0';
    }
    CaptureStartTime = now;
    const UiPort* ui = &ports->Ui;
    if (ui->IsChangeEnabled(ui->Context) && EditorRecord.Id == CurrentReservation.Id)
        ui->EnableEditorFields(ui->Context, FALSE);
    CopyText(RecordingFileName, OutputNameSize, PendingFileName);
    LogFormatted(&tick->Local, nullptr, "%s 録画%s", RecordingFileName,
                 InterruptionStart != 0 ? "再開" : "開始");
    InterruptionStart = 0;
    WriteBackRecording(ui);
    CurrentRecorderState = Capturing;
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
    if (end <= now || AbortRequested) StopStep(ports, tick);
}

void StopStep(const RecorderPorts* ports, const TickTime* tick) {
    const UiPort* ui = &ports->Ui;
    CloseSizeWatch();
    if (!CaptureIdle && !Click(ports, &StopButton, nullptr)) LogText(&tick->Local, StopButtonFailedText);

    const int aborted = AbortRequested != 0;
    ShowStatus(ui, aborted ? RecordingAbortedStatus : RecordingEndedStatus);
    // Only an interruption that never resumed gets its final line here; after
    // a capture the report at the next tick writes it.
    if (InterruptionStart != 0)
        LogFormatted(&tick->Local, CollectedMessages, "%s %s", RecordingFileName,
                     aborted ? RecordingAbortedWord : RecordingEndedWord);
    RemainingSeconds = 0;
    CollectedMessages[0] = '\0';
    InterruptionStart = 0;

    ui->EnableAbortButton(ui->Context, FALSE);
    ui->EnableEditorFields(ui->Context, TRUE);
    WriteBackOutcome(ui, aborted ? Stopped : WasInterrupted ? Interrupted : Finished);
    CurrentRecorderState = CurrentRecorderState == Capturing ? Reporting : Completed;
}
