/*
 * Plays a capture program as a state machine over one caller-owned CaptureModel, which holds the
 * clock, handles, queued clicks and boxes, and the file being recorded. AdvanceModel drives it: it
 * repeatedly asks NextDue for the earliest event, moves Now there and runs the handler, then
 * writes the file's growth up to the new time. Calls that act at once, such as box answers or
 * device loss, use the Now of the last advance, so callers advance first. The recording's file is
 * real: it is created under a short name, filled at a configured rate, and renamed after a normal
 * stop.
 */
#include "capturesim/capture_model.h"

#include <stdio.h>
#include <string.h>

// Rows are indexed by SimControl, so their order must follow that enum. An id has meaning only
// together with its layout: 24 is the stop button in layout 0 but the record button in layout 1.
const SimControlInfo SimControls[SimControlCount] = {
    {"ThunderRT6TextBox", nullptr, {22, 23}},
    {"ThunderRT6CommandButton", "録画", {23, 24}},
    {"ThunderRT6CommandButton", "停止", {24, 25}},
    {"ThunderRT6CheckBox", "DVカム連動", {12, 13}},
    {"ThunderRT6TextBox", nullptr, {15, 16}},
    {"ThunderRT6TextBox", nullptr, {16, 17}},
    {"ThunderRT6TextBox", nullptr, {17, 18}},
    {"ThunderRT6TextBox", nullptr, {18, 19}},
};

namespace {

// What the status boxes show while the device answers.
const char* const StatusTexts[4] = {"DV機器接続", "NTSC 720x480", "48kHz 16bit", "00:00:00:00"};

// LaunchModel does not reset LastHandle, which is what keeps handles of an ended launch from
// matching a later window. The first one handed out is 0x101.
HWND NewHandle(CaptureModel* model) { return (HWND)(++model->LastHandle); }

// Copies at most size - 1 bytes and terminates; a size of zero or less writes nothing. The cut
// counts bytes, so it can fall inside a double-byte character.
void CopyBounded(char* to, int size, const char* from) {
    if (size <= 0) return;
    int n = 0;
    while (n < size - 1 && from[n]) ++n;
    memcpy(to, from, (size_t)n);
    to[n] = 0;
}

// Brings the file up to the length it should have at until. The target is computed from the last
// rebase rather than from the last call, so rounding does not add up over many short advances: at
// 1000 bytes per second, 1500 ms after a rebase at 200 bytes, due is 1700. Callers that change the
// device, stall or file state must call this first, because it writes nothing once that state says
// stopped.
void WriteGrowth(CaptureModel* model, uint64_t until) {
    if (model->RecordState != SimRecording || !model->DeviceConnected || model->FileStalled) return;
    // The subtraction below is unsigned and would wrap to a huge span for a time before the base.
    if (until < model->GrowthFrom) return;
    uint64_t due = model->BytesAtGrowthFrom + (until - model->GrowthFrom) * model->Config.BytesPerSecond / 1000;
    static const char chunk[4096] = {};
    // Writes zero bytes in pieces of up to 4096: 10000 bytes due go out as 4096, 4096 and 1808.
    while (model->BytesWritten < due && model->File != INVALID_HANDLE_VALUE) {
        uint64_t left = due - model->BytesWritten;
        DWORD n = left < sizeof chunk ? (DWORD)left : (DWORD)sizeof chunk;
        DWORD written = 0;
        // A successful write of zero bytes counts as a failure too, or the loop would never end.
        if (!WriteFile(model->File, chunk, n, &written, nullptr) || written == 0) {
            // A full disk: the stream simply stalls; the next advance tries again.
            ++model->WriteFailures;
            // Moving the base to until gives up the bytes that did not fit, so they are not made
            // up for once there is room.
            model->GrowthFrom = until;
            model->BytesAtGrowthFrom = model->BytesWritten;
            return;
        }
        model->BytesWritten += written;
    }
}

// A new rate or a pause starts counting from here.
void RebaseGrowth(CaptureModel* model) {
    model->GrowthFrom = model->Now;
    model->BytesAtGrowthFrom = model->BytesWritten;
}

void CloseFile(CaptureModel* model) {
    if (model->File != INVALID_HANDLE_VALUE) CloseHandle(model->File);
    model->File = INVALID_HANDLE_VALUE;
}

void ReleaseHeldFile(CaptureModel* model) {
    if (model->HeldFile != INVALID_HANDLE_VALUE) CloseHandle(model->HeldFile);
    model->HeldFile = INVALID_HANDLE_VALUE;
}

// Appends a box to the queue without testing for room, so callers check BoxCount against
// SimMaxBoxes first. Slots are reused, hence every flag is set here. The returned pointer is into
// the array and means another box once RemoveFrontBox has shifted it.
SimMessageBox* ShowBox(CaptureModel* model, const char* text, BOOL advice) {
    SimMessageBox* box = &model->Boxes[model->BoxCount++];
    box->Advice = advice;
    box->HoldsStart = advice;
    box->EndsRecording = FALSE;
    box->HoldsRecording = FALSE;
    box->CloseRequests = 0;
    CopyBounded(box->Text, sizeof box->Text, text);
    // A box queued behind another has no handle yet; RemoveFrontBox gives it one when it reaches
    // the front.
    box->Handle = model->BoxCount == 1 ? NewHandle(model) : nullptr;
    return box;
}

// Needs at least one box. Slot 0 is overwritten by its successor, so callers copy the flags they
// need beforehand.
void RemoveFrontBox(CaptureModel* model) {
    for (int32_t i = 1; i < model->BoxCount; ++i) model->Boxes[i - 1] = model->Boxes[i];
    --model->BoxCount;
    if (model->BoxCount > 0) model->Boxes[0].Handle = NewHandle(model);
}

// Looks through the whole queue, since a box that holds the window back may be waiting behind
// others.
BOOL StartHeldBack(const CaptureModel* model) {
    for (int32_t i = 0; i < model->BoxCount; ++i)
        if (model->Boxes[i].HoldsStart) return TRUE;
    return FALSE;
}

BOOL RecordHeldBack(const CaptureModel* model) {
    for (int32_t i = 0; i < model->BoxCount; ++i)
        if (model->Boxes[i].HoldsRecording) return TRUE;
    return FALSE;
}

// Called at launch, after a box closes and when the start delay runs out; whichever call first
// finds the conditions met creates the handles, and later ones do nothing.
void ShowWindowWhenDue(CaptureModel* model) {
    if (!model->Running || model->WindowShown || model->Now < model->ShowAt || StartHeldBack(model)) return;
    model->WindowShown = TRUE;
    // Counted from the real appearance, not from ShowAt: with a 500 ms controls delay and an
    // advice box answered at 4000, the controls become visible at 4500.
    model->ControlsShowAt = model->Now + model->ControlsDelayMs;
    model->MainWindow = NewHandle(model);
    for (int c = 0; c < SimControlCount; ++c) model->Controls[c] = NewHandle(model);
}

// The name a recording takes: the full path, and the short one it has while
// being recorded.
void TakeName(CaptureModel* model) {
    CopyBounded(model->FullPath, sizeof model->FullPath, model->FileNameText);
    ShortRecordingName(model->FullPath, model->ShortPath, sizeof model->ShortPath);
}

// Gives the stopped file its full name, once: a failed move is counted and not tried again, and
// the file keeps its short name. Equal names, as for a path without a dot, need no move and count
// as named.
void FinishRename(CaptureModel* model) {
    if (!model->RenamePending) return;
    model->RenamePending = FALSE;
    // The handle was opened without delete sharing, so MoveFileA would fail while it is still
    // open.
    ReleaseHeldFile(model);
    if (strcmp(model->RenameFrom, model->RenameTo) != 0 && !MoveFileA(model->RenameFrom, model->RenameTo)) {
        ++model->RenameFailures;
        return;
    }
    model->FileNamed = TRUE;
}

void BeginRecording(CaptureModel* model) {
    // The device or the file may have gone while it started; the button
    // stays enabled then, as after a refused start.
    model->RecordState = SimNotRecording;
    if (!model->DeviceConnected && !model->Config.RecordsWithoutDevice) return;
    if (model->Config.NameReadAtStart) {
        if (!model->FileNameText[0]) return;
        TakeName(model);
    }
    // An existing file of the short name is emptied. Others may read and write the file while it
    // is recorded, but leaving out FILE_SHARE_DELETE keeps them from deleting or renaming it.
    HANDLE file = CreateFileA(model->ShortPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        char text[SimBoxTextSize];
        snprintf(text, sizeof text, "ファイル %s を作成できません。", model->ShortPath);
        // With the box queue full the failure goes unannounced; the state is already back to not
        // recording.
        if (model->BoxCount < SimMaxBoxes) ShowBox(model, text, FALSE);
        return;
    }
    model->File = file;
    model->RecordState = SimRecording;
    // Must precede RebaseGrowth, which takes BytesWritten as the new starting length.
    model->BytesWritten = 0;
    model->FileNamed = FALSE;
    RebaseGrowth(model);  // without the device, growth counts from its return
    ++model->RecordingsStarted;
}

// The common end for stop clicks, failures, device loss and quitting. A pending start is just
// cancelled, with no count and no rename; a running recording is written up to Now, closed or
// held, and queued for its full name. In other states nothing happens.
void EndRecording(CaptureModel* model) {
    if (model->RecordState == SimStartPending) {
        model->RecordState = SimNotRecording;
        // A press's box still on screen holds nothing any more.
        for (int32_t i = 0; i < model->BoxCount; ++i) model->Boxes[i].HoldsRecording = FALSE;
        return;
    }
    if (model->RecordState != SimRecording) return;
    WriteGrowth(model, model->Now);
    HANDLE stopped = model->File;
    model->File = INVALID_HANDLE_VALUE;
    if (!model->Config.HoldsFileUntilNamed && stopped != INVALID_HANDLE_VALUE) CloseHandle(stopped);
    model->RecordState = SimNotRecording;
    ++model->RecordingsStopped;
    // Also has to run before HeldFile and the two rename paths are overwritten, since it still
    // uses the earlier values.
    FinishRename(model);  // an earlier stop's, still waiting
    if (model->Config.HoldsFileUntilNamed) model->HeldFile = stopped;
    // The rename gets its own copies because a new record click may replace ShortPath and FullPath
    // before the rename falls due.
    CopyBounded(model->RenameFrom, sizeof model->RenameFrom, model->ShortPath);
    CopyBounded(model->RenameTo, sizeof model->RenameTo, model->FullPath);
    model->RenamePending = TRUE;
    model->RenameAt = model->Now + model->Config.RenameDelayMs;
    if (model->Config.RenameDelayMs == 0) FinishRename(model);
}

void RecordClicked(CaptureModel* model) {
    // Already at it, no name, or (configured) no device or a start pending:
    // the click changes nothing.
    if (model->RecordState == SimRecording || !model->FileNameText[0]) return;
    if (model->RecordState == SimStartPending && !model->Config.PendingClickRetakesName) return;
    if (!model->DeviceConnected && !model->Config.RecordsWithoutDevice) return;
    if (model->Config.RecordDelayMs < 0) return;
    // Taken at the click even with NameReadAtStart, where BeginRecording takes it again from the
    // box.
    TakeName(model);
    model->RecordState = SimStartPending;
    // A negative count is never used up, so it keeps showing boxes. When the queue is full no box
    // is added and the count stays as it is.
    if (model->Config.BoxesAtRecordPress != 0 && model->BoxCount < SimMaxBoxes) {
        if (model->Config.BoxesAtRecordPress > 0) --model->Config.BoxesAtRecordPress;
        ShowBox(model, model->Config.RecordPressBoxText, FALSE)->HoldsRecording = TRUE;
    }
    if (RecordHeldBack(model)) return;  // the delay counts from the box's close
    // A click at 5000 with a delay of 2000 starts at 7000. A second click at 6000, if accepted,
    // moves that to 8000.
    model->RecordStartAt = model->Now + (uint64_t)model->Config.RecordDelayMs;
    if (model->RecordStartAt <= model->Now) BeginRecording(model);
}

// The last box of a record press has closed: the start goes ahead.
void ReleaseHeldStart(CaptureModel* model) {
    // A stop may have cancelled the start while the box was up, and a second press may have left
    // another box that still holds it.
    if (model->RecordState != SimStartPending || RecordHeldBack(model)) return;
    model->RecordStartAt = model->Now + (uint64_t)model->Config.RecordDelayMs;
    if (model->RecordStartAt <= model->Now) BeginRecording(model);
}

void StopClicked(CaptureModel* model) {
    if (model->RecordState == SimStartPending && !model->Config.StopCancelsPendingStart) return;
    EndRecording(model);
}

void HandleClick(CaptureModel* model, SimControl control) {
    // Tested when the click is taken, not when it is posted. Of two queued record clicks with no
    // delay and no box, the first starts the recording and the second finds the button disabled.
    if (!model->WindowShown || !ModelControlEnabled(model, control)) return;
    switch (control) {
    case SimRecordButton: RecordClicked(model); break;
    case SimStopButton: StopClicked(model); break;
    case SimCamLinkCheckBox: model->CamLinkTicked = !model->CamLinkTicked; break;
    default: break;
    }
}

// The pending mark is cleared even when the queue is full, so the box is then dropped instead of
// being retried on each advance.
void ShowFailureBox(CaptureModel* model) {
    if (!model->FailureBoxPending) return;
    model->FailureBoxPending = FALSE;
    if (model->BoxCount < SimMaxBoxes) ShowBox(model, model->FailureBoxText, FALSE);
}

// Toggles the device, or ends the flap once the next toggle would fall at or after FlapUntil.
// Period 300 for 1000 from time 0: gone at 0, back at 300, gone at 600, back at 900; the next
// toggle would be 1200, so the flap ends at 1000 with the device connected.
void FlapDue(CaptureModel* model) {
    if (model->FlapNextAt >= model->FlapUntil) {
        model->Flapping = FALSE;
        RestoreDevice(model);
        return;
    }
    if (model->DeviceConnected)
        LoseDevice(model);
    else
        RestoreDevice(model);
    // Steps from the planned time rather than from Now, so late handling does not shift the
    // rhythm.
    model->FlapNextAt += model->FlapPeriodMs;
}

void TakeFrontClick(CaptureModel* model) {
    SimControl control = model->PendingClicks[0].Control;
    --model->PendingClickCount;
    // The click leaves the queue before it is handled. The ranges overlap, which memmove allows
    // and memcpy does not.
    memmove(model->PendingClicks, model->PendingClicks + 1,
            (size_t)model->PendingClickCount * sizeof model->PendingClicks[0]);
    HandleClick(model, control);
}

// What falls due next, at or before now.
enum DueEvent { DueNothing, DueClick, DueWindow, DueStart, DueRename, DueFailureBox, DueFlap };

// Finds the earliest pending event due by now and puts its time in *at, which is left untouched
// for DueNothing. Each condition here must match what its handler tests: an event the handler
// declined without clearing would be returned again and AdvanceModel would loop forever.
DueEvent NextDue(const CaptureModel* model, uint64_t now, uint64_t* at) {
    DueEvent next = DueNothing;
    auto consider = [&](BOOL pending, uint64_t when, DueEvent event) {
        // The strict comparison lets the earlier consider call win a tie, so the order of the
        // calls below is the order of events at the same millisecond.
        if (pending && when <= now && (next == DueNothing || when < *at)) {
            next = event;
            *at = when;
        }
    };
    // Clicks first at a tie: a posted click is taken before the timer's work.
    const BOOL running = model->Running;
    consider(running && model->PendingClickCount > 0, model->PendingClicks[0].At, DueClick);
    consider(running && !model->WindowShown && !StartHeldBack(model), model->ShowAt, DueWindow);
    consider(model->RecordState == SimStartPending && !RecordHeldBack(model), model->RecordStartAt, DueStart);
    consider(model->RenamePending, model->RenameAt, DueRename);
    consider(model->FailureBoxPending, model->FailureBoxAt, DueFailureBox);
    // The device is not CaptureApp's: it flaps whether CaptureApp runs or not.
    consider(model->Flapping, model->FlapNextAt < model->FlapUntil ? model->FlapNextAt : model->FlapUntil, DueFlap);
    return next;
}

// Queued boxes have a null handle and are not found, which is why a null argument is refused
// first.
SimMessageBox* BoxOnScreen(CaptureModel* model, HWND box) {
    if (!box || model->BoxCount == 0 || model->Boxes[0].Handle != box) return nullptr;
    return &model->Boxes[0];
}

}  // namespace

void UseKindModel(CaptureModelConfig* config) {
    config->RecordsWithoutDevice = FALSE;
    config->FailureBoxDelayMs = -1;
    config->RenameDelayMs = 0;
    config->HoldsFileUntilNamed = FALSE;
    config->BoxCloseIgnores = 0;
    config->LossEndsRecording = FALSE;
    config->LostStatusBoxes = 0xF;
    config->PendingClickRetakesName = FALSE;
    config->StopCancelsPendingStart = TRUE;
    config->NameReadAtStart = FALSE;
    // LaunchModel copies this value, so it counts from the next launch; the other settings here
    // are consulted while the model runs.
    config->ControlsDelayMs = 0;
    config->AnswerDelayMinMs = config->AnswerDelayMaxMs = 0;
    config->BoxesAtRecordPress = 0;
}

// Tracks the last dot since the last separator: "C:\a.b\tape.01.avi" gives "C:\a.b\tape.01", and
// "C:\a.b\tape" stays whole because the folder's dot was forgotten at the next separator. A result
// too long for out is cut to size - 1 bytes.
int ShortRecordingName(const char* path, char* out, int size) {
    int dot = -1, i = 0;
    while (path[i]) {
        // In code page 932 a second byte can have the value of a backslash, so the pair is skipped
        // whole. Testing the next byte keeps a lone lead byte at the end from carrying the scan
        // past the terminator.
        if (IsDBCSLeadByte((BYTE)path[i]) && path[i + 1]) {
            i += 2;
            continue;
        }
        if (path[i] == '\\' || path[i] == ':') {
            dot = -1;  // a dot before the file-name part is a folder's
        } else if (path[i] == '.') {
            dot = i;
        }
        ++i;
    }
    int length = dot >= 0 ? dot : i;
    if (size <= 0) return 0;
    if (length > size - 1) length = size - 1;
    memcpy(out, path, (size_t)length);
    out[length] = 0;
    return length;
}

BOOL LaunchModel(CaptureModel* model, uint64_t now) {
    ++model->Launches;
    // Ends the old instance before the clock moves, so its file grows only up to the old Now. This
    // happens even if the launch then fails.
    if (model->Running) VanishModel(model);
    if (now > model->Now) model->Now = now;
    if (model->Config.LaunchFailures != 0) {
        if (model->Config.LaunchFailures > 0) --model->Config.LaunchFailures;
        return FALSE;
    }
    model->Running = TRUE;
    model->WindowShown = FALSE;
    model->MainWindow = nullptr;
    for (HWND& control : model->Controls) control = nullptr;
    model->ShowAt = model->Now + model->Config.StartDelayMs;
    model->FileVersionMajor = model->Config.FileVersionMajor;
    // An explicit layout wins. Otherwise versions 0 to 2 select layout 0, while 3 and up, or a
    // negative version, select layout 1.
    if (model->Config.Layout >= 0)
        model->Layout = model->Config.Layout == 0 ? 0 : 1;
    else
        model->Layout = model->FileVersionMajor >= 0 && model->FileVersionMajor < 3 ? 0 : 1;
    model->Hidden = model->Config.HiddenControls;
    model->ControlsDelayMs = model->Config.ControlsDelayMs;
    model->CamLinkTicked = model->Config.CamLinkTicked;
    model->FileNameText[0] = 0;
    model->PendingClickCount = 0;
    model->BoxCount = 0;
    model->AdviceAnswer = 0;
    model->RecordState = SimNotRecording;
    model->RenamePending = FALSE;
    model->FailureBoxPending = FALSE;
    model->HungFrom = model->HungUntil = 0;
    model->BusyUntil = 0;
    model->AnswerRandom = model->Config.AnswerDelaySeed;
    // Must come before ShowWindowWhenDue, which would otherwise show the main window at once when
    // the start delay is zero.
    if (model->Config.VersionAdvice) ShowBox(model, VersionAdviceText, TRUE);
    ShowWindowWhenDue(model);
    return TRUE;
}

// Handling one event may make another due within the same call. With a record delay of 500 and
// 1000 bytes per second, a click at 1000 and an advance to 2000 take the click, begin recording at
// 1500 and write 500 bytes.
void AdvanceModel(CaptureModel* model, uint64_t now) {
    if (ModelHung(model, now)) return;
    // The first advance after a hang moves the clock to its end, so events that fell due meanwhile
    // are handled as of then: after a hang from 1000 to 4000, a click due at 2000 is taken with
    // Now at 4000.
    if (model->HungUntil > model->Now) {
        // Nothing was written while it hung; the stream goes on from here.
        model->Now = model->HungUntil;
        RebaseGrowth(model);
    }
    // A time before the model's own still takes the clicks already due.
    const uint64_t until = now > model->Now ? now : model->Now;
    uint64_t at = 0;
    for (DueEvent event; (event = NextDue(model, until, &at)) != DueNothing;) {
        if (at > model->Now) model->Now = at;
        switch (event) {
        case DueClick: TakeFrontClick(model); break;
        case DueWindow: ShowWindowWhenDue(model); break;
        case DueStart: BeginRecording(model); break;
        case DueRename: FinishRename(model); break;
        case DueFailureBox: ShowFailureBox(model); break;
        case DueFlap: FlapDue(model); break;
        default: break;
        }
    }
    model->Now = until;
    WriteGrowth(model, until);
}

BOOL ShowModelMessage(CaptureModel* model, const char* text) {
    if (!model->Running || model->BoxCount >= SimMaxBoxes) return FALSE;
    ShowBox(model, text, FALSE);
    return TRUE;
}

// Goes straight to EndRecording, so a pending start is cancelled even when StopCancelsPendingStart
// is FALSE.
void StopRecordingBySelf(CaptureModel* model) {
    if (model->Running) EndRecording(model);
}

BOOL FailRecording(CaptureModel* model, const char* text) {
    if (!model->Running || model->BoxCount >= SimMaxBoxes) return FALSE;
    if (model->Config.FailureBoxDelayMs < 0) {
        SimMessageBox* box = ShowBox(model, text, FALSE);
        // Ending is left to whichever of CloseModelBox and AnswerModelBox closes this box.
        box->EndsRecording = model->RecordState == SimRecording;
        if (!box->EndsRecording) EndRecording(model);  // a start still pending fails at once
        return TRUE;
    }
    EndRecording(model);
    // There is room for one waiting failure text, so the earlier one is shown before it is
    // overwritten.
    ShowFailureBox(model);  // an earlier failure's box, still waiting, goes first
    CopyBounded(model->FailureBoxText, sizeof model->FailureBoxText, text);
    model->FailureBoxPending = TRUE;
    model->FailureBoxAt = model->Now + (uint64_t)model->Config.FailureBoxDelayMs;
    if (model->Config.FailureBoxDelayMs == 0) ShowFailureBox(model);
    return TRUE;
}

void LoseDevice(CaptureModel* model) {
    if (!model->DeviceConnected) return;
    // Has to happen while the device still counts as connected, or the bytes up to the loss would
    // be missing.
    WriteGrowth(model, model->Now);
    model->DeviceConnected = FALSE;
    if (model->Config.LossEndsRecording && model->RecordState == SimRecording) EndRecording(model);
}

void RestoreDevice(CaptureModel* model) {
    if (model->DeviceConnected) return;
    model->DeviceConnected = TRUE;
    // Skips the time without the device: lost at 2000 with 2000 bytes and back at 5000, the file
    // has 3000 bytes at 6000 at the default rate.
    RebaseGrowth(model);
}

void VanishModel(CaptureModel* model) {
    if (!model->Running) return;
    WriteGrowth(model, model->Now);
    CloseFile(model);  // no rename: the process is gone before it could
    ReleaseHeldFile(model);
    model->RecordState = SimNotRecording;
    model->RenamePending = FALSE;
    model->FailureBoxPending = FALSE;
    model->Running = FALSE;
    model->WindowShown = FALSE;
    model->MainWindow = nullptr;
    for (HWND& control : model->Controls) control = nullptr;
    model->PendingClickCount = 0;
    model->BoxCount = 0;
}

void QuitModel(CaptureModel* model) {
    if (!model->Running) return;
    EndRecording(model);
    // Runs the rename without waiting for RenameAt, and before VanishModel, which would discard
    // it.
    FinishRename(model);
    VanishModel(model);
}

// A further hang during a hang replaces both ends, so ModelHungLong then counts from the new
// start.
void HangModel(CaptureModel* model, uint64_t now, uint32_t milliseconds) {
    if (!model->Running) return;
    AdvanceModel(model, now);  // what was due before the hang still happens
    model->HungFrom = now;
    model->HungUntil = now + milliseconds;
}

// The end is exclusive: at HungUntil itself the instance answers again.
BOOL ModelHung(const CaptureModel* model, uint64_t now) { return model->Running && now < model->HungUntil; }

BOOL ModelHungLong(const CaptureModel* model, uint64_t now) {
    return ModelHung(model, now) && now - model->HungFrom > 5000;
}

// Takes effect at once, but LaunchModel sets the mask afresh from HiddenControls.
void HideModelControl(CaptureModel* model, SimControl control, BOOL hidden) {
    if (control < 0 || control >= SimControlCount) return;
    if (hidden)
        model->Hidden |= 1u << control;
    else
        model->Hidden &= ~(1u << control);
}

void StallFile(CaptureModel* model, BOOL stalled) {
    // Both sides are reduced to true or false, so differing non-zero values count as the same
    // state.
    if ((model->FileStalled != 0) == (stalled != 0)) return;
    if (stalled) {
        WriteGrowth(model, model->Now);
        model->FileStalled = TRUE;
    } else {
        model->FileStalled = FALSE;
        RebaseGrowth(model);  // no burst for the time it stalled
    }
}

void FlapDevice(CaptureModel* model, uint32_t periodMs, uint32_t forMs) {
    if (periodMs == 0 || forMs == 0) {
        // Restores only when a flap was running; a device lost through LoseDevice alone stays
        // lost.
        if (model->Flapping) RestoreDevice(model);
        model->Flapping = FALSE;
        return;
    }
    model->Flapping = TRUE;
    model->FlapPeriodMs = periodMs;
    model->FlapNextAt = model->Now + periodMs;
    model->FlapUntil = model->Now + forMs;
    LoseDevice(model);
}

// Accepts the bounds in either order and clamps both to the cap, so 6000 to 9000 always gives
// 4000. An upper bound of zero returns without advancing the generator.
uint32_t ModelAnswerDelay(CaptureModel* model) {
    uint32_t low = model->Config.AnswerDelayMinMs, high = model->Config.AnswerDelayMaxMs;
    if (low > high) {
        uint32_t swap = low;
        low = high;
        high = swap;
    }
    if (high > SimAnswerDelayCapMs) high = SimAnswerDelayCapMs;
    if (low > high) low = high;
    if (high == 0) return 0;
    // A plain LCG: the same seed gives the same delays in both builds.
    model->AnswerRandom = model->AnswerRandom * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short cycles, so they are shifted out. With
    // bounds 20 and 50 the remainder by 31 is 0 to 30, giving 20 to 50, both ends included.
    return low + (model->AnswerRandom >> 8) % (high - low + 1);
}

// Reserves thread time, so call it once per message. At 1000 with the thread busy until 1200 and a
// delay of 50, the message is done at 1250, and the next one queues behind that.
uint64_t ModelAnswerAt(CaptureModel* model, uint64_t now) {
    uint64_t from = now > model->BusyUntil ? now : model->BusyUntil;
    if (ModelHung(model, from)) from = model->HungUntil;
    model->BusyUntil = from + ModelAnswerDelay(model);
    return model->BusyUntil;
}

BOOL ModelIsWindow(const CaptureModel* model, HWND window) {
    if (!window || !model->Running) return FALSE;
    if (model->BoxCount > 0 && model->Boxes[0].Handle == window) return TRUE;
    return model->WindowShown && (window == model->MainWindow || ModelControlOf(model, window) >= 0);
}

HWND ModelMainWindow(const CaptureModel* model) { return model->WindowShown ? model->MainWindow : nullptr; }

HWND ModelControlHandle(const CaptureModel* model, SimControl control) {
    if (!model->WindowShown || control < 0 || control >= SimControlCount) return nullptr;
    return model->Controls[control];
}

int32_t ModelControlOf(const CaptureModel* model, HWND window) {
    if (!window || !model->WindowShown) return -1;
    for (int c = 0; c < SimControlCount; ++c)
        if (model->Controls[c] == window) return c;
    return -1;
}

int32_t ModelControlId(const CaptureModel* model, SimControl control) {
    if (control < 0 || control >= SimControlCount) return 0;
    return SimControls[control].Id[model->Layout];
}

BOOL ModelControlVisible(const CaptureModel* model, SimControl control) {
    if (!model->WindowShown || control < 0 || control >= SimControlCount) return FALSE;
    // Compares with the model's own clock, so visibility changes as AdvanceModel moves it.
    if (model->Now < model->ControlsShowAt) return FALSE;
    return (model->Hidden & (1u << control)) == 0;
}

BOOL ModelControlEnabled(const CaptureModel* model, SimControl control) {
    if (!model->WindowShown) return FALSE;
    // Still enabled while a start is pending. Hidden controls are not disabled, so clicks reach
    // them.
    if (control == SimRecordButton) return model->RecordState != SimRecording;
    return TRUE;
}

int ModelGetText(const CaptureModel* model, SimControl control, char* text, int size) {
    if (size <= 0) return 0;
    text[0] = 0;
    if (!model->WindowShown || control < 0 || control >= SimControlCount) return 0;
    const char* shown = SimControls[control].Caption;
    if (control == SimFileNameBox) shown = model->FileNameText;
    if (control >= SimStatusBox1 && control <= SimStatusBox4)
        shown = model->DeviceConnected || !(model->Config.LostStatusBoxes & (1u << (control - SimStatusBox1)))
                    ? StatusTexts[control - SimStatusBox1]
                    : "";
    CopyBounded(text, size, shown ? shown : "");
    return (int)strlen(text);
}

BOOL ModelSetText(CaptureModel* model, SimControl control, const char* text) {
    if (!model->WindowShown || control != SimFileNameBox) return FALSE;
    // Refusals are counted before the length test, so an overlong text uses one up as well.
    if (model->Config.FileNameRefusals != 0) {
        if (model->Config.FileNameRefusals > 0) --model->Config.FileNameRefusals;
        return FALSE;
    }
    // 1023 bytes fit and 1024 are refused, leaving the old text in place.
    if (strlen(text) >= sizeof model->FileNameText) return FALSE;  // no room, as an edit control says
    CopyBounded(model->FileNameText, sizeof model->FileNameText, text);
    return TRUE;
}

int ModelGetCheck(const CaptureModel* model, SimControl control) {
    return model->WindowShown && control == SimCamLinkCheckBox && model->CamLinkTicked ? 1 : 0;
}

namespace {

BOOL CanPostClick(const CaptureModel* model, SimControl control) {
    return model->WindowShown && control >= 0 && control < SimControlCount &&
           model->PendingClickCount < SimMaxPendingClicks;
}

}  // namespace

BOOL PostModelClick(CaptureModel* model, SimControl control) {
    // Tested before ModelAnswerAt, so a refused click neither draws a delay nor keeps the thread
    // busy.
    if (!CanPostClick(model, control)) return FALSE;
    return PostModelClickAt(model, control, ModelAnswerAt(model, model->Now));
}

BOOL PostModelClickAt(CaptureModel* model, SimControl control, uint64_t at) {
    if (!CanPostClick(model, control)) return FALSE;
    if (at < model->Now) at = model->Now;
    // In time order, a later post after an earlier one at the same time.
    int32_t i = model->PendingClickCount;
    // Insertion from the back: with clicks at 100 and 200 queued, one at 150 goes between them and
    // one at 200 goes last.
    while (i > 0 && model->PendingClicks[i - 1].At > at) {
        model->PendingClicks[i] = model->PendingClicks[i - 1];
        --i;
    }
    model->PendingClicks[i] = {control, at};
    ++model->PendingClickCount;
    return TRUE;
}

HWND ModelFrontBox(const CaptureModel* model) {
    return model->Running && model->BoxCount > 0 ? model->Boxes[0].Handle : nullptr;
}

// The pointer leads into the front slot, whose text is replaced when the next box moves up.
const char* ModelBoxText(const CaptureModel* model, HWND box) {
    if (!box || !model->Running || model->BoxCount == 0 || model->Boxes[0].Handle != box) return nullptr;
    return model->Boxes[0].Text;
}

BOOL ModelBoxIsAdvice(const CaptureModel* model, HWND box) {
    return ModelBoxText(model, box) && model->Boxes[0].Advice;
}

BOOL CloseModelBox(CaptureModel* model, HWND box) {
    SimMessageBox* shown = BoxOnScreen(model, box);
    if (!shown || shown->Advice) return FALSE;
    // With BoxCloseIgnores at 2, the counts 0 and 1 are ignored and the third request closes the
    // box.
    if (shown->CloseRequests++ < model->Config.BoxCloseIgnores) return TRUE;  // heard, and still there
    const BOOL ends = model->Boxes[0].EndsRecording;
    const BOOL holds = model->Boxes[0].HoldsRecording;
    // Comes before the two follow-ups: ReleaseHeldStart scans the queue and would still find this
    // box holding the start.
    RemoveFrontBox(model);
    if (ends) EndRecording(model);
    if (holds) ReleaseHeldStart(model);
    ShowWindowWhenDue(model);  // the version check's box may have held it back
    return TRUE;
}

BOOL AnswerModelBox(CaptureModel* model, HWND box, int id) {
    SimMessageBox* shown = BoxOnScreen(model, box);
    if (!shown) return FALSE;
    BOOL advice = shown->Advice;
    // An answer by button closes the box at once; BoxCloseIgnores applies to close requests alone.
    BOOL closes = advice ? (id == SimIdYes || id == SimIdNo) : (id == SimIdOk || id == SimIdCancel);
    if (!closes) return FALSE;
    const BOOL ends = model->Boxes[0].EndsRecording;
    const BOOL holds = model->Boxes[0].HoldsRecording;
    RemoveFrontBox(model);
    if (ends) EndRecording(model);
    if (holds) ReleaseHeldStart(model);
    if (advice) {
        // The new box may land behind others already queued. HoldsStart is set by hand because
        // ShowBox sets it for advice boxes only, and it must be in place before the call below.
        model->AdviceAnswer = id;
        // The check has its say before the main window shows; the box just
        // closed leaves room for it.
        if (id == SimIdYes) ShowBox(model, VersionCheckText, FALSE)->HoldsStart = TRUE;
    }
    ShowWindowWhenDue(model);
    return TRUE;
}
