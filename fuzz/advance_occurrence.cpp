// AdvanceOccurrence over any record: it changes nothing but Start; a repeating
// kind moves Start forward by exactly its step for the weekday of Start
// (1601-01-01 was a Monday), never back; Disabled, Once, unknown kinds and a
// Start without a calendar date (2^63 ticks and above) stay put. Stepping on
// until a moment ahead ends within a day's step per day to go, and a
// weekday-range kind enters its range within a week and stays in it. The
// catch-up by arithmetic (AdvanceUntilEndAfter, AdvanceUntilStartAfter) lands
// exactly where those single steps land, and says the same of whether it got
// there, for every record, whatever its kind.
//
// Input: records of 20 bytes: Start (8, little-endian ticks), KindAndResult
// (4), LeadSeconds, LengthMinutes (2 each), the moment to catch up with after
// Start (4: its low 14 bits in days, the rest in seconds).
#include <stdint.h>
#include <string.h>

#include "reservations/occurrences.h"
#include "reservations/reservation.h"
#include "support/fuzz_support.h"

namespace {

uint64_t Little(const uint8_t* bytes, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

int Weekday(uint64_t ticks) { return (int)((ticks / TicksPerDay + 1) % 7); }

// The step in days, 0 for a kind that does not repeat.
uint64_t StepDays(DWORD kind, int weekday) {
    switch (kind) {
    case Daily: return 1;
    case Monday: case Tuesday: case Wednesday: case Thursday: case Friday: case Saturday: case Sunday: return 7;
    case MondayToThursday: return weekday == 4 ? 4 : 1;
    case MondayToFriday: return weekday == 5 ? 3 : 1;
    case MondayToSaturday: return weekday == 6 ? 2 : 1;
    case Weekend: return weekday == 0 ? 6 : 1;
    default: return 0;
    }
}

// The recorder's catch-up one occurrence at a time: on until the edge lies
// after moment, or until a step leaves Start where it is (then 0).
int StepUntil(Reservation* record, uint64_t moment, uint64_t (*edge)(const Reservation*)) {
    while (edge(record) <= moment) {
        const uint64_t before = FileTimeTicks(record->Start);
        AdvanceOccurrence(record);
        if (FileTimeTicks(record->Start) == before) return 0;
    }
    return 1;
}

bool InRange(DWORD kind, int weekday) {
    switch (kind) {
    case MondayToThursday: return weekday >= 1 && weekday <= 4;
    case MondayToFriday: return weekday >= 1 && weekday <= 5;
    case MondayToSaturday: return weekday >= 1;
    case Weekend: return weekday == 0 || weekday == 6;
    default: return true;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (size_t at = 0; at + 20 <= size; at += 20) {
        Reservation record;
        memset(&record, 0x5A, sizeof record);
        record.FileName[259] = '\0';
        record.Start = TicksFileTime(Little(data + at, 8));
        record.KindAndResult = (DWORD)Little(data + at + 8, 4);
        record.LeadSeconds = (WORD)Little(data + at + 12, 2);
        record.LengthMinutes = (WORD)Little(data + at + 14, 2);
        const uint64_t ahead = Little(data + at + 16, 4);
        const uint64_t days = ahead & 0x3FFF;

        DWORD kind = record.KindAndResult & KindMask;
        uint64_t start = FileTimeTicks(record.Start);
        Reservation stepped = record;
        AdvanceOccurrence(&stepped);
        uint64_t after = FileTimeTicks(stepped.Start);
        FUZZ_CHECK(memcmp(stepped.FileName, record.FileName, sizeof record.FileName) == 0);
        FUZZ_CHECK(stepped.LeadSeconds == record.LeadSeconds && stepped.LengthMinutes == record.LengthMinutes);
        FUZZ_CHECK(stepped.KindAndResult == record.KindAndResult && stepped.Id == record.Id);
        uint64_t step = start >> 63 ? 0 : StepDays(kind, Weekday(start));
        FUZZ_CHECK(after == start + step * TicksPerDay);

        const uint64_t offset = days * TicksPerDay + (ahead >> 14) * TicksPerSecond;
        const uint64_t now = offset > ~0ull - start ? ~0ull : start + offset;
        struct Edge {
            uint64_t (*Of)(const Reservation*);
            int (*Jump)(Reservation*, uint64_t);
        };
        for (const Edge& edge :
             {Edge{RecordingEnd, AdvanceUntilEndAfter}, Edge{RecordingStart, AdvanceUntilStartAfter}}) {
            Reservation walked = record, jumped = record;
            const int reached = StepUntil(&walked, now, edge.Of);
            FUZZ_CHECK(edge.Jump(&jumped, now) == reached);
            FUZZ_CHECK(memcmp(&walked, &jumped, sizeof walked) == 0);
        }
        if (step == 0) continue;

        // Catching up with a moment ahead, as the recorder does for missed
        // occurrences: each step forward, a bounded number of them.
        uint64_t steps = 0;
        bool entered = InRange(kind, Weekday(start));
        Reservation walk = record;
        while (RecordingEnd(&walk) <= now) {
            uint64_t before = FileTimeTicks(walk.Start);
            AdvanceOccurrence(&walk);
            uint64_t moved = FileTimeTicks(walk.Start);
            if (before >> 63) {
                FUZZ_CHECK(moved == before);  // no date: the caller stops here
                break;
            }
            FUZZ_CHECK(moved > before);
            ++steps;
            FUZZ_CHECK(steps <= (now - start) / TicksPerDay + 2);
            bool inRange = InRange(kind, Weekday(moved));
            if (entered) FUZZ_CHECK(inRange);
            entered = entered || inRange;
            if (steps >= 7) FUZZ_CHECK(entered);
        }
    }
    return 0;
}
