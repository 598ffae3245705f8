// The state RecorderThread shares with the UI thread. Every 32-bit item is read
// and written whole, without a lock.
#pragma once
#include <stdint.h>

#include <atomic>

#include "platform/win32.h"
#include "reservations/reservation.h"

enum RecorderState : int32_t {
    Idle = 0,         // no recording under way: choose the next reservation and prepare
    Completed = 1,    // a recording was just wound up; the next tick is Idle's
    Starting = 2,     // due: press record, again on every tick until confirmed
    Capturing = 3,    // CaptureApp records the current reservation
    Relaunching = 4,  // CaptureApp vanished while recording or resuming
    Resuming = 5,     // restart after an interruption, into a new file
    Reporting = 6,    // stop was pressed; the final line comes at the next tick
    Ending = 7,       // end or abort while nothing was captured; stop step next tick
};

extern std::atomic<int32_t> CurrentRecorderState;
extern std::atomic<int32_t> StopRequested;     // set by the exit sequence
extern std::atomic<int32_t> AbortRequested;    // the abort button; also the recorder itself
extern std::atomic<uint32_t> RecorderThreadId; // 0 once the thread has ended
extern std::atomic<int32_t> RemainingSeconds;  // until RecordingEnd, for the drive panel

// The reservation being prepared or recorded, copied whole from the table on
// every Idle tick. The editor's Change writes LengthMinutes alone while a
// recording of this Id runs.
extern Reservation CurrentReservation;

// The record loaded into the editor (its table index, or -1) and the editor's
// working copy. RecorderThread reads EditorIndex and EditorRecord.Id and writes
// EditorRecord.KindAndResult alone.
extern std::atomic<int32_t> EditorIndex;
extern Reservation EditorRecord;
