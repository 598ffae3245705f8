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
