// Driving the capture simulator (V-Osprin.exe) from a test: its start-up file,
// its start and end, finding its windows, and run-time commands.
//
//   SimProcess sim;
//   CaptureModelConfig config;              // the model's defaults
//   config.RecordDelayMs = 500;
//   WriteSimConfig(exe, config);            // before the start; the exe reads it once
//   StartSim(exe, &sim);                    // CreateProcessA, no command line
//   HWND main = WaitSimMainWindow(sim, 10000);
//   SimCommand(main, SimCmdShowMessage, "text");
//   EndSim(&sim);                           // by its own handle, always bounded
//   RemoveSimConfig(exe);
//
// Every wait takes a bound in milliseconds. Paths are Windows-form; SimExePath
// turns a Unix path (as CMake knows the build tree) into one.
#pragma once
#include <windows.h>

#include <string>

#include "capturesim/capture_model.h"
#include "capturesim/win32/sim_protocol.h"

struct SimProcess {
    HANDLE Process = nullptr;
    DWORD ProcessId = 0;
};

// "/work/x/V-Osprin.exe" -> "Z:\work\x\V-Osprin.exe"; a Windows path as it is.
std::string SimExePath(const char* path);

// The start-up file beside the exe: every key of the protocol, from config
// (FileVersionMajor and LaunchFailures have no key: the version is the exe's;
// RecordPressBoxText has none, its command sets it; StallFile is the disk's
// state, not config, and is left out).
BOOL WriteSimConfig(const std::string& exe, const CaptureModelConfig& config);
void RemoveSimConfig(const std::string& exe);
std::string SimConfigPath(const std::string& exe);

// Starts the exe as the launcher does. FALSE when it could not be started.
BOOL StartSim(const std::string& exe, SimProcess* sim);
// Asks it to close (WM_CLOSE to its main window: a recording stops normally),
// and ends it by its handle if it is still there after graceMs. Closes the
// handle. Safe on a SimProcess that never started or has ended.
void EndSim(SimProcess* sim, DWORD graceMs = 3000);
// TRUE when the process has ended within timeoutMs.
BOOL WaitSimExit(const SimProcess& sim, DWORD timeoutMs);

// The process's main window ("ThunderRT6FormDC", titled with CaptureApp's
// title once its controls exist), visible or not; null if none.
HWND FindSimMainWindow(DWORD processId);
// The process's top-level "#32770" window titled exactly as CaptureApp's boxes.
HWND FindSimBox(DWORD processId);
// The same, polled every 20 ms until found and shown, or timeoutMs has passed:
// a window may be found before it is on screen.
HWND WaitSimMainWindow(const SimProcess& sim, DWORD timeoutMs);
HWND WaitSimBox(const SimProcess& sim, DWORD timeoutMs);

// Sends a command (WM_COPYDATA) and returns its result; -1 when the window
// did not answer within timeoutMs.
LRESULT SimCommand(HWND mainWindow, int command, const char* text = nullptr, DWORD timeoutMs = 5000);
// SimCommand(SimCmdQuery) for one item.
LRESULT SimQuery(HWND mainWindow, int item, DWORD timeoutMs = 5000);
