/*
 * Checks what is worked out from a single reservation record: its display text, its next
 * occurrence, the moments recording starts and ends, and a new Id, followed by the calendar rules
 * for month lengths and allowed weekdays. Most tests walk a table of cases and use EXPECT with the
 * case in the message, so one wrong row is named and the rest still run. Times are compared as
 * 64-bit counts of 100 ns ticks, which shows errors that a calendar date would hide.
 */
#include <gtest/gtest.h>

#include <string>

#include "reservations/reservation.h"
#include "tests/support/records.h"

namespace {

// The word holds the kind and the result together, as a record stores them.
struct DisplayCase {
    DWORD word;
    const char* text;
};

TEST(KindDisplayName, KindNameThenResultSuffix) {
    // The result follows the kind after a slash, and is left out when no result bit is set. The
    // two halves are judged separately: an unknown kind still shows a known result, and a known
    // kind is still named beside an unreadable result.
    const DisplayCase cases[] = {
        {Daily | Finished, "毎日/終了"},
        {Once, "一回"},
        {Disabled, "無効"},
        {Weekend | Missed, "土日/未遂"},
        {Monday | Recording, "月曜/録画中"},
        {MondayToThursday | Stopped, "月-木/中止"},
        {MondayToSaturday | Interrupted, "月-土/中断"},
        {MondayToFriday, "月-金"},
        {14, "不明"},
        {Once | 0x1800, "一回/不明"},        // two result bits at once
        {Daily | 0x10000, "不明"},          // bits 16-31 belong to the kind
        {0x80000000u | Daily | Finished, "不明/終了"},
    };
    // As std::string the texts are compared by their characters, not by address.
    for (const DisplayCase& c : cases)
        EXPECT_EQ(std::string(c.text), KindDisplayName(c.word)) << std::hex << c.word;
}

// The month is part of the expectation because steps from late March reach April: a week after
// Sunday the 30th is April 6.
struct StepCase {
    DWORD kind;
    WORD day;            // in March 2008: the 24th is a Monday
    WORD expectedMonth;
    WORD expectedDay;
};

// Every step keeps the wall-clock time of day, and nothing but Start changes.
TEST(AdvanceOccurrence, StepsByKindAndWeekday) {
    // Inside its range a kind steps one day, and its last day jumps to the next first day: Friday
    // the 28th plus three is Monday the 31st. Once, Disabled and unknown kinds have no next
    // occurrence and stay where they are.
    const StepCase cases[] = {
        {Daily, 29, 3, 30},                      // Saturday, across the European DST change
        {Daily | Finished, 29, 3, 30},           // the result does not matter
        {Monday, 24, 3, 31},
        {Sunday, 30, 4, 6},
        {MondayToFriday, 28, 3, 31},             // Friday -> Monday
        {MondayToFriday, 26, 3, 27},             // Wednesday -> Thursday
        {MondayToFriday, 29, 3, 30},             // outside the range: a day at a time
        {MondayToFriday, 30, 3, 31},
        {MondayToThursday, 27, 3, 31},           // Thursday -> Monday
        {MondayToThursday, 24, 3, 25},
        {MondayToSaturday, 29, 3, 31},           // Saturday -> Monday
        {MondayToSaturday, 28, 3, 29},
        {Weekend, 30, 4, 5},                     // Sunday -> Saturday
        {Weekend, 29, 3, 30},                    // Saturday -> Sunday
        {Once, 29, 3, 29},
        {Disabled, 29, 3, 29},
        {14, 29, 3, 29},
        {Daily | 0x10000, 29, 3, 29},            // unknown kind
    };
    for (const StepCase& c : cases) {
        Reservation record = MakeRecord("x.avi", LocalTime(2008, 3, c.day, 21, 0), 30, 60, c.kind, 7);
        // A copy with only Start replaced, so comparing whole records also catches a change to
        // another field, such as a result cleared on the way.
        Reservation expected = record;
        expected.Start = LocalTime(2008, c.expectedMonth, c.expectedDay, 21, 0);
        AdvanceOccurrence(&record);
        EXPECT_TRUE(SameRecord(expected, record)) << "kind " << c.kind << " day " << c.day;
    }
}

TEST(AdvanceOccurrence, WeeklyStepIsExactlySevenDaysOfTicks) {
    Reservation record = MakeRecord("x.avi", LocalTime(2008, 3, 24, 21, 0), 0, 60, Monday, 1);
    uint64_t before = FileTimeTicks(record.Start);
    AdvanceOccurrence(&record);
    // A day is 24 * 60 * 60 seconds of 10,000,000 ticks, which is 864,000,000,000.
    EXPECT_EQ(7ull * 864000000000ull, FileTimeTicks(record.Start) - before);
}

// Such a Start has no calendar date, so it has no weekday and no next occurrence.
TEST(AdvanceOccurrence, StartWithoutCalendarDateStaysPut) {
    // Windows converts a FILETIME to a calendar date only below 0x8000000000000000. These are the
    // first value past that limit and the largest possible one.
    for (uint64_t ticks : {0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull}) {
        // One kind for each sort of step: a day, a week and a range of weekdays. Even Daily, which
        // needs no weekday, must leave such a Start alone.
        for (DWORD kind : {(DWORD)Daily, (DWORD)Monday, (DWORD)Weekend}) {
            Reservation record = MakeRecord("x.avi", TicksFileTime(ticks), 0, 60, kind, 1);
            AdvanceOccurrence(&record);
            EXPECT_EQ(ticks, FileTimeTicks(record.Start)) << kind;
        }
    }
}

TEST(RecordingTimes, LeadMovesTheStartOnly) {
    Reservation record = MakeRecord("x.avi", LocalTime(2008, 3, 29, 20, 0), 30, 60, Daily, 1);
    // The lead is in seconds and is taken off Start, giving 19:59:30. The end is counted from
    // Start itself, so a lead makes the recording longer and does not shift it.
    EXPECT_EQ(FileTimeTicks(LocalTime(2008, 3, 29, 19, 59, 30)), RecordingStart(&record));
    EXPECT_EQ(FileTimeTicks(LocalTime(2008, 3, 29, 21, 0)), RecordingEnd(&record));
}

TEST(RecordingTimes, LongValuesAreComputedIn64Bits) {
    Reservation record = MakeRecord("x.avi", LocalTime(2008, 3, 29, 20, 0), 65535, 999, Daily, 1);
    uint64_t start = FileTimeTicks(record.Start);
    // 999 minutes of 600,000,000 ticks each. Eight minutes are already more than 32 bits can hold,
    // so the factors must be widened before they are multiplied.
    EXPECT_EQ(start + 599400000000ull, RecordingEnd(&record));
    EXPECT_EQ(start - 655350000000ull, RecordingStart(&record));
    // The largest length the 16-bit field can hold.
    record.LengthMinutes = 65535;
    EXPECT_EQ(start + 65535ull * 600000000ull, RecordingEnd(&record));
}

// The clock is read before and after the call, and the Id must lie between the two. One unit of
// 2^23 ticks is about 0.84 seconds, so two calls close together can give the same Id.
TEST(NewReservationId, IsTheLocalTimeInUnitsOf2To23Ticks) {
    SYSTEMTIME now;
    FILETIME before, after;
    GetLocalTime(&now);
    SystemTimeToFileTime(&now, &before);
    DWORD id = NewReservationId();
    GetLocalTime(&now);
    SystemTimeToFileTime(&now, &after);
    // The cast keeps the low 32 bits of the shifted time, which is all that fits in an Id.
    EXPECT_LE((DWORD)(FileTimeTicks(before) >> 23), id);
    EXPECT_GE((DWORD)(FileTimeTicks(after) >> 23), id);
}

}  // namespace

namespace {

TEST(EditorCalendar, MonthLengthFollowsTheBitRuleForEveryMonthNumber) {
    const struct {
        // Apart from February, a month has 31 days when month ^ (month >> 3) is odd: 7 ^ 0 and 8 ^
        // 1 are odd, 9 ^ 1 is even. The February rows cover century years, which are leap years
        // only when 400 divides them.
        unsigned Month, Year, Days;
    } cases[] = {
        {1, 2026, 31}, {2, 2026, 28}, {3, 2026, 31}, {4, 2026, 30}, {5, 2026, 31},  {6, 2026, 30},
        {7, 2026, 31}, {8, 2026, 31}, {9, 2026, 30}, {10, 2026, 31}, {11, 2026, 30}, {12, 2026, 31},
        {2, 2008, 29}, {2, 2000, 29}, {2, 2100, 28}, {2, 1900, 28}, {2, 2400, 29},
        // Out of range, the rule still gives an answer: 0 ^ 0 and 13 ^ 1 are even.
        {0, 2026, 30}, {13, 2026, 30}, {14, 2026, 31}, {65535, 2026, 30},
    };
    for (auto& c : cases) EXPECT_EQ(c.Days, MonthLength(c.Month, c.Year)) << c.Month << "/" << c.Year;
}

TEST(EditorCalendar, WeekdaysEachKindAllows) {
    // Allowed days as bits, bit 0 = Sunday.
    const struct {
        // Monday to Friday is bits 1 to 5, 0x3E, and Weekend is bits 0 and 6, 0x41. Disabled and
        // Once restrict nothing, while the unknown kinds -1 and 14 allow no day at all.
        int32_t Kind;
        unsigned Days;
    } cases[] = {
        {Disabled, 0x7F}, {Once, 0x7F},     {Daily, 0x7F},     {Monday, 0x02},
        {Tuesday, 0x04},  {Wednesday, 0x08}, {Thursday, 0x10}, {Friday, 0x20},
        {Saturday, 0x40}, {Sunday, 0x01},   {MondayToThursday, 0x1E}, {MondayToFriday, 0x3E},
        {MondayToSaturday, 0x7E}, {Weekend, 0x41}, {-1, 0}, {14, 0},
    };
    // Each of the seven days is checked against its own bit, so a day wrongly allowed fails just
    // as one wrongly refused does.
    for (auto& c : cases)
        for (unsigned day = 0; day < 7; ++day)
            EXPECT_EQ((c.Days >> day) & 1, (unsigned)(WeekdaySuitsKind(day, c.Kind) ? 1 : 0))
                << "kind " << c.Kind << " day " << day;
}

}  // namespace
