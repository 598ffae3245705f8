// Saves and loads that run out of disk or memory, which only the native
// stand-ins can make happen on demand.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "platform/native_hooks.h"
#include "tests/support/list_file_fixture.h"
#include "tests/support/records.h"

namespace {

class ListFileLimitsTest : public ListFileFixture {
protected:
    void TearDown() override {
        SetNativeFileSizeLimit(-1);
        SetNativeGlobalMemoryLimit(-1);
        ListFileFixture::TearDown();
    }

    // count lines in the saver's own form, so a faithful save rewrites them unchanged.
    static std::string Lines(int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "D:\\rec\\show" + std::to_string(i) + ".avi|1C891DF|D9ED4800|30|60|8194|" +
                    std::to_string(i) + "\r\n";
        return text;
    }
};

TEST_F(ListFileLimitsTest, FullDiskLeavesThePreviousList) {
    const std::string old = Lines(3);
    ASSERT_EQ(1, LoadText(old));
    for (DWORD i = 0; i < 20; ++i) {
        Reservation r = MakeRecord("D:\\rec\\more.avi", LocalTime(2008, 4, 1, 20, 0), 0, 30, Once, i);
        ASSERT_EQ(1, AppendRecord(&Reservations, &r));
    }
    SetNativeFileSizeLimit((long long)old.size() + 10);
    EXPECT_EQ(0, SaveReservationList());
    SetNativeFileSizeLimit(-1);
    EXPECT_EQ(old, ClosedFileText());
}

TEST_F(ListFileLimitsTest, SaveThatDoesNotGrowTheFileNeedsNoRoom) {
    ASSERT_EQ(1, LoadText(Lines(5)));
    ASSERT_EQ(1, RemoveRecord(&Reservations, 0, nullptr));
    SetNativeFileSizeLimit(0);
    EXPECT_EQ(1, SaveReservationList());
    SetNativeFileSizeLimit(-1);
    EXPECT_EQ(Lines(5).substr(Lines(1).size()), ClosedFileText());
}

TEST_F(ListFileLimitsTest, NoMemoryToComposeLeavesThePreviousList) {
    const std::string old = Lines(3);
    ASSERT_EQ(1, LoadText(old));
    ASSERT_EQ(1, RemoveRecord(&Reservations, 0, nullptr));
    SetNativeGlobalMemoryLimit(100);
    EXPECT_EQ(0, SaveReservationList());
    SetNativeGlobalMemoryLimit(-1);
    EXPECT_EQ(old, ClosedFileText());
}

// The table cannot grow past 100 records: the load stops there, and the lines
// it could not take go back into the file with every save.
TEST_F(ListFileLimitsTest, LoadStoppedByMemoryKeepsEveryLine) {
    const std::string original = Lines(150);
    SetNativeGlobalMemoryLimit(40000);  // the first block, a save's text, not a second block
    EXPECT_EQ(0, LoadText(original));
    EXPECT_EQ(100, Reservations.Count);
    EXPECT_EQ(100, view.Rows);
    EXPECT_EQ(1, SaveReservationList());
    EXPECT_EQ(1, SaveReservationList());
    SetNativeGlobalMemoryLimit(-1);
    EXPECT_EQ(original, ClosedFileText());
}

// When not even the unread part fits in memory, that file is not saved over.
TEST_F(ListFileLimitsTest, UnreadPartThatCannotBeKeptForbidsSaving) {
    const std::string original = Lines(1100);  // 1000 lines beyond the first block
    SetNativeGlobalMemoryLimit(30000);
    EXPECT_EQ(0, LoadText(original));
    EXPECT_EQ(100, Reservations.Count);
    EXPECT_EQ(0, SaveReservationList());
    SetNativeGlobalMemoryLimit(-1);
    EXPECT_EQ(0, SaveReservationList());  // still that file, still unread
    EXPECT_EQ(original, ClosedFileText());

    // A later load that reads everything saves normally again.
    ASSERT_EQ(1, LoadReservationList());
    EXPECT_EQ(1100, Reservations.Count);
    EXPECT_EQ(1, SaveReservationList());
    EXPECT_EQ(original, ClosedFileText());
}

// A load stopped by memory with no room left to sort the Ids: repeated Ids
// are still replaced by the same rule, clear of the Ids of the lines not read.
TEST_F(ListFileLimitsTest, RepeatedIdsAreReplacedWithoutRoomToSortThem) {
    std::string text;
    for (int i = 0; i < 100; ++i) {  // Ids 0, 0, 1, 1, ... 0x31, 0x31
        char id[16];
        snprintf(id, sizeof id, "%X", i / 2);
        text += "D:\\rec\\show" + std::to_string(i) + ".avi|1C891DF|D9ED4800|30|60|8194|" + id + "\r\n";
    }
    text += "D:\\rec\\later.avi|1C891DF|D9ED4800|30|60|8194|3E8\r\n";  // not read: the table is full
    for (int i = 0; i < 9999; ++i) text += "|\n";  // small to keep, many Ids to sort
    SetNativeGlobalMemoryLimit(40000);
    EXPECT_EQ(0, LoadText(text));
    SetNativeGlobalMemoryLimit(-1);
    std::vector<Reservation> loaded = TableRecords();
    ASSERT_EQ(100u, loaded.size());
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(i % 2 ? 0x3E8u + 1 + i / 2 : (DWORD)(i / 2), loaded[i].Id) << "record " << i;
    EXPECT_EQ(50, ListIdsReplaced);
}

}  // namespace
