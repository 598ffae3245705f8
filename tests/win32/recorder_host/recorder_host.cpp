// A stand-in for Tarvolin's main window, for tests only: it runs the real
// recorder loop against the real clock and the real CaptureApp port, keeps a
// reservation list file, and writes every UI effect as a line, so that a
// recording can be exercised under Wine without the main window.
//
//   recorder_host.exe --list PATH --effects PATH --folder DIR\ --name NAME
//                     [--serial] [--track-size] [--uncheck-camlink] [--no-log]
//                     [--max-seconds N]
//
// The test ends it with the event NAME.stop and cuts a recording short with
// NAME.abort. Effect lines (code page 932): "title TEXT", "tray TEXT",
// "refresh I", "deselect I", "abort 0|1", "editor 0|1", "launch HWND PID",
// "click ID TICKS" (local time as FILETIME ticks), "awake 0|1 STATE" (the
// thread's execution state read back after the request or release, in hex),
// "stopped". Exit code 0
// after a clean stop, 2 for bad arguments, 3 when the recorder did not wind
// up in time.
#include <windows.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>
#include <string>

#include "captureapp/capture_app_port.h"
#include "captureapp/real_clock.h"
#include "captureapp/real_system.h"
#include "recorder/capture_app_state.h"
#include "recorder/recorder_loop.h"
#include "recorder/recorder_state.h"
#include "reservations/list_file.h"
#include "reservations/reservation_table.h"
#include "settings/event_log.h"
#include "settings/options.h"
#include "settings/settings_store.h"

namespace {

FILE* Effects = nullptr;
std::mutex EffectsLock;
CaptureAppPort Real;

void Effect(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Effect(const char* format, ...) {
    std::lock_guard<std::mutex> guard(EffectsLock);
    if (!Effects) return;
    va_list args;
    va_start(args, format);
    vfprintf(Effects, format, args);
    va_end(args);
    fputs("\n", Effects);
    fflush(Effects);
}

unsigned long long LocalTicks() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    FILETIME time;
    SystemTimeToFileTime(&now, &time);
    return ((unsigned long long)time.dwHighDateTime << 32) | time.dwLowDateTime;
}

void RefreshRow(void*, int32_t index) { Effect("refresh %ld", (long)index); }
void DeselectRow(void*, int32_t index) { Effect("deselect %ld", (long)index); }
void EnableAbortButton(void*, BOOL enable) { Effect("abort %d", enable ? 1 : 0); }
BOOL IsChangeEnabled(void*) { return TRUE; }
void EnableEditorFields(void*, BOOL enable) { Effect("editor %d", enable ? 1 : 0); }
void SetTitle(void*, const char* text) { Effect("title %s", text); }
BOOL IsMainWindowVisible(void*) { return TRUE; }
void SetTrayTip(void*, const char* text) { Effect("tray %s", text); }

// The real port, with the launches and clicks noted for the tests.
BOOL NotedClick(void* context, HWND parent, const char* className, const char* windowText, int id, int x,
                int y) {
    unsigned long long at = LocalTicks();
    BOOL clicked = Real.ClickControl(context, parent, className, windowText, id, x, y);
    if (clicked) Effect("click %d %llu", id, at);
    return clicked;
}

HWND NotedLaunch(void* context, const char* title, const char* className, const char* exeName) {
    HWND window = Real.LaunchCaptureApp(context, title, className, exeName);
    DWORD process = 0;
    if (window) GetWindowThreadProcessId(window, &process);
    Effect("launch %08lX %lu", (unsigned long)(ULONG_PTR)window, (unsigned long)process);
    return window;
}

SystemPort RealSystem;

// The real request or release, and the execution state it left (a call
// without ES_CONTINUOUS changes nothing and returns the state).
void NotedRequireSystem(void* context, BOOL required) {
    RealSystem.RequireSystem(context, required);
    Effect("awake %d %08lX", required ? 1 : 0, (unsigned long)SetThreadExecutionState(0));
}

RecorderPorts Ports;

DWORD WINAPI RecorderThread(LPVOID) {
    RunRecorder(&Ports);
    return 0;
}

struct Arguments {
    std::string List, EffectsPath, Folder, Name;
    bool Serial = false, TrackSize = false, UncheckCamLink = false, Log = true;
    DWORD MaxSeconds = 600;
};

bool ParseArguments(int argc, char** argv, Arguments* out) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "--list" && hasValue) out->List = argv[++i];
        else if (a == "--effects" && hasValue) out->EffectsPath = argv[++i];
        else if (a == "--folder" && hasValue) out->Folder = argv[++i];
        else if (a == "--name" && hasValue) out->Name = argv[++i];
        else if (a == "--max-seconds" && hasValue) out->MaxSeconds = (DWORD)strtoul(argv[++i], nullptr, 10);
        else if (a == "--serial") out->Serial = true;
        else if (a == "--track-size") out->TrackSize = true;
        else if (a == "--uncheck-camlink") out->UncheckCamLink = true;
        else if (a == "--no-log") out->Log = false;
        else return false;
    }
    return !out->List.empty() && !out->EffectsPath.empty() && !out->Folder.empty() && !out->Name.empty();
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (!ParseArguments(argc, argv, &args)) {
        fprintf(stderr, "recorder_host: bad arguments\n");
        return 2;
    }
    Effects = fopen(args.EffectsPath.c_str(), "ab");
    if (!Effects) return 2;

    HANDLE stop = CreateEventA(nullptr, FALSE, FALSE, (args.Name + ".stop").c_str());
    HANDLE abort = CreateEventA(nullptr, FALSE, FALSE, (args.Name + ".abort").c_str());
    if (!stop || !abort) return 2;

    // Settings and log in the test's folder, not beside this program.
    OverrideProgramFolder(args.Folder.c_str());
    SequenceNaming = args.Serial ? 1 : 0;
    TrackFileSize = args.TrackSize ? 1 : 0;
    UncheckCamLink = args.UncheckCamLink ? 1 : 0;
    LogEnabled = args.Log ? 1 : 0;

    char quoted[400];
    snprintf(quoted, sizeof quoted, "\"%s\"", args.List.c_str());
    SetReservationListPath(quoted);
    if (!LoadReservationList()) Effect("list-load-failed");

    Real = RealCaptureAppPort();
    Ports.Clock = RealClockPort();
    Ports.CaptureApp = Real;
    Ports.CaptureApp.ClickControl = NotedClick;
    Ports.CaptureApp.LaunchCaptureApp = NotedLaunch;
    RealSystem = RealSystemPort();
    Ports.System = RealSystem;
    Ports.System.RequireSystem = NotedRequireSystem;
    Ports.Ui = UiPort{nullptr,  RefreshRow, DeselectRow,         EnableAbortButton, IsChangeEnabled,
                      EnableEditorFields, SetTitle,   IsMainWindowVisible, SetTrayTip, nullptr, nullptr};

    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, RecorderThread, nullptr, CREATE_SUSPENDED, &id);
    if (!thread) return 2;
    RecorderThreadId = id;
    ResumeThread(thread);

    HANDLE events[2] = {stop, abort};
    DWORD started = GetTickCount();
    for (;;) {
        DWORD left = args.MaxSeconds * 1000 - (GetTickCount() - started);
        if ((int32_t)left <= 0) break;
        DWORD which = WaitForMultipleObjects(2, events, FALSE, left);
        if (which == WAIT_OBJECT_0 + 1) {
            AbortRequested = 1;
            Effect("aborted");
            continue;
        }
        break;  // stop, or out of time
    }

    // The exit sequence: the recording is wound up first.
    StopRequested = 1;
    int code = 0;
    if (WaitForSingleObject(thread, 120000) != WAIT_OBJECT_0 || RecorderThreadId != 0) code = 3;
    CloseHandle(thread);
    if (code == 0) {
        if (!SaveReservationList()) Effect("list-save-failed");
        CloseReservationList();
    }
    CloseLog();
    Effect("stopped %d", code);
    fclose(Effects);
    Effects = nullptr;
    return code;
}
