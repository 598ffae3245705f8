// What the tests that start the capture simulator share: its two builds, its
// start-up file, its run-time commands, and ending the processes a test
// started, each by its own handle and within a bound.
#pragma once
#include <windows.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "capturesim/win32/sim_protocol.h"
#include "recorder/capture_app_controls.h"
#include "tests/support/temp_dir.h"

// A build path as Wine sees it: /work/x becomes Z:\work\x.
inline std::string WindowsPath(const char* hostPath) {
    std::string path = std::string("Z:") + hostPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

#if defined(TARVOLIN_SIM_V2) && defined(TARVOLIN_SIM_V3)
inline std::string SimulatorPath(int major) { return WindowsPath(major == 2 ? TARVOLIN_SIM_V2 : TARVOLIN_SIM_V3); }
inline bool HaveSimulator() { return true; }
#else
inline std::string SimulatorPath(int) { return std::string(); }
inline bool HaveSimulator() { return false; }
#endif

#define REQUIRE_SIMULATOR() \
    if (!HaveSimulator()) GTEST_SKIP() << "the simulator's builds are not part of this tree yet"

inline const char AppPathsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\V-Osprin.exe";

inline bool RegisterAppPath(const std::string& exe) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, AppPathsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    LONG set = RegSetValueExA(key, nullptr, 0, REG_SZ, (const BYTE*)exe.c_str(), (DWORD)exe.size() + 1);
    RegCloseKey(key);
    return set == ERROR_SUCCESS;
}
inline void RemoveAppPath() { RegDeleteKeyA(HKEY_LOCAL_MACHINE, AppPathsKey); }

// TARVOLIN_SIM_MODEL=kind runs every simulator these tests start as the kind
// model (KindModel=1), to tell a fault of the recorder from a fault of the
// strict model; anything else leaves the model's strict defaults.
inline bool UseKindSimModel() {
    char value[16] = "";
    DWORD n = GetEnvironmentVariableA("TARVOLIN_SIM_MODEL", value, sizeof value);
    return n > 0 && n < sizeof value && strcmp(value, "kind") == 0;
}

// The simulator's start-up file; keys from sim_protocol.h with decimal values.
inline void WriteSimConfig(const std::string& path, const std::vector<std::pair<const char*, int>>& keys) {
    std::string text = std::string("[") + SimConfigSection + "]\r\n";
    if (UseKindSimModel()) text += std::string(SimKeyKindModel) + "=1\r\n";
    for (auto& key : keys) text += std::string(key.first) + "=" + std::to_string(key.second) + "\r\n";
    TempDir::WriteAll(path, text);
}

// Simulators started from now on (by this process or its children) read path.
inline void UseSimConfig(const std::string& path) { SetEnvironmentVariableA(SimConfigEnvVar, path.c_str()); }

// A run-time command; returns the simulator's answer, or -1 when it did not
// answer within the bound.
inline long SimCommand(HWND sim, int command, const std::string& text = std::string(), UINT timeoutMs = 5000) {
    COPYDATASTRUCT data = {};
    data.dwData = (ULONG_PTR)command;
    data.cbData = (DWORD)text.size();
    data.lpData = (void*)text.data();
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutA(sim, WM_COPYDATA, 0, (LPARAM)&data, SMTO_NORMAL, timeoutMs, &answer)) return -1;
    return (long)answer;
}
inline long SimQuery(HWND sim, int item) { return SimCommand(sim, SimCmdQuery, std::to_string(item)); }

// Ends a process by a handle opened on its id, and waits for it.
inline void EndProcessById(DWORD id) {
    if (!id || id == GetCurrentProcessId()) return;
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    if (!process) return;
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 10000);
    CloseHandle(process);
}

// The process ids of every simulator on the desktop: the owners of its main
// windows, and of its boxes, which may come before a main window (or hold it
// back for good).
inline std::set<DWORD> SimulatorProcesses() {
    std::set<DWORD> ids;
    const char* const classes[] = {CaptureAppClass, "#32770"};
    const char* const titles[] = {nullptr, CaptureAppTitle};
    for (int k = 0; k < 2; ++k) {
        for (HWND w = FindWindowExA(nullptr, nullptr, classes[k], titles[k]); w;
             w = FindWindowExA(nullptr, w, classes[k], titles[k])) {
            DWORD id = 0;
            GetWindowThreadProcessId(w, &id);
            ids.insert(id);
        }
    }
    return ids;
}

// Ends, when it goes out of scope, every simulator that appeared after it
// was made: the ones a test started through the launcher, whose handles the
// launcher closed at once.
class SimulatorsOfTest {
public:
    SimulatorsOfTest() : before_(SimulatorProcesses()) {}
    ~SimulatorsOfTest() { EndNew(); }
    void EndNew() {
        for (DWORD id : SimulatorProcesses())
            if (!before_.count(id)) EndProcessById(id);
    }

private:
    std::set<DWORD> before_;
};

// A process this test started itself, ended by its own handle.
class StartedProcess {
public:
    StartedProcess() = default;
    StartedProcess(const StartedProcess&) = delete;
    StartedProcess& operator=(const StartedProcess&) = delete;
    ~StartedProcess() { End(); }
    bool Start(const std::string& exe, const std::string& commandLine) {
        std::vector<char> line(commandLine.begin(), commandLine.end());
        line.push_back('\0');
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info = {};
        if (!CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
            return false;
        CloseHandle(info.hThread);
        handle_ = info.hProcess;
        id_ = info.dwProcessId;
        return true;
    }
    DWORD Id() const { return id_; }
    HANDLE Handle() const { return handle_; }
    // The exit code, or -1 when it did not end within timeoutMs.
    long WaitExit(DWORD timeoutMs) {
        if (!handle_ || WaitForSingleObject(handle_, timeoutMs) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(handle_, &code);
        return (long)code;
    }
    void End() {
        if (!handle_) return;
        if (WaitForSingleObject(handle_, 0) != WAIT_OBJECT_0) {
            TerminateProcess(handle_, 1);
            WaitForSingleObject(handle_, 10000);
        }
        CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
    DWORD id_ = 0;
};

// The simulator main window of process id once it is titled and shown, as
// the launcher would take it; waits at most timeoutMs.
inline HWND WaitForSimulatorWindow(DWORD id, DWORD timeoutMs) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(50)) {
        for (HWND w = FindWindowExA(nullptr, nullptr, CaptureAppClass, nullptr); w;
             w = FindWindowExA(nullptr, w, CaptureAppClass, nullptr)) {
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            char title[256] = "";
            GetWindowTextA(w, title, sizeof title);
            if (owner == id && strstr(title, CaptureAppTitle) && IsWindowVisible(w)) return w;
        }
    }
    return nullptr;
}

// Every line of a code page 932 text file, without line ends.
inline std::vector<std::string> FileLines(const std::string& path) {
    std::vector<std::string> lines;
    if (!TempDir::Exists(path)) return lines;
    std::string text = TempDir::ReadAll(path);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// A log line's text after its "[yyyy-mm-dd hh:mm:ss] " stamp.
inline std::string LogText(const std::string& line) { return line.size() > 22 ? line.substr(22) : line; }
inline std::vector<std::string> LogTexts(const std::string& path) {
    std::vector<std::string> texts;
    for (auto& line : FileLines(path)) texts.push_back(LogText(line));
    return texts;
}
