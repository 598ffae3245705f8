// Moving a record on to the occurrence that matters from a moment on: the
// arithmetic must land exactly where single AdvanceOccurrence steps land, for
// every rule, from every weekday, near and far, down at 1601 and up at the
// last Start the calendar holds.
#include <gtest/gtest.h>

#include <vector>

#include "reservations/occurrences.h"
#include "tests/support/records.h"

namespace {

const uint64_t TicksPerHour = 60 * TicksPerMinute;
const uint64_t CalendarTop = 1ull << 63;  // FileTimeToSystemTime takes nothing from here on

// The recorder's catch-up as it was first written: one step at a time until
// the edge lies after moment, or until a step leaves Start where it is.
int StepUntil(Reservation* record, uint64_t moment, uint64_t (*edge)(const Reservation*)) {
    while (edge(record) <= moment) {
        const uint64_t before = FileTimeTicks(record->Start);
        AdvanceOccurrence(record);
        if (FileTimeTicks(record->Start) == before) return 0;
    }
    return 1;
}

struct Span {
    const char* Name;
    uint64_t Monday;              // the record starts at this time of day on one of the seven days from it
    std::vector<uint64_t> Ahead;  // how far after that Start the moments lie
};

TEST(AdvanceUntil, LandsWhereSingleStepsLand) {
    // A Monday three to four weeks below the top (day 0 of the calendar was one).
    const uint64_t topMonday = (CalendarTop / TicksPerDay - 28) / 7 * 7 * TicksPerDay + 20 * TicksPerHour;
    const uint64_t from1601 = FileTimeTicks(LocalTime(1601, 1, 1, 0, 30));
    const Span spans[] = {
        {"2030", FileTimeTicks(LocalTime(2030, 12, 16, 20, 30)),
         {0, 1, TicksPerHour, 6 * TicksPerDay, 13 * TicksPerDay, 17 * TicksPerDay + 5 * TicksPerHour,
          13 * TicksPerWeek, 1100 * TicksPerWeek + 3 * TicksPerDay}},
        // The calendar's first week; on its first day the lead reaches back
        // past tick 0.
        {"1601", from1601,
         {0, 2 * TicksPerWeek, 1100 * TicksPerWeek, FileTimeTicks(LocalTime(1700, 3, 1, 9, 0)) - from1601}},
        // Moments before the top, at it and beyond it: a walk that gets there
        // stops at its first Start without a date.
        {"top", topMonday, {TicksPerWeek, 20 * TicksPerDay, 3 * TicksPerWeek, 5 * TicksPerWeek, UINT64_MAX / 2, ~0ull}},
    };
    std::vector<DWORD> kinds;
    for (DWORD kind = Disabled; kind <= 14; ++kind) kinds.push_back(kind);
    kinds.push_back(0x10000 | Daily);  // high kind bits: unknown
    struct Edge {
        const char* Name;
        uint64_t (*Of)(const Reservation*);
        int (*Jump)(Reservation*, uint64_t);
    };
    const Edge edges[] = {{"end", RecordingEnd, AdvanceUntilEndAfter},
                          {"start", RecordingStart, AdvanceUntilStartAfter}};

    for (const Span& span : spans) {
        SYSTEMTIME monday;
        const FILETIME first = TicksFileTime(span.Monday);
        ASSERT_TRUE(FileTimeToSystemTime(&first, &monday)) << span.Name;
        ASSERT_EQ(1, monday.wDayOfWeek) << span.Name;
        for (DWORD kind : kinds) {
            for (int day = 0; day < 7; ++day) {
                const uint64_t start = span.Monday + day * TicksPerDay;
                for (uint64_t ahead : span.Ahead) {
                    const uint64_t moment = ahead > ~0ull - start ? ~0ull : start + ahead;
                    for (const Edge& edge : edges) {
                        SCOPED_TRACE(::testing::Message() << span.Name << " kind " << kind << " day " << day
                                                          << " ahead " << ahead << " " << edge.Name);
                        Reservation stepped =
                            MakeRecord("C:\\rec\\r.avi", TicksFileTime(start), 4000, 45, kind | Missed, 7);
                        Reservation jumped = stepped;
                        const int reached = StepUntil(&stepped, moment, edge.Of);
                        EXPECT_EQ(reached, edge.Jump(&jumped, moment));
                        EXPECT_EQ(FileTimeTicks(stepped.Start), FileTimeTicks(jumped.Start));
                        EXPECT_EQ(0, memcmp(&stepped, &jumped, sizeof stepped));
                    }
                }
            }
        }
    }
}

}  // namespace
