/*
 * Drives the reservation table through growth, insertion, removal, pinning and write-backs, first
 * on one thread and then with a second thread working on it at the same time. Test records are
 * built from their Id alone, so a check can rebuild what a record must contain and notice one that
 * was damaged in a move. The single-threaded tests append, insert and remove with no pin held,
 * because growth has to wait until pins are gone. Reordering, searches by Id and write-backs run
 * under a pin, and their results are read through the pinned address.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "reservations/reservation_table.h"
#include "tests/support/records.h"

namespace {

// Id 25 gives r25.avi, starting at tick 25,000 with no lead and a length of one minute. The kind
// is Daily so that finishing or missing a record moves its Start by whole days, which the tests
// can count.
Reservation Numbered(DWORD id) {
    return MakeRecord("r" + std::to_string(id) + ".avi", TicksFileTime(id * 1000ull), 0, 1, Daily, id);
}

// The helpers suit tables whose records are still as Numbered made them. Tests that change a
// result or a Start read the items themselves.
class TableTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT has left the test early, so the block goes and pins the test still
    // held are dropped with it.
    void TearDown() override { FreeTable(&table); }

    // Appends count records with consecutive Ids: Fill(100, 1) adds Ids 1 to 100. A failing ASSERT
    // here leaves only Fill, and the calling test goes on with a shorter table.
    void Fill(int count, DWORD firstId = 0) {
        for (int i = 0; i < count; ++i) {
            Reservation r = Numbered(firstId + i);
            ASSERT_EQ(1, AppendRecord(&table, &r));
        }
    }

    // The Ids in table order, read under a pin.
    std::vector<DWORD> Ids() {
        std::vector<DWORD> ids;
        const Reservation* items = (const Reservation*)LockTable(&table);
        // Without a pin there is nothing to read and nothing to release. The empty list then fails
        // a comparison that expects records.
        if (!items) return ids;
        for (int32_t i = 0; i < table.Count; ++i) {
            // Compares the whole record, so a move that carried the Id but mixed up other fields
            // fails here. A record whose result or Start was written back would fail too.
            EXPECT_TRUE(SameRecord(Numbered(items[i].Id), items[i])) << i;
            ids.push_back(items[i].Id);
        }
        UnlockTable(&table);
        return ids;
    }

    // The upper end is excluded: Range(0, 3) is 0, 1, 2.
    static std::vector<DWORD> Range(DWORD from, DWORD to) {
        std::vector<DWORD> ids;
        for (DWORD i = from; i < to; ++i) ids.push_back(i);
        return ids;
    }

    ReservationTable table;
};

TEST_F(TableTest, StartsEmptyWithNothingToPin) {
    EXPECT_EQ(280u, table.ElementSize);
    EXPECT_EQ(100, table.GrowBy);
    // A table with no block gives a null address and counts no pin, so callers must not release
    // after a null. A stray release must still not take the count below zero.
    EXPECT_EQ(nullptr, LockTable(&table));
    EXPECT_EQ(0, table.LockCount);
    UnlockTable(&table);  // nothing to release
    EXPECT_EQ(0, table.LockCount);
}

TEST_F(TableTest, GrowsInStepsOf100RecordsKeepingThem) {
    Fill(1);
    EXPECT_EQ(1, table.Count);
    EXPECT_EQ(100, table.Capacity);
    // ByteSize follows the capacity, not Count: 100 places of 280 bytes are 28,000 even with one
    // record in use.
    EXPECT_EQ(28000u, table.ByteSize);
    Fill(100, 1);
    EXPECT_EQ(101, table.Count);
    EXPECT_EQ(200, table.Capacity);
    EXPECT_EQ(56000u, table.ByteSize);
    EXPECT_EQ(Range(0, 101), Ids());
}

TEST_F(TableTest, ReservingGrowsOnceToAMultipleOfTheStep) {
    Fill(3);
    // The number is the total wanted, not an addition: 250 rounds up to 300 places in one step,
    // and asking for 300 afterwards changes nothing although three are in use.
    ASSERT_EQ(1, ReserveRecords(&table, 250));
    EXPECT_EQ(300, table.Capacity);
    EXPECT_EQ(84000u, table.ByteSize);
    EXPECT_EQ(1, ReserveRecords(&table, 300));  // room already
    EXPECT_EQ(300, table.Capacity);
    // Fills the last free place exactly, 3 + 297 = 300, without growth. The record after it adds
    // one step of 100.
    Fill(297, 3);
    EXPECT_EQ(300, table.Capacity);
    Fill(1, 300);
    EXPECT_EQ(400, table.Capacity);
    EXPECT_EQ(Range(0, 301), Ids());
}

TEST_F(TableTest, AppendingNullOnlyGrowsAFullTable) {
    Fill(5);
    // A null record stores nothing but still reports success. With 5 of 100 places used there is
    // nothing to do; at 100 of 100 the same call makes room for the next record.
    ASSERT_EQ(1, AppendRecord(&table, nullptr));
    EXPECT_EQ(5, table.Count);
    EXPECT_EQ(100, table.Capacity);
    Fill(95, 5);
    ASSERT_EQ(1, AppendRecord(&table, nullptr));
    EXPECT_EQ(100, table.Count);
    EXPECT_EQ(200, table.Capacity);
    EXPECT_EQ(Range(0, 100), Ids());
}

// An index from 0 up to and including the record count is accepted. A refused insert must leave
// records and capacity as they were.
struct InsertCase {
    int initial;   // records 0..initial-1 before the insert
    int32_t index;
    int result;
    int capacityAfter;
};

TEST_F(TableTest, InsertPlacesTheRecordAndShiftsTheRest) {
    const InsertCase cases[] = {
        {100, 100, 1, 200},  // full, at the end: grows, placed last
        {100, 0, 1, 200},    // full, at the start: grows, all shift up
        {100, 57, 1, 200},
        {10, 4, 1, 100},
        {0, 0, 1, 100},
        {10, 11, 0, 100},    // beyond Count
        {10, -1, 0, 100},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.initial << " records, index " << c.index);
        // Each case starts without a block. Otherwise the 200 places left by the first case would
        // hide whether a later one grew.
        FreeTable(&table);
        Fill(c.initial);
        Reservation r = Numbered(999);
        EXPECT_EQ(c.result, InsertRecord(&table, &r, c.index));
        std::vector<DWORD> expected = Range(0, c.initial);
        // The vector models the insert: 10 records and index 4 give 0 to 3, 999, then 4 to 9. It
        // is touched only on success, since index -1 or 11 would be no valid position in it.
        if (c.result) expected.insert(expected.begin() + c.index, 999);
        EXPECT_EQ(expected, Ids());
        EXPECT_EQ(c.capacityAfter, table.Capacity);
    }
}

TEST_F(TableTest, RemoveCopiesOutAndClosesTheGap) {
    Fill(5);
    // Starts as a record that is not in the table, so the check after the refusal can tell that
    // out was left alone.
    Reservation out = Numbered(77);
    EXPECT_EQ(0, RemoveRecord(&table, 5, &out));  // index == Count
    EXPECT_TRUE(SameRecord(Numbered(77), out));
    EXPECT_EQ(0, RemoveRecord(&table, -1, &out));
    ASSERT_EQ(1, RemoveRecord(&table, 1, &out));
    EXPECT_TRUE(SameRecord(Numbered(1), out));
    EXPECT_EQ((std::vector<DWORD>{0, 2, 3, 4}), Ids());
    // After Id 1 has gone, index 3 holds Id 4 and nothing follows it to be moved. A null out
    // discards the record.
    ASSERT_EQ(1, RemoveRecord(&table, 3, nullptr));  // the last one
    EXPECT_EQ((std::vector<DWORD>{0, 2, 3}), Ids());
}

TEST_F(TableTest, NestedPinsKeepItemsUntilTheLastRelease) {
    Fill(3);
    void* outer = LockTable(&table);
    void* inner = LockTable(&table);
    ASSERT_NE(nullptr, outer);
    // Both pins give the same address. Items stays published until the count returns to 0, so an
    // inner user can release without taking the address away from the outer one.
    EXPECT_EQ(outer, inner);
    EXPECT_EQ(2, table.LockCount);
    UnlockTable(&table);
    EXPECT_EQ(outer, table.Items.load());
    EXPECT_EQ(1, table.LockCount);
    UnlockTable(&table);
    EXPECT_EQ(nullptr, table.Items.load());
    EXPECT_EQ(0, table.LockCount);
}

TEST_F(TableTest, FreeingAPinnedBlockDropsThePinsAndAllowsRefilling) {
    Fill(150);
    ASSERT_NE(nullptr, LockTable(&table));
    ASSERT_NE(nullptr, LockTable(&table));
    // The block is freed in spite of the two pins, and 0 reports that pins were still held.
    // Addresses from those pins are dead from here on. With no pins, or no block at all, the
    // answer is 1.
    EXPECT_EQ(0, FreeTable(&table));
    EXPECT_EQ(0, table.Count);
    EXPECT_EQ(0, table.Capacity);
    EXPECT_EQ(0u, table.ByteSize);
    EXPECT_EQ(0, table.LockCount);
    EXPECT_EQ(nullptr, table.Items.load());
    EXPECT_EQ(nullptr, table.Block);
    // The record size and the growth step survive, so the table can be filled again without being
    // set up anew.
    EXPECT_EQ(280u, table.ElementSize);
    EXPECT_EQ(100, table.GrowBy);
    Fill(2, 40);
    EXPECT_EQ((std::vector<DWORD>{40, 41}), Ids());
    EXPECT_EQ(1, FreeTable(&table));
    EXPECT_EQ(1, FreeTable(&table));  // no block at all
}

// Another thread pins the table for a while; the UI thread's growth waits.
class PinHolder {
public:
    // Returns only once the thread holds its pin, or has finished without one, so a test that sees
    // Pinned() knows the table was pinned before its next call.
    PinHolder(ReservationTable* table, int milliseconds) {
        thread_ = std::thread([this, table, milliseconds] {
            if (LockTable(table)) pinned_ = true;
            Sleep(milliseconds);
            // Set before the pin goes, so that an append let through by the release is sure to
            // find it true. Set afterwards, the test could look too early and fail by chance.
            released_ = true;
            UnlockTable(table);
        });
        while (!pinned_ && !released_) Sleep(1);
    }
    // Waits for the thread, so the pin is gone before the fixture frees the table.
    ~PinHolder() { thread_.join(); }
    bool Pinned() const { return pinned_; }
    bool Released() const { return released_; }

private:
    std::atomic<bool> pinned_{false}, released_{false};
    std::thread thread_;
};

TEST_F(TableTest, GrowthWaitsForAPinReleasedWithinFiveSeconds) {
    Fill(100);
    // All 100 places are taken, so the append must move the block and has to wait out the two
    // seconds of this pin.
    PinHolder holder(&table, 2000);
    ASSERT_TRUE(holder.Pinned());
    Reservation r = Numbered(100);
    EXPECT_EQ(1, AppendRecord(&table, &r));
    EXPECT_TRUE(holder.Released());
    EXPECT_EQ(Range(0, 101), Ids());
}

TEST_F(TableTest, GrowthGivesUpAfterFiveSecondsOfPins) {
    Fill(100);
    HGLOBAL block = table.Block;
    // Six seconds outlast the five that growth waits. The append must return while the pin is
    // still held, which leaves about a second of margin.
    PinHolder holder(&table, 6000);
    ASSERT_TRUE(holder.Pinned());
    auto begin = std::chrono::steady_clock::now();
    Reservation r = Numbered(100);
    EXPECT_EQ(0, AppendRecord(&table, &r));
    auto waited = std::chrono::steady_clock::now() - begin;
    EXPECT_FALSE(holder.Released());
    // Allows 100 ms less than five seconds for coarse timers.
    EXPECT_GE(waited, std::chrono::milliseconds(4900));
    EXPECT_EQ(100, table.Count);
    EXPECT_EQ(100, table.Capacity);
    EXPECT_EQ(28000u, table.ByteSize);
    // A growth that gave up leaves the old block in place, and Ids shows that it can still be
    // pinned and read.
    EXPECT_EQ(block, table.Block);
    EXPECT_EQ(0, table.Moving);
    EXPECT_EQ(Range(0, 100), Ids());
}

// A second thread pins, reads and releases over and over while the table grows
// and moves: every pin must see the records where the address says, never a
// block that has moved away (the sanitizers see a stale address natively).
TEST_F(TableTest, PinsTakenDuringGrowthSeeTheCurrentBlock) {
    // Gives the reader a block to pin from its first round, with a record 0 that stays in front
    // because the test only appends.
    Fill(1);
    std::atomic<bool> done{false};
    std::atomic<int> bad{0}, pins{0};
    std::thread reader([&] {
        while (!done) {
            const Reservation* items = (const Reservation*)LockTable(&table);
            if (items) {
                ++pins;
                // While the pin is held, the address it returned must remain the published one and
                // must still lead to record 0.
                if (items[0].Id != 0 || items != table.Items.load()) ++bad;
                UnlockTable(&table);
            }
        }
    });
    while (pins == 0) Sleep(1);
    // Nine of these appends find the table full, at 100, 200 and so on to 900 records, and each
    // has to move the block between two of the reader's pins.
    for (DWORD i = 1; i < 1000; ++i) {
        Reservation r = Numbered(i);
        ASSERT_EQ(1, AppendRecord(&table, &r));
    }
    done = true;
    reader.join();
    EXPECT_EQ(0, bad);
    EXPECT_GT(pins, 0);
    EXPECT_EQ(0, table.LockCount);
    EXPECT_EQ(Range(0, 1000), Ids());
}

TEST_F(TableTest, WriteBacksActOnlyOnTheRecordThatStillCarriesTheId) {
    Fill(4);
    ASSERT_NE(nullptr, LockTable(&table));
    EXPECT_EQ(2, FindRecordById(&table, 2));
    EXPECT_EQ(-1, FindRecordById(&table, 9));
    // Day 1,000's occurrence (its one minute ends at the moment) went by: the
    // record is marked and lands on day 1,001, in one write.
    const uint64_t moment = 2000ull + 1000 * 1440 * TicksPerMinute + TicksPerMinute;
    Reservation after;
    // The index and the Id must agree. The Id protects against an index remembered from before a
    // move, which may now belong to another record.
    EXPECT_EQ(0, MarkRecordMissed(&table, 1, 2, 1, moment, &after));  // record 1 carries Id 1
    EXPECT_EQ(0, MarkRecordMissed(&table, 4, 2, 1, moment, &after));  // beyond Count
    // The stored Start is still on day 0, at tick 2,000, so this one call skips 1,001 days. An
    // occurrence that ends exactly at the moment already counts as over.
    ASSERT_EQ(1, MarkRecordMissed(&table, 2, 2, 1, moment, &after));
    const Reservation* items = (const Reservation*)table.Items.load();
    EXPECT_EQ(Daily | Missed, items[2].KindAndResult);
    EXPECT_EQ(2000ull + 1001 * 1440 * TicksPerMinute, FileTimeTicks(items[2].Start));
    EXPECT_TRUE(SameRecord(items[2], after));
    // Without moving on, only the result changes.
    ASSERT_EQ(1, MarkRecordMissed(&table, 3, 3, 0, moment, &after));
    EXPECT_EQ(Daily | Missed, items[3].KindAndResult);
    EXPECT_EQ(3000ull, FileTimeTicks(items[3].Start));
    for (int32_t i : {0, 1}) EXPECT_TRUE(SameRecord(Numbered(i), items[i])) << i;
    UnlockTable(&table);
}

TEST_F(TableTest, WriteBacksByIdFindTheFirstRecordWithTheId) {
    Fill(4);
    Reservation twin = Numbered(2);
    ASSERT_EQ(1, AppendRecord(&table, &twin));  // a second record with Id 2, at 4
    ASSERT_NE(nullptr, LockTable(&table));
    Reservation after;
    // An Id that no record carries gives -1; otherwise the answer is the index written to.
    EXPECT_EQ(-1, WriteResultById(&table, 9, Finished, &after));
    EXPECT_EQ(-1, FinishRecordById(&table, 9, Finished, &after));
    EXPECT_EQ(2, WriteResultById(&table, 2, Recording, &after));
    EXPECT_EQ(Daily | Recording, after.KindAndResult);
    // The new result replaces Recording instead of joining it. Only finishing moves Start: after
    // both write-backs it is one day on, not two.
    EXPECT_EQ(2, FinishRecordById(&table, 2, Interrupted, &after));
    const Reservation* items = (const Reservation*)table.Items.load();
    EXPECT_EQ(Daily | Interrupted, items[2].KindAndResult);
    EXPECT_EQ(2000ull + 1440 * TicksPerMinute, FileTimeTicks(items[2].Start));
    EXPECT_TRUE(SameRecord(items[2], after));
    // Index 4 is checked apart from these because the twin there carries Id 2, so Numbered(4)
    // would not match it.
    for (int32_t i : {0, 1, 3}) EXPECT_TRUE(SameRecord(Numbered(i), items[i])) << i;
    EXPECT_TRUE(SameRecord(twin, items[4]));
    UnlockTable(&table);
}

TEST_F(TableTest, UnusedIdSkipsTheIdsAlreadyThere) {
    EXPECT_EQ(7u, UnusedReservationId(&table, 7));  // no table yet
    Fill(3, 10);                                   // Ids 10, 11, 12
    EXPECT_EQ(9u, UnusedReservationId(&table, 9));
    // 10, 11 and 12 are taken, so the search goes up to 13. A wanted Id that is free, such as 9,
    // comes back unchanged.
    EXPECT_EQ(13u, UnusedReservationId(&table, 10));
    EXPECT_EQ(13u, UnusedReservationId(&table, 12));
    EXPECT_EQ(0u, table.LockCount.load()) << "the pin was kept";
}

TEST_F(TableTest, ReorderRefusesAnOrderOutsideTheTable) {
    Fill(3);
    // Room for a copy of the whole block, unused places included: 28,000 bytes for three records.
    std::vector<char> scratch(table.ByteSize);
    ASSERT_NE(nullptr, LockTable(&table));
    // Three records have indexes 0 to 2, so the 3 makes the whole order invalid. The next order
    // still starts from 0, 1, 2.
    const int32_t bad[] = {2, 3, 0};
    EXPECT_EQ(0, ReorderRecords(&table, bad, scratch.data()));
    // Each entry is the old index of the record that goes to that place, so old record 2 comes
    // first.
    const int32_t order[] = {2, 0, 1};
    EXPECT_EQ(1, ReorderRecords(&table, order, scratch.data()));
    UnlockTable(&table);
    EXPECT_EQ((std::vector<DWORD>{2, 0, 1}), Ids());
}

// RecorderThread writes a result back while the UI thread keeps moving the
// records around it: the write must never land on a neighbour that has just
// moved into the remembered index.
TEST_F(TableTest, WriteBacksDuringMovesNeverHitANeighbour) {
    Fill(50);
    const DWORD target = 25;
    std::atomic<bool> done{false};
    std::atomic<int> writes{0};
    std::thread recorder([&] {
        DWORD results[] = {Recording, Finished, Missed};
        for (int n = 0; !done; ++n) {
            if (!LockTable(&table)) continue;
            // The search fails whenever the UI thread has just taken the target out, which happens
            // once in each full turn of 50. Only writes that found it are counted.
            if (WriteResultById(&table, target, results[n % 3], nullptr) >= 0) ++writes;
            UnlockTable(&table);
        }
    });
    while (writes == 0) Sleep(1);
    for (int n = 0; n < 50000; ++n) {
        Reservation out;
        // Removing leaves 49 records and the insert puts the record back behind them, so the
        // insert needs no growth in a table of 100 places.
        ASSERT_EQ(1, RemoveRecord(&table, 0, &out));
        ASSERT_EQ(1, InsertRecord(&table, &out, table.Count));  // rotate: every index shifts
    }
    done = true;
    recorder.join();
    const Reservation* items = (const Reservation*)LockTable(&table);
    ASSERT_NE(nullptr, items);
    for (int32_t i = 0; i < table.Count; ++i) {
        // The target carries whichever of the three results came last. The others must still have
        // no result at all.
        if (items[i].Id == target) continue;
        EXPECT_EQ((DWORD)Daily, items[i].KindAndResult) << "record " << items[i].Id;
    }
    UnlockTable(&table);
}

// RecorderThread writes its outcomes back while the UI thread sorts the table
// and deletes and adds other records around the one being recorded: every
// write-back must land in that record, none may be turned away by a move
// between its search and its write, and none may land in a neighbour.
TEST_F(TableTest, NoWriteBackIsLostToSortsAndDeletes) {
    const int32_t count = 50;
    Fill(count);
    const DWORD target = 25;
    const int writeBacks = 200000;
    std::atomic<bool> done{false};
    // Neither counter is atomic: the recorder thread alone changes them, and the test reads them
    // only after the join.
    int lost = 0;
    uint64_t finished = 0;
    std::thread recorder([&] {
        for (int n = 0; n < writeBacks; ++n) {
            if (!LockTable(&table)) {
                ++lost;
                continue;
            }
            // Even rounds mark the record as recording and odd rounds finish it, which also moves
            // its Start on by a day.
            const int32_t index = n % 2 ? FinishRecordById(&table, target, Finished, nullptr)
                                        : WriteResultById(&table, target, Recording, nullptr);
            if (index < 0)
                ++lost;
            else if (n % 2)
                ++finished;
            UnlockTable(&table);
        }
        // Set by the recorder itself, so the sorts and deletes go on for as long as there are
        // write-backs to disturb.
        done = true;
    });

    // One buffer serves every sort, because the count only moves between 49 and 50 and the block
    // never has to grow.
    std::vector<char> scratch(table.ByteSize);
    std::vector<int32_t> order(count);
    // A fixed seed repeats the same orders and victims in each run; only the timing between the
    // threads differs.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        // Drops the low eight bits, which repeat in short cycles in a generator of this kind, and
        // gives 0 to below - 1.
        return (seed >> 8) % below;
    };
    int sorts = 0;
    while (!done) {
        // A header click: the records in a new order.
        for (int32_t i = 0; i < count; ++i) order[i] = i;
        // A Fisher-Yates shuffle: each place from the last down swaps with one at or before it, so
        // every index still occurs exactly once, as a reorder needs.
        for (int32_t i = count - 1; i > 0; --i) std::swap(order[i], order[next(i + 1)]);
        ASSERT_NE(nullptr, LockTable(&table));
        ASSERT_EQ(1, ReorderRecords(&table, order.data(), scratch.data()));
        // A Delete of another record, and an Add of it at another place.
        int32_t victim = (int32_t)next(count);
        // The target has to stay in the table throughout, or a write-back would rightly find
        // nothing and be counted as lost. From index 49 the choice wraps to 0.
        if (((const Reservation*)table.Items.load())[victim].Id == target) victim = (victim + 1) % count;
        UnlockTable(&table);
        // The victim's index is still good after the release, since this thread alone moves
        // records.
        Reservation out;
        ASSERT_EQ(1, RemoveRecord(&table, victim, &out));
        // With 49 records left, 0 to 49 are all valid places, and 49 means the end.
        ASSERT_EQ(1, InsertRecord(&table, &out, (int32_t)next(count)));
        ++sorts;
    }
    recorder.join();

    EXPECT_EQ(0, lost) << "write-backs lost of " << writeBacks << " (beside " << sorts << " sorts and deletes)";
    const Reservation* items = (const Reservation*)LockTable(&table);
    ASSERT_NE(nullptr, items);
    ASSERT_EQ(count, table.Count.load());
    for (int32_t i = 0; i < count; ++i) {
        if (items[i].Id != target) {
            EXPECT_TRUE(SameRecord(Numbered(items[i].Id), items[i])) << "record " << items[i].Id;
            continue;
        }
        // The last round is 199,999, an odd one, so the record must end up finished.
        EXPECT_EQ(Daily | Finished, items[i].KindAndResult);
        // Each finish adds exactly one day to tick 25,000. With none lost that is 100,000 days, so
        // a Start written from an outdated copy would show here.
        EXPECT_EQ(target * 1000ull + finished * 1440 * TicksPerMinute, FileTimeTicks(items[i].Start))
            << "steps on lost";
    }
    UnlockTable(&table);
}

}  // namespace
