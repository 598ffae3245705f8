#include "captureapp/launcher.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "captureapp/capture_app_messages.h"
#include "captureapp/capture_app_text.h"
#include "captureapp/window_search.h"
#include "recorder/capture_app_state.h"
#include "recorder/recorder_state.h"
#include "settings/event_log.h"
#include "settings/options.h"

HWND LauncherOwner = nullptr;
AppPathsKeyOpener OpenAppPathsKey = RegOpenKeyExA;

namespace {

// ERROR_ELEVATION_REQUIRED, which the headers for the systems we build for
// do not have.
const DWORD ElevationRequiredError = 740;

BOOL NeededElevation = FALSE;

DWORD CreateCaptureAppProcess(char* application) {
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    memset(&process, 0, sizeof process);
    if (!CreateProcessA(application, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return 0;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return process.dwProcessId;
}

}  // namespace

DWORD (*StartCaptureAppProcess)(char* application) = CreateCaptureAppProcess;

namespace {

const char AppPathsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\%s";
const char MessageBoxClass[] = "#32770";
const char AdviceBoxLinePrefix[] = "メッセージ / ";
const int MessageTextId = 0xFFFF;
const WPARAM AdviceBoxNoButton = 7;
const DWORD ChooserFlags = 0x00201804;  // long names, file and path must exist, no read-only box
const DWORD ChooserFileSize = 260;
const DWORD PollMs = 100;
const int WaitCycles = 300;
const size_t LogLineSize = 1024;

// The App Paths key's default value, in the registry view that view selects
// (0: this process's own), into CaptureAppPath; 0 when the key or its value
// cannot be read.
BOOL ReadRegisteredPath(const char* exeName, REGSAM view) {
    char key[SettingsPathSize];
    int n = snprintf(key, sizeof key, AppPathsKey, exeName);
    if (n <= 0 || (size_t)n >= sizeof key) return FALSE;
    HKEY opened;
    if (OpenAppPathsKey(HKEY_LOCAL_MACHINE, key, 0, KEY_READ | view, &opened) != ERROR_SUCCESS) return FALSE;
    DWORD size = (DWORD)CaptureAppPathSize;
    LONG read = RegQueryValueExA(opened, nullptr, nullptr, nullptr, (BYTE*)CaptureAppPath, &size);
    RegCloseKey(opened);
    if (read != ERROR_SUCCESS) {
        CaptureAppPath[0] = '\0';
        return FALSE;
    }
    // A stored value need not carry its terminator.
    CaptureAppPath[size < CaptureAppPathSize ? size : CaptureAppPathSize - 1] = '\0';
    return TRUE;
}

void ReadStoredPath(const char* exeName) {
    // The row's default is its own buffer: empty it, so that a missing key
    // yields no path rather than a left-over one.
    CaptureAppPath[0] = '\0';
    SettingsTable[PathRow].Key = exeName;
    ReadSetting(&SettingsTable[PathRow]);
}

// Asks the user for the executable. 1 with the choice in CaptureAppPath.
BOOL ChooseExecutable(const char* title, const char* exeName) {
    // One filter entry, "title\0exeName\0", and the list's closing "\0".
    char filter[2 * SettingsPathSize + 3];
    size_t titleLength = strlen(title);
    size_t nameLength = strlen(exeName);
    if (titleLength + nameLength + 3 > sizeof filter) return FALSE;
    memset(filter, 0, sizeof filter);
    memcpy(filter, title, titleLength);
    memcpy(filter + titleLength + 1, exeName, nameLength);

    CaptureAppPath[0] = '\0';
    OPENFILENAMEA chooser;
    memset(&chooser, 0, sizeof chooser);
    chooser.lStructSize = sizeof chooser;
    chooser.hwndOwner = LauncherOwner;
    chooser.lpstrFilter = filter;
    chooser.nFilterIndex = 1;
    chooser.lpstrFile = CaptureAppPath;
    chooser.nMaxFile = ChooserFileSize;
    chooser.lpstrTitle = CaptureAppChooserTitle;
    chooser.Flags = ChooserFlags;
    if (!GetOpenFileNameA(&chooser)) {
        CaptureAppPath[0] = '\0';
        return FALSE;
    }
    return TRUE;
}

BOOL FileExists(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Starts CaptureAppPath with no command line; its process id, or 0.
DWORD StartExecutable() {
    // The path goes through a buffer of MAX_PATH bytes. A longer one (only the
    // registry or a hand-edited settings file can hold one) would start a
    // program cut from its name, so it counts as not startable.
    SetLastError(0);
    char application[MAX_PATH];
    size_t length = strlen(CaptureAppPath);
    if (length >= sizeof application) return 0;
    memcpy(application, CaptureAppPath, length + 1);
    return StartCaptureAppProcess(application);
}

void ReplaceLineBreaks(char* text) {
    for (; *text; ++text)
        if (*text == '\r' || *text == '\n') *text = ' ';
}

// VersionAdviceBox, CaptureApp's advice to run its latest-version check, when
// it shows: logged, then answered No until it has gone. Yes would start the
// check, which is not ours to start.
void AnswerVersionAdviceBox(const char* title) {
    HWND box = FindCaptureAppWindow(nullptr, MessageBoxClass, title);
    if (!box || !FindControl(box, "static", VersionAdviceBoxNeedle, 0, 0, 0, TRUE)) return;

    char line[LogLineSize];
    int prefix = snprintf(line, sizeof line, "%s", AdviceBoxLinePrefix);
    if (prefix < 0 || (size_t)prefix >= sizeof line) return;
    HWND text = GetDlgItem(box, MessageTextId);
    size_t room = sizeof line - (size_t)prefix;
    // A box of a copy running as administrator (the one just started is
    // not) takes nothing from us: it is neither read, logged nor answered,
    // and answering it would go on until the user closes it. The recorder's
    // watch says once that it is there.
    if (CaptureAppRefuses(box)) return;
    if (ReadCaptureAppText(text, SentText, line + prefix, (int)room) < 0) line[prefix] = '\0';
    ReplaceLineBreaks(line);
    SYSTEMTIME now;
    GetLocalTime(&now);
    WriteLogLine(&now, line);

    while (IsWindow(box) && !StopRequested) {
        if (!SendToCaptureApp(box, WM_COMMAND, AdviceBoxNoButton, 0, nullptr) && CaptureAppRefuses(box)) return;
        Sleep(PollMs);
    }
}

// Waits for the started process's main window into CaptureAppWindow; 0 when
// it did not show within the wait cycles, or the stop was requested.
BOOL WaitForMainWindow(const char* title, const char* className, DWORD processId) {
    int passOver = 0;
    int cycles = 0;
    for (;;) {
        CaptureAppWindow = FindTopLevelWindow(title, className, passOver, FALSE);
        if (CaptureAppWindow) {
            DWORD owner = 0;
            GetWindowThreadProcessId(CaptureAppWindow, &owner);
            if (owner == processId) return TRUE;
            // Another process's copy, such as one the user started.
            ++passOver;
            continue;
        }
        AnswerVersionAdviceBox(title);
        if (StopRequested || ++cycles >= WaitCycles) return FALSE;
        Sleep(PollMs);
        passOver = 0;
    }
}

// 0 for an executable whose major file version is below 3, else 1.
void SetLayoutFromVersion() {
    CaptureAppLayout = 1;
    DWORD unused = 0;
    DWORD size = GetFileVersionInfoSizeA(CaptureAppPath, &unused);
    void* data = malloc((size_t)size + 16);
    if (!data) return;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    if (size && GetFileVersionInfoA(CaptureAppPath, 0, size, data) &&
        VerQueryValueA(data, "\\", (void**)&fixed, &fixedSize) && fixed && fixedSize >= sizeof *fixed &&
        HIWORD(fixed->dwFileVersionMS) < 3)
        CaptureAppLayout = 0;
    free(data);
}

}  // namespace

BOOL LaunchNeededElevation(void) { return NeededElevation; }

HWND LaunchCaptureApp(const char* title, const char* className, const char* exeName) {
    // On 64-bit Windows this 32-bit program sees the 32-bit view of the key,
    // and a 64-bit installer registers in the other one. (32-bit Windows has
    // one view and ignores the flag: the same key is read twice.)
    if (!ReadRegisteredPath(exeName, 0) && !ReadRegisteredPath(exeName, KEY_WOW64_64KEY)) ReadStoredPath(exeName);
    CaptureAppWindow = nullptr;
    NeededElevation = FALSE;
    for (;;) {
        // Checked before every start and every question to the user: the
        // program is exiting, and a window found now would not be used.
        if (StopRequested) {
            CaptureAppWindow = nullptr;
            break;
        }
        if (!CaptureAppPath[0]) {
            if (!ChooseExecutable(title, exeName)) break;
            // Kept even if the start below fails.
            SettingsTable[PathRow].Key = exeName;
            WriteSetting(&SettingsTable[PathRow]);
        }
        if (!FileExists(CaptureAppPath)) {
            CaptureAppPath[0] = '\0';
            continue;
        }
        DWORD processId = StartExecutable();
        if (!processId) {
            // Set to run as administrator, which a process that is not
            // elevated cannot start: another executable is no answer, and
            // asking for one on every tick would keep the chooser up. The
            // path stays, for the next launch finds it the same way.
            if (GetLastError() == ElevationRequiredError) {
                NeededElevation = TRUE;
                break;
            }
            CaptureAppPath[0] = '\0';
            continue;
        }
        if (WaitForMainWindow(title, className, processId)) break;
        CaptureAppPath[0] = '\0';
    }
    SetLayoutFromVersion();
    return CaptureAppWindow;
}

namespace {

BOOL CALLBACK CancelIfChooser(HWND window, LPARAM) {
    char className[8] = "";
    char caption[sizeof CaptureAppChooserTitle + 1] = "";
    if (GetClassNameA(window, className, sizeof className) && strcmp(className, MessageBoxClass) == 0 &&
        GetWindowTextA(window, caption, sizeof caption) && strcmp(caption, CaptureAppChooserTitle) == 0)
        PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}

}  // namespace

void CancelCaptureAppChooser(DWORD threadId) {
    if (threadId) EnumThreadWindows(threadId, CancelIfChooser, 0);
}
