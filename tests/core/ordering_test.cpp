/*
 * Checks how a click on a column header changes the global SortKeys, how two file names compare,
 * and how whole reservation records sort under a given set of keys. The parts are joined by two
 * globals: UpdateSortKeys writes SortKeys, and CompareReservations takes row numbers of the
 * Reservations table and orders them by those keys. A sorting test therefore sets the keys first,
 * then fills the table, sorts row numbers while the table is locked, and reads back the Ids. Both
 * fixtures put the globals back afterwards, so no test depends on the one before it.
 */
#include <gtest/gtest.h>

#include <limits.h>

#include <algorithm>
#include <string>
#include <vector>

#include "reservations/ordering.h"
#include "reservations/reservation_table.h"
#include "tests/support/records.h"

namespace {

class SortKeysTest : public ::testing::Test {
protected:
    void SetUp() override { Reset({1, 2, 3, 4, 5}); }
    void TearDown() override { Reset({1, 2, 3, 4, 5}); }
    // The copy writes as many values as it is given and Keys reads exactly five, so a list passed
    // here must hold five entries, no more and no fewer.
    static void Reset(std::vector<int32_t> keys) { std::copy(keys.begin(), keys.end(), SortKeys); }
    static std::vector<int32_t> Keys() { return std::vector<int32_t>(SortKeys, SortKeys + 5); }
};

struct ClickCase {
    std::vector<int32_t> before;
    int column;
    std::vector<int32_t> after;
};

// A key is the column number plus one, and its sign is the direction. Clicking column 3 on {-1, 2,
// 3, 4, 5} takes key 4, turns it to -4 and puts it first; the others close up in their old order,
// giving {-4, -1, 2, 3, 5}.
TEST_F(SortKeysTest, ClickedColumnTurnsAndMovesToTheFront) {
    const ClickCase cases[] = {
        {{1, 2, 3, 4, 5}, 0, {-1, 2, 3, 4, 5}},
        {{-1, 2, 3, 4, 5}, 0, {1, 2, 3, 4, 5}},
        {{-1, 2, 3, 4, 5}, 3, {-4, -1, 2, 3, 5}},
        {{1, 2, 3, 4, 5}, 4, {-5, 1, 2, 3, 4}},
        {{-4, -1, 2, 3, 5}, 2, {-3, -4, -1, 2, 5}},
        {{-4, -1, 2, 3, -5}, 4, {5, -4, -1, 2, 3}},
    };
    for (const ClickCase& c : cases) {
        Reset(c.before);
        EXPECT_EQ(1, UpdateSortKeys(c.column));
        EXPECT_EQ(c.after, Keys()) << "column " << c.column;
    }
}

// Valid columns are 0 to 4. The two extremes matter because column + 1 would overflow for INT_MAX,
// and a negation would for INT_MIN.
TEST_F(SortKeysTest, OtherColumnsChangeNothing) {
    for (int column : {-1, 5, 100, INT_MAX, INT_MIN}) {
        EXPECT_EQ(0, UpdateSortKeys(column));
        EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 4, 5}), Keys());
    }
}

struct NameCase {
    const char* a;
    const char* b;
    int order;
};

TEST(CompareFileNames, CaseBlindPerCharacterInCodePage932) {
    const NameCase cases[] = {
        {"News.AVI", "news.avi", 0},
        {"\x82\x60\x82\x79", "\x82\x81\x82\x9A", 0},  // ＡＺ and ａｚ
        {"\x82\x79", "\x82\x81", 1},                   // Ｚ after ａ once folded
        {"Z", "[", 1},                                 // z after [, as lower case
        {"a", "b", -1},
        {"ab", "a", 1},                                // the shorter one first
        {"", "a", -1},
        {"a-b", "ab", -1},                             // '-' is a character like any other
        {"\xB1", "\x83\x41", -1},                      // half-width ｱ before ア
        {"\x83\x7C", "|", 1},                          // ポ is one value, 0x837C
        {"\x83\x7C", "\x83\x7D", -1},
        {"\x81\x40", "\x81", 1},                       // a lone lead byte at the end
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(c.order, CompareFileNames(c.a, c.b, 260)) << c.a << " / " << c.b;
        // Swapping the arguments must give exactly the opposite value, which a sort relies on;
        // results are compared as -1, 0 or 1, not just by sign.
        EXPECT_EQ(-c.order, CompareFileNames(c.b, c.a, 260)) << c.b << " / " << c.a;
    }
}

struct OrderCase {
    const char* why;
    std::vector<int32_t> keys;
    std::vector<Reservation> records;  // Ids 0.. in table order
    std::vector<DWORD> expected;       // Ids in sorted order
};

FILETIME At(WORD hour, WORD minute) { return LocalTime(2008, 3, 29, hour, minute); }

class CompareReservationsTest : public SortKeysTest {
protected:
    // This override replaces the base TearDown, so it has to call it itself, or the changed keys
    // would reach the next test.
    void TearDown() override {
        FreeTable(&Reservations);
        SortKeysTest::TearDown();
    }

    // Sorts table indices with the callback under one pin, as the list view does.
    std::vector<DWORD> SortedIds(const std::vector<Reservation>& records) {
        FreeTable(&Reservations);
        for (const Reservation& r : records) EXPECT_EQ(1, AppendRecord(&Reservations, &r));
        std::vector<LPARAM> rows;
        for (size_t i = 0; i < records.size(); ++i) rows.push_back((LPARAM)i);
        // The items pointer is used up to the loop that collects the Ids, so the unlock comes
        // after that loop.
        const Reservation* items = (const Reservation*)LockTable(&Reservations);
        EXPECT_NE(nullptr, items);
        // A stable sort leaves rows that compare equal in table order, which makes the expected
        // order of full ties definite.
        std::stable_sort(rows.begin(), rows.end(),
                         [](LPARAM a, LPARAM b) { return CompareReservations(a, b, 0) < 0; });
        std::vector<DWORD> ids;
        for (LPARAM row : rows) ids.push_back(items[row].Id);
        UnlockTable(&Reservations);
        return ids;
    }
};

// In the lead case, 20:00 less 300 s is 19:55, which falls between 19:54 and 19:56, hence {2, 0,
// 1}. In the kind case 0x80000001 is negative as a signed value and so comes before plain Once.
TEST_F(CompareReservationsTest, OrdersByTheKeysInTurn) {
    const OrderCase cases[] = {
        {"names descending, ties by start",
         {-1, 2, 3, 4, 5},
         {MakeRecord("b.avi", At(21, 0), 0, 60, Daily, 0), MakeRecord("A.avi", At(21, 0), 0, 60, Daily, 1),
          MakeRecord("B.AVI", At(20, 0), 0, 60, Daily, 2), MakeRecord("c.avi", At(22, 0), 0, 60, Daily, 3)},
         {3, 2, 0, 1}},
        {"full-width letters of either case are one name",
         {1, 2, 3, 4, 5},
         {MakeRecord("\x82\x60.avi", At(21, 0), 0, 60, Daily, 0),
          MakeRecord("\x82\x81.avi", At(20, 0), 0, 60, Daily, 1)},
         {1, 0}},
        {"the lead comes first",
         {2, 1, 3, 4, 5},
         {MakeRecord("a", At(20, 0), 0, 60, Daily, 0), MakeRecord("b", At(20, 0), 30, 60, Daily, 1)},
         {1, 0}},
        {"a lead of 300 s is 5 minutes early",
         {2, 1, 3, 4, 5},
         {MakeRecord("a", At(20, 0), 300, 60, Daily, 0), MakeRecord("b", At(19, 56), 0, 60, Daily, 1),
          MakeRecord("c", At(19, 54), 0, 60, Daily, 2)},
         {2, 0, 1}},
        {"end ascending, exact 64-bit values",
         {3, 1, 2, 4, 5},
         {MakeRecord("a", At(20, 0), 0, 100, Daily, 0), MakeRecord("b", At(20, 0), 0, 5, Daily, 1)},
         {1, 0}},
        {"length descending",
         {-4, 1, 2, 3, 5},
         {MakeRecord("a", At(20, 0), 0, 5, Daily, 0), MakeRecord("b", At(20, 0), 0, 65535, Daily, 1),
          MakeRecord("c", At(20, 0), 0, 60, Daily, 2)},
         {1, 2, 0}},
        {"kind and result as a signed word",
         {5, 1, 2, 3, 4},
         {MakeRecord("a", At(20, 0), 0, 60, Daily, 0), MakeRecord("b", At(20, 0), 0, 60, Once | Finished, 1),
          MakeRecord("c", At(20, 0), 0, 60, Once, 2), MakeRecord("d", At(20, 0), 0, 60, 0x80000001u, 3)},
         {3, 2, 0, 1}},
        {"start compared unsigned",
         {2, 1, 3, 4, 5},
         {MakeRecord("a", TicksFileTime(0x8000000000000000ull), 0, 1, Daily, 0),
          MakeRecord("b", TicksFileTime(0x7FFFFFFFFFFFFFFFull), 0, 1, Daily, 1)},
         {1, 0}},
        {"all keys equal keeps the table order",
         {1, 2, 3, 4, 5},
         {MakeRecord("a", At(20, 0), 0, 60, Daily, 0), MakeRecord("A", At(20, 0), 0, 60, Daily, 1)},
         {0, 1}},
    };
    for (const OrderCase& c : cases) {
        Reset(c.keys);
        EXPECT_EQ(c.expected, SortedIds(c.records)) << c.why;
    }
}

// The first click turns key 1 into -1, so "b" (Id 0) leads; the second turns it back. SortedIds
// refills the table each time, but the keys carry over between the calls.
TEST_F(CompareReservationsTest, ClickingTheNameColumnTwiceGoesBackToAscending) {
    std::vector<Reservation> records = {MakeRecord("b", At(20, 0), 0, 60, Daily, 0),
                                        MakeRecord("a", At(20, 0), 0, 60, Daily, 1)};
    UpdateSortKeys(0);
    EXPECT_EQ((std::vector<DWORD>{0, 1}), SortedIds(records));
    UpdateSortKeys(0);
    EXPECT_EQ((std::vector<DWORD>{1, 0}), SortedIds(records));
}

}  // namespace
