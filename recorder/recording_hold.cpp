/*
 * Hands recording snapshots between threads: the publisher fills a local copy, then compares and
 * stores it under the mutex that readers copy under.
 */
#include "recorder/recording_hold.h"

#include <string.h>

#include <mutex>

#include "platform/text.h"

namespace {

// Held for the copies only: neither thread waits on the other under it.
std::mutex HoldGuard;
RecordingHold Published;

}  // namespace

int PublishRecordingHold(int held, int started, const Reservation* reservation, uint64_t due) {
    RecordingHold hold;
    // A release therefore publishes all zeros, Started included, whatever started says.
    memset(&hold, 0, sizeof hold);
    if (held && reservation) {
        hold.Held = 1;
        hold.Started = started != 0;
        hold.Due = due;
        hold.End = RecordingEnd(reservation);
        CopyTextN(hold.FileName, sizeof hold.FileName, reservation->FileName,
                  strnlen(reservation->FileName, sizeof hold.FileName - 1));
    }
    std::lock_guard<std::mutex> guard(HoldGuard);
    // Compared before the store overwrites the old flags; a changed End alone is stored but
    // returns 0.
    const int changed = hold.Held != Published.Held || hold.Started != Published.Started;
    Published = hold;
    return changed;
}

void ReadRecordingHold(RecordingHold* out) {
    std::lock_guard<std::mutex> guard(HoldGuard);
    *out = Published;
}
