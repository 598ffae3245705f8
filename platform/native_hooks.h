// Native build only: the things Windows takes from the machine and that a
// native program or test sets instead.
#pragma once
#ifndef _WIN32

// The folder GetWindowsDirectoryA reports (no trailing separator unless a root).
// Until set, it is the system's temporary folder.
void SetNativeWindowsDirectory(const char* folder);

// The path GetModuleFileNameA(NULL, ...) reports. Until set, the real executable's.
void SetNativeModuleFileName(const char* path);

#endif

#ifndef _WIN32
#include <string>
// A path in the program's Windows form as the host sees it: "Z:\a\b" and
// "\a\b" are /a/b, a bare name stays relative. Backslashes that are the second
// byte of a double-byte character are kept.
std::string NativePath(const char* path);

// What a Windows-form path names here, as Windows resolves it: a file (or
// folder) of the host, the NUL device (Host "/dev/null"), the console (there
// is none: ERROR_INVALID_HANDLE), a device that is not here (a port, a pipe,
// a disk: ERROR_FILE_NOT_FOUND), a volume or root that opens as a folder
// (ERROR_ACCESS_DENIED), or nothing (another drive, a network, a missing
// folder: ERROR_PATH_NOT_FOUND). DOS device names count in any folder and
// with any extension ("C:\a\nul.txt", "COM1 "); "\\.\" and "\\?\" may
// be written with either separator and name the drive path after them.
struct NativeTarget {
    enum Kind { File, NullDevice, Console, NoDevice, Folder, Missing } What;
    std::string Host;
    bool DosName;  // a device by its DOS name, not by a "\\.\" path
};
NativeTarget ResolveNativePath(const char* path);
#endif

#ifndef _WIN32
// Fault injection for tests.
// Files: a WriteFile or SetEndOfFile that would make any file larger than
// limit bytes fails with ERROR_DISK_FULL (a write stores what fits first).
// A negative limit removes it.
void SetNativeFileSizeLimit(long long limit);
// Memory: GlobalAlloc and GlobalReAlloc fail (return null) for blocks larger
// than limit bytes. A negative limit removes it.
void SetNativeGlobalMemoryLimit(long long limit);
#endif

#ifndef _WIN32
// What the stand-ins hold at this moment, for checks that nothing leaks: file
// handles that CreateFileA gave out and CloseHandle has not closed; Global*
// blocks not yet freed, and the pins (GlobalLock counts) held on them.
long NativeOpenFileCount(void);
long NativeGlobalBlockCount(void);
long NativeGlobalLockCount(void);
#endif
