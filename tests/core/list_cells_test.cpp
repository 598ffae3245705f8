/*
 * Checks the text a reservation gives in the six list columns, numbered 0 to 5. A helper formats
 * one record into all of them through a buffer of a chosen size, and the tests compare the whole
 * row or single cells for normal records, times that do not convert, and buffers too small for the
 * text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reservations/list_cells.h"
#include "tests/support/records.h"

namespace {

std::vector<std::string> Row(const Reservation& record, int size = 260) {
    std::vector<std::string> cells;
    for (int column = 0; column < 6; ++column) {
        // With the 'x' fill, the empty last column passes only if the formatter writes a
        // terminator at the front.
        std::vector<char> text((size_t)size, 'x');
        FormatListCell(&record, column, text.data(), size);
        cells.push_back(text.data());
    }
    return cells;
}

TEST(ListCells, EachColumnAsTheListShowsIt) {
    using Cells = std::vector<std::string>;
    // The end is start plus length: 01:00 plus 999 minutes (16 h 39 min) gives 17:39. The lead
    // closes the start cell with at least two digits, and the length is padded to three places.
    const struct {
        Reservation Record;
        Cells Expected;
    } cases[] = {
        {MakeRecord("C:\\rec\\news.avi", LocalTime(2008, 2, 28, 15, 52), 10, 30, Once, 1),
         {"C:\\rec\\news.avi", "2008-02-28(木)15:52:-10", "16:22", " 30分", "一回", ""}},
        // No lead; the end past midnight shows its time alone.
        {MakeRecord("D:\\動画\\深夜.avi", LocalTime(2030, 12, 24, 23, 30), 0, 90, Daily | Finished, 2),
         {"D:\\動画\\深夜.avi", "2030-12-24(火)23:30:-00", "01:00", " 90分", "毎日/終了", ""}},
        {MakeRecord("a.avi", LocalTime(2030, 12, 29, 7, 0), 300, 5, Weekend | Recording, 3),
         {"a.avi", "2030-12-29(日)07:00:-300", "07:05", "  5分", "土日/録画中", ""}},
        {MakeRecord("b.avi", LocalTime(2030, 12, 26, 1, 0), 30, 999, MondayToFriday, 4),
         {"b.avi", "2030-12-26(木)01:00:-30", "17:39", "999分", "月-金", ""}},
    };
    for (auto& c : cases) EXPECT_EQ(c.Expected, Row(c.Record)) << c.Record.FileName;
}

TEST(ListCells, StartThatIsNoDateShowsThePlaceholder) {
    Reservation record = MakeRecord("broken.avi", FILETIME{0, 0x80000000u}, 0, 10, Once, 1);
    EXPECT_EQ((std::vector<std::string>{"broken.avi", BadTimeText, BadTimeText, " 10分", "一回", ""}), Row(record));
    // A Start that converts but whose end does not.
    record.Start = TicksFileTime(0x7FFFFFFFFFFFFFFFull - 60 * TicksPerSecond);
    // Start is 60 seconds below the largest FILETIME that converts, so adding the ten minutes
    // passes the limit for the end alone.
    std::vector<std::string> cells = Row(record);
    EXPECT_NE(BadTimeText, cells[1]);
    EXPECT_EQ(BadTimeText, cells[2]);
}

TEST(ListCells, NarrowBufferCutsOnACharacterBoundary) {
    Reservation record = MakeRecord("番組表.avi", LocalTime(2030, 1, 1, 0, 0), 0, 10, Once, 1);
    EXPECT_EQ("番組", Row(record, 6)[0]);  // 5 bytes of room: the third character stays out whole
    EXPECT_EQ("番組", Row(record, 5)[0]);
    EXPECT_EQ("2030-", Row(record, 6)[1]);
    EXPECT_EQ(" 10", Row(record, 4)[3]);
    // One more byte of room than above changes nothing: the character after the digits needs two.
    EXPECT_EQ(" 10", Row(record, 5)[3]);
    EXPECT_EQ("一", Row(record, 4)[4]);
}

}  // namespace
