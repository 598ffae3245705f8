// A table whose block cannot grow, which only the native stand-ins can arrange.
#include <gtest/gtest.h>

#include <vector>

#include "platform/native_hooks.h"
#include "reservations/reservation_table.h"
#include "tests/support/records.h"

namespace {

// Fills a table with 100 records, caps memory so that its block cannot grow, and checks that
// refused additions change neither the counts, the block nor the records. Once the cap is lifted,
// the same record is accepted.
TEST(TableMemory, FailedGrowthLeavesTheTableAsItWas) {
    ReservationTable table;
    for (DWORD i = 0; i < 100; ++i) {
        Reservation r = MakeRecord("r.avi", TicksFileTime(i), 0, 1, Daily, i);
        ASSERT_EQ(1, AppendRecord(&table, &r));
    }
    HGLOBAL block = table.Block;
    // The 100 records fill the capacity and take 28000 bytes, 280 each; doubling to 200 would need
    // 56000, over this cap.
    SetNativeGlobalMemoryLimit(28000);
    Reservation extra = MakeRecord("x.avi", TicksFileTime(7), 0, 1, Once, 999);
    EXPECT_EQ(0, AppendRecord(&table, &extra));
    EXPECT_EQ(0, InsertRecord(&table, &extra, 0));
    EXPECT_EQ(0, AppendRecord(&table, nullptr));
    SetNativeGlobalMemoryLimit(-1);

    EXPECT_EQ(100, table.Count);
    EXPECT_EQ(100, table.Capacity);
    EXPECT_EQ(28000u, table.ByteSize);
    EXPECT_EQ(block, table.Block);
    EXPECT_EQ(0, table.Moving);
    const Reservation* items = (const Reservation*)LockTable(&table);
    ASSERT_NE(nullptr, items);
    // Ids still running from 0 to 99 show that the refused insert at 0 shifted nothing.
    for (DWORD i = 0; i < 100; ++i) EXPECT_EQ(i, items[i].Id);
    UnlockTable(&table);

    EXPECT_EQ(1, AppendRecord(&table, &extra));  // room again once memory is back
    EXPECT_EQ(200, table.Capacity);
    EXPECT_EQ(1, FreeTable(&table));
}

}  // namespace
