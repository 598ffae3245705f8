// FILETIME <-> SYSTEMTIME conversion and local time.
#include <gtest/gtest.h>

#include "platform/win32.h"

namespace {

// Checks the conversion between FILETIME, a count of 100 ns ticks since 1 January 1601 held in two
// 32-bit halves, and the calendar fields of SYSTEMTIME. Ticks and FromTicks join and split the
// halves so that the tests can do plain 64-bit arithmetic, and Date builds the calendar side.
// Known instants pin absolute values, and a walk over 600 years checks that the days between join
// up. The other tests cover leap years, rejected input, the upper end of the range and the local
// clock.
const uint64_t kTicksPerMs = 10000;
// Comes to 864,000,000,000, too large for 32 bits, so tick arithmetic has to stay in uint64_t.
const uint64_t kTicksPerDay = 86400ull * 1000 * kTicksPerMs;

// The cast has to come before the shift, since shifting a 32-bit value by 32 is undefined.
uint64_t Ticks(const FILETIME& ft) { return (uint64_t)ft.dwHighDateTime << 32 | ft.dwLowDateTime; }

FILETIME FromTicks(uint64_t ticks) {
    FILETIME ft;
    ft.dwLowDateTime = (DWORD)ticks;
    ft.dwHighDateTime = (DWORD)(ticks >> 32);
    return ft;
}

SYSTEMTIME Date(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0,
                WORD ms = 0) {
    // The third field is the weekday, which SYSTEMTIME keeps between month and day. It stays 0
    // here whatever the date.
    SYSTEMTIME st = {year, month, 0, day, hour, minute, second, ms};
    return st;
}

struct Instant {
    SYSTEMTIME time;
    // Kept apart from time, whose own weekday is left at 0. Sunday is 0, so the Monday 1 January
    // 1601 expects 1.
    WORD weekday;
    uint64_t ticks;
};

class PlatformTimeKnown : public ::testing::TestWithParam<Instant> {};

TEST_P(PlatformTimeKnown, ConvertsBothWays) {
    const Instant& known = GetParam();
    FILETIME ft = {};
    ASSERT_TRUE(SystemTimeToFileTime(&known.time, &ft));
    EXPECT_EQ(known.ticks, Ticks(ft));

    SYSTEMTIME back = {};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    // Compared field by field because the weekday differs: the input holds 0, the converted value
    // the real one.
    EXPECT_EQ(known.time.wYear, back.wYear);
    EXPECT_EQ(known.time.wMonth, back.wMonth);
    EXPECT_EQ(known.time.wDay, back.wDay);
    EXPECT_EQ(known.weekday, back.wDayOfWeek);
    EXPECT_EQ(known.time.wHour, back.wHour);
    EXPECT_EQ(known.time.wMinute, back.wMinute);
    EXPECT_EQ(known.time.wSecond, back.wSecond);
    EXPECT_EQ(known.time.wMilliseconds, back.wMilliseconds);
}

// The first case is tick 0, where the count begins. The last is the final millisecond of 30827,
// the year before the one in which the range ends.
INSTANTIATE_TEST_SUITE_P(
    Calendar, PlatformTimeKnown,
    ::testing::Values(Instant{Date(1601, 1, 1), 1, 0},                                   // a Monday
                      Instant{Date(2008, 3, 29, 21, 0), 6, 0x01C891DFD9ED4800ull},      // list-file example
                      Instant{Date(2000, 2, 29, 12, 0), 2, 0x01BF82AC81016000ull},      // leap day of a 400th year
                      Instant{Date(1900, 3, 1), 4, 0x014F6598C43F8000ull},              // 1900 has no 29 February
                      Instant{Date(30827, 12, 31, 23, 59, 59, 999), 5, 0x7FFF35F4F06C58F0ull}));

TEST(PlatformTime, EveryDayFollowsThePreviousOne) {
    // Day by day through four centuries and more: each date is the day after
    // the previous one, the weekday advances by one, and it converts back.
    FILETIME ft = FromTicks(0);
    SYSTEMTIME previous;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &previous));
    // 146097 days make one 400-year Gregorian cycle. One and a half cycles, rounded down, are
    // 219145 days, so the walk ends on 1 January 2201.
    const uint64_t days = 146097ull * 3 / 2;  // 600 years
    for (uint64_t day = 1; day <= days; ++day) {
        // The 12.345 s keep the instant off midnight, so the checks below also show that the time
        // of day survives the split into days.
        ft = FromTicks(day * kTicksPerDay + 12345 * kTicksPerMs);
        SYSTEMTIME st;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &st)) << "day " << day;
        bool nextDay = st.wYear == previous.wYear && st.wMonth == previous.wMonth && st.wDay == previous.wDay + 1;
        bool nextMonth = st.wYear == previous.wYear && st.wMonth == previous.wMonth + 1 && st.wDay == 1;
        bool nextYear = st.wYear == previous.wYear + 1 && st.wMonth == 1 && st.wDay == 1 && previous.wMonth == 12;
        // ASSERT ends the walk at the first bad date, where EXPECT could report the same slip for
        // every later day.
        ASSERT_TRUE(nextDay || nextMonth || nextYear)
            << previous.wYear << "-" << previous.wMonth << "-" << previous.wDay << " then " << st.wYear << "-"
            << st.wMonth << "-" << st.wDay;
        // The remainder takes Saturday, 6, back to Sunday, 0.
        ASSERT_EQ((previous.wDayOfWeek + 1) % 7, st.wDayOfWeek);
        ASSERT_EQ(12, st.wSecond);
        ASSERT_EQ(345, st.wMilliseconds);
        FILETIME back;
        ASSERT_TRUE(SystemTimeToFileTime(&st, &back));
        ASSERT_EQ(Ticks(ft), Ticks(back));
        previous = st;
    }
}

TEST(PlatformTime, LeapDaysFollowTheGregorianRule) {
    struct Case {
        WORD year;
        bool leap;
    } cases[] = {{1604, true}, {1700, false}, {1900, false}, {2000, true}, {2008, true}, {2100, false}, {2400, true}};
    for (const Case& c : cases) {
        FILETIME ft;
        SYSTEMTIME feb28 = Date(c.year, 2, 28);
        ASSERT_TRUE(SystemTimeToFileTime(&feb28, &ft));
        // One day after 28 February is the 29th in a leap year and 1 March otherwise. Century
        // years are leap only when 400 divides them, so 1900 gives 1 March and 2000 gives the
        // 29th.
        FILETIME next = FromTicks(Ticks(ft) + kTicksPerDay);
        SYSTEMTIME st;
        ASSERT_TRUE(FileTimeToSystemTime(&next, &st));
        EXPECT_EQ(c.leap ? 2 : 3, st.wMonth) << c.year;
        EXPECT_EQ(c.leap ? 29 : 1, st.wDay) << c.year;
    }
}

TEST(PlatformTime, IgnoresTheWeekdayOnInput) {
    SYSTEMTIME st = Date(2008, 3, 29, 21, 0);
    // No such weekday exists, yet the call must succeed and give the same ticks as the known
    // instant for this date.
    st.wDayOfWeek = 9;
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    EXPECT_EQ(0x01C891DFD9ED4800ull, Ticks(ft));
}

TEST(PlatformTime, RejectsFieldsOutOfRange) {
    // Each entry breaks a single field, just past its limit. 30 February 2000 is refused although
    // that year is leap.
    const SYSTEMTIME bad[] = {
        Date(1600, 12, 31),          Date(2008, 0, 1),  Date(2008, 13, 1),         Date(2008, 1, 0),
        Date(2008, 1, 32),           Date(2008, 4, 31), Date(2000, 2, 30),         Date(2008, 1, 1, 24),
        Date(2008, 1, 1, 0, 60),     Date(2008, 1, 1, 0, 0, 60), Date(2008, 1, 1, 0, 0, 0, 1000),
    };
    for (const SYSTEMTIME& st : bad) {
        FILETIME ft = {};
        // Cleared so that an error left by an earlier call cannot pass for this one's.
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft))
            << st.wYear << "-" << st.wMonth << "-" << st.wDay << " " << st.wHour << ":" << st.wMinute << ":"
            << st.wSecond << "." << st.wMilliseconds;
        EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
    }
}

TEST(PlatformTime, FileTimesEndBelowTwoToThe63) {
    FILETIME last = FromTicks(0x7FFFFFFFFFFFFFFFull);
    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToSystemTime(&last, &st));
    EXPECT_EQ(30828, st.wYear);
    EXPECT_EQ(9, st.wMonth);
    EXPECT_EQ(14, st.wDay);
    EXPECT_EQ(4, st.wDayOfWeek);
    EXPECT_EQ(2, st.wHour);
    EXPECT_EQ(48, st.wMinute);
    EXPECT_EQ(5, st.wSecond);
    // The tick count 9223372036854775807 ends in 4775807 ticks past the full second, or 477.5807
    // ms, and the fraction is dropped.
    EXPECT_EQ(477, st.wMilliseconds);

    // The first value past the end, and the one with all bits set.
    for (uint64_t ticks : {0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull}) {
        FILETIME ft = FromTicks(ticks);
        EXPECT_FALSE(FileTimeToSystemTime(&ft, &st)) << std::hex << ticks;
    }
}

TEST(PlatformTime, LocalTimeIsAValidInstantWithItsOwnWeekday) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    FILETIME ft;
    // No time zone is applied, so these ticks count local clock time and suit only comparison with
    // other local readings.
    ASSERT_TRUE(SystemTimeToFileTime(&now, &ft));
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    // The weekday in now is ignored on input, so the one in back is worked out from the date alone
    // and checks what GetLocalTime filled in.
    EXPECT_EQ(now.wDayOfWeek, back.wDayOfWeek);
    EXPECT_GE(now.wYear, 2020);

    SYSTEMTIME later;
    GetLocalTime(&later);
    FILETIME laterFt;
    ASSERT_TRUE(SystemTimeToFileTime(&later, &laterFt));
    // Allows for a clock set back by an hour between the two readings.
    EXPECT_GE(Ticks(laterFt) + 3600ull * 1000 * kTicksPerMs, Ticks(ft));
}

}  // namespace
