// Holds Wine's desktop up for a whole test run:
//
//   desktop_keeper.exe READY-FILE MAX-SECONDS
//
// The first process that asks for the desktop window makes Wine start
// explorer.exe, which takes that process's standard error along and lives for
// as long as any process uses the desktop. Started by a test, it would keep
// that test's output open, and ctest waiting on it, until every other entry
// had left the desktop too. The harness starts this first, with its output
// going nowhere, waits for READY-FILE, and ends it by its own id after ctest;
// it ends by itself after MAX-SECONDS in any case.
#include <windows.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const DWORD seconds = (DWORD)strtoul(argv[2], nullptr, 10);
    if (!GetDesktopWindow()) return 1;
    HANDLE ready = CreateFileA(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready == INVALID_HANDLE_VALUE) return 1;
    CloseHandle(ready);
    Sleep(seconds < 86400 ? seconds * 1000 : 86400u * 1000);
    return 0;
}
