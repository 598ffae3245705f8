// The recorder's choice of the next reservation over any table, at
// 2024-05-01 11:50:00: one tick always ends; a record whose end has gone by
// is marked missed and, when it repeats, stepped on (never back) until its
// end lies ahead or it can move no further, landing where single steps land
// (compared for records up to 2^14 days behind); Disabled and settled records
// and those still ahead keep their Start; and the record it then waits for
// is the one pending before the tick that starts first, with a countdown to
// it of whole hours, minutes and seconds.
//
// Input: records of 24 bytes: Start (8, little-endian ticks), KindAndResult
// (4), LeadSeconds, LengthMinutes (2 each), Id (4), and 4 bytes that are only
// used as the name's first letters. At most 16 records.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "recorder/recorder_loop.h"
#include "recorder/recorder_state.h"
#include "recorder/status_line.h"
#include "reservations/reservation.h"
#include "reservations/reservation_table.h"
#include "support/fuzz_support.h"

namespace {

uint64_t Little(const uint8_t* bytes, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

const SYSTEMTIME Now = {2024, 5, 3, 1, 11, 50, 0, 0};
DWORD Ticks;

void LocalNow(void*, SYSTEMTIME* now) { *now = Now; }
void NoSleep(void*, DWORD) {}
DWORD TickCount(void*) { return Ticks += 10; }
HWND NoWindow(void*, HWND) { return nullptr; }
int NoText(void*, HWND, char* text, int size) {
    if (size > 0) text[0] = '\0';
    return 0;
}
BOOL No(void*, HWND) { return FALSE; }
HWND NoControl(void*, HWND, const char*, int) { return nullptr; }
int NoCheck(void*, HWND) { return 0; }
BOOL NoClick(void*, HWND, const char*, const char*, int, int, int) { return FALSE; }
BOOL NoName(void*, const char*) { return FALSE; }
HWND NoLaunch(void*, const char*, const char*, const char*) { return nullptr; }
void Row(void*, int32_t) {}
void Enable(void*, BOOL) {}
BOOL Hidden(void*) { return FALSE; }
void Text(void*, const char*) {}
std::string Title;
void SetTitle(void*, const char* text) { Title = text; }

// The countdown in the title: whole hours, minutes and seconds below 60,
// adding up to the time to (or since) the start.
void CheckCountdown(uint64_t start, uint64_t now) {
    for (const char* format : {CountdownStatus, CountdownPastStatus}) {
        std::string lead(format, strchr(format, '%') - format);
        size_t at = Title.rfind(lead);
        if (at == std::string::npos) continue;
        long hours, minutes, seconds;
        if (sscanf(Title.c_str() + at, format, &hours, &minutes, &seconds) != 3) continue;
        FUZZ_CHECK(hours >= 0 && minutes >= 0 && minutes < 60 && seconds >= 0 && seconds < 60);
        uint64_t total = (start >= now ? start - now : now - start) / TicksPerSecond;
        FUZZ_CHECK((uint64_t)hours * 3600 + (uint64_t)minutes * 60 + (uint64_t)seconds == total);
        return;
    }
}

bool Repeats(DWORD kind) { return kind >= Daily && kind <= Weekend; }

// One occurrence at a time, as the catch-up was first written.
void StepPast(Reservation* record, uint64_t now) {
    while (RecordingEnd(record) <= now) {
        const uint64_t before = FileTimeTicks(record->Start);
        AdvanceOccurrence(record);
        if (FileTimeTicks(record->Start) == before) return;
    }
}
const uint64_t StepsCompared = 1ull << 14;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const RecorderPorts Ports = {
        {nullptr, LocalNow, NoSleep, TickCount},
        {nullptr, NoWindow, NoText, No, No, No, NoControl, No, NoText, NoCheck, NoClick, NoName, NoLaunch, nullptr,
         nullptr},
        {nullptr, Row, Row, Enable, Hidden, Enable, SetTitle, Hidden, Text},
        {nullptr, nullptr, nullptr},  // no system: nothing kept awake, no free space told
    };
    FILETIME nowTime;
    FUZZ_CHECK(SystemTimeToFileTime(&Now, &nowTime));
    uint64_t now = FileTimeTicks(nowTime);

    ResetRecorder();
    Title.clear();
    Reservations.Count = 0;
    std::vector<Reservation> before;
    for (size_t at = 0; at + 24 <= size && before.size() < 16; at += 24) {
        Reservation record;
        memset(&record, 0, sizeof record);
        memcpy(record.FileName, data + at + 20, 4);
        for (int i = 0; i < 4; ++i)
            if (!record.FileName[i]) record.FileName[i] = 'a';
        memcpy(record.FileName + 4, ".avi", 5);
        record.Start = TicksFileTime(Little(data + at, 8));
        record.KindAndResult = (DWORD)Little(data + at + 8, 4);
        record.LeadSeconds = (WORD)Little(data + at + 12, 2);
        record.LengthMinutes = (WORD)Little(data + at + 14, 2);
        record.Id = (DWORD)Little(data + at + 16, 4);
        FUZZ_CHECK(AppendRecord(&Reservations, &record));
        before.push_back(record);
    }
    RecorderTick(&Ports);

    const Reservation* items = (const Reservation*)LockTable(&Reservations);
    FUZZ_CHECK(before.empty() || items);
    uint64_t earliest = UINT64_MAX;
    for (size_t i = 0; i < before.size(); ++i) {
        const Reservation& was = before[i];
        const Reservation& is = items[i];
        DWORD kind = was.KindAndResult & KindMask;
        uint64_t start = FileTimeTicks(was.Start), moved = FileTimeTicks(is.Start);
        FUZZ_CHECK(memcmp(is.FileName, was.FileName, sizeof was.FileName) == 0 && is.Id == was.Id);
        FUZZ_CHECK(is.LeadSeconds == was.LeadSeconds && is.LengthMinutes == was.LengthMinutes);
        FUZZ_CHECK((is.KindAndResult & KindMask) == kind);
        FUZZ_CHECK(moved >= start);
        if (moved != start) {
            FUZZ_CHECK(Repeats(kind) && (is.KindAndResult & ResultMask) == Missed);
            FUZZ_CHECK(RecordingEnd(&is) > now || moved >> 63);
        }
        bool marked = is.KindAndResult != was.KindAndResult;
        if (marked) FUZZ_CHECK((is.KindAndResult & ResultMask) == Missed && RecordingEnd(&was) <= now);
        if (kind == Disabled || RecordingEnd(&was) > now) FUZZ_CHECK(!marked && moved == start);

        // Pending before the tick: not disabled, not settled, its end ahead.
        // (One missed and stepped on in this tick is chosen at the next.)
        DWORD result = was.KindAndResult & ResultMask;
        Reservation trial = was;
        AdvanceOccurrence(&trial);
        bool settled = result != NoResult && (kind == Once || FileTimeTicks(trial.Start) == start);
        // Missed in this tick: where single steps would have taken it.
        if (kind != Disabled && !settled && RecordingEnd(&was) <= now &&
            now - RecordingEnd(&was) < StepsCompared * 1440 * TicksPerMinute) {
            Reservation walked = was;
            StepPast(&walked, now);
            FUZZ_CHECK(FileTimeTicks(walked.Start) == moved);
        }
        if (kind != Disabled && !settled && RecordingEnd(&was) > now && RecordingStart(&was) < earliest)
            earliest = RecordingStart(&was);
    }
    if (items) UnlockTable(&Reservations);
    if (earliest == UINT64_MAX) {
        FUZZ_CHECK(CurrentReservation.FileName[0] == '\0');
    } else {
        FUZZ_CHECK(CurrentReservation.FileName[0] != '\0' && RecordingStart(&CurrentReservation) == earliest);
        CheckCountdown(earliest, now);
    }
    return 0;
}
