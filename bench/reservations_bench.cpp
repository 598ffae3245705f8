// The list of 10,000 reservations: loading it, saving it, sorting it.
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/text.h"
#include "reservations/list_cells.h"
#include "reservations/list_file.h"
#include "reservations/list_view_port.h"
#include "reservations/ordering.h"
#include "reservations/reservation_table.h"
#include "tests/support/temp_dir.h"

namespace {

// Both the number of lines ListText writes and the count the load benchmark demands back, so a
// list that loads short ends in an error rather than a flattering time.
const int Reservations10k = 10000;

// A realistic list: long paths with a shared prefix, mixed kinds and results.
std::string ListText() {
    // The fixed seed gives one build the same list in every run and for every setup, so the times
    // of different runs compare like with like.
    std::mt19937 random(42);
    const DWORD kinds[] = {Once, Daily, Monday, Friday, MondayToFriday, Weekend};
    const DWORD results[] = {NoResult, Finished, Interrupted, Missed};
    std::string text;
    char line[320];
    for (int i = 0; i < Reservations10k; ++i) {
        // FILETIME ticks of 100 ns: 600000000 of them make one minute, so starts fall on whole
        // minutes from the base up to 99,999 minutes (about 69 days) after it.
        unsigned long long start = 0x01C891DFD9ED4800ull + (random() % 100000) * 600000000ull;
        // One line of the list file: path, high and low half of the start in hex, lead, length,
        // kind with result, and a last hex number. The lead is 0 to 119 and the length 1 to 180,
        // never zero. The index in the name keeps paths distinct where the random number repeats.
        snprintf(line, sizeof line, "D:\\\x98\x5E\x89\xE6\\\x94\xD4\x91\x67%05u_%d.avi|%lX|%lX|%u|%u|%d|%lX\r\n",
                 (unsigned)(random() % 100000), i, (unsigned long)(start >> 32),
                 (unsigned long)(DWORD)start, (unsigned)(random() % 120), (unsigned)(1 + random() % 180),
                 (int)(kinds[random() % 6] | results[random() % 4]), (unsigned long)random());
        text += line;
    }
    return text;
}

// Gives a benchmark its own list file and points the global ReservationListPath at it. The table
// and path are shared globals, so two setups must not be alive at once. The destructor's body runs
// before dir is destroyed, so the list is closed while its folder still exists.
struct ListFileSetup {
    TempDir dir;
    ListFileSetup() {
        std::string path = dir.File("Tarvolin.lst");
        TempDir::WriteAll(path, ListText());
        CopyText(ReservationListPath, sizeof ReservationListPath, path.c_str());
        SetListViewPort(nullptr);
    }
    ~ListFileSetup() {
        CloseReservationList();
        FreeTable(&Reservations);
    }
};

// From an empty table, as at start-up (the table grows 100 records at a time).
void LoadList(benchmark::State& state) {
    // Freeing the previous iteration's table falls inside the timed loop, so its cost is part of
    // the result.
    ListFileSetup setup;
    for (auto _ : state) {
        FreeTable(&Reservations);
        if (!LoadReservationList() || Reservations.Count != Reservations10k) state.SkipWithError("load");
    }
}
BENCHMARK(LoadList)->Unit(benchmark::kMillisecond);

// Unlike LoadList, this leaves the table filled between iterations: from the second one on, each
// load meets the 10,000 records of the one before.
void ReloadList(benchmark::State& state) {
    ListFileSetup setup;
    for (auto _ : state)
        if (!LoadReservationList()) state.SkipWithError("load");
}
BENCHMARK(ReloadList)->Unit(benchmark::kMillisecond);

void SaveList(benchmark::State& state) {
    ListFileSetup setup;
    // Loaded once, outside the timing. An error here, before the loop, makes the loop run no
    // iterations.
    if (!LoadReservationList()) state.SkipWithError("load");
    for (auto _ : state)
        if (!SaveReservationList()) state.SkipWithError("save");
}
BENCHMARK(SaveList)->Unit(benchmark::kMillisecond);

void LoadAndSaveList(benchmark::State& state) {
    ListFileSetup setup;
    for (auto _ : state) {
        FreeTable(&Reservations);
        if (!LoadReservationList() || !SaveReservationList()) state.SkipWithError("load/save");
    }
}
BENCHMARK(LoadAndSaveList)->Unit(benchmark::kMillisecond);

// The list view's sort, with the default keys (name first), under one pin.
void SortList(benchmark::State& state) {
    ListFileSetup setup;
    if (!LoadReservationList()) state.SkipWithError("load");
    // Holds row numbers rather than records; the sort moves only these and leaves the table as it
    // is.
    std::vector<LPARAM> shuffled(Reservations10k);
    for (int i = 0; i < Reservations10k; ++i) shuffled[i] = i;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    std::vector<LPARAM> rows;
    for (auto _ : state) {
        // Each iteration starts from the same shuffled order, since sorting the last result again
        // would time an already sorted list. The copy is timed along with the sort.
        rows = shuffled;
        if (!LockTable(&Reservations)) state.SkipWithError("pin");
        // The test must be strictly below zero: std::sort needs equal rows to compare false both
        // ways, and with <= it could run out of bounds.
        std::sort(rows.begin(), rows.end(),
                  [](LPARAM a, LPARAM b) { return CompareReservations(a, b, 0) < 0; });
        UnlockTable(&Reservations);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(SortList)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// One cell as the list asks for it while drawing: the pin, the copy of the
// record and its text, for each of the five columns in turn.
void ListCell(benchmark::State& state) {
    // A table of its own, so the global Reservations plays no part here.
    ReservationTable table;
    Reservation record = {};
    snprintf(record.FileName, sizeof record.FileName, "D:\\録画\\番組\\ドラマ\\episode_%d.avi", 1234);
    record.Start = TicksFileTime(0x01DD93FE00000000ull);
    record.LeadSeconds = 30;
    record.LengthMinutes = 90;
    record.KindAndResult = MondayToFriday | Finished;
    record.Id = 7;
    for (int i = 0; i < 100; ++i) AppendRecord(&table, &record);
    const int column = (int)state.range(0);
    char text[260];
    int row = 0;
    for (auto _ : state) {
        Reservation* records = (Reservation*)LockTable(&table);
        Reservation copy;
        CopyRecord(&copy, &records[row]);
        FormatListCell(&copy, column, text, sizeof text);
        UnlockTable(&table);
        benchmark::DoNotOptimize(text);
        // Walks all 100 rows and wraps: 98 gives 99, then 99 gives 100 % 100 = 0.
        row = (row + 1) % 100;
    }
    FreeTable(&table);
}
BENCHMARK(ListCell)->DenseRange(0, 4)->Unit(benchmark::kNanosecond);

}  // namespace
