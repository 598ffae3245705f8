#include "recorder/space_check.h"

#include <string.h>

#include "platform/text.h"
#include "recorder/dv_rate.h"
#include "recorder/output_naming.h"
#include "recorder/recorder_log.h"
#include "recorder/recorder_state.h"
#include "recorder/space_floor.h"
#include "recorder/user_notice.h"
#include "reservations/reservation.h"

namespace {

// The occurrence checked last and what was found.
struct SpaceCheck {
    int Made;
    DWORD Id;
    uint64_t Due;
    uint64_t End;
    int Short;
    int32_t FreeMinutes;
    int32_t NeededMinutes;
};
SpaceCheck Last;

// The free bytes of the disk the template's file goes to: asked of its
// folder (any folder of a disk will do, and it covers mounted folders and
// shares), then of its drive's root, for a folder that is not there yet.
int FreeBytesFor(const SystemPort* system, const char* templ, uint64_t* bytes) {
    if (!system->GetFreeBytes) return 0;
    char folder[OutputNameSize];
    CopyTextN(folder, sizeof folder, templ, (size_t)(PathFileName(templ) - templ));
    if (folder[0] && system->GetFreeBytes(system->Context, folder, bytes)) return 1;
    const char letter = templ[0];
    // A share path has no drive letter, so it ends here with no answer once its folder query has
    // failed.
    if (((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')) && templ[1] == ':') {
        const char root[4] = {letter, ':', '\\', '\0'};
        return system->GetFreeBytes(system->Context, root, bytes);
    }
    return 0;
}

}  // namespace

int CheckSpaceAtLead(const RecorderPorts* ports, const TickTime* tick, uint64_t due) {
    const uint64_t end = RecordingEnd(&CurrentReservation);
    if (Last.Made && Last.Id == CurrentReservation.Id && Last.Due == due && Last.End == end) return 0;
    Last = SpaceCheck{1, CurrentReservation.Id, due, end, 0, 0, 0};

    const uint64_t from = tick->Now > due ? tick->Now : due;
    if (end <= from) return 0;
    const uint64_t seconds = (end - from + TicksPerSecond - 1) / TicksPerSecond;

    char templ[sizeof CurrentReservation.FileName];
    CopyTextN(templ, sizeof templ, CurrentReservation.FileName,
              strnlen(CurrentReservation.FileName, sizeof templ - 1));
    uint64_t freeBytes = 0;
    if (!FreeBytesFor(&ports->System, templ, &freeBytes)) return 0;
    // With free space kept, only what lies above the floor is there to fill.
    const uint64_t floor = KeepFreeFloorBytes();
    freeBytes = freeBytes > floor ? freeBytes - floor : 0;
    if (freeBytes >= DvBytesForSeconds(seconds)) return 0;

    Last.Short = 1;
    Last.FreeMinutes = DvMinutesInBytes(freeBytes);
    const uint64_t minutes = (seconds + 59) / 60;
    Last.NeededMinutes = minutes > 0x7FFFFFFF ? 0x7FFFFFFF : (int32_t)minutes;
    LogFormatted(&tick->Local, nullptr, SpaceShortLogFormat, templ, (long)Last.FreeMinutes,
                 (long)Last.NeededMinutes);
    NotifyUserOf(&ports->Ui, NoticeSpaceShort, "%s\n空き %ld分 / 必要 %ld分", PathFileName(templ),
                 (long)Last.FreeMinutes, (long)Last.NeededMinutes);
    return 1;
}

int SpaceShortFor(uint64_t due, int32_t* freeMinutes, int32_t* neededMinutes) {
    // A changed length moves RecordingEnd, so an old shortfall stops being reported at once; the
    // outputs are then left untouched.
    if (!Last.Made || !Last.Short || Last.Id != CurrentReservation.Id || Last.Due != due ||
        Last.End != RecordingEnd(&CurrentReservation))
        return 0;
    *freeMinutes = Last.FreeMinutes;
    *neededMinutes = Last.NeededMinutes;
    return 1;
}

void ResetSpaceCheck(void) { memset(&Last, 0, sizeof Last); }
