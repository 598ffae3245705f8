// FILETIME and SYSTEMTIME: 100 ns ticks since 1601-01-01 on the proleptic
// Gregorian calendar, with no time zone involved (the program keeps local
// wall-clock time in FILETIMEs).
#include <time.h>

#include "platform/win32.h"

namespace {

const uint64_t kTicksPerMillisecond = 10000;
const uint64_t kTicksPerSecond = 10000000;
const uint64_t kSecondsPerDay = 86400;

bool IsLeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned DaysInMonth(unsigned year, unsigned month) {
    static const unsigned char days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Days from 1601-01-01 to the given date. 1601 starts a 400-year cycle, so
// the leap days before a year are a plain count.
int64_t DaysSince1601(unsigned year, unsigned month, unsigned day) {
    int64_t y = (int64_t)year - 1601;
    int64_t days = y * 365 + y / 4 - y / 100 + y / 400;
    for (unsigned m = 1; m < month; ++m) days += DaysInMonth(year, m);
    return days + day - 1;
}

}  // namespace

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft) {
    if (!st || !ft) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
        st->wDay < 1 || st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 ||
        st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    uint64_t seconds = (uint64_t)DaysSince1601(st->wYear, st->wMonth, st->wDay) * kSecondsPerDay +
                       st->wHour * 3600u + st->wMinute * 60u + st->wSecond;
    uint64_t ticks = seconds * kTicksPerSecond + st->wMilliseconds * kTicksPerMillisecond;
    ft->dwLowDateTime = (DWORD)ticks;
    ft->dwHighDateTime = (DWORD)(ticks >> 32);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st) {
    if (!ft || !st) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    uint64_t ticks = ((uint64_t)ft->dwHighDateTime << 32) | ft->dwLowDateTime;
    if (ticks >> 63) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    uint64_t seconds = ticks / kTicksPerSecond;
    int64_t days = (int64_t)(seconds / kSecondsPerDay);
    unsigned secondOfDay = (unsigned)(seconds % kSecondsPerDay);

    // 146097 days make 400 years; within a cycle step by centuries, 4-year
    // groups and years, each of which ends with its one leap day (if any).
    int64_t cycles = days / 146097;
    int64_t rest = days % 146097;
    int64_t centuries = rest / 36524;
    if (centuries == 4) centuries = 3;
    rest -= centuries * 36524;
    int64_t quads = rest / 1461;
    rest -= quads * 1461;
    int64_t years = rest / 365;
    if (years == 4) years = 3;
    rest -= years * 365;
    unsigned year = (unsigned)(1601 + cycles * 400 + centuries * 100 + quads * 4 + years);
    unsigned month = 1;
    while (rest >= DaysInMonth(year, month)) rest -= DaysInMonth(year, month++);

    st->wYear = (WORD)year;
    st->wMonth = (WORD)month;
    st->wDay = (WORD)(rest + 1);
    st->wDayOfWeek = (WORD)((days + 1) % 7);  // 1601-01-01 was a Monday
    st->wHour = (WORD)(secondOfDay / 3600);
    st->wMinute = (WORD)(secondOfDay / 60 % 60);
    st->wSecond = (WORD)(secondOfDay % 60);
    st->wMilliseconds = (WORD)(ticks % kTicksPerSecond / kTicksPerMillisecond);
    return TRUE;
}

void GetLocalTime(SYSTEMTIME* st) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local;
    time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    st->wYear = (WORD)(local.tm_year + 1900);
    st->wMonth = (WORD)(local.tm_mon + 1);
    st->wDayOfWeek = (WORD)local.tm_wday;
    st->wDay = (WORD)local.tm_mday;
    st->wHour = (WORD)local.tm_hour;
    st->wMinute = (WORD)local.tm_min;
    // A leap second shows as the last second of its minute, as Windows has none.
    st->wSecond = (WORD)(local.tm_sec > 59 ? 59 : local.tm_sec);
    st->wMilliseconds = (WORD)(now.tv_nsec / 1000000);
}
