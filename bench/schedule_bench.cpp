// What an edit of a long list costs the UI thread beyond the edit itself: the
// next recording to wake for, and the overlap question's comparison, over
// 10,000 reservations whose starts lie ahead (a list kept up to date) or
// years behind (repeating ones that have to be moved on to now).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "reservations/next_wake.h"
#include "reservations/overlap.h"
#include "tests/support/records.h"

namespace {

const int Count10k = 10000;

uint64_t Now() { return FileTimeTicks(LocalTime(2030, 12, 20, 12, 0)); }

std::vector<Reservation> Records(bool behind) {
    std::mt19937 random(42);
    const DWORD kinds[] = {Once, Daily, Monday, Friday, MondayToFriday, Weekend, Disabled};
    const DWORD results[] = {NoResult, Finished, Interrupted, Missed};
    const uint64_t from = behind ? FileTimeTicks(LocalTime(2008, 3, 1, 0, 0)) : Now();
    std::vector<Reservation> records;
    for (int i = 0; i < Count10k; ++i) {
        uint64_t start = from + (random() % 86400) * TicksPerMinute;  // within 60 days
        records.push_back(MakeRecord("D:\\rec\\r.avi", TicksFileTime(start), (WORD)(random() % 120),
                                     (WORD)(1 + random() % 180), kinds[random() % 7] | results[random() % 4],
                                     (DWORD)i));
    }
    return records;
}

void NextWake(benchmark::State& state) {
    const std::vector<Reservation> records = Records(state.range(0) != 0);
    const uint64_t now = Now();
    for (auto _ : state) benchmark::DoNotOptimize(NextRecordingStart(records.data(), Count10k, now, nullptr));
}
BENCHMARK(NextWake)->ArgName("behind")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void OverlapOfADaily(benchmark::State& state) {
    const std::vector<Reservation> records = Records(state.range(0) != 0);
    const Reservation candidate = MakeRecord("D:\\rec\\new.avi", LocalTime(2030, 12, 21, 20, 0), 30, 60, Daily, 1);
    const uint64_t now = Now();
    for (auto _ : state) {
        Overlap found;
        benchmark::DoNotOptimize(FindOverlap(&candidate, records.data(), Count10k, -1, now, &found));
    }
}
BENCHMARK(OverlapOfADaily)->ArgName("behind")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
