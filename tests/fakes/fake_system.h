// A SystemPort that keeps every request and release of the system with the
// simulated time it came at, answers the free-space query from settable
// figures, and makes folders (or fails to, on request).
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "platform/win32.h"
#include "recorder/ports.h"
#include "tests/fakes/sim_clock.h"

class FakeSystem {
public:
    explicit FakeSystem(const SimClock* clock) : clock_(clock) {}

    SystemPort Port();

    struct Request {
        bool Required;
        uint64_t At;  // the clock's local time, FILETIME ticks
    };
    std::vector<Request> Requests;
    // The state the requests leave: false before the first.
    bool Required() const { return !Requests.empty() && Requests.back().Required; }

    // What the free-space query answers; FreeBytesKnown FALSE: it fails.
    uint64_t FreeBytes = 1ull << 40;
    BOOL FreeBytesKnown = TRUE;
    std::vector<std::string> FoldersAsked;  // in order

    // Folders are made for real; with FolderError set none is, and the call
    // fails with that error.
    DWORD FolderError = 0;
    std::vector<std::string> FoldersCreated;  // asked for, in order

    // Recordings are deleted for real (DeleteRecordingFile); a path in InUse
    // is held by another program. Each deletion raises FreeBytes by its bytes
    // times FreedPerByte, so that files of a few bytes stand for recordings.
    std::vector<std::string> InUse;
    uint64_t FreedPerByte = 1;
    std::vector<std::string> Asked;    // every deletion asked for, in order
    std::vector<std::string> Deleted;  // those made, in order

    // The port's calls.
    void RequireSystem(BOOL required);
    BOOL GetFreeBytes(const char* folder, uint64_t* bytes);
    BOOL CreateFolder(const char* folder, DWORD* error);
    int DeleteRecording(const char* path, uint64_t bytes);

private:
    const SimClock* clock_;
};
