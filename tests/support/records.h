// Building times and reservations for tests from calendar fields, and the
// words reports give their outcomes.
#pragma once
#include <string.h>

#include <string>

#include "platform/win32.h"
#include "reservations/reservation.h"

// Local calendar fields as GetLocalTime gives them (the weekday left 0).
inline SYSTEMTIME LocalFields(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second = 0,
                              WORD milliseconds = 0) {
    SYSTEMTIME fields = {};
    fields.wYear = year;
    fields.wMonth = month;
    fields.wDay = day;
    fields.wHour = hour;
    fields.wMinute = minute;
    fields.wSecond = second;
    fields.wMilliseconds = milliseconds;
    return fields;
}

inline FILETIME LocalTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second = 0) {
    SYSTEMTIME fields = LocalFields(year, month, day, hour, minute, second);
    FILETIME time = {};
    SystemTimeToFileTime(&fields, &time);
    return time;
}

inline Reservation MakeRecord(const std::string& name, FILETIME start, WORD lead, WORD length,
                              DWORD kindAndResult, DWORD id) {
    Reservation record;
    memset(&record, 0, sizeof record);
    memcpy(record.FileName, name.data(), name.size() < 259 ? name.size() : 259);
    record.Start = start;
    record.LeadSeconds = lead;
    record.LengthMinutes = length;
    record.KindAndResult = kindAndResult;
    record.Id = id;
    return record;
}

inline bool SameRecord(const Reservation& a, const Reservation& b) {
    return memcmp(&a, &b, sizeof a) == 0;
}

// Local wall-clock time now, in FILETIME ticks (seconds and milliseconds kept).
inline uint64_t LocalNowTicks() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    FILETIME time;
    SystemTimeToFileTime(&now, &time);
    return FileTimeTicks(time);
}

// The outcome's word in reports ("none" before any).
inline const char* ResultName(DWORD result) {
    switch (result) {
    case NoResult: return "none";
    case Recording: return "recording";
    case Stopped: return "stopped";
    case Finished: return "finished";
    case Interrupted: return "interrupted";
    case Missed: return "missed";
    default: return "unknown";
    }
}
