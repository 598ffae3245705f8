/*
 * Runs a simulator process for a test and talks to it from outside, through an INI file, its
 * window handles and window messages. Settings go in the file beside the exe before the start.
 * After it, the process id kept in SimProcess is what ties a window to this run, so other
 * processes with the same class and title are passed over. Window searches share one enumeration
 * callback, and the timed ones repeat it through a polling loop. SimProcess owns the process
 * handle from StartSim until EndSim.
 */
#include "tests/win32/sim_client.h"

#include <stdio.h>
#include <string.h>

namespace {

struct Search {
    DWORD ProcessId;
    const char* ClassName;
    const char* Title;
    BOOL Exact;  // the whole title, else a part of it
    HWND Found;
};

// Returning TRUE moves on to the next window and FALSE ends the enumeration, so the first match
// wins. The process is compared first, before any text is read.
BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
    Search* search = (Search*)param;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->ProcessId) return TRUE;
    char text[512];
    if (!GetClassNameA(window, text, sizeof text) || strcmp(text, search->ClassName) != 0) return TRUE;
    GetWindowTextA(window, text, sizeof text);
    if (search->Exact ? strcmp(text, search->Title) != 0 : !strstr(text, search->Title)) return TRUE;
    search->Found = window;
    return FALSE;
}

// The result of EnumWindows is not used, because it is FALSE also when the callback stops at a
// match. Found stays null when nothing matched.
HWND FindOwnedTopLevel(DWORD processId, const char* className, const char* title, BOOL exact) {
    Search search = {processId, className, title, exact, nullptr};
    EnumWindows(MatchWindow, (LPARAM)&search);
    return search.Found;
}

// Looks at least once, even with a timeout of 0. A hidden window counts as not found yet.
HWND Poll(const SimProcess& sim, DWORD timeoutMs, HWND (*find)(DWORD)) {
    DWORD start = GetTickCount();
    for (;;) {
        HWND found = find(sim.ProcessId);
        if (found && IsWindowVisible(found)) return found;
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 0x20, 32 ms.
        if (GetTickCount() - start >= timeoutMs) return nullptr;
        // A simulator that has gone will not show anything any more.
        if (sim.Process && WaitForSingleObject(sim.Process, 0) == WAIT_OBJECT_0) return nullptr;
        Sleep(20);
    }
}

BOOL WriteKey(const std::string& path, const char* key, long value) {
    char text[32];
    snprintf(text, sizeof text, "%ld", value);
    return WritePrivateProfileStringA(SimConfigSection, key, text, path.c_str());
}

}  // namespace

std::string SimExePath(const char* path) {
    std::string result = path;
    // Only a leading '/' gets the drive: "C:/x" just becomes "C:\x", and "x/y" becomes "x\y".
    if (!result.empty() && result[0] == '/') result = "Z:" + result;
    for (char& c : result)
        if (c == '/') c = '\\';
    return result;
}

std::string SimConfigPath(const std::string& exe) {
    size_t slash = exe.find_last_of('\\');
    // slash + 1 keeps the backslash, so the file name can be appended directly. exe needs its
    // folder: the profile calls look for a bare file name in the Windows folder.
    std::string folder = slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
    return folder + SimConfigFileName;
}

BOOL WriteSimConfig(const std::string& exe, const CaptureModelConfig& config) {
    std::string path = SimConfigPath(exe);
    DeleteFileA(path.c_str());  // no key of an earlier test stays behind
    BOOL ok = WriteKey(path, SimKeyStartDelayMs, (long)config.StartDelayMs);
    // The write stands before "&& ok", so one failed key does not skip the later ones, yet still
    // makes the result FALSE.
    ok = WriteKey(path, SimKeyVersionAdvice, config.VersionAdvice ? 1 : 0) && ok;
    ok = WriteKey(path, SimKeyCamLinkTicked, config.CamLinkTicked ? 1 : 0) && ok;
    ok = WriteKey(path, SimKeyHiddenControls, (long)config.HiddenControls) && ok;
    ok = WriteKey(path, SimKeyBytesPerSecond, (long)config.BytesPerSecond) && ok;
    ok = WriteKey(path, SimKeyRecordDelayMs, config.RecordDelayMs) && ok;
    ok = WriteKey(path, SimKeyFileNameRefusals, config.FileNameRefusals) && ok;
    ok = WriteKey(path, SimKeyLayout, config.Layout) && ok;
    ok = WriteKey(path, SimKeyControlsDelayMs, (long)config.ControlsDelayMs) && ok;
    ok = WriteKey(path, SimKeyRecordsWithoutDevice, config.RecordsWithoutDevice ? 1 : 0) && ok;
    ok = WriteKey(path, SimKeyFailureBoxDelayMs, config.FailureBoxDelayMs) && ok;
    ok = WriteKey(path, SimKeyRenameDelayMs, (long)config.RenameDelayMs) && ok;
    ok = WriteKey(path, SimKeyHoldsFileUntilNamed, config.HoldsFileUntilNamed ? 1 : 0) && ok;
    ok = WriteKey(path, SimKeyBoxCloseIgnores, config.BoxCloseIgnores) && ok;
    ok = WriteKey(path, SimKeyLossEndsRecording, config.LossEndsRecording ? 1 : 0) && ok;
    ok = WriteKey(path, SimKeyLostStatusBoxes, (long)config.LostStatusBoxes) && ok;
    ok = WriteKey(path, SimKeyPendingClickRetakesName, config.PendingClickRetakesName ? 1 : 0) && ok;
    ok = WriteKey(path, SimKeyStopCancelsPendingStart, config.StopCancelsPendingStart ? 1 : 0) && ok;
    ok = WriteKey(path, SimKeyNameReadAtStart, config.NameReadAtStart ? 1 : 0) && ok;
    ok = WriteKey(path, SimKeyAnswerDelayMinMs, (long)config.AnswerDelayMinMs) && ok;
    ok = WriteKey(path, SimKeyAnswerDelayMaxMs, (long)config.AnswerDelayMaxMs) && ok;
    ok = WriteKey(path, SimKeyAnswerDelaySeed, (long)config.AnswerDelaySeed) && ok;
    ok = WriteKey(path, SimKeyBoxesAtRecordPress, config.BoxesAtRecordPress) && ok;
    // The profile calls may cache; the simulator must see the file as written.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
    return ok;
}

void RemoveSimConfig(const std::string& exe) {
    std::string path = SimConfigPath(exe);
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
    DeleteFileA(path.c_str());
}

BOOL StartSim(const std::string& exe, SimProcess* sim) {
    char application[MAX_PATH];
    // Leaves room for the terminator: 259 characters pass, 260 are refused instead of being cut to
    // another path.
    if (exe.size() >= sizeof application) return FALSE;
    snprintf(application, sizeof application, "%s", exe.c_str());
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(application, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return FALSE;
    // Only the process handle is kept. On failure sim is left untouched; on success its old values
    // are overwritten, so an earlier run has to be ended first.
    CloseHandle(process.hThread);
    sim->Process = process.hProcess;
    sim->ProcessId = process.dwProcessId;
    return TRUE;
}

BOOL WaitSimExit(const SimProcess& sim, DWORD timeoutMs) {
    return sim.Process && WaitForSingleObject(sim.Process, timeoutMs) == WAIT_OBJECT_0;
}

void EndSim(SimProcess* sim, DWORD graceMs) {
    if (!sim->Process) return;
    if (WaitForSingleObject(sim->Process, 0) != WAIT_OBJECT_0) {
        HWND main = FindSimMainWindow(sim->ProcessId);
        // Posted, not sent, so a simulator that has stopped answering cannot block the test here.
        if (main) PostMessageA(main, WM_CLOSE, 0, 0);
        // Without a main window there is nothing to ask, so graceMs is not waited out.
        if (!main || WaitForSingleObject(sim->Process, graceMs) != WAIT_OBJECT_0) {
            TerminateProcess(sim->Process, 1);
            // TerminateProcess returns before the process is gone. With the default grace the
            // waits add up to at most 3000 + 5000 ms.
            WaitForSingleObject(sim->Process, 5000);
        }
    }
    CloseHandle(sim->Process);
    // Cleared so that a second EndSim returns at once and WaitSimExit gives FALSE.
    sim->Process = nullptr;
    sim->ProcessId = 0;
}

HWND FindSimMainWindow(DWORD processId) { return FindOwnedTopLevel(processId, SimMainClass, SimTitle, FALSE); }

HWND FindSimBox(DWORD processId) { return FindOwnedTopLevel(processId, SimBoxClass, SimTitle, TRUE); }

HWND WaitSimMainWindow(const SimProcess& sim, DWORD timeoutMs) { return Poll(sim, timeoutMs, FindSimMainWindow); }

HWND WaitSimBox(const SimProcess& sim, DWORD timeoutMs) { return Poll(sim, timeoutMs, FindSimBox); }

LRESULT SimCommand(HWND mainWindow, int command, const char* text, DWORD timeoutMs) {
    COPYDATASTRUCT data = {};
    data.dwData = (ULONG_PTR)command;
    // The terminator is not counted: "text" sends 4 bytes, so the receiver has to go by cbData.
    data.cbData = text ? (DWORD)strlen(text) : 0;
    data.lpData = (void*)text;
    DWORD_PTR result = 0;
    // The system copies the bytes to the other process, and the text need only last for this call.
    if (!SendMessageTimeoutA(mainWindow, WM_COPYDATA, 0, (LPARAM)&data, SMTO_NORMAL, timeoutMs, &result))
        return -1;
    return (LRESULT)result;
}

// The item travels as decimal text: 12 is sent as the two bytes "12".
LRESULT SimQuery(HWND mainWindow, int item, DWORD timeoutMs) {
    char text[16];
    snprintf(text, sizeof text, "%d", item);
    return SimCommand(mainWindow, SimCmdQuery, text, timeoutMs);
}
