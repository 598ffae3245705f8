// One scheduled recording: the 280-byte record, its repeat rules and outcome
// codes, and the arithmetic on its times.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "platform/win32.h"

// Records are copied whole, written to nothing but memory, and must keep this
// exact layout: other code copies them 280 bytes at a time.
struct Reservation {
    char FileName[260];    // NUL-terminated, code page 932, at most 259 bytes of text
    FILETIME Start;        // local wall-clock time; low half first
    WORD LeadSeconds;      // recording begins this much before Start
    WORD LengthMinutes;    // counted from Start, not from the lead
    DWORD KindAndResult;   // ScheduleKind under KindMask, RunResult under ResultMask
    DWORD Id;              // identity stamp from NewReservationId
};

static_assert(sizeof(Reservation) == 280, "Reservation must stay 280 bytes");
static_assert(offsetof(Reservation, FileName) == 0, "layout");
static_assert(offsetof(Reservation, Start) == 260, "layout");
static_assert(offsetof(Reservation, LeadSeconds) == 268, "layout");
static_assert(offsetof(Reservation, LengthMinutes) == 270, "layout");
static_assert(offsetof(Reservation, KindAndResult) == 272, "layout");
static_assert(offsetof(Reservation, Id) == 276, "layout");

// The repeat rule; also the item index in the editor's kind list.
enum ScheduleKind : DWORD {
    Disabled = 0,
    Once = 1,
    Daily = 2,
    Monday = 3,
    Tuesday = 4,
    Wednesday = 5,
    Thursday = 6,
    Friday = 7,
    Saturday = 8,
    Sunday = 9,
    MondayToThursday = 10,
    MondayToFriday = 11,
    MondayToSaturday = 12,
    Weekend = 13,
};

// The outcome of the latest occurrence; exactly one is stored at a time.
enum RunResult : DWORD {
    NoResult = 0,
    Recording = 0x0800,
    Stopped = 0x1000,
    Finished = 0x2000,
    Interrupted = 0x4000,
    Missed = 0x8000,
};

// The kind keeps every bit outside the result bits, so a word with high bits
// set is an unknown kind rather than a known one.
const DWORD KindMask = 0xFFFF07FFu;
const DWORD ResultMask = 0x0000F800u;

const uint64_t TicksPerSecond = 10000000ull;
const uint64_t TicksPerMinute = 600000000ull;

// FILETIME <-> one 64-bit tick count.
inline uint64_t FileTimeTicks(const FILETIME& time) {
    return ((uint64_t)time.dwHighDateTime << 32) | time.dwLowDateTime;
}
inline FILETIME TicksFileTime(uint64_t ticks) {
    FILETIME time;
    time.dwLowDateTime = (DWORD)ticks;
    time.dwHighDateTime = (DWORD)(ticks >> 32);
    return time;
}

// Kind name followed by the result suffix ("毎日/終了"). The text lives in one
// buffer that the next call overwrites: UI thread only.
const char* KindDisplayName(DWORD kindAndResult);
// The kind's name alone ("毎日"), a constant text: any thread.
const char* ScheduleKindName(DWORD kind);

// Moves Start on by one repeat step of the record's kind; no other field changes.
void AdvanceOccurrence(Reservation* record);

// The editor's calendar rules. Days in a month: 31 when bit 0 of
// (month ^ (month >> 3)) is set, 29 or 28 for February, else 30; for any month
// number, even one out of range.
unsigned MonthLength(unsigned month, unsigned year);
// Whether a start on this weekday (0 = Sunday) suits the kind; a kind out of
// range (no selection) suits no day.
BOOL WeekdaySuitsKind(unsigned weekday, int32_t kind);

// Bits 23-54 of the local time as a FILETIME (one unit is about 0.84 s).
DWORD NewReservationId(void);

// Start less the lead, and Start plus the length, in ticks.
uint64_t RecordingStart(const Reservation* record);
uint64_t RecordingEnd(const Reservation* record);
