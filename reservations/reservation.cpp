/*
 * Turns the packed fields of a record into display text, recording times and its next occurrence.
 * Times are computed on 64-bit ticks made from Start and go back through TicksFileTime.
 * AdvanceOccurrence and KindDisplayName split KindAndResult with the two masks first, so a stored
 * result never affects which repeat rule applies.
 */
#include "reservations/reservation.h"

#include <stdio.h>

namespace {

// Indexed by ScheduleKind: the order must follow the enum, with Weekend last, because
// ScheduleKindName checks its bound against Weekend.
const char* const KindNames[] = {
    "無効", "一回", "毎日", "月曜", "火曜", "水曜", "木曜",
    "金曜", "土曜", "日曜", "月-木", "月-金", "月-土", "土日",
};

const char* ResultSuffix(DWORD result) {
    // Matches whole values, so a word with two result bits set reads as unknown.
    switch (result) {
    case NoResult: return "";
    case Recording: return "/録画中";
    case Stopped: return "/中止";
    case Finished: return "/終了";
    case Interrupted: return "/中断";
    case Missed: return "/未遂";
    default: return "/不明";
    }
}

char DisplayName[32];

const uint64_t MinutesPerDay = 1440;

}  // namespace

const char* ScheduleKindName(DWORD kind) { return kind <= Weekend ? KindNames[kind] : "不明"; }

const char* KindDisplayName(DWORD kindAndResult) {
    const char* name = ScheduleKindName(kindAndResult & KindMask);
    snprintf(DisplayName, sizeof DisplayName, "%s%s", name, ResultSuffix(kindAndResult & ResultMask));
    return DisplayName;
}

void AdvanceOccurrence(Reservation* record) {
    // A Start the platform cannot turn into a date (2^63 ticks and above, only
    // from a hand-written file) has no weekday and no meaningful next
    // occurrence; it stays where it is, like an unknown kind.
    SYSTEMTIME fields;
    if (!FileTimeToSystemTime(&record->Start, &fields)) return;
    WORD weekday = fields.wDayOfWeek;

    uint64_t minutes;
    switch (record->KindAndResult & KindMask) {
    case Daily: minutes = MinutesPerDay; break;
    case Monday: case Tuesday: case Wednesday: case Thursday:
    case Friday: case Saturday: case Sunday: minutes = 7 * MinutesPerDay; break;
    // Thursday plus 4 days is Monday. A Start outside the range moves a day at a time until it
    // enters it: Friday, Saturday, Sunday, Monday.
    case MondayToThursday: minutes = (weekday == 4 ? 4 : 1) * MinutesPerDay; break;
    case MondayToFriday: minutes = (weekday == 5 ? 3 : 1) * MinutesPerDay; break;
    case MondayToSaturday: minutes = (weekday == 6 ? 2 : 1) * MinutesPerDay; break;
    // Sunday plus 6 days is Saturday; Saturday plus 1 is Sunday.
    case Weekend: minutes = (weekday == 0 ? 6 : 1) * MinutesPerDay; break;
    default: return;  // Disabled, Once, unknown kinds
    }
    record->Start = TicksFileTime(FileTimeTicks(record->Start) + minutes * TicksPerMinute);
}

DWORD NewReservationId(void) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    FILETIME stamp;
    if (!SystemTimeToFileTime(&now, &stamp)) return 0;
    // Two calls within one unit give the same number; UnusedReservationId counts up past those
    // already in the table.
    return (DWORD)(FileTimeTicks(stamp) >> 23);
}

uint64_t RecordingStart(const Reservation* record) {
    return FileTimeTicks(record->Start) - (uint64_t)record->LeadSeconds * TicksPerSecond;
}

uint64_t RecordingEnd(const Reservation* record) {
    return FileTimeTicks(record->Start) + (uint64_t)record->LengthMinutes * TicksPerMinute;
}

unsigned MonthLength(unsigned month, unsigned year) {
    // Up to July the shift gives 0, so odd months have 31 days; from August it gives 1 and flips
    // the parity: 8 ^ 1 = 9 is odd, 9 ^ 1 = 8 is even.
    if ((month ^ (month >> 3)) & 1) return 31;
    if (month != 2) return 30;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
}

BOOL WeekdaySuitsKind(unsigned weekday, int32_t kind) {
    switch (kind) {
    case Disabled:
    case Once:
    case Daily: return TRUE;
    case Monday:
    case Tuesday:
    case Wednesday:
    case Thursday:
    case Friday:
    // Maps Monday (3) to weekday 1 and Saturday (8) to 6; Sunday is weekday 0 and needs its own
    // case.
    case Saturday: return weekday == (unsigned)(kind - Monday + 1);
    case Sunday: return weekday == 0;
    case MondayToThursday: return weekday >= 1 && weekday <= 4;
    case MondayToFriday: return weekday >= 1 && weekday <= 5;
    case MondayToSaturday: return weekday >= 1 && weekday <= 6;
    case Weekend: return weekday == 6 || weekday == 0;
    default: return FALSE;
    }
}
