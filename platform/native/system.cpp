// What Windows takes from the machine: the last error, the executable's and
// the Windows directory's names, the tick count and sleeping. Names are given
// in Windows form, as Wine shows Unix paths (drive Z: is the Unix root).
#include <errno.h>
#include <limits.h>
#include <sched.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "platform/native_hooks.h"
#include "platform/win32.h"

namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

std::mutex namesGuard;
std::string windowsDirectory;  // guarded by namesGuard; empty: not set
std::string moduleFileName;    // guarded by namesGuard; empty: not set

// "/a/b" as Wine shows it: "Z:\a\b".
std::string WindowsForm(const std::string& unixPath) {
    std::string path = "Z:";
    for (char c : unixPath) path += c == '/' ? '\\' : c;
    return path;
}

std::string TemporaryFolder() {
    const char* tmp = getenv("TMPDIR");
    std::string folder = tmp && tmp[0] == '/' ? tmp : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return WindowsForm(folder);
}

std::string ExecutablePath() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    return WindowsForm(std::string(path, (size_t)n));
}

}  // namespace

DWORD GetLastError(void) { return lastError; }

void SetLastError(DWORD error) { lastError = error; }

void SetNativeWindowsDirectory(const char* folder) {
    std::lock_guard<std::mutex> hold(namesGuard);
    windowsDirectory = folder ? folder : "";
}

void SetNativeModuleFileName(const char* path) {
    std::lock_guard<std::mutex> hold(namesGuard);
    moduleFileName = path ? path : "";
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    if (module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    std::string path;
    {
        std::lock_guard<std::mutex> hold(namesGuard);
        path = moduleFileName;
    }
    if (path.empty()) path = ExecutablePath();
    if (path.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() < size) {
        memcpy(buffer, path.c_str(), path.size() + 1);
        return (DWORD)path.size();
    }
    // Too small: the buffer is filled and left unterminated, and the result
    // is its size, as on Windows XP and under Wine. Callers must look at the
    // result, never at a terminator.
    memcpy(buffer, path.data(), size);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
    std::string folder;
    {
        std::lock_guard<std::mutex> hold(namesGuard);
        folder = windowsDirectory;
    }
    if (folder.empty()) folder = TemporaryFolder();
    if (!buffer || folder.size() >= size) return (UINT)folder.size() + 1;
    memcpy(buffer, folder.c_str(), folder.size() + 1);
    return (UINT)folder.size();
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    const DWORD kInfinite = 0xFFFFFFFF;
    do {
        struct timespec wait = {(time_t)(milliseconds / 1000), (long)(milliseconds % 1000) * 1000000L};
        if (milliseconds == kInfinite) wait = {3600, 0};
        while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
        }
    } while (milliseconds == kInfinite);
}

DWORD GetTickCount(void) {
    // Windows counts time since start-up, suspended time included.
    struct timespec now;
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t ms = (uint64_t)now.tv_sec * 1000u + (uint64_t)now.tv_nsec / 1000000u;
    return (DWORD)ms;
}
