// Whether a reservation about to be stored would record while another does.
#include <gtest/gtest.h>

#include <vector>

#include "reservations/overlap.h"
#include "tests/support/records.h"

namespace {

// 2030-12-23 is a Monday.
uint64_t At(WORD month, WORD day, WORD hour, WORD minute, WORD second = 0, WORD year = 2030) {
    // The year is At's last parameter so that it can default to 2030, but LocalTime takes it
    // first: At(1, 10, 20, 0, 0, 2031) is 20:00:00 on 10 January 2031.
    return FileTimeTicks(LocalTime(year, month, day, hour, minute, second));
}
// Length is in minutes and lead in seconds. MakeRecord takes them in the opposite order, lead
// first, and as both are WORDs the compiler would not notice a swap. The kind may carry a result
// bit, as in Daily | Finished.
Reservation Rec(DWORD kindAndResult, uint64_t start, WORD length = 30, WORD lead = 0) {
    return MakeRecord("C:\\rec\\r.avi", TicksFileTime(start), lead, length, kindAndResult, 1);
}

// The rows below fill these fields by position, so a new field must go into each row at the same
// place.
struct OverlapCase {
    const char* Name;
    Reservation Candidate;
    std::vector<Reservation> Others;
    // Index in Others of the reservation to leave out, or -1 to compare with them all.
    int32_t Skip;
    int32_t Index;  // -1: no overlap
    // Start of the occurrence that is met, without its lead: with a lead of 60 seconds before
    // 20:30 this stays 20:30 while From is 20:29.
    uint64_t OtherStart;
    // The shared stretch runs from the later of the two window starts, leads included, to the
    // earlier of the two ends.
    uint64_t From;
    uint64_t To;
    // Counts the reservations that overlap, not just the one reported: for 20:00-20:30 on the
    // 23rd, rows at 20:20, 19:50 and 20:10 count and the one on the next morning does not, giving
    // 3.
    int32_t Count;
};

TEST(FindOverlap, WindowsOfTheReservationsThatWillRecord) {
    // A fixed time decides what is past: a once of the 19th has ended, while the row that began at
    // 11:45 today for 60 minutes still runs until 12:45.
    const uint64_t now = At(12, 20, 12, 0);  // a Friday
    const Reservation eight = Rec(Once, At(12, 23, 20, 0));  // Monday 20:00-20:30
    const OverlapCase cases[] = {
        {"windows that touch do not overlap",
         eight, {Rec(Once, At(12, 23, 20, 30)), Rec(Once, At(12, 23, 19, 30))}, -1, -1, 0, 0, 0, 0},
        {"nor do later occurrences that touch",
         Rec(Daily, At(12, 20, 20, 0)), {Rec(Once, At(12, 24, 20, 30)), Rec(Once, At(12, 24, 19, 30)),
                                         Rec(Daily, At(12, 23, 20, 30))},
         -1, -1, 0, 0, 0, 0},
        {"the other's lead counts",
         eight, {Rec(Once, At(12, 23, 20, 30), 30, 60)}, -1, 0, At(12, 23, 20, 30), At(12, 23, 20, 29), At(12, 23, 20, 30), 1},
        {"the candidate's lead counts",
         Rec(Once, At(12, 23, 20, 0), 30, 120), {Rec(Once, At(12, 23, 19, 30), 29)}, -1, 0, At(12, 23, 19, 30),
         At(12, 23, 19, 58), At(12, 23, 19, 59), 1},
        {"disabled and settled once rows are ignored",
         eight, {Rec(Disabled, At(12, 23, 20, 0)), Rec(Once | Finished, At(12, 23, 20, 0)),
                 Rec(Once | Missed, At(12, 23, 20, 0)), Rec(Once | Stopped, At(12, 23, 20, 0))},
         -1, -1, 0, 0, 0, 0},
        {"a once that has already ended is ignored", Rec(Daily, At(12, 20, 11, 0)), {Rec(Once, At(12, 19, 11, 0))}, -1,
         -1, 0, 0, 0, 0},
        {"a repeating row with an outcome counts by its next occurrence",
         eight, {Rec(Daily | Finished, At(12, 19, 20, 10), 10)}, -1, 0, At(12, 23, 20, 10), At(12, 23, 20, 10),
         At(12, 23, 20, 20), 1},
        {"a disabled candidate clashes with nothing", Rec(Disabled, At(12, 23, 20, 0)), {Rec(Once, At(12, 23, 20, 0))},
         -1, -1, 0, 0, 0, 0},
        {"a once candidate that has ended clashes with nothing", Rec(Once, At(12, 19, 20, 0)),
         {Rec(Daily, At(12, 19, 20, 0))}, -1, -1, 0, 0, 0, 0},
        {"Monday to Friday and the weekend never meet",
         Rec(MondayToFriday, At(12, 23, 20, 0), 60), {Rec(Weekend, At(12, 21, 20, 0), 60)}, -1, -1, 0, 0, 0, 0},
        {"Monday to Thursday and Fridays never meet",
         Rec(MondayToThursday, At(12, 23, 20, 0), 60), {Rec(Friday, At(12, 20, 20, 30))}, -1, -1, 0, 0, 0, 0},
        {"Monday to Saturday meets Saturdays on the Saturday",
         Rec(MondayToSaturday, At(12, 23, 20, 0), 60), {Rec(Saturday, At(12, 21, 20, 30))}, -1, 0,
         At(12, 28, 20, 30), At(12, 28, 20, 30), At(12, 28, 21, 0), 1},
        {"a weekly candidate meets a daily that has begun on its first day",
         Rec(Thursday, At(12, 26, 6, 0)), {Rec(Daily | Missed, At(12, 1, 6, 15))}, -1, 0, At(12, 26, 6, 15),
         At(12, 26, 6, 15), At(12, 26, 6, 30), 1},
        {"a daily beginning weeks ahead meets one that runs already",
         Rec(Daily, At(1, 10, 20, 0, 0, 2031)), {Rec(Daily, At(12, 20, 20, 15))}, -1, 0, At(1, 10, 20, 15, 0, 2031),
         At(1, 10, 20, 15, 0, 2031), At(1, 10, 20, 30, 0, 2031), 1},
        {"a once months ahead meets a daily on its day",
         Rec(Once, At(3, 1, 20, 0, 0, 2031)), {Rec(Daily, At(12, 20, 20, 15))}, -1, 0, At(3, 1, 20, 15, 0, 2031),
         At(3, 1, 20, 15, 0, 2031), At(3, 1, 20, 30, 0, 2031), 1},
        {"a daily meets a Sunday only on the seventh day",
         Rec(Daily, At(12, 23, 20, 0)), {Rec(Sunday, At(12, 22, 20, 10))}, -1, 0, At(12, 29, 20, 10),
         At(12, 29, 20, 10), At(12, 29, 20, 30), 1},
        {"across midnight",
         Rec(Once, At(12, 23, 23, 30), 60), {Rec(Daily, At(12, 20, 0, 0), 15)}, -1, 0, At(12, 24, 0, 0),
         At(12, 24, 0, 0), At(12, 24, 0, 15), 1},
        {"the row being changed is not compared with itself", eight, {eight}, 0, -1, 0, 0, 0, 0},
        {"but with the others", eight, {eight, Rec(Once, At(12, 23, 20, 20))}, 0, 1, At(12, 23, 20, 20),
         At(12, 23, 20, 20), At(12, 23, 20, 30), 1},
        {"the earliest overlap of several, and how many",
         eight, {Rec(Once, At(12, 23, 20, 20)), Rec(Daily, At(12, 20, 19, 50), 20), Rec(Once, At(12, 24, 8, 0)),
                 Rec(Once, At(12, 23, 20, 10))},
         -1, 1, At(12, 23, 19, 50), At(12, 23, 20, 0), At(12, 23, 20, 10), 3},
        {"equal overlaps: the lower index", eight, {Rec(Once, At(12, 23, 20, 0)), Rec(Once, At(12, 23, 20, 0))}, -1, 0,
         At(12, 23, 20, 0), At(12, 23, 20, 0), At(12, 23, 20, 30), 2},
        {"the one being recorded now",
         Rec(Once, At(12, 20, 12, 30)), {Rec(Daily | Recording, At(12, 20, 11, 45), 60)}, -1, 0, At(12, 20, 11, 45),
         At(12, 20, 12, 30), At(12, 20, 12, 45), 1},
    };
    for (const OverlapCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Overlap found = {};
        // No valid index, so a hit that is returned without filling in Index fails the comparison
        // below.
        found.Index = -1;
        // The size includes the skipped row, and the index found refers to the full list: with row
        // 0 skipped, the second row is still reported as 1.
        const int result = FindOverlap(&c.Candidate, c.Others.data(), (int32_t)c.Others.size(), c.Skip, now, &found);
        EXPECT_EQ(c.Index >= 0 ? 1 : 0, result);
        // Without an overlap only the return value is checked; the zeros in those rows are
        // placeholders.
        if (c.Index < 0) continue;
        EXPECT_EQ(c.Index, found.Index);
        EXPECT_EQ(c.OtherStart, FileTimeTicks(found.Other.Start));
        EXPECT_EQ(c.From, found.From);
        EXPECT_EQ(c.To, found.To);
        EXPECT_EQ(c.Count, found.Count);
    }
}

}  // namespace
