// The next recording to wake for: which reservations count and which of
// their occurrences, and how far before it the machine is woken.
#include <gtest/gtest.h>

#include <vector>

#include "reservations/next_wake.h"
#include "tests/support/records.h"

namespace {

// 2030-12-23 is a Monday.
uint64_t At(WORD month, WORD day, WORD hour, WORD minute, WORD second = 0, WORD year = 2030) {
    // The year comes last with a default, so cases read as month, day, hour, minute. The result is
    // in FILETIME ticks, which compare and subtract as plain integers.
    return FileTimeTicks(LocalTime(year, month, day, hour, minute, second));
}
// Every record gets the same name and Id, so a case tells its records apart by their index alone.
Reservation Rec(DWORD kindAndResult, uint64_t start, WORD length = 30, WORD lead = 0) {
    return MakeRecord("C:\\rec\\r.avi", TicksFileTime(start), lead, length, kindAndResult, 1);
}

struct NextCase {
    const char* Name;
    std::vector<Reservation> Records;
    uint64_t Now;
    // In ticks, with the lead already taken off: a recording set for 08:00 with a lead of 90
    // seconds is expected at 07:58:30.
    uint64_t Start;  // 0: nothing ahead
    int32_t Index;
};

TEST(NextRecordingStart, EarliestStartStillAheadOfTheRecordsThatWillRecord) {
    const uint64_t now = At(12, 27, 21, 0);  // a Friday evening
    // Repeating kinds keep their time of day and step to the first fitting day ahead. The weekly
    // case goes from Wednesday 27 November in five steps of seven days to 1 January 2031, as 25
    // December is already past. Leads are taken off before starts are compared: in the last case
    // 07:00 less 600 seconds is 06:50, which beats the 06:55 of another record.
    const NextCase cases[] = {
        {"empty", {}, now, 0, -1},
        {"once ahead, its lead counted", {Rec(Once, At(12, 28, 8, 0), 30, 90)}, now, At(12, 28, 7, 58, 30), 0},
        {"a disabled one earlier is passed over",
         {Rec(Disabled, At(12, 27, 22, 0)), Rec(Once, At(12, 28, 8, 0))}, now, At(12, 28, 8, 0), 1},
        {"a once with an outcome is settled",
         {Rec(Once | Finished, At(12, 27, 22, 0)), Rec(Once | Missed, At(12, 27, 23, 0)),
          Rec(Once | Stopped, At(12, 28, 1, 0)), Rec(Once | Recording, At(12, 28, 2, 0)), Rec(Once, At(12, 28, 3, 0))},
         now, At(12, 28, 3, 0), 4},
        {"a once being recorded has begun", {Rec(Once, At(12, 27, 20, 45)), Rec(Once, At(12, 28, 9, 0))}, now,
         At(12, 28, 9, 0), 1},
        {"a daily being recorded counts by tomorrow's", {Rec(Daily | Recording, At(12, 27, 20, 30), 60)}, now,
         At(12, 28, 20, 30), 0},
        {"a daily whose outcome is in counts on", {Rec(Daily | Finished, At(12, 28, 6, 0))}, now, At(12, 28, 6, 0), 0},
        {"a missed daily years behind moves on as the recorder moves it",
         {Rec(Daily | Missed, FileTimeTicks(LocalTime(2008, 2, 28, 15, 52)))}, now, At(12, 28, 15, 52), 0},
        {"Monday to Friday on a Friday evening: Monday", {Rec(MondayToFriday, At(12, 27, 20, 0))}, now,
         At(12, 30, 20, 0), 0},
        {"weekend after Sunday's: Saturday", {Rec(Weekend, At(12, 22, 8, 0))}, now, At(12, 28, 8, 0), 0},
        {"weekly a month behind", {Rec(Wednesday, At(11, 27, 8, 0))}, now, FileTimeTicks(LocalTime(2031, 1, 1, 8, 0)),
         0},
        {"an unknown kind ahead records once", {Rec(14, At(12, 28, 8, 0))}, now, At(12, 28, 8, 0), 0},
        {"an unknown kind with an outcome is settled", {Rec(14 | Finished, At(12, 28, 8, 0))}, now, 0, -1},
        {"equal starts: the lower index", {Rec(Once, At(12, 28, 8, 0)), Rec(Daily, At(12, 28, 8, 0))}, now,
         At(12, 28, 8, 0), 0},
        {"the earliest of several, wherever it stands",
         {Rec(Daily, At(12, 28, 9, 0)), Rec(Once, At(12, 28, 7, 0), 30, 600), Rec(Saturday, At(12, 28, 6, 55))}, now,
         At(12, 28, 6, 50), 1},
    };
    for (const NextCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Preset to the value expected when nothing is ahead, so those cases hold whether the call
        // writes -1 or leaves the index alone.
        int32_t index = -1;
        EXPECT_EQ(c.Start, NextRecordingStart(c.Records.data(), (int32_t)c.Records.size(), c.Now, &index));
        EXPECT_EQ(c.Index, index);
    }
}

TEST(WakeTimeFor, MarginBeforeTheLaunchOrTheLatestMomentStillAhead) {
    const uint64_t start = At(12, 28, 8, 0);
    struct WakeCase {
        uint64_t Now;
        uint64_t Wake;
    };
    // The candidates are 07:52, 07:55 and 08:00, and the first one strictly later than Now is
    // taken. The pairs one second apart pin that edge: at 07:51:59 the answer is still 07:52, but
    // at 07:52 exactly it is 07:55, because a wake time equal to Now is no longer ahead.
    const WakeCase cases[] = {
        {At(12, 27, 21, 0), At(12, 28, 7, 52)},  // eight minutes before: three before the launch
        {At(12, 28, 7, 51, 59), At(12, 28, 7, 52)},
        {At(12, 28, 7, 52), At(12, 28, 7, 55)},  // the margin gone by: the launch
        {At(12, 28, 7, 54, 59), At(12, 28, 7, 55)},
        {At(12, 28, 7, 55), start},              // the launch gone by: the start
        {At(12, 28, 7, 59, 59), start},
    };
    for (const WakeCase& c : cases) EXPECT_EQ(c.Wake, WakeTimeFor(start, c.Now));
    // A start of 0 means nothing is ahead and must come back as 0, so the result of
    // NextRecordingStart can be passed on unchecked. Subtracting the margin from an unsigned 0
    // would wrap round to a time far in the future.
    EXPECT_EQ(0u, WakeTimeFor(0, At(12, 27, 21, 0)));
}

}  // namespace
