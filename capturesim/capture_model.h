// The capture simulator's behaviour: what our stand-in for CaptureApp does, as
// seen through its windows. No windows, no threads and no clock of its own: the
// caller says what time it is (AdvanceModel), sends it what a window would get
// (text, clicks, box answers) and reads back what a window would show. The
// Win32 front end wraps it in real windows; the native recorder tests use it
// directly as their CaptureApp.
//
// Windows are named by opaque handles that the model hands out: small numbers,
// never reused, so a window of an earlier launch stops being a window once that
// launch has ended.
#pragma once
#include <stdint.h>

#include "platform/win32.h"

inline constexpr char SimMainClass[] = "ThunderRT6FormDC";
inline constexpr char SimTitle[] = "Velmor DVビデオキャプチャ";  // main window and every box
inline constexpr char SimBoxClass[] = "#32770";
inline constexpr int SimBoxTextId = 0xFFFF;                      // the box's static text
inline constexpr char SimStaticClass[] = "Static";
inline constexpr char VersionAdviceText[] =
    "新しいバージョンが公開されているかもしれません。\r\n"
    "最新バージョンチェックの実行をお勧めします。\r\n"
    "今すぐチェックしますか?";
// What the version check that Yes runs says; a plain OK box.
inline constexpr char VersionCheckText[] = "最新バージョンを確認できませんでした。";

// Answers a box takes by WM_COMMAND.
inline constexpr int SimIdOk = 1;
inline constexpr int SimIdCancel = 2;
inline constexpr int SimIdYes = 6;
inline constexpr int SimIdNo = 7;

enum SimControl : int32_t {
    SimFileNameBox,
    SimRecordButton,
    SimStopButton,
    SimCamLinkCheckBox,
    SimStatusBox1,
    SimStatusBox2,
    SimStatusBox3,
    SimStatusBox4,
    SimControlCount
};

// The main window's children, in window order, with the id each carries in
// layout 0 (file version 2.x) and layout 1 (3.x and later).
struct SimControlInfo {
    const char* ClassName;
    const char* Caption;  // the window text of buttons and the check box; null for text boxes
    int32_t Id[2];
};
extern const SimControlInfo SimControls[SimControlCount];

inline constexpr int SimPathSize = 1024;     // the file-name box's capacity, terminator included
inline constexpr int SimBoxTextSize = 2048;  // a box's text, terminator included
inline constexpr int SimMaxBoxes = 8;
inline constexpr int SimMaxPendingClicks = 32;
// No single answer takes longer: a slow CaptureApp still pumps its messages
// well within the platform's five-second hung-window test. Longer is a hang.
inline constexpr uint32_t SimAnswerDelayCapMs = 4000;

// How the next launch behaves (the front end reads it from a file beside the
// exe) and the run-time settings the model consults as it goes. Change any of
// it at any time; the start-up items count from the next launch.
//
// The defaults are the strictest CaptureApp the recorder may meet: it may
// rely on the record button disabling within ten seconds of a click and
// coming back when recording has stopped, on the file's short name while
// recording and its full name after a normal stop, on empty status boxes
// meaning the device is gone and on boxes closing by SC_CLOSE, and on nothing
// else. UseKindModel turns every switch below to the gentler ways the model
// had before, for comparing a recorder against both.
struct CaptureModelConfig {
    int32_t FileVersionMajor = 3;  // the executable's major file version; negative: none
    int32_t Layout = -1;           // which ids the controls carry; -1: the one the version selects
    uint32_t StartDelayMs = 0;     // the main window appears this long after the launch
    int32_t LaunchFailures = 0;    // so many launches fail before one succeeds; -1: all fail
    BOOL VersionAdvice = FALSE;    // the advice box comes first; the main window waits for its answer
    BOOL CamLinkTicked = TRUE;     // the camera-link box at start
    uint32_t HiddenControls = 0;   // bit (1 << SimControl) per control created hidden
    uint32_t ControlsDelayMs = 0;  // the controls become visible this long after the main window
    // Run time.
    uint32_t BytesPerSecond = 1000;  // growth of the file being recorded
    int32_t RecordDelayMs = 0;       // from a record click to recording; -1: never starts
    int32_t FileNameRefusals = 0;    // so many WM_SETTEXTs on the file-name box fail; -1: all
    // A recording starts without the device too (its file stays empty until
    // the device is back); FALSE: a click without it does nothing, and a start
    // falling due without it does not start.
    BOOL RecordsWithoutDevice = TRUE;
    // A failure ends the recording at once and its box shows this much later;
    // -1: the box first, and the recording ends as it closes.
    int32_t FailureBoxDelayMs = 0;
    uint32_t RenameDelayMs = 0;     // from a normal stop to the file's full name
    // The stopped file stays open, unshared for deletion, until it is named
    // (as when CaptureApp finishes writing it first): nobody can delete it
    // before.
    BOOL HoldsFileUntilNamed = FALSE;
    int32_t BoxCloseIgnores = 0;    // SC_CLOSEs each box answers but stays on screen for
    BOOL LossEndsRecording = FALSE;  // a device loss ends the recording as a stop does
    uint32_t LostStatusBoxes = 0xF;  // bit n: status box n + 1 goes empty when the device is lost
    // A record click while a start is pending takes the box's name again and
    // starts the delay anew; FALSE: it is ignored.
    BOOL PendingClickRetakesName = TRUE;
    BOOL StopCancelsPendingStart = TRUE;  // FALSE: a stop click while a start is pending is ignored
    BOOL NameReadAtStart = FALSE;  // the name is read from the box as recording begins, not at the click
    // Each message its thread handles for us (a send answered, a posted click
    // taken) costs a delay drawn in [min, max] (at most SimAnswerDelayCapMs)
    // from a generator seeded at each launch. One thread: a message waits for
    // the ones before it.
    uint32_t AnswerDelayMinMs = 0, AnswerDelayMaxMs = 0;
    uint32_t AnswerDelaySeed = 1;
    // So many next record clicks each show a box at once, and the start waits
    // until the box has closed (then the record delay); -1: every click.
    int32_t BoxesAtRecordPress = 0;
    char RecordPressBoxText[SimBoxTextSize] = "DV機器の準備ができていません。";
};

// Every switch above as the kind model had it; the rest stays as it is.
void UseKindModel(CaptureModelConfig* config);

enum SimRecordState : int32_t {
    SimNotRecording,
    SimStartPending,  // record clicked, the device is still starting
    SimRecording,
};

struct SimMessageBox {
    HWND Handle;  // null until it is the box on screen
    BOOL Advice;  // the version-advice box: Yes/No, deaf to SC_CLOSE
    BOOL HoldsStart;  // the main window waits until this box has closed
    BOOL EndsRecording;  // a failure's box: the recording ends as it closes
    BOOL HoldsRecording;  // a record press's box: the pending start waits for its close
    int32_t CloseRequests;  // SC_CLOSEs it has had
    char Text[SimBoxTextSize];
};

struct CaptureModel {
    CaptureModelConfig Config;

    uint64_t Now = 0;             // milliseconds, as the caller counts them
    uintptr_t LastHandle = 0x100;
    BOOL DeviceConnected = TRUE;  // the DV device, which outlives a launch
    BOOL FileStalled = FALSE;     // the disk takes no more bytes; outlives a launch too

    // A flapping device: it toggles every FlapPeriodMs until FlapUntil.
    BOOL Flapping = FALSE;
    uint32_t FlapPeriodMs = 0;
    uint64_t FlapNextAt = 0;
    uint64_t FlapUntil = 0;

    // One running instance, or none.
    BOOL Running = FALSE;
    BOOL WindowShown = FALSE;
    uint64_t ShowAt = 0;
    int32_t Layout = 1;
    int32_t FileVersionMajor = 3;
    HWND MainWindow = nullptr;
    HWND Controls[SimControlCount] = {};
    uint32_t ControlsDelayMs = 0;
    uint64_t ControlsShowAt = 0;  // the controls are invisible before, whatever Hidden says
    uint32_t Hidden = 0;
    BOOL CamLinkTicked = FALSE;
    char FileNameText[SimPathSize] = {};

    // A hung instance answers nothing and handles nothing until HungUntil;
    // what was posted meanwhile waits in its queue.
    uint64_t HungFrom = 0;
    uint64_t HungUntil = 0;

    // CaptureApp's one thread is busy with our messages until BusyUntil.
    uint64_t BusyUntil = 0;
    uint32_t AnswerRandom = 1;  // the delay generator's state

    // Posted clicks, each taken at its time, in that order.
    struct PendingClick {
        SimControl Control;
        uint64_t At;
    };
    PendingClick PendingClicks[SimMaxPendingClicks] = {};
    int32_t PendingClickCount = 0;

    SimMessageBox Boxes[SimMaxBoxes] = {};
    int32_t BoxCount = 0;
    int32_t AdviceAnswer = 0;  // SimIdYes or SimIdNo once the advice box is answered, else 0

    SimRecordState RecordState = SimNotRecording;
    uint64_t RecordStartAt = 0;
    char FullPath[SimPathSize] = {};   // the name the file gets at a normal stop
    char ShortPath[SimPathSize] = {};  // the name it has while recording
    HANDLE File = INVALID_HANDLE_VALUE;
    HANDLE HeldFile = INVALID_HANDLE_VALUE;  // the stopped file, until it is named
    uint64_t BytesWritten = 0;
    uint64_t GrowthFrom = 0;        // time from which the file grows at the configured rate
    uint64_t BytesAtGrowthFrom = 0;
    BOOL FileNamed = FALSE;  // the last recording's file has its full name

    // A stopped recording's file waiting for its full name.
    BOOL RenamePending = FALSE;
    uint64_t RenameAt = 0;
    char RenameFrom[SimPathSize] = {};
    char RenameTo[SimPathSize] = {};

    // A failure's box waiting to show.
    BOOL FailureBoxPending = FALSE;
    uint64_t FailureBoxAt = 0;
    char FailureBoxText[SimBoxTextSize] = {};

    // What happened, for tests.
    int32_t Launches = 0;        // attempts, failed ones included
    int32_t RecordingsStarted = 0;
    int32_t RecordingsStopped = 0;
    int32_t RenameFailures = 0;  // normal stops whose MoveFileA failed
    int32_t WriteFailures = 0;
};

// The path as it is while being recorded: cut at the last dot of its file-name
// part (after the last ':' and '\'), the whole path when that part has no dot.
// Code page 932: the second byte of a double-byte character is never a dot or
// a separator. Returns the length written into out (size bytes).
int ShortRecordingName(const char* path, char* out, int size);

// Lifecycle. A launch at time now either fails (0) or starts an instance; one
// that is still running ends first, as if it had vanished. Then the advice box
// (if configured) is on screen at once, and the main window appears when the
// start delay has passed and that box has been answered.
BOOL LaunchModel(CaptureModel* model, uint64_t now);
// Time passes up to now: what falls due happens in its order (a posted click
// is taken, the window shows, a recording starts, a stopped file gets its
// full name, a failure's box shows, a flapping device goes or comes back),
// clicks first at a tie, and the file grows. A time before the model's own
// changes nothing but the clicks already due.
void AdvanceModel(CaptureModel* model, uint64_t now);

// Faults on command.
BOOL ShowModelMessage(CaptureModel* model, const char* text);  // 0 when not running or full
// As a stop click, at once (a pending start is cancelled); the file gets its
// full name after the rename delay.
void StopRecordingBySelf(CaptureModel* model);
// A failure: a box says why, and the recording (or a pending start) ends as a
// stop does, the box following after FailureBoxDelayMs. With the delay at -1
// the box comes first and a running recording ends only once it is closed.
// 0 when not running or full.
BOOL FailRecording(CaptureModel* model, const char* text);
// The status boxes in LostStatusBoxes go empty and the file stops growing;
// the recording goes on (to resume into the same file when the device is
// back) unless LossEndsRecording. The device outlives launches: it stays lost
// until restored.
void LoseDevice(CaptureModel* model);
void RestoreDevice(CaptureModel* model);
// Exits; the file is closed under its short name, and a stopped file still
// waiting for its full name keeps the short one too.
void VanishModel(CaptureModel* model);
// The user closes the main window: a recording stops normally, the file gets
// its full name at once, and the process exits.
void QuitModel(CaptureModel* model);
// Answers nothing for milliseconds from now: no clicks handled, no window
// shown, no start made and nothing written until then; the recording itself
// is not stopped, and the file grows on from where it was when the hang ends.
void HangModel(CaptureModel* model, uint64_t now, uint32_t milliseconds);
BOOL ModelHung(const CaptureModel* model, uint64_t now);
// Hung for longer than the platform's hung-window test waits (five seconds):
// a bounded send then fails at once instead of waiting out its bound.
BOOL ModelHungLong(const CaptureModel* model, uint64_t now);
void HideModelControl(CaptureModel* model, SimControl control, BOOL hidden);
// A full disk: the file being recorded (or one started meanwhile, which is
// created empty) takes no bytes until the stall ends, and grows from then on
// at its rate, nothing made up for. Nothing else shows it.
void StallFile(CaptureModel* model, BOOL stalled);
// The device goes at once, comes back periodMs later, goes again after as
// long, and so on for forMs from now; then it is connected for good. A zero
// period or span ends a flap now, the device back.
void FlapDevice(CaptureModel* model, uint32_t periodMs, uint32_t forMs);

// Slow answers (AnswerDelayMinMs/MaxMs). The next delay from the generator.
uint32_t ModelAnswerDelay(CaptureModel* model);
// A message handed to the thread at now (after any hang) is done at the time
// returned, which the thread stays busy until.
uint64_t ModelAnswerAt(CaptureModel* model, uint64_t now);

// Windows.
BOOL ModelIsWindow(const CaptureModel* model, HWND window);
HWND ModelMainWindow(const CaptureModel* model);  // null until shown and after the end
HWND ModelControlHandle(const CaptureModel* model, SimControl control);
int32_t ModelControlOf(const CaptureModel* model, HWND window);  // SimControl, or -1
int32_t ModelControlId(const CaptureModel* model, SimControl control);
// Not before the controls delay has passed, nor while hidden.
BOOL ModelControlVisible(const CaptureModel* model, SimControl control);

// What a control shows and takes. Text is WM_GETTEXT: at most size - 1 bytes,
// terminated; returns the length.
BOOL ModelControlEnabled(const CaptureModel* model, SimControl control);
int ModelGetText(const CaptureModel* model, SimControl control, char* text, int size);
// WM_SETTEXT: only the file-name box takes text; it may refuse (configured).
BOOL ModelSetText(CaptureModel* model, SimControl control, const char* text);
int ModelGetCheck(const CaptureModel* model, SimControl control);  // BM_GETCHECK
// A posted button-down/up pair: handled at the next AdvanceModel. 0 when there
// is no main window or the queue is full.
// Record takes the file-name box's text (at the click, or as recording begins
// with NameReadAtStart) and starts after the record delay: the button
// disables and the short-named file is created (a box tells when it cannot
// be), with or without the device (RecordsWithoutDevice). A click while a
// start is pending takes the name again and restarts the delay
// (PendingClickRetakesName); without a name, or while a recording runs, it
// does nothing. Stop ends a recording (closed, record enabled at once, the
// full name after the rename delay) or cancels a pending start
// (StopCancelsPendingStart). The check box toggles. A disabled control
// ignores clicks. With BoxesAtRecordPress a record click shows its box first
// and the start waits for the box to close. The click is taken at
// ModelAnswerAt(model, model->Now): behind the thread's earlier messages.
BOOL PostModelClick(CaptureModel* model, SimControl control);
// The same, taken at the time given (not before the model's own): for a
// caller whose thread has already spent the delay itself.
BOOL PostModelClickAt(CaptureModel* model, SimControl control, uint64_t at);

// Message boxes come one at a time: the front one is on screen, the others
// follow as it closes.
HWND ModelFrontBox(const CaptureModel* model);
const char* ModelBoxText(const CaptureModel* model, HWND box);  // null if not a box on screen
BOOL ModelBoxIsAdvice(const CaptureModel* model, HWND box);
// WM_SYSCOMMAND SC_CLOSE: closes an OK box once it has ignored its first
// BoxCloseIgnores requests (each answered with TRUE all the same); the advice
// box has no close.
BOOL CloseModelBox(CaptureModel* model, HWND box);
// WM_COMMAND with a button id: OK or Cancel close an OK box, Yes or No the advice box.
// Yes runs the version check: its OK box (VersionCheckText) comes next and the
// main window waits for that one too.
BOOL AnswerModelBox(CaptureModel* model, HWND box, int id);
