/*
 * Checks how ClicksByRecording shares out a log of record and stop clicks among recordings known
 * only by their end times. A table of cases gives ends, clicks and expected results in plain
 * milliseconds. One loop turns each case into absolute times, makes the call and compares the
 * results recording by recording.
 */
#include <gtest/gtest.h>

#include <stdint.h>

#include <vector>

#include "tests/support/click_log.h"

namespace {

// Times in milliseconds from a base: 0 stays free for "no click".
const uint64_t Base = 1000000;
// Scales to 10000 units per millisecond, so one unit is 100 ns. At(0) is 10000000000, so even a
// click at 0 ms differs from the 0 that means no click.
uint64_t At(uint64_t ms) { return (Base + ms) * 10000; }

struct Expected {
    uint64_t RecordMs, StopMs;  // ~0: no click timed
    int RecordCount, StopCount;
};
// Has to be tested for before calling At: the sum there would wrap round and give the
// ordinary-looking time of 999999 ms.
const uint64_t None = ~(uint64_t)0;

// Expected entries pair with EndsMs by index, so both lists need the same length, including an
// entry for a recording without clicks.
struct Case {
    const char* Name;
    std::vector<uint64_t> EndsMs;
    std::vector<std::pair<char, uint64_t>> Clicks;  // 'r' record, 's' stop
    std::vector<Expected> Recordings;
};

// The program's clicks in log order against the recordings' ends. Back to
// back, the first one's stop and the second one's record may carry the same
// time, and a stop always comes after the next one's due: only the order
// says whose stop it is.
TEST(ClickLog, StopsGoWithTheRecordClickBeforeThemRecordsWithTheirWindow) {
    // With a first end of 60000, a record click at 59900 still counts for the first recording,
    // while one at exactly 60000 goes to the next.
    const Case cases[] = {
        {"two recordings with a gap between",
         {60000, 140000},
         {{'r', 200}, {'s', 60100}, {'r', 80300}, {'s', 140200}},
         {{200, 60100, 1, 1}, {80300, 140200, 1, 1}}},
        {"back to back, the stop and the next record in the same millisecond",
         {60000, 120000},
         {{'r', 100}, {'s', 60000}, {'r', 60000}, {'s', 120100}},
         {{100, 60000, 1, 1}, {60000, 120100, 1, 1}}},
        {"back to back, the next record half a second after the stop",
         {60000, 120000},
         {{'r', 100}, {'s', 60050}, {'r', 60550}, {'s', 120100}},
         {{100, 60050, 1, 1}, {60550, 120100, 1, 1}}},
        {"a repeated record click stays with its recording, timed by the first",
         {60000, 120000},
         {{'r', 100}, {'r', 600}, {'s', 60050}, {'r', 60550}, {'s', 120100}},
         {{100, 60050, 2, 1}, {60550, 120100, 1, 1}}},
        {"a repeated stop click stays with its recording, back to back too",
         {60000, 120000},
         {{'r', 100}, {'s', 60050}, {'s', 60550}, {'r', 60600}, {'s', 120100}},
         {{100, 60050, 1, 2}, {60600, 120100, 1, 1}}},
        {"the next record clicked before this stop: both records on this one, none on the next",
         {60000, 120000},
         {{'r', 100}, {'r', 59900}, {'s', 60050}, {'s', 120100}},
         {{100, 60050, 2, 2}, {None, None, 0, 0}}},
        {"a recording never clicked leaves its line empty and the next one's clicks alone",
         {60000, 140000, 220000},
         {{'r', 100}, {'s', 60100}, {'r', 160200}, {'s', 220100}},
         {{100, 60100, 1, 1}, {None, None, 0, 0}, {160200, 220100, 1, 1}}},
        {"a stop before any record is counted but not taken for the stop",
         {60000},
         {{'s', 0}, {'r', 100}, {'s', 60100}},
         {{100, 60100, 1, 2}}},
        {"no stop click: the next record, in its own window, is the next one's",
         {60000, 120000},
         {{'r', 100}, {'r', 60500}, {'s', 120100}},
         {{100, None, 1, 0}, {60500, 120100, 1, 1}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint64_t> ends;
        for (uint64_t ms : c.EndsMs) ends.push_back(At(ms));
        std::vector<LoggedClick> clicks;
        // Clicks keep the order of the table, which alone separates a stop and a record that are
        // both at 60000.
        for (auto& click : c.Clicks) clicks.push_back({click.first == 'r', At(click.second)});
        const std::vector<RecordingClickTimes> timed = ClicksByRecording(ends, clicks);
        // Leaves the test on a mismatch, since the loop below indexes c.Recordings by the size of
        // the result.
        ASSERT_EQ(c.Recordings.size(), timed.size());
        for (size_t k = 0; k < timed.size(); ++k) {
            SCOPED_TRACE(k);
            const Expected& e = c.Recordings[k];
            EXPECT_EQ(e.RecordMs == None ? 0 : At(e.RecordMs), timed[k].Record);
            EXPECT_EQ(e.StopMs == None ? 0 : At(e.StopMs), timed[k].Stop);
            // The counts reveal repeats that the times hide: record clicks at 100 and 600 give the
            // time of 100 and a count of 2.
            EXPECT_EQ(e.RecordCount, timed[k].RecordCount);
            EXPECT_EQ(e.StopCount, timed[k].StopCount);
        }
    }
}

}  // namespace
