/*
 * Stands in for the system behind a SystemPort: the port's plain functions cast their context back
 * to the FakeSystem and forward the call. The methods record what was asked and answer from fields
 * a test can set. Folder creation and deletion still reach real files unless a field makes them
 * fail first.
 */
#include "tests/fakes/fake_system.h"

#ifndef _WIN32
#include <errno.h>
#include <sys/stat.h>

#include "platform/native_hooks.h"
#endif

#include "recorder/space_floor.h"
#include "reservations/reservation.h"

namespace {

void PortRequireSystem(void* context, BOOL required) { ((FakeSystem*)context)->RequireSystem(required); }

BOOL PortGetFreeBytes(void* context, const char* folder, uint64_t* bytes) {
    return ((FakeSystem*)context)->GetFreeBytes(folder, bytes);
}

BOOL PortCreateFolder(void* context, const char* folder, DWORD* error) {
    return ((FakeSystem*)context)->CreateFolder(folder, error);
}

int PortDeleteRecording(void* context, const char* path, uint64_t bytes) {
    return ((FakeSystem*)context)->DeleteRecording(path, bytes);
}

}  // namespace

// The request is stamped with the fake clock's time, so a test can check when it came.
void FakeSystem::RequireSystem(BOOL required) { Requests.push_back(Request{required != FALSE, FileTimeTicks(clock_->Now())}); }

BOOL FakeSystem::GetFreeBytes(const char* folder, uint64_t* bytes) {
    // Recorded before the check, so a failed query is still counted, and bytes is then left
    // untouched.
    FoldersAsked.push_back(folder);
    if (!FreeBytesKnown) return FALSE;
    *bytes = FreeBytes;
    return TRUE;
}

BOOL FakeSystem::CreateFolder(const char* folder, DWORD* error) {
    FoldersCreated.push_back(folder);
    if (FolderError) {
        *error = FolderError;
        return FALSE;
    }
#ifdef _WIN32
    if (CreateDirectoryA(folder, nullptr)) return TRUE;
    *error = GetLastError();
#else
    // An empty host path is tested first because mkdir has not run then and errno would be stale.
    const std::string host = NativePath(folder);
    if (!host.empty() && mkdir(host.c_str(), 0777) == 0) return TRUE;
    *error = host.empty() || errno == ENOENT ? ERROR_PATH_NOT_FOUND : errno == EEXIST ? ERROR_ALREADY_EXISTS
                                                                                       : ERROR_ACCESS_DENIED;
#endif
    return FALSE;
}

int FakeSystem::DeleteRecording(const char* path, uint64_t bytes) {
    Asked.push_back(path);
    for (const std::string& held : InUse)
        if (held == path) return RecordingInUse;
    const int result = DeleteRecordingFile(path, bytes);
    // Only a real deletion raises the free space. With FreedPerByte at 0 it stays the same.
    if (result == RecordingDeleted) {
        Deleted.push_back(path);
        FreeBytes += bytes * FreedPerByte;
    }
    return result;
}

SystemPort FakeSystem::Port() {
    SystemPort port;
    // The port holds a bare pointer, so this object must outlive it.
    port.Context = this;
    port.RequireSystem = PortRequireSystem;
    port.GetFreeBytes = PortGetFreeBytes;
    port.CreateFolder = PortCreateFolder;
    port.DeleteRecording = PortDeleteRecording;
    return port;
}
