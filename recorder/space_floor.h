// Keeping a floor of free space: when the output disk's free space would
// fall below the floor the user set before the recording under way (or
// about to begin) ends, the oldest recordings this program made are deleted,
// just enough to keep it. Only a file the recording history lists, with the
// bytes it lists for it, on the output's disk, not in use, and belonging to
// neither the occurrence being recorded nor the next reservation. Off unless
// the user turns it on. RecorderThread only, but for the settings.
#pragma once
#include <stdint.h>

#include "recorder/ports.h"
#include "recorder/tick_time.h"
#include "settings/options.h"

// The settings: [Program] KeepFree=Yes|No and KeepFreeGB=<n>, in settings/options.h.

// The log lines: the deleted file and the recording's start; the template.
inline constexpr char FloorDeletedLogFormat[] = "%s 空き容量を保つため削除しました (録画 %s)";
inline constexpr char FloorNothingLeftLogFormat[] = "%s 空き容量を保つために削除できる録画がありません";
// The history's outcome for a recording deleted to keep the floor.
inline constexpr char HistoryDeletedWord[] = "削除";

// What a deletion came to.
enum RecordingDeletion {
    RecordingDeleted,     // it is gone
    RecordingNotThere,    // nothing by that name (or a folder)
    RecordingChanged,     // its bytes are not the ones recorded: the user's now
    RecordingInUse,       // another program holds it open
    RecordingNotDeleted,  // the deletion failed, or the file is still there
};
// The deletion over the platform: opened with no sharing (so no one else
// holds it), its size compared on that handle, closed, DeleteFileA on the
// exact path, and gone only when the name is no longer found.
int DeleteRecordingFile(const char* path, uint64_t bytes);

// The free bytes to keep: 0 while the option is off.
uint64_t KeepFreeFloorBytes(void);

// The check for CurrentReservation's occurrence at due, from the launch
// lead to its end: at the first call for it and at most once a minute
// after. Asks the free space only; reads the history only when short.
// The number of files deleted.
int KeepSpaceFloor(const RecorderPorts* ports, const TickTime* tick, uint64_t due);

void ResetSpaceFloor(void);
