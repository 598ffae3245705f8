// The program the user runs after each recording, started on a thread of its
// own so that neither the recorder's tick nor the UI waits for it: the files
// are waited for (CaptureApp gives a file its full name only once it has
// taken the stop), the program is started at below-normal priority with no
// shell between, and its exit code is logged when it ends. Nothing waits for
// it at exit.
//
// An exe gets the files as its arguments, each quoted by the rule the C
// runtime and CommandLineToArgvW read back, so no name can add an argument or
// change the program. A batch file needs cmd.exe, which expands % and ! and
// reads & | ^ on its command line whatever the quotes: no file name goes on
// it. The batch gets one argument, the path of a list file (one name a line,
// code page 932 as the names are, which cmd's for /f reads on a Japanese
// system, and whose lines it does not expand), and the names in
// TARVOLIN_FILE_COUNT and TARVOLIN_FILE_1...N, which !name! reads under
// delayed expansion without parsing them.
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "platform/text.h"
#include "recorder/after_recording.h"
#include "recorder/recorder_state.h"
#include "recorder/user_notice.h"
#include "settings/event_log.h"
#include "settings/options.h"
#include "ui/ui.h"

namespace {

const size_t LogTextSize = 1024;
// CreateProcess takes at most 32767 characters of command line.
const size_t CommandLineSize = 32767;
const DWORD FilePollMilliseconds = 200;

void LogNow(const char* text) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    WriteLogLine(&now, text);
}
void NoticeNow(const char* text) { NotifyUser(NoticeAfterRecording, text); }

struct AfterRecordingJob {
    char Program[AfterRecordingPathSize];
    OccurrenceFiles Files;
};

std::wstring Wide(const char* text) {
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring wide((size_t)n, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], n);
    wide.resize((size_t)n - 1);
    return wide;
}

// Open for reading while nobody writes it (a writer makes this share mode
// fail), holding data: the file is done with.
int FileIsDoneWith(const char* name) {
    HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    CloseHandle(file);
    return !(low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) && (low != 0 || high != 0);
}

// The name under which the recorded file is there now: its full name once
// CaptureApp has let it go, waited for until deadline; then, when CaptureApp
// never gave it (it vanished and the rename failed), the short name it
// recorded under. Empty when neither is there with data.
std::string SettledName(const char* name, DWORD started) {
    while (!FileIsDoneWith(name)) {
        if (GetTickCount() - started >= AfterRecordingFileWait) {
            char shortName[OutputNameSize];
            ShortFileName(name, shortName, sizeof shortName);
            if (strcmp(shortName, name) != 0 && FileIsDoneWith(shortName)) return shortName;
            return std::string();
        }
        Sleep(FilePollMilliseconds);
    }
    return name;
}

void AppendQuoted(std::wstring* line, const std::wstring& argument, int* fitted) {
    std::vector<char16_t> work(CommandLineSize + 1);
    size_t length = 0;
    if (!AppendQuotedArgument(work.data(), work.size(), &length, (const char16_t*)argument.c_str())) {
        *fitted = 0;
        return;
    }
    line->append((const wchar_t*)work.data(), length);
}

// This process's environment without any TARVOLIN_FILE_ variable of its own,
// with ours added, sorted by name without regard to case as CreateProcess
// asks of a block.
std::vector<wchar_t> EnvironmentWith(const std::vector<std::wstring>& names) {
    std::vector<std::wstring> entries;
    const wchar_t prefix[] = L"TARVOLIN_FILE_";
    const size_t prefixLength = sizeof prefix / sizeof prefix[0] - 1;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
            std::wstring entry(p);
            std::wstring head = entry.substr(0, prefixLength);
            for (wchar_t& c : head)
                if (c >= L'a' && c <= L'z') c = (wchar_t)(c - L'a' + L'A');
            if (head != prefix) entries.push_back(entry);
        }
        FreeEnvironmentStringsW(block);
    }
    entries.push_back(L"TARVOLIN_FILE_COUNT=" + std::to_wstring(names.size()));
    for (size_t i = 0; i < names.size(); ++i) entries.push_back(L"TARVOLIN_FILE_" + std::to_wstring(i + 1) + L"=" + names[i]);
    auto key = [](const std::wstring& entry) {
        // "=C:=C:\..." entries keep their leading '=' in the name.
        std::wstring name = entry.substr(0, entry.find(L'=', 1));
        for (wchar_t& c : name)
            if (c >= L'a' && c <= L'z') c = (wchar_t)(c - L'a' + L'A');
        return name;
    };
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const std::wstring& a, const std::wstring& b) { return key(a) < key(b); });
    std::vector<wchar_t> out;
    for (const std::wstring& entry : entries) {
        out.insert(out.end(), entry.begin(), entry.end());
        out.push_back(0);
    }
    out.push_back(0);
    return out;
}

// The list file for a batch: in the temp folder, one name a line in the
// names' own code page. Its path goes on cmd's command line, so it must
// hold nothing cmd reads again. Empty on failure, with the error in error.
std::wstring WriteListFile(const std::vector<std::string>& names, DWORD* error) {
    wchar_t folder[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
    if (n == 0 || n > MAX_PATH) {
        *error = GetLastError();
        return std::wstring();
    }
    wchar_t path[MAX_PATH + 1];
    if (!GetTempFileNameW(folder, L"trv", 0, path)) {
        *error = GetLastError();
        return std::wstring();
    }
    for (const wchar_t* p = path; *p; ++p)
        if (*p == L'%' || *p == L'!' || *p == L'^' || *p == L'"' || *p < 0x20) {
            DeleteFileW(path);
            *error = ERROR_INVALID_NAME;
            return std::wstring();
        }
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        DeleteFileW(path);
        return std::wstring();
    }
    std::string text;
    for (const std::string& name : names) text += name + "\r\n";
    DWORD written = 0;
    const BOOL ok = WriteFile(file, text.data(), (DWORD)text.size(), &written, nullptr) && written == text.size();
    *error = ok ? NO_ERROR : GetLastError();
    CloseHandle(file);
    if (!ok) {
        DeleteFileW(path);
        return std::wstring();
    }
    return path;
}

// A program that could not be started: the log line, and the notification
// cut on a character boundary to what it holds.
void TellNotStarted(const char* program, const char* cause) {
    char line[LogTextSize];
    snprintf(line, sizeof line, "%s を起動できません (%s)", program, cause);
    AfterRecordingLog(line);
    char notice[NoticeTextSize * 4];
    snprintf(notice, sizeof notice, "%s\n%s", PathFileName(program), cause);
    char cut[NoticeTextSize];
    CopyText(cut, sizeof cut, notice);
    AfterRecordingNotice(cut);
}

void TellFailure(const char* program, DWORD error) {
    char cause[512] = "";
    char system[400] = "";
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                   system, sizeof system, nullptr);
    // One line: the system's text ends with a line break.
    for (DWORD i = 0; i < n && system[i]; ++i)
        if (system[i] == '\r' || system[i] == '\n') system[i] = ' ';
    size_t end = strlen(system);
    while (end > 0 && system[end - 1] == ' ') system[--end] = '\0';
    if (system[0])
        snprintf(cause, sizeof cause, "エラー %lu: %s", (unsigned long)error, system);
    else
        snprintf(cause, sizeof cause, "エラー %lu", (unsigned long)error);
    TellNotStarted(program, cause);
}

// A program the dialog would refuse (a settings file edited by hand): said
// with the dialog's words, on one line.
void TellRefusal(const char* program, const char* problem) {
    char reason[512];
    CopyText(reason, sizeof reason, problem);
    for (char* p = reason; *p; ++p)
        if (*p == '\n') *p = ' ';
    TellNotStarted(program, reason);
}

void Run(AfterRecordingJob* job) {
    const char* program = job->Program;
    if (const char* problem = AfterRecordingPathRuleProblem(program)) {
        TellRefusal(program, problem);
        return;
    }
    const DWORD started = GetTickCount();
    std::vector<std::string> names;
    for (int32_t i = 0; i < job->Files.Count; ++i) {
        std::string name = SettledName(job->Files.Names[i], started);
        if (!name.empty()) names.push_back(name);
    }
    char line[LogTextSize];
    if (names.empty()) {
        snprintf(line, sizeof line, "%s を起動しません (渡せる録画ファイルがありません)", program);
        AfterRecordingLog(line);
        return;
    }
    std::vector<std::wstring> wideNames;
    for (const std::string& name : names) wideNames.push_back(Wide(name.c_str()));
    const std::wstring wideProgram = Wide(program);

    // A program that is not there fails as CreateProcess would for an exe:
    // cmd.exe itself would start, and say so only in a console no one sees.
    if (GetFileAttributesW(wideProgram.c_str()) == INVALID_FILE_ATTRIBUTES) {
        TellFailure(program, GetLastError());
        return;
    }
    const int batch = IsBatchProgram(program);
    std::wstring application, listPath;
    std::wstring commandLine;
    int fitted = 1;
    if (batch) {
        wchar_t systemFolder[MAX_PATH];
        const UINT n = GetSystemDirectoryW(systemFolder, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) {
            TellFailure(program, GetLastError());
            return;
        }
        application = std::wstring(systemFolder) + L"\\cmd.exe";
        DWORD error = NO_ERROR;
        listPath = WriteListFile(names, &error);
        if (listPath.empty()) {
            TellFailure(program, error);
            return;
        }
        // /d: no AutoRun commands; /s: cmd takes off the first and the last
        // quote after /c and runs what is between as it stands.
        commandLine = L"\"" + application + L"\" /d /s /c \"\"" + wideProgram + L"\" \"" + listPath + L"\"\"";
    } else {
        application = wideProgram;
        // The program's own name is read up to its closing quote, with no
        // escapes; a path cannot hold a quote.
        commandLine = L"\"" + wideProgram + L"\"";
        for (const std::wstring& name : wideNames) {
            commandLine += L" ";
            AppendQuoted(&commandLine, name, &fitted);
        }
    }
    if (!fitted || commandLine.size() >= CommandLineSize) {
        if (!listPath.empty()) DeleteFileW(listPath.c_str());
        TellFailure(program, ERROR_FILENAME_EXCED_RANGE);
        return;
    }
    std::vector<wchar_t> environment = EnvironmentWith(wideNames);
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // No console window for a console program (or cmd): a recording that
    // ends at night is not to put one in front of the user. A window
    // program shows its windows as it would.
    const DWORD flags = BELOW_NORMAL_PRIORITY_CLASS | CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW;
    if (!AfterRecordingCreateProcess(application.c_str(), writable.data(), nullptr, nullptr, FALSE, flags, environment.data(),
                        nullptr, &startup, &process)) {
        const DWORD error = GetLastError();
        if (!listPath.empty()) DeleteFileW(listPath.c_str());
        TellFailure(program, error);
        return;
    }
    CloseHandle(process.hThread);
    if (job->Files.Dropped > 0)
        snprintf(line, sizeof line, "%s を起動しました (%ld個のファイル、ほか%ld個は渡せませんでした)", program,
                 (long)names.size(), (long)job->Files.Dropped);
    else
        snprintf(line, sizeof line, "%s を起動しました (%ld個のファイル)", program, (long)names.size());
    AfterRecordingLog(line);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) {
        snprintf(line, sizeof line, "%s が終了しました (終了コード %lu)", program, (unsigned long)code);
        AfterRecordingLog(line);
    }
    CloseHandle(process.hProcess);
    if (!listPath.empty()) DeleteFileW(listPath.c_str());
}

DWORD WINAPI RunThread(LPVOID parameter) {
    AfterRecordingJob* job = (AfterRecordingJob*)parameter;
    Run(job);
    delete job;
    return 0;
}

}  // namespace

DWORD AfterRecordingFileWait = 30000;
void (*AfterRecordingLog)(const char* text) = LogNow;
void (*AfterRecordingNotice)(const char* text) = NoticeNow;
BOOL(WINAPI* AfterRecordingCreateProcess)(LPCWSTR, LPWSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD,
                                          LPVOID, LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION) = CreateProcessW;

HANDLE RunAfterRecording(const char* program, const OccurrenceFiles* files) {
    AfterRecordingJob* job = new (std::nothrow) AfterRecordingJob;
    if (!job) return nullptr;
    CopyText(job->Program, sizeof job->Program, program);
    job->Files.Count = 0;
    job->Files.Dropped = files->Dropped;
    for (int32_t i = 0; i < files->Count && i < OccurrenceFileMax; ++i) {
        CopyText(job->Files.Names[i], OutputNameSize, files->Names[i]);
        job->Files.Count = i + 1;
    }
    HANDLE thread = CreateThread(nullptr, 0, RunThread, job, 0, nullptr);
    if (!thread) {
        TellFailure(program, GetLastError());
        delete job;
    }
    return thread;
}

void PostRecordingDone(void*, const OccurrenceFiles* files) {
    OccurrenceFiles* copy = new (std::nothrow) OccurrenceFiles;
    if (!copy) return;
    *copy = *files;
    // Without the window (a test's recorder) no one would take it.
    if (!MainWindow || !PostMessageA(MainWindow, WM_AFTERRECORDING, 0, (LPARAM)copy)) delete copy;
}

void OnAfterRecordingMessage(LPARAM lParam) {
    OccurrenceFiles* files = (OccurrenceFiles*)lParam;
    // A recording wound up by the exit: the program would have to outlive
    // us and the files to wait for CaptureApp, which the exit does not do.
    // It is not started, rather than started or not by a race.
    if (AfterRecordingPath[0] && StopRequested) {
        char line[LogTextSize];
        snprintf(line, sizeof line, "%s を起動しません (Tarvolinを終了するため)", AfterRecordingPath);
        AfterRecordingLog(line);
    } else if (AfterRecordingPath[0]) {
        HANDLE thread = RunAfterRecording(AfterRecordingPath, files);
        if (thread) CloseHandle(thread);
    }
    delete files;
}
