// Will it fit: at the launch lead of each occurrence, the free space of the
// output file's disk against the DV the recording will take. A recording
// that will not fit is logged once, and the countdown names the shortfall
// (title and tray tip) until the recording starts; the recording's own
// status then replaces it.
#pragma once
#include <stdint.h>

#include "recorder/ports.h"
#include "recorder/tick_time.h"

// The log line: the template path, the free and the needed minutes.
inline constexpr char SpaceShortLogFormat[] = "%s 空き容量不足 (空き %ld分 / 必要 %ld分)";
// The warning that leads the countdowns while short (in the tray tip before
// everything else): the free and the needed minutes.
inline constexpr char SpaceShortWarningFormat[] = "空き容量不足 (空き %ld分 / 必要 %ld分)";

// The check for CurrentReservation, due at due: once per occurrence (its Id,
// due and end, so a length changed in the editor is checked again). The
// recording covers from due, or from now when due has passed, to its end.
// Nothing is said when the disk's free space cannot be told. 1 when this
// call found the recording short of space.
int CheckSpaceAtLead(const RecorderPorts* ports, const TickTime* tick, uint64_t due);

// Whether CurrentReservation's occurrence at due was found short of space;
// then its free and needed minutes.
int SpaceShortFor(uint64_t due, int32_t* freeMinutes, int32_t* neededMinutes);

void ResetSpaceCheck(void);
