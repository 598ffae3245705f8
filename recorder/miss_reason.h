// Why an occurrence went by unrecorded, as far as RecorderThread can tell.
// The loop tells this file how each tick began and ended, and what went
// wrong with the reservation it was preparing; when the choice marks a record
// Missed it asks for the reason, and one log line gives it.
#pragma once
#include <stdint.h>

#include "platform/win32.h"
#include "recorder/ports.h"
#include "reservations/reservation.h"

enum MissReason {
    MissedBeforeStart,   // its window had passed before this run's first tick
    MissedInPause,       // its end went by while the recorder was paused (the machine asleep)
    MissedLaunchFailed,  // CaptureApp could not be started
    MissedNeedsElevation,  // CaptureApp is set to run as administrator, and we are not
    MissedMessagesRefused, // CaptureApp runs as administrator and refused our messages
    MissedRefused,       // CaptureApp was pressed but did not start recording
    MissedNoDevice,      // the DV device was not connected, so nothing was pressed
    MissedFileStalled,   // CaptureApp recorded, but its file got no data (a full disk)
    MissedBusy,          // another reservation was being recorded
    MissedClockChanged,  // the wall clock was set forward (by hand, a sync, a zone change) past its end
    MissedNoDrive,       // the output's drive (or share) was not there
    MissedNoFolder,      // the output's folder was missing and could not be made
    MissedBadFileName,   // the output's file name is one Windows changes
    MissedPastTime,      // none of these: its time had passed when the recorder saw it
};

// A pause is a tick's 500 ms sleep that took longer than this by the tick
// count, which runs on through a sleep or hibernation of the machine but is
// never set: the machine slept, or the process was frozen. Nothing in a
// running program sleeps that long.
const uint64_t PauseThreshold = 60 * TicksPerSecond;
// A step of the wall clock is a difference of more than this between what
// the wall clock and the tick count say passed since the previous tick: the
// clock was set by hand or synchronised, or the time zone changed.
const uint64_t ClockStepThreshold = 10 * TicksPerSecond;

// At the start of a tick, with its now, the tick count read with it and the
// state it began in.
void BeginMissTick(uint64_t now, DWORD tickCount, int32_t state);
// What this tick's BeginMissTick found since the previous tick went to sleep,
// in ticks of 100 ns: the time that passed by the tick count (0 before the
// first tick), and the wall clock's step, forward or back (0: none).
uint64_t GapBeforeThisTick(void);
int64_t ClockStepBeforeThisTick(void);
// After the state step, before the sleep: the state the tick left, and the
// wall clock read again to time the sleep that follows.
void EndMissTick(const ClockPort* clock, int32_t state);
// The launch for CurrentReservation failed.
void NoteLaunchFailed(void);
// The launch failed because CaptureApp must run elevated.
void NoteLaunchNeedsElevation(void);
// This tick's start for CurrentReservation waited for the DV device.
void NoteDeviceMissing(void);
// This tick found CaptureApp refusing our messages.
void NoteMessagesRefused(void);
// This tick's start was taken, but its file got no data.
void NoteFileStalled(void);
// This tick made no start attempt (too little left of the slot): the reason
// the attempts before it found stands.
void NoteNoAttempt(void);
// This tick's start was not made, for the output cannot be written where its
// template says (reason: MissedNoDrive, MissedNoFolder, MissedBadFileName).
void NoteOutputUnusable(MissReason reason);

// The reason for record, which the choice of this tick is marking Missed.
MissReason WhyMissed(const Reservation* record);
// "<file> 録画未遂 <its start> <reason>", stamped with time.
void LogMissed(const SYSTEMTIME* time, const Reservation* record, MissReason reason);
const char* MissReasonText(MissReason reason);
// The same for the user: the template's file name, its start and the reason.
void NotifyMissed(const UiPort* ui, const Reservation* record, MissReason reason);

// Back to program start: no tick run yet.
void ResetMissReasons(void);
