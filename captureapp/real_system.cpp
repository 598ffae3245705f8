/*
 * Backs the recorder's system port with Windows calls; the functions ignore their context pointer,
 * so the port carries no state of its own.
 */
#include "captureapp/real_system.h"

#include <windows.h>

#include "recorder/space_floor.h"

namespace {

// The state belongs to the calling thread, RecorderThread; it also lapses
// when that thread ends.
void RequireSystem(void*, BOOL required) {
    // ES_CONTINUOUS makes the setting last until the next such call; passed alone, it withdraws
    // the earlier request.
    SetThreadExecutionState(required ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED : ES_CONTINUOUS);
}

BOOL GetFreeBytes(void*, const char* folder, uint64_t* bytes) {
    ULARGE_INTEGER available, total, free;
    if (!GetDiskFreeSpaceExA(folder, &available, &total, &free)) return FALSE;
    *bytes = available.QuadPart;
    return TRUE;
}

BOOL CreateFolder(void*, const char* folder, DWORD* error) {
    // A folder that already exists also fails, with ERROR_ALREADY_EXISTS in *error for the caller
    // to tell apart.
    if (CreateDirectoryA(folder, nullptr)) return TRUE;
    *error = GetLastError();
    return FALSE;
}

int DeleteRecording(void*, const char* path, uint64_t bytes) { return DeleteRecordingFile(path, bytes); }

}  // namespace

SystemPort RealSystemPort(void) {
    SystemPort port = {};
    port.Context = nullptr;
    port.RequireSystem = RequireSystem;
    port.GetFreeBytes = GetFreeBytes;
    port.CreateFolder = CreateFolder;
    port.DeleteRecording = DeleteRecording;
    return port;
}
