// One running copy per reservation list. Windows may start Tarvolin twice
// at sign-in (the Run value, or a shortcut in the Startup folder, and the
// application restart after a restart of the PC), and a user may start it
// again by hand while it sits in the tray. A second copy on a list another
// one runs on would open nothing (the list is held unshared), show that in a
// box and wait in the tray with an empty list beside the copy that records.
// Instead it tells the running copy, which logs it (and opens its window
// when the start was the user's), and ends without a window of its own.
//
// The list is named by its full path, upper-cased, as the start-up opens it;
// the running copy holds a mutex in the session's namespace named after a
// hash of it, and marks MainWindow with the same hash so that the second
// copy can find it among the top-level windows.
#include <windows.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "platform/text.h"
#include "recorder/recorder_state.h"
#include "reservations/list_file.h"
#include "settings/event_log.h"
#include "ui/ui.h"

#ifndef MSGFLT_ALLOW
#define MSGFLT_ALLOW 1
#endif

namespace {

// A second copy waits this long at most for the running one to answer or
// to end (an exit under way ends it within moments).
const DWORD ClaimWaitMilliseconds = 30000;
const DWORD ClaimRetryMilliseconds = 250;
// One answer of the running copy; a hung one is not waited for.
const UINT AnswerMilliseconds = 5000;
const char OwnerProperty[] = "Tarvolin.ListOwner";
// WM_COPYDATA's dwData for a SecondStartNote.
const ULONG_PTR SecondStartData = 0x54564C31;

// The running copy takes the list's key from the path itself: what it logs
// is then the list it runs on, whoever sent the note.
struct SecondStartNote {
    DWORD Open;                   // started by hand: the window is opened
    char Path[ListFullPathSize];  // the list's full path as this start spelled it, terminated
};

// This run's list, and whether this run holds it.
WCHAR OwnKey[ListKeySize];
char OwnPath[ListFullPathSize];
bool OwnsList;
HANDLE ListMutex;

// FNV-1a over the key's UTF-16 units.
uint64_t HashKey(const WCHAR* key) {
    uint64_t hash = 14695981039346656037ull;
    for (const WCHAR* p = key; *p; ++p) {
        hash = (hash ^ (BYTE)(*p & 0xFF)) * 1099511628211ull;
        hash = (hash ^ (BYTE)(*p >> 8)) * 1099511628211ull;
    }
    return hash;
}

// The mark on MainWindow: a part of the hash, never 0 (no property).
HANDLE OwnerMark(const WCHAR* key) { return (HANDLE)(UINT_PTR)((DWORD)HashKey(key) | 1u); }

// WTSQuerySessionInformationW's WTSSessionInfo (Vista on), which the
// headers of our target do not declare.
const DWORD CurrentSession = (DWORD)-1;  // WTS_CURRENT_SESSION, on the local server (null)
const int SessionInfoClass = 24;         // WTSSessionInfo
struct SessionInfo {                     // WTSINFOW
    int State;
    DWORD SessionId;
    DWORD Counters[6];
    WCHAR WinStationName[32];
    WCHAR Domain[17];
    WCHAR UserName[21];
    LARGE_INTEGER ConnectTime;
    LARGE_INTEGER DisconnectTime;
    LARGE_INTEGER LastInputTime;
    LARGE_INTEGER LogonTime;  // UTC FILETIME ticks
    LARGE_INTEGER CurrentTime;
};
static_assert(sizeof(SessionInfo) == 216 && offsetof(SessionInfo, LogonTime) == 200, "the WTSINFOW layout");
typedef BOOL(WINAPI* SessionQueryCall)(HANDLE server, DWORD session, int what, LPWSTR* buffer, DWORD* bytes);
typedef void(WINAPI* SessionFreeCall)(PVOID memory);
typedef ULONGLONG(WINAPI* TickCount64Call)(void);
typedef BOOL(WINAPI* WindowMessageFilterEx)(HWND window, UINT message, DWORD action, void* status);

// The session's sign-in time against its own clock (WTSINFO's LogonTime and
// CurrentTime, Vista on), from wtsapi32 in the system folder only.
BOOL SignInAgeOfSession(ULONGLONG* milliseconds) {
    char path[MAX_PATH];
    UINT n = GetSystemDirectoryA(path, sizeof path);
    if (n == 0 || n >= sizeof path || snprintf(path + n, sizeof path - n, "\\wtsapi32.dll") >= (int)(sizeof path - n))
        return FALSE;
    HMODULE module = LoadLibraryA(path);
    if (!module) return FALSE;
    BOOL known = FALSE;
    SessionQueryCall query = (SessionQueryCall)(void*)GetProcAddress(module, "WTSQuerySessionInformationW");
    SessionFreeCall release = (SessionFreeCall)(void*)GetProcAddress(module, "WTSFreeMemory");
    LPWSTR buffer = nullptr;
    DWORD bytes = 0;
    if (query && release &&
        query(nullptr, CurrentSession, SessionInfoClass, &buffer, &bytes) && buffer) {
        if (bytes >= sizeof(SessionInfo)) {
            const SessionInfo* info = (const SessionInfo*)buffer;
            const LONGLONG signedIn = info->LogonTime.QuadPart, now = info->CurrentTime.QuadPart;
            if (signedIn > 0 && now >= signedIn) {
                *milliseconds = (ULONGLONG)(now - signedIn) / 10000;
                known = TRUE;
            }
        }
        release(buffer);
    }
    FreeLibrary(module);
    return known;
}

ULONGLONG UpTimeOfSystem(void) {
    if (TickCount64Call ticks = (TickCount64Call)(void*)LookUpLoadedFunction("kernel32.dll", "GetTickCount64"))
        return ticks();
    return GetTickCount();  // before Vista; it wraps after 49 days, long after any sign-in
}

struct OwnerSearch {
    const SecondStartNote* Note;
    HANDLE Mark;
    bool Told;
};

BOOL CALLBACK TellIfOwner(HWND window, LPARAM param) {
    OwnerSearch* search = (OwnerSearch*)param;
    if (GetPropA(window, OwnerProperty) != search->Mark) return TRUE;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (!process || process == GetCurrentProcessId()) return TRUE;
    // The user's own start may hand the foreground on to the window it opens.
    if (search->Note->Open) AllowSetForegroundWindow(process);
    COPYDATASTRUCT data = {SecondStartData, sizeof *search->Note, (PVOID)search->Note};
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutA(window, WM_COPYDATA, 0, (LPARAM)&data, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                            AnswerMilliseconds, &answer) &&
        answer == TRUE) {
        search->Told = true;
        return FALSE;
    }
    return TRUE;
}

// Takes the mutex when its holder has ended (or there is none any more).
bool TakeListMutex(const char* name) {
    if (!ListMutex) {
        SetLastError(ERROR_SUCCESS);
        ListMutex = CreateMutexA(nullptr, TRUE, name);
        // Not there before: created, and ours.
        if (ListMutex && GetLastError() != ERROR_ALREADY_EXISTS) return true;
        // Else another copy's, or one of a copy run as administrator, which
        // this one may not open (no handle then: asked again next time).
    }
    if (!ListMutex) return false;
    const DWORD waited = WaitForSingleObject(ListMutex, 0);
    return waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

// A full path's key: in UTF-16, upper-cased.
int KeyOfFullPath(const char* full, WCHAR* key, size_t keyCount) {
    int units = MultiByteToWideChar(CP_ACP, 0, full, -1, key, (int)keyCount);
    if (units <= 1) return 0;
    CharUpperBuffW(key, (DWORD)(units - 1));
    return 1;
}

}  // namespace

BOOL (*SessionSignInAge)(ULONGLONG* milliseconds) = SignInAgeOfSession;
ULONGLONG (*SystemUpTime)(void) = UpTimeOfSystem;

int FormatListKey(const char* path, char* full, size_t fullSize, WCHAR* key, size_t keyCount) {
    if (!path || !path[0] || !fullSize || !keyCount) return 0;
    // As the start-up makes it before it opens the list.
    DWORD n = GetFullPathNameA(path, (DWORD)fullSize, full, nullptr);
    if (n == 0 || n >= fullSize) {
        if (strlen(path) >= fullSize) return 0;
        CopyText(full, fullSize, path);
    }
    return KeyOfFullPath(full, key, keyCount);
}

void FormatListMutexName(const WCHAR* key, char* name, size_t size) {
    const uint64_t hash = HashKey(key);
    snprintf(name, size, "Local\\Tarvolin.List.%08lX%08lX", (unsigned long)(hash >> 32),
             (unsigned long)(hash & 0xFFFFFFFFu));
}

int StartedAtSignIn(void) {
    ULONGLONG age = 0;
    if (SessionSignInAge(&age)) return age < SignInStartMilliseconds;
    return SystemUpTime() < SignInStartMilliseconds;
}

int ClaimReservationList(const char* arguments) {
    OwnsList = false;
    // The list this run will open, made full as the start-up makes it.
    TakeListPath(arguments);
    if (!FormatListKey(ReservationListPath, OwnPath, sizeof OwnPath, OwnKey, ListKeySize)) return 1;
    char name[64];
    FormatListMutexName(OwnKey, name, sizeof name);
    if (TakeListMutex(name)) {
        OwnsList = true;
        return 1;
    }

    SecondStartNote note;
    memset(&note, 0, sizeof note);
    note.Open = !StartedAtSignIn();
    CopyText(note.Path, sizeof note.Path, OwnPath);
    OwnerSearch search = {&note, OwnerMark(OwnKey), false};
    const DWORD begin = GetTickCount();
    for (;;) {
        EnumWindows(TellIfOwner, (LPARAM)&search);
        if (search.Told) return 0;
        if (GetTickCount() - begin >= ClaimWaitMilliseconds) break;
        // The holder may be starting (no window yet) or ending.
        if (ListMutex) {
            const DWORD waited = WaitForSingleObject(ListMutex, ClaimRetryMilliseconds);
            if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
                OwnsList = true;
                return 1;
            }
        } else {
            Sleep(ClaimRetryMilliseconds);
            if (TakeListMutex(name)) {
                OwnsList = true;
                return 1;
            }
        }
    }
    // Held, but nobody answers: the start goes on as it always has, and
    // finds the list held.
    return 1;
}

void MarkListOwner(HWND window) {
    if (!OwnsList) return;
    SetPropA(window, OwnerProperty, OwnerMark(OwnKey));
    // A copy run as administrator hears from one that is not.
    if (WindowMessageFilterEx filterEx =
            (WindowMessageFilterEx)(void*)LookUpUser32Function("ChangeWindowMessageFilterEx"))
        filterEx(window, WM_COPYDATA, MSGFLT_ALLOW, nullptr);
}

BOOL OnSecondStart(const COPYDATASTRUCT* data) {
    if (!OwnsList || !data || data->dwData != SecondStartData || data->cbData != sizeof(SecondStartNote) ||
        !data->lpData)
        return FALSE;
    const SecondStartNote* note = (const SecondStartNote*)data->lpData;
    if (memchr(note->Path, '\0', sizeof note->Path) == nullptr) return FALSE;
    WCHAR key[ListKeySize];
    if (!KeyOfFullPath(note->Path, key, ListKeySize) || wcscmp(key, OwnKey) != 0) return FALSE;
    // An exit under way: the other copy waits for this one's end instead.
    if (StopRequested) return FALSE;
    const char* path = note->Path;
    char line[ListFullPathSize + 160];
    snprintf(line, sizeof line, note->Open ? SecondStartOpenedLogFormat : SecondStartLogFormat, path);
    SYSTEMTIME now;
    GetLocalTime(&now);
    WriteLogLine(&now, line);
    if (note->Open) PostMessageA(MainWindow, WM_SECONDSTART, 0, 0);
    return TRUE;
}
