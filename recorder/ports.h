// RecorderThread reaches the world only through these four ports, so that the
// same loop runs in the real program (ports over real windows), in the Wine
// tests (real windows, the real simulator) and in the native tests (a
// simulated clock, a simulated CaptureApp and recorded UI effects).
#pragma once
#include <stdint.h>

#include "platform/win32.h"

// Local wall-clock time and the waits inside a tick.
struct ClockPort {
    void* Context;
    void (*GetLocalTime)(void* context, SYSTEMTIME* now);
    void (*Sleep)(void* context, DWORD milliseconds);
    DWORD (*GetTickCount)(void* context);
    // The tick's own sleep: Sleep, but over as soon as EndTickWait is called
    // during it, or at once when it was called since the last one. Both may
    // be null: the tick then sleeps through Sleep and is never cut short.
    void (*WaitForTick)(void* context, DWORD milliseconds);
    void (*EndTickWait)(void* context);  // any thread
};

// What the recorder does to CaptureApp's windows. Handles are CaptureApp's
// windows (or the simulator's stand-ins for them); null means none.
//
// CaptureApp is another process and may stop answering. Nothing here waits
// on it for more than a few seconds, and whatever has to ask CaptureApp says
// so when it got no answer (-1, or FALSE), so that a hung CaptureApp is never
// taken for an empty box or a lost device.
struct CaptureAppPort {
    void* Context;
    // The next top-level "#32770" window titled exactly "Velmor DVビデオキャプチャ"
    // after `after` (null: the first), or null.
    HWND (*FindMessageBox)(void* context, HWND after);
    // The text of the box's control 0xFFFF, at most size - 1 bytes, terminated;
    // its length, or -1 when the box did not answer.
    int (*GetMessageBoxText)(void* context, HWND box, char* text, int size);
    // WM_SYSCOMMAND with SC_CLOSE; FALSE when the box did not answer.
    BOOL (*CloseMessageBox)(void* context, HWND box);
    BOOL (*IsWindow)(void* context, HWND window);
    // Whether the window's thread answers: the platform's hung-window test
    // and one bounded message. FALSE for a CaptureApp that does not respond.
    BOOL (*IsAnswering)(void* context, HWND window);
    // A visible descendant of parent with this class and id (no window text, no point).
    HWND (*FindControl)(void* context, HWND parent, const char* className, int id);
    BOOL (*IsWindowEnabled)(void* context, HWND control);
    // WM_GETTEXT into text (size bytes); the length read, or -1 when the
    // control did not answer (text is then empty).
    int (*GetControlText)(void* context, HWND control, char* text, int size);
    // BM_GETCHECK; -1 when the control did not answer.
    int (*GetCheck)(void* context, HWND control);
    // Finds the control as FindControl does (and by its window text when one
    // is given) and posts a click at x, y; 1 when it was found.
    BOOL (*ClickControl)(void* context, HWND parent, const char* className, const char* windowText,
                         int id, int x, int y);
    // Enters the output path into FileNameBox; 1 when the box holds it.
    BOOL (*SetCaptureFileName)(void* context, const char* path);
    // Starts CaptureApp and waits for its main window; sets CaptureAppWindow
    // and CaptureAppLayout and returns the window, or null.
    HWND (*LaunchCaptureApp)(void* context, const char* title, const char* className, const char* exeName);
    // Whether the window's process refuses our messages, as a process running
    // elevated (as administrator) refuses those of one that is not: sends and
    // posts to it fail at once with ERROR_ACCESS_DENIED. Such a CaptureApp
    // can be seen but not driven. May be null: nothing refuses.
    BOOL (*RefusesMessages)(void* context, HWND window);
    // Whether the latest LaunchCaptureApp that yielded null failed because
    // the executable must run elevated (CreateProcess: ERROR_ELEVATION_REQUIRED),
    // which no other choice of executable would mend. May be null: never.
    BOOL (*LaunchNeededElevation)(void* context);
};

struct OccurrenceFiles;

// Effects on the UI thread's windows, each sent and waited for.
struct UiPort {
    void* Context;
    void (*RefreshRow)(void* context, int32_t index);        // LVM_UPDATE
    void (*DeselectRow)(void* context, int32_t index);       // LVM_SETITEMSTATE, state 0, LVIS_SELECTED
    void (*EnableAbortButton)(void* context, BOOL enable);   // control 1007
    BOOL (*IsChangeEnabled)(void* context);                  // control 1005
    void (*EnableEditorFields)(void* context, BOOL enable);
    void (*SetTitle)(void* context, const char* text);       // SetWindowTextA on MainWindow
    BOOL (*IsMainWindowVisible)(void* context);
    void (*SetTrayTip)(void* context, const char* text);     // SetTrayIcon
    // Tells the user of an event (a NoticeKind, recorder/user_notice.h) with
    // a code-page-932 text; hands it on and never waits. May be null.
    void (*Notify)(void* context, int32_t kind, const char* text);
    // The hold on a session end (recorder/recording_hold.h) was taken, went
    // from the lead to the recording, or was let go; the new one is
    // published already. Hands it on and never waits. May be null.
    void (*HoldChanged)(void* context);
    // An occurrence that wrote files has its outcome written: the files
    // (struct OccurrenceFiles, recorder/after_recording.h), valid only for
    // the call; for the program the user runs after each recording. Copies
    // what it needs and never waits. May be null.
    void (*RecordingDone)(void* context, const OccurrenceFiles* files);
};

// The machine the recording runs on. Any call may be null (a host that
// has none): the recorder then goes without it.
struct SystemPort {
    void* Context;
    // SetThreadExecutionState on RecorderThread: ES_CONTINUOUS |
    // ES_SYSTEM_REQUIRED while required, ES_CONTINUOUS alone once released.
    void (*RequireSystem)(void* context, BOOL required);
    // The bytes available to the user on the disk that holds folder; FALSE
    // when that cannot be told.
    BOOL (*GetFreeBytes)(void* context, const char* folder, uint64_t* bytes);
    // Creates one folder, whose parent is there (CreateDirectoryA); FALSE
    // with the system's error code in error when it was not made.
    BOOL (*CreateFolder)(void* context, const char* folder, DWORD* error);
    // Deletes a recording of the history that still has these bytes and
    // that no one holds open (DeleteRecordingFile, recorder/space_floor.h);
    // a RecordingDeletion. Null: the recorder never deletes.
    int (*DeleteRecording)(void* context, const char* path, uint64_t bytes);
};

struct RecorderPorts {
    ClockPort Clock;
    CaptureAppPort CaptureApp;
    UiPort Ui;
    SystemPort System;
};
