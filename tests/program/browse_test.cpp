// The file chooser with its drive panel, as the program opens it.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <map>

#include "tests/program/program_fixture.h"

namespace {

// Drives the running program through its file chooser and compares the drive panel's rows with
// what Windows reports and with the reservations in a prepared list. Each test begins with
// OpenChooser, which starts the program and fills the fixture's two window handles; everything
// after it works on those. One test recomputes the figures of each row, the other selects rows and
// watches the folder box. Both cancel the chooser and wait for it to go before they end the
// program.
const uint64_t BytesPerMinute = 227415142ull;

// Characters below 0x80 that are not digits are skipped, so "1,234" gives 1234. The first byte
// from 0x80 up ends the number; otherwise the minutes that follow the unit in the same cell would
// be appended to it. Text without digits gives 0.
uint64_t Digits(const std::string& text) {
    uint64_t value = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') value = value * 10 + (uint64_t)(c - '0');
        if (c == (char)0x83 || (unsigned char)c >= 0x80) break;  // the unit
    }
    return value;
}

class ProgramBrowse : public ::testing::Test {
protected:
    void OpenChooser(const std::string& list) {
        run.WriteList(list);
        ASSERT_TRUE(run.Start());
        ASSERT_TRUE(run.WaitInTray());
        ASSERT_TRUE(run.Open());
        run.Command(1001);
        ASSERT_TRUE(WaitFor([&] { return (chooser = FindChooser(run.Id())) != nullptr; }, 10000));
        // The panel's list may exist before it is filled, so the wait also asks for a row.
        ASSERT_TRUE(WaitFor([&] { return (drives = FindDriveList(chooser)) != nullptr && ListRowCount(drives) > 0; },
                            10000));
    }
    TarvolinRun run;
    HWND chooser = nullptr;
    HWND drives = nullptr;
};

TEST_F(ProgramBrowse, PanelListsEveryFixedDriveWithItsSpaceAndReservedMinutes) {
    OpenChooser("C:\\tv\\a.avi|" + ListTime(2031, 1, 1, 0, 0) + "|0|30|2|1\r\n" +   // daily: 30
                "c:\\tv\\b.avi|" + ListTime(2031, 1, 2, 0, 0) + "|0|20|1|2\r\n" +   // once: 20
                "C:\\tv\\c.avi|" + ListTime(2031, 1, 3, 0, 0) + "|0|60|0|3\r\n" +   // disabled
                "C:\\tv\\d.avi|" + ListTime(2020, 1, 3, 0, 0) + "|0|15|8193|4\r\n" +  // done
                "Z:\\tv\\e.avi|" + ListTime(2031, 1, 4, 0, 0) + "|0|999|2|5\r\n" +
                "\\\\server\\f.avi|" + ListTime(2031, 1, 4, 0, 0) + "|0|45|2|6\r\n");
    // C: gets 30 + 20 = 50: the lower-case path counts for the same drive, the disabled and the
    // finished entries add nothing. The network path has no letter to count under.
    std::map<char, int32_t> reserved = {{'C', 50}, {'Z', 999}};
    std::vector<char> fixed;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        char root[4] = {letter, ':', '\\', '\0'};
        if (GetDriveTypeA(root) == DRIVE_FIXED) fixed.push_back(letter);
    }
    auto rows = ListCells(drives, 4);
    ASSERT_EQ(fixed.size(), rows.size());
    // The largest value, so that the first row passes the order check.
    uint64_t previous = ~0ull;
    for (auto& row : rows) {
        SCOPED_TRACE(row[0]);
        ASSERT_EQ(2u, row[0].size());
        char letter = row[0][0];
        EXPECT_NE(fixed.end(), std::find(fixed.begin(), fixed.end(), letter));
        char root[4] = {letter, ':', '\\', '\0'};
        ULARGE_INTEGER available, total, free;
        ASSERT_TRUE(GetDiskFreeSpaceExA(root, &available, &total, &free));
        // The smaller is taken from the larger because an unsigned difference would wrap.
        uint64_t shown = Digits(row[1]);
        // Other programs write meanwhile: the figure is the one of a moment ago.
        EXPECT_LT(shown > available.QuadPart ? shown - available.QuadPart : available.QuadPart - shown, 1ull << 30);
        EXPECT_LE(shown, previous) << "not the most free space first";
        previous = shown;
        char expected[160];
        // Taken from the figure shown, not from the fresh query, so disk writes in between cannot
        // change the expected text. 50,000,000,000 bytes give 219 minutes, the fraction dropped.
        long minutes = (long)(shown / BytesPerMinute);
        snprintf(expected, sizeof expected, "バイト / %4ld分", minutes);
        EXPECT_NE(std::string::npos, row[1].find(expected)) << row[1];
        long reservedMinutes = reserved.count(letter) ? reserved[letter] : 0;
        snprintf(expected, sizeof expected, "%4ld分", reservedMinutes);
        EXPECT_EQ(expected, row[2]);
        // With 219 minutes free and 50 reserved this expects " 169分"; more reserved than free
        // gives a negative number.
        snprintf(expected, sizeof expected, "%4ld分", minutes - reservedMinutes);
        EXPECT_EQ(expected, row[3]);
    }
    PostMessageA(chooser, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(chooser); }, 5000));
    EXPECT_EQ("", ControlText(run.Main(), 1301)) << "cancelling changed the file name";
    ASSERT_EQ(0, run.Exit());
}

// Choosing a drive's row moves the chooser's folder box to the first item
// that names the drive (" (Z:)" in Wine's box); a drive the box does not list
// changes nothing.
TEST_F(ProgramBrowse, ChoosingADriveMovesTheFolderBoxOnlyToAMatchingItem) {
    OpenChooser("");
    HWND folders = GetDlgItem(chooser, 1137);
    ASSERT_NE(nullptr, folders);
    bool moved = false;
    for (int row = ListRowCount(drives) - 1; row >= 0; --row) {
        std::string drive = ListCell(drives, row, 0);
        SCOPED_TRACE(drive);
        std::string needle = "(" + drive + ")";
        // The cast matters: tolower is undefined for negative values, which bytes from 0x80 up are
        // in a signed char.
        for (char& c : needle) c = (char)tolower((unsigned char)c);
        // Stays the expected value when no item names the drive, which is how "changes nothing" is
        // checked.
        int expected = ComboSelection(folders);
        auto items = ComboItems(folders);
        for (size_t i = 0; i < items.size(); ++i) {
            std::string lower = items[i];
            for (char& c : lower) c = (char)tolower((unsigned char)c);
            if (lower.find(needle) != std::string::npos) {
                expected = (int)i;
                moved = true;
                break;
            }
        }
        // Clearing the selection first makes the next call a real change even if the row was
        // already selected.
        ASSERT_TRUE(SelectListRow(drives, -1, false));
        ASSERT_TRUE(SelectListRow(drives, row, true));
        // Where no move is expected the wait below would succeed at once; the pause gives a wrong
        // move time to show.
        Sleep(300);
        EXPECT_TRUE(WaitFor([&] { return ComboSelection(folders) == expected; }, 5000))
            << ComboSelection(folders) << " instead of " << expected << " of " << ::testing::PrintToString(items);
    }
    // Without one match the loop would have tested only the case where nothing moves.
    EXPECT_TRUE(moved) << "no drive of the panel is in the folder box";
    // The chooser still answers and closes as usual.
    PostMessageA(chooser, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(chooser); }, 5000));
    ASSERT_EQ(0, run.Exit());
}

}  // namespace
