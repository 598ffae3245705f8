// The two ways Windows brings Tarvolin back with nobody at the keyboard: the
// value under the user's Run key that starts it at sign-in (the tray menu's
// "Windowsの起動時にTarvolinを起動する"), and the registration with the
// system's application restart, so that a PC Windows restarted for an update
// has it running again. Both start it with this run's list.
//
// One value name for every copy: a copy chosen in the menu takes the value
// over from another, so that two copies never start together and fight over
// one list file.
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include "reservations/list_file.h"
#include "ui/resource_ids.h"
#include "ui/ui.h"

const char* RunKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

namespace {

const char AppCaption[] = "Tarvolin";
// What Windows runs from a Run value: longer command lines are not started.
const int RunCommandMaxCharacters = 260;
// The restart's flags (winbase.h declares them for Vista on only).
const DWORD RestartNoCrash = 1;
const DWORD RestartNoHang = 2;
// RESTART_MAX_CMD_LINE, the terminator included.
const int RestartMaxCharacters = 1024;

typedef HRESULT(WINAPI* ApplicationRestartCall)(PCWSTR arguments, DWORD flags);

FARPROC LookUpInKernel32(const char* name) { return LookUpLoadedFunction("kernel32.dll", name); }

// Appends text in quotes, a quote inside doubled (as the list path rule
// reads it back). A quote byte is never the second byte of a double-byte
// character, so bytes are looked at one by one. 0 when it does not fit.
int AppendQuoted(char* out, size_t size, size_t* used, const char* text) {
    size_t n = *used;
    if (n + 1 >= size) return 0;
    out[n++] = '"';
    for (const char* p = text; *p; ++p) {
        const size_t need = *p == '"' ? 2 : 1;
        if (n + need >= size) return 0;
        if (*p == '"') out[n++] = '"';
        out[n++] = *p;
    }
    if (n + 1 >= size) return 0;
    out[n++] = '"';
    out[n] = '\0';
    *used = n;
    return 1;
}

int ExePath(char* path, DWORD size) {
    DWORD n = GetModuleFileNameA(nullptr, path, size);
    return n > 0 && n < size;
}

// The program a command line starts: the quoted text at its head, else the
// text up to the first space.
void CommandProgram(const char* command, char* program, size_t size) {
    const char* p = command;
    while (*p == ' ') ++p;
    const char* end;
    if (*p == '"') {
        ++p;
        end = strchr(p, '"');
        if (!end) end = p + strlen(p);
    } else {
        end = p;
        while (*end && *end != ' ') end = CharNextA(end);
    }
    size_t n = (size_t)(end - p);
    if (n >= size) n = 0;  // longer than any path: no program of ours
    memcpy(program, p, n);
    program[n] = '\0';
}

// The Run value's text, or 0 when there is none (or none that fits).
int ReadRunValue(char* text, DWORD size) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, RunKeyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0;
    DWORD type = 0, bytes = size - 1;
    LONG result = RegQueryValueExA(key, RunValueName, nullptr, &type, (BYTE*)text, &bytes);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return 0;
    text[bytes < size ? bytes : size - 1] = '\0';
    return 1;
}

int WriteRunValue(void) {
    char command[StartCommandSize];
    if (!FormatStartCommand(command, sizeof command)) return 0;
    if (MultiByteToWideChar(CP_ACP, 0, command, -1, nullptr, 0) - 1 > RunCommandMaxCharacters) return 0;
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, RunKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return 0;
    LONG result = RegSetValueExA(key, RunValueName, 0, REG_SZ, (const BYTE*)command, (DWORD)strlen(command) + 1);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

// A value already gone counts as removed.
int RemoveRunValue(void) {
    HKEY key;
    LONG result = RegOpenKeyExA(HKEY_CURRENT_USER, RunKeyPath, 0, KEY_SET_VALUE, &key);
    if (result == ERROR_FILE_NOT_FOUND) return 1;
    if (result != ERROR_SUCCESS) return 0;
    result = RegDeleteValueA(key, RunValueName);
    RegCloseKey(key);
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

}  // namespace

FARPROC (*LookUpKernel32Function)(const char* name) = LookUpInKernel32;

int FormatStartArguments(char* text, size_t size) {
    if (!size) return 0;
    text[0] = '\0';
    const char* p = AppCommandLine ? AppCommandLine : "";
    while (*p == ' ') ++p;
    if (!*p || !ReservationListPath[0]) return 1;
    // Windows starts us in a folder of its own choosing: a relative list path
    // would name another file then.
    char full[sizeof ReservationListPath];
    DWORD n = GetFullPathNameA(ReservationListPath, sizeof full, full, nullptr);
    const char* path = n > 0 && n < sizeof full ? full : ReservationListPath;
    size_t used = 0;
    if (AppendQuoted(text, size, &used, path)) return 1;
    text[0] = '\0';
    return 0;
}

int FormatStartCommand(char* text, size_t size) {
    char exe[MAX_PATH];
    char arguments[StartCommandSize];
    if (!size || !ExePath(exe, sizeof exe) || !FormatStartArguments(arguments, sizeof arguments)) return 0;
    size_t used = 0;
    if (!AppendQuoted(text, size, &used, exe)) return 0;
    if (!arguments[0]) return 1;
    int n = snprintf(text + used, size - used, " %s", arguments);
    return n > 0 && (size_t)n < size - used;
}

int StartsWithWindows(void) {
    char command[StartCommandSize], program[MAX_PATH], exe[MAX_PATH];
    if (!ReadRunValue(command, sizeof command) || !ExePath(exe, sizeof exe)) return 0;
    CommandProgram(command, program, sizeof program);
    return program[0] && lstrcmpiA(program, exe) == 0;
}

void MarkStartWithWindows(void) {
    CheckMenuItem(TrayMenu, IDM_START_WITH_WINDOWS,
                  MF_BYCOMMAND | (StartsWithWindows() ? MF_CHECKED : MF_UNCHECKED));
}

void ToggleStartWithWindows(void) {
    // The registry decides, not the check mark: the value may have been
    // removed, or taken over by another copy, since the menu opened.
    if (StartsWithWindows()) {
        if (!RemoveRunValue()) MessageBoxA(MainWindow, StartRemoveFailedText, AppCaption, MB_ICONQUESTION);
    } else if (!WriteRunValue()) {
        MessageBoxA(MainWindow, StartWriteFailedText, AppCaption, MB_ICONQUESTION);
    }
    MarkStartWithWindows();
}

int RegisterForRestart(void) {
    ApplicationRestartCall restart = (ApplicationRestartCall)(void*)LookUpKernel32Function("RegisterApplicationRestart");
    if (!restart) return 0;  // before Vista: nothing brings a program back
    char arguments[StartCommandSize];
    if (!FormatStartArguments(arguments, sizeof arguments)) return 0;
    WCHAR wide[RestartMaxCharacters];
    if (!MultiByteToWideChar(CP_ACP, 0, arguments, -1, wide, RestartMaxCharacters)) return 0;
    // Back only after an update (a restart of the PC, or an installer that
    // closed us): a restart after a crash or a hang would be offered in a
    // box nobody answers at night, and would drive CaptureApp straight back
    // into whatever failed.
    return SUCCEEDED(restart(wide[0] ? wide : nullptr, RestartNoCrash | RestartNoHang));
}
