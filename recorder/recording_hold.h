// Whether a recording is in hand, for the UI thread's answer to Windows when
// the session is to end: from the launch lead until the recording has been
// wound up (the span the system is kept awake for), with the reservation's
// name and times. RecorderThread publishes it after every tick; the UI thread
// reads a whole copy.
#pragma once
#include <stdint.h>

#include "reservations/reservation.h"

struct RecordingHold {
    int32_t Held;     // within the lead, or the recording not yet wound up
    int32_t Started;  // due has come: the recording is being started or made
    uint64_t Due;     // RecordingStart, local ticks
    uint64_t End;     // RecordingEnd, local ticks (a length changed meanwhile included)
    char FileName[sizeof(Reservation{}.FileName)];  // the reservation's template
};

// RecorderThread: held, with the reservation and its due as chosen, or
// released (reservation may then be null). Non-zero when Held or Started is
// not what was published before.
int PublishRecordingHold(int held, int started, const Reservation* reservation, uint64_t due);

// Any thread: the latest publication, never one halfway through.
void ReadRecordingHold(RecordingHold* out);
