// The drive panel's figures and texts, from entries and records made here.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recorder/recorder_state.h"
#include "tests/support/records.h"
#include "ui/ui.h"

namespace {

std::string Bytes(uint64_t count) {
    char text[32];
    return FormatByteCount(count, text, sizeof text);
}

TEST(DrivePanel, ByteCountsInGroupsOfThree) {
    EXPECT_EQ("0", Bytes(0));
    EXPECT_EQ("7", Bytes(7));
    EXPECT_EQ("1,000", Bytes(1000));
    EXPECT_EQ("1,234", Bytes(1234));
    EXPECT_EQ("999,999", Bytes(999999));
    EXPECT_EQ("22,741,514,200", Bytes(22741514200ull));
    EXPECT_EQ("1,000,000,000,000,000,000", Bytes(1000000000000000000ull));
    EXPECT_EQ("18,446,744,073,709,551,615", Bytes(~0ull));
}

DriveSpaceEntry Entry(char letter, uint64_t bytes, int32_t reserved) {
    DriveSpaceEntry entry = {};
    entry.Fixed = 1;
    entry.Letter = (uint32_t)letter;
    entry.FreeBytes = bytes;
    entry.FreeMinutes = bytes == ~0ull ? -1 : (int32_t)(bytes / DvBytesPerMinute);
    entry.ReservedMinutes = reserved;
    entry.RemainingMinutes =
        entry.FreeMinutes >= 0 && reserved >= 0 ? entry.FreeMinutes - reserved : MinutesUnavailable;
    return entry;
}

std::vector<std::string> Cells(const DriveSpaceEntry& entry) {
    std::vector<std::string> cells;
    for (int column = 0; column < 4; ++column) {
        char text[260];
        FormatDriveCell(&entry, column, text, sizeof text);
        cells.push_back(text);
    }
    return cells;
}

TEST(DrivePanel, CellTexts) {
    using Row = std::vector<std::string>;
    EXPECT_EQ((Row{"D:", "22,741,514,200バイト /  100分", "  30分", "  70分"}), Cells(Entry('D', 22741514200ull, 30)));
    EXPECT_EQ((Row{"D:", "22,741,514,199バイト /   99分", "   0分", "  99分"}), Cells(Entry('D', 22741514199ull, 0)));
    // More reserved than fits: the remainder shows as negative.
    EXPECT_EQ((Row{"C:", "22,741,514,200バイト /  100分", " 220分", "-120分"}), Cells(Entry('C', 22741514200ull, 220)));
    // No free-space figure, no readable table.
    EXPECT_EQ((Row{"E:", "18,446,744,073,709,551,615バイト /   -1分", "  10分", "------"}), Cells(Entry('E', ~0ull, 10)));
    EXPECT_EQ((Row{"F:", "0バイト /    0分", "------", "------"}), Cells(Entry('F', 0, MinutesUnavailable)));
    // A cell buffer of the list's size is never overrun.
    char small[8];
    const DriveSpaceEntry big = Entry('G', ~0ull, 0);
    FormatDriveCell(&big, 1, small, sizeof small);
    EXPECT_EQ(7u, strlen(small));
}

TEST(DrivePanel, ReservedMinutesCountActiveReservationsOnTheirDrive) {
    const FILETIME start = LocalTime(2030, 1, 1, 20, 0);
    const std::vector<Reservation> records = {
        MakeRecord("d:\\tv\\a.avi", start, 0, 30, Once, 1),              // counts, lower-case letter
        MakeRecord("D:\\tv\\b.avi", start, 0, 45, Daily | Finished, 2),  // repeating: its full length, once
        MakeRecord("D:\\tv\\c.avi", start, 0, 60, Disabled, 3),          // disabled: nothing
        MakeRecord("D:\\tv\\d.avi", start, 0, 15, Once | Finished, 4),   // done: nothing
        MakeRecord("D:\\tv\\e.avi", start, 0, 90, Once | Recording, 5),  // a Once being recorded has its outcome
        MakeRecord("D:\\tv\\f.avi", start, 0, 90, Weekend | Recording, 6),  // what is left, rounded up
        MakeRecord("\\\\server\\g.avi", start, 0, 20, Once, 7),          // no drive
        MakeRecord("1:\\h.avi", start, 0, 20, Once, 8),
        MakeRecord("E:\\i.avi", start, 0, 20, Once, 9),
    };
    RemainingSeconds = 61;
    EXPECT_EQ(30 + 45 + 2, ReservedMinutesOn(records.data(), (int32_t)records.size(), 'D'));
    EXPECT_EQ(20, ReservedMinutesOn(records.data(), (int32_t)records.size(), 'E'));
    EXPECT_EQ(0, ReservedMinutesOn(records.data(), (int32_t)records.size(), 'C'));
    RemainingSeconds = 60;
    EXPECT_EQ(30 + 45 + 1, ReservedMinutesOn(records.data(), (int32_t)records.size(), 'D'));
    RemainingSeconds = 0;
}

TEST(DrivePanel, OrderPutsFixedDrivesWithTheMostSpaceFirst) {
    DriveSpaceEntry removable = Entry('A', 0, 0);
    removable.Fixed = 0;
    const DriveSpaceEntry big = Entry('Z', 900000000000ull, 50);
    const DriveSpaceEntry fewerReserved = Entry('E', 500000000000ull, 10);
    const DriveSpaceEntry moreReserved = Entry('D', 500000000000ull, 20);
    const DriveSpaceEntry sameAsE = Entry('F', 500000000000ull, 10);
    EXPECT_TRUE(DriveGoesFirst(big, removable));
    EXPECT_TRUE(DriveGoesFirst(big, fewerReserved));
    EXPECT_TRUE(DriveGoesFirst(fewerReserved, moreReserved));
    EXPECT_FALSE(DriveGoesFirst(moreReserved, fewerReserved));
    EXPECT_TRUE(DriveGoesFirst(fewerReserved, sameAsE));
    EXPECT_FALSE(DriveGoesFirst(sameAsE, fewerReserved));
    // Free bytes compare unsigned: an unknown figure is the largest.
    EXPECT_TRUE(DriveGoesFirst(Entry('Y', ~0ull, 0), big));
}

}  // namespace
