// The two ways Windows brings Tarvolin back with nobody at the keyboard: the
// value under the user's Run key that starts it at sign-in (the tray menu's
// "Windowsの起動時にTarvolinを起動する"), and the registration with the
// system's application restart, so that a PC Windows restarted for an update
// has it running again. Both start it with this run's list, named by the full
// path taken once at start-up.
//
// One value name for every copy, so that two copies never start together and
// fight over one list file. A value that starts another copy, or this copy on
// another list, is replaced only when the user says so: that list's
// reservations would be missed after the next sign-in.
//
// Task Manager and Settings turn a Run value off without removing it: they
// keep a record of the same name under StartupApproved\Run, and Windows
// starts the value only while that record says enabled. The record is 12
// bytes, a first byte that is odd when the entry is disabled (0x03, 0x07)
// and even when enabled (0x02, 0x06), then the FILETIME of the change; no
// record at all is enabled.
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include "platform/text.h"
#include "reservations/list_file.h"
#include "ui/resource_ids.h"
#include "ui/ui.h"

const char* RunKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char* StartupApprovedKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
int ListPathNamed;

namespace {

const char AppCaption[] = "Tarvolin";
// What Windows runs from a Run value: longer command lines are not started.
const int RunCommandMaxCharacters = 260;
// The restart's flags (winbase.h declares them for Vista on only).
const DWORD RestartNoCrash = 1;
const DWORD RestartNoHang = 2;
// RESTART_MAX_CMD_LINE, the terminator included.
const int RestartMaxCharacters = 1024;
// The approval record Windows writes when the entry is turned on again.
const BYTE EnabledRecord[12] = {0x02};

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
// text up to the first space. Returns where its arguments begin.
const char* CommandProgram(const char* command, char* program, size_t size) {
    const char* p = command;
    while (*p == ' ') ++p;
    const char* end;
    const char* rest;
    if (*p == '"') {
        ++p;
        end = strchr(p, '"');
        if (!end) end = p + strlen(p);
        rest = *end ? end + 1 : end;
    } else {
        end = p;
        while (*end && *end != ' ') end = CharNextA(end);
        rest = end;
    }
    size_t n = (size_t)(end - p);
    if (n >= size) n = 0;  // longer than any path: no program of ours
    memcpy(program, p, n);
    program[n] = '\0';
    return rest;
}

// "X:\" or "\\" at its head: a path that names the same file whatever the
// current folder. Only those are made full for a comparison; any other path
// in a value is taken as written, and so is never this run's.
int IsFullPath(const char* path) {
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    const bool drive = ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                       path[1] == ':' && separator(path[2]);
    return drive || (separator(path[0]) && separator(path[1]));
}

// path as compared: made full ("/" read as "\", "." and ".." gone) when it is
// full already, and in upper case, as the file system compares names.
void ComparablePath(const char* path, char* out, DWORD size) {
    DWORD n = IsFullPath(path) ? GetFullPathNameA(path, size, out, nullptr) : 0;
    if (n == 0 || n >= size) CopyText(out, size, path);
    CharUpperA(out);
}

int SamePath(const char* a, const char* b) {
    char x[StartCommandSize], y[StartCommandSize];
    ComparablePath(a, x, sizeof x);
    ComparablePath(b, y, sizeof y);
    return strcmp(x, y) == 0;
}

// The list a run started with these arguments opens, as SetReservationListPath
// takes it (the Windows folder's list when they name none); 0 when they name
// one too long to open, which such a run tells in a box instead.
int ListOfArguments(const char* arguments, char* list, size_t size) {
    int named = ListPathInArguments(arguments, list, size);
    if (named < 0) return 0;
    if (named > 0) return 1;
    char folder[MAX_PATH];
    UINT n = GetWindowsDirectoryA(folder, sizeof folder);
    if (n == 0 || n >= sizeof folder) return 0;
    int length = snprintf(list, size, "%s\\Tarvolin.lst", folder);
    return length > 0 && (size_t)length < size;
}

// What the Run value starts, seen against this run.
enum RunValueStarts { StartsNothing, StartsThisRun, StartsOther };
struct RunEntry {
    RunValueStarts Starts;
    int Disabled;                   // the approval record turns it off
    char Command[StartCommandSize]; // the value's text (cut when longer)
};

// The Run value's text: 1 with it, 0 when there is none (or it is no text,
// or empty: Windows runs nothing then). 2 when it is there but longer than
// fits (text holds its start) or could not be read. expandable: it holds
// the system's variables (REG_EXPAND_SZ).
int ReadRunValue(char* text, DWORD size, int* expandable) {
    text[0] = '\0';
    *expandable = 0;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, RunKeyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0;
    DWORD type = 0, bytes = 0;
    LONG result = RegQueryValueExA(key, RunValueName, nullptr, &type, nullptr, &bytes);
    int read = 0;
    if (result == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        *expandable = type == REG_EXPAND_SZ;
        read = 2;  // there, even when it cannot be read here: never taken for none
        HANDLE heap = GetProcessHeap();
        char* whole = (char*)HeapAlloc(heap, 0, bytes + 1);
        DWORD got = bytes;
        if (whole && RegQueryValueExA(key, RunValueName, nullptr, &type, (BYTE*)whole, &got) == ERROR_SUCCESS) {
            whole[got <= bytes ? got : bytes] = '\0';
            const size_t length = strlen(whole);
            read = length == 0 ? 0 : CopyText(text, size, whole) < length ? 2 : 1;  // an empty text starts nothing
        }
        if (whole) HeapFree(heap, 0, whole);
    }
    RegCloseKey(key);
    return read;
}

// Whether command starts this exe on this run's list (paths compared full
// and without regard to case).
int StartsThisRunsList(const char* command) {
    char program[MAX_PATH], exe[MAX_PATH];
    if (!ExePath(exe, sizeof exe)) return 0;
    const char* arguments = CommandProgram(command, program, sizeof program);
    if (!program[0] || !SamePath(program, exe)) return 0;
    char list[StartCommandSize];
    return ReservationListPath[0] && ListOfArguments(arguments, list, sizeof list) &&
           SamePath(list, ReservationListPath);
}

// Whether the approval record turns the entry off. A record of another type
// or that cannot be read is not one Windows wrote: it does not count.
int ApprovalDisabled(void) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, StartupApprovedKeyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0;
    BYTE record[64];
    DWORD type = 0, bytes = sizeof record;
    LONG result = RegQueryValueExA(key, RunValueName, nullptr, &type, record, &bytes);
    RegCloseKey(key);
    return result == ERROR_SUCCESS && type == REG_BINARY && bytes >= 1 && (record[0] & 1) != 0;
}

int EnableApproval(void) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, StartupApprovedKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return 0;
    LONG result = RegSetValueExA(key, RunValueName, 0, REG_BINARY, EnabledRecord, sizeof EnabledRecord);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

// A record already gone counts as removed.
int RemoveValue(const char* keyPath) {
    HKEY key;
    LONG result = RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_SET_VALUE, &key);
    if (result == ERROR_FILE_NOT_FOUND) return 1;
    if (result != ERROR_SUCCESS) return 0;
    result = RegDeleteValueA(key, RunValueName);
    RegCloseKey(key);
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

void ReadRunEntry(RunEntry* entry) {
    int expandable = 0;
    const int read = ReadRunValue(entry->Command, sizeof entry->Command, &expandable);
    entry->Starts = StartsNothing;
    entry->Disabled = 0;
    if (!read) return;
    char expanded[StartCommandSize];
    const char* command = entry->Command;
    DWORD n = expandable ? ExpandEnvironmentStringsA(entry->Command, expanded, sizeof expanded) : 0;
    if (n > 0 && n <= sizeof expanded) command = expanded;
    entry->Starts = read == 1 && StartsThisRunsList(command) ? StartsThisRun : StartsOther;
    entry->Disabled = ApprovalDisabled();
}

// This run's command for the Run value; 0 when it cannot be made or is longer
// than Windows runs.
int FormatRunCommand(char* command, size_t size) {
    if (!FormatStartCommand(command, size)) return 0;
    return MultiByteToWideChar(CP_ACP, 0, command, -1, nullptr, 0) - 1 <= RunCommandMaxCharacters;
}

int WriteRunValue(const char* command) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, RunKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return 0;
    LONG result = RegSetValueExA(key, RunValueName, 0, REG_SZ, (const BYTE*)command, (DWORD)strlen(command) + 1);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

// Yes to put this run's command in place of the one the value has now.
int AskToReplace(const char* now, const char* ours) {
    char question[sizeof StartReplaceFormat + 2 * StartCommandSize];
    snprintf(question, sizeof question, StartReplaceFormat, now, ours);
    return MessageBoxA(MainWindow, question, AppCaption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

}  // namespace

FARPROC (*LookUpKernel32Function)(const char* name) = LookUpInKernel32;

int TakeListPath(const char* arguments) {
    const char* p = arguments ? arguments : "";
    while (*p == ' ') ++p;
    ListPathNamed = *p != '\0';
    int tooLong = SetReservationListPath(arguments);
    if (ReservationListPath[0]) {
        char full[sizeof ReservationListPath];
        DWORD n = GetFullPathNameA(ReservationListPath, sizeof full, full, nullptr);
        if (n > 0 && n < sizeof full) {
            CopyText(ReservationListPath, sizeof ReservationListPath, full);
        } else {
            // Too long once full (the ANSI call takes no more than MAX_PATH):
            // no open would take it either, and the rule for a path too long
            // applies.
            SetReservationListPath(nullptr);
            tooLong = 1;
        }
    }
    // A list the command line named, and that this run opens, is never made
    // by the load: see ListCreatedBySave.
    ListCreatedBySave = ListPathNamed && !tooLong;
    return tooLong;
}

int FormatStartArguments(char* text, size_t size) {
    if (!size) return 0;
    text[0] = '\0';
    if (!ListPathNamed || !ReservationListPath[0]) return 1;
    size_t used = 0;
    if (AppendQuoted(text, size, &used, ReservationListPath)) return 1;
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
    RunEntry entry;
    ReadRunEntry(&entry);
    return entry.Starts == StartsThisRun && !entry.Disabled;
}

void MarkStartWithWindows(void) {
    CheckMenuItem(TrayMenu, IDM_START_WITH_WINDOWS,
                  MF_BYCOMMAND | (StartsWithWindows() ? MF_CHECKED : MF_UNCHECKED));
}

void ToggleStartWithWindows(void) {
    // The registry decides, not the check mark: the value may have been
    // removed, changed, turned off or taken over since the menu opened.
    RunEntry entry;
    ReadRunEntry(&entry);
    if (entry.Starts == StartsThisRun && !entry.Disabled) {
        if (!RemoveValue(RunKeyPath)) MessageBoxA(MainWindow, StartRemoveFailedText, AppCaption, MB_ICONQUESTION);
        else RemoveValue(StartupApprovedKeyPath);  // one left behind is turned on with the next value
    } else if (entry.Starts == StartsThisRun) {
        // Turned off in Task Manager: turned on again as Windows does it,
        // not by a second value.
        if (!EnableApproval()) MessageBoxA(MainWindow, StartWriteFailedText, AppCaption, MB_ICONQUESTION);
    } else {
        char command[StartCommandSize];
        if (!FormatRunCommand(command, sizeof command)) {
            MessageBoxA(MainWindow, StartWriteFailedText, AppCaption, MB_ICONQUESTION);
        } else if (entry.Starts == StartsOther && !AskToReplace(entry.Command, command)) {
            // No: the value keeps starting what it starts.
        } else if (!WriteRunValue(command) || (ApprovalDisabled() && !EnableApproval())) {
            // A record that turned the name off (another copy's, or one left
            // behind) would keep the new value from starting.
            MessageBoxA(MainWindow, StartWriteFailedText, AppCaption, MB_ICONQUESTION);
        }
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
