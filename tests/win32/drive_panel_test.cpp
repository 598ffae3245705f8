// The drive panel's figures and texts, from entries and records made here.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recorder/recorder_state.h"
#include "reservations/reservation_table.h"
#include "tests/support/records.h"
#include "ui/ui.h"

namespace {

// The conversion to std::string copies the text before the local buffer goes. The longest figure,
// 26 characters for the largest 64-bit count, fits the 32 bytes with its terminator.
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

// Derives the minute figures from bytes, so that a case states only its letter, free bytes and
// reserved minutes. All bits set stands for an unknown free space and gives -1 minutes instead of
// a quotient; other counts are rounded down to whole minutes.
DriveSpaceEntry Entry(char letter, uint64_t bytes, int32_t reserved) {
    DriveSpaceEntry entry = {};
    entry.Fixed = 1;
    entry.Letter = (uint32_t)letter;
    entry.FreeBytes = bytes;
    entry.FreeMinutes = bytes == ~0ull ? -1 : (int32_t)(bytes / DvBytesPerMinute);
    entry.ReservedMinutes = reserved;
    entry.RemainingMinutes = RemainingMinutesOf(entry.FreeMinutes, reserved);
    return entry;
}

// Formats the four columns in list order: drive, free space, reserved and remaining minutes. The
// texts are compared whole, padding included.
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
    // This row and the next sit on either side of a minute boundary: 22,741,514,200 bytes are
    // exactly 100 minutes, and one byte less is 99, because the division rounds down. The
    // remainder is then 100 - 30 = 70 and 99 - 0 = 99.
    EXPECT_EQ((Row{"D:", "22,741,514,200バイト /  100分", "  30分", "  70分"}), Cells(Entry('D', 22741514200ull, 30)));
    EXPECT_EQ((Row{"D:", "22,741,514,199バイト /   99分", "   0分", "  99分"}), Cells(Entry('D', 22741514199ull, 0)));
    // More reserved than fits: the remainder shows as negative.
    EXPECT_EQ((Row{"C:", "22,741,514,200バイト /  100分", " 220分", "-120分"}), Cells(Entry('C', 22741514200ull, 220)));
    // A full drive: nothing remains, or less than nothing.
    EXPECT_EQ((Row{"H:", "0バイト /    0分", "   0分", "   0分"}), Cells(Entry('H', 0, 0)));
    // Some bytes are free, but less than a minute's worth, so the free minutes are 0 and the
    // remainder is 0 - 30 = -30.
    EXPECT_EQ((Row{"H:", "3,638,642バイト /    0分", "  30分", " -30分"}), Cells(Entry('H', 3638642, 30)));
    // No free-space figure, no readable table.
    EXPECT_EQ((Row{"E:", "18,446,744,073,709,551,615バイト /   -1分", "  10分", "------"}), Cells(Entry('E', ~0ull, 10)));
    // When the reserved minutes are unavailable the remainder cannot be told either, so both cells
    // show dashes, although the free minutes are known to be 0.
    EXPECT_EQ((Row{"F:", "0バイト /    0分", "------", "------"}), Cells(Entry('F', 0, MinutesUnavailable)));
    // A cell buffer of the list's size is never overrun.
    char small[8];
    const DriveSpaceEntry big = Entry('G', ~0ull, 0);
    // Column 1 would need far more than 8 bytes here. A length of 7 shows that the text was cut to
    // fill the buffer and that the last byte was kept for the terminator.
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
    // Only the Weekend record being recorded depends on this global: it adds 61 seconds rounded
    // up, 2 minutes, in place of its full 90. The expected sum is 30 + 45 + 2 = 77, and with
    // exactly 60 seconds left it is 76.
    RemainingSeconds = 61;
    EXPECT_EQ(30 + 45 + 2, ReservedMinutesOn(records.data(), (int32_t)records.size(), 'D'));
    EXPECT_EQ(20, ReservedMinutesOn(records.data(), (int32_t)records.size(), 'E'));
    EXPECT_EQ(0, ReservedMinutesOn(records.data(), (int32_t)records.size(), 'C'));
    RemainingSeconds = 60;
    EXPECT_EQ(30 + 45 + 1, ReservedMinutesOn(records.data(), (int32_t)records.size(), 'D'));
    // The global outlives the test, so it is put back to 0 for whatever runs next in this process.
    RemainingSeconds = 0;
}

// The keys are tried in turn: fixed before not fixed, more free bytes, fewer reserved minutes,
// then the earlier letter. E with 10 minutes reserved goes before D with 20, so the letter decides
// only when all else is equal, as for E and F. The pairs checked both ways show that a tie is
// never claimed by both sides.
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

namespace {

// The panel under a stand-in for the file chooser: a window with a folder
// box (id 1137) whose items name drives the way the chooser names them.
std::vector<WORD> FolderBoxNotices;

// A combo box reports to its parent with its id in the low word and the notification code in the
// high word. The codes are kept in order of arrival, so the tests can compare whole sequences.
LRESULT CALLBACK ChooserProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && LOWORD(wParam) == 1137) FolderBoxNotices.push_back(HIWORD(wParam));
    return DefWindowProcA(window, message, wParam, lParam);
}

// Builds the chooser, its folder box and then the real panel as the chooser's child, so that the
// panel finds the box through its parent. The tests drive the panel with messages and look at the
// box, the list and the global DriveSpaceTable, whose entries are in the same order as the list's
// rows.
class DrivePanelChoice : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA type = {};
        type.lpfnWndProc = ChooserProc;
        type.hInstance = GetModuleHandleA(nullptr);
        type.lpszClassName = "TarvolinTestChooser";
        // The result is not checked: when several of these tests run in one process, the class is
        // already there after the first and registering it again fails harmlessly.
        RegisterClassA(&type);
        chooser_ = CreateWindowExA(0, "TarvolinTestChooser", "", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr,
                                   nullptr, type.hInstance, nullptr);
        folders_ = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 10,
                                   10, 300, 200, chooser_, (HMENU)1137, type.hInstance, nullptr);
        // The Z: drive is item 2. Item 3 begins with a Z but names Y:, so matching on the label
        // instead of the letter in brackets would choose wrongly.
        for (const char* item : {"デスクトップ", "ローカル ディスク (C:)", "データ (Z:)", "Zip (Y:)"})
            SendMessageA(folders_, CB_ADDSTRING, 0, (LPARAM)item);
        // Starts on an item that names no drive, so that a later choice shows as a change of
        // selection.
        SendMessageA(folders_, CB_SETCURSEL, 0, 0);
        // The dialog template, 102, comes from this test program's own resources, which must
        // therefore include the panel's.
        panel_ = CreateDialogParamA(type.hInstance, MAKEINTRESOURCEA(102), chooser_, (DLGPROC)(void*)DrivePanelHook, 0);
        ASSERT_NE(nullptr, panel_);
        list_ = GetDlgItem(panel_, 1402);
        // Cleared last, so that nothing the box reported while the windows were being made counts
        // in a test.
        FolderBoxNotices.clear();
    }
    // Destroying the chooser takes the folder box and the panel with it.
    void TearDown() override { DestroyWindow(chooser_); }
    // The fixed drives fill the front of the table, so the first entry that is not fixed ends the
    // search; a full table has no such entry, hence the bound of 26. Gives -1 for a drive that is
    // not listed.
    int RowOf(char letter) {
        for (int i = 0; i < 26 && DriveSpaceTable[i].Fixed; ++i)
            if (DriveSpaceTable[i].Letter == (uint32_t)letter) return i;
        return -1;
    }
    void Pump() {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    }
    HWND chooser_ = nullptr, folders_ = nullptr, panel_ = nullptr, list_ = nullptr;
};

TEST_F(DrivePanelChoice, ChosenDriveReachesTheFolderBoxAsAUsersChoice) {
    int row = RowOf('Z');
    ASSERT_GE(row, 0) << "Wine's Z: is not listed as a fixed drive";
    LVITEMA item = {};
    item.stateMask = LVIS_SELECTED;
    item.state = LVIS_SELECTED;
    // The list tells the panel of the new selection during this call, so the notices can be
    // checked without pumping messages.
    SendMessageA(list_, LVM_SETITEMSTATE, (WPARAM)row, (LPARAM)&item);
    const std::vector<WORD> expected = {CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELENDOK, CBN_SELCHANGE, CBN_CLOSEUP};
    EXPECT_EQ(expected, FolderBoxNotices);
    EXPECT_EQ(2, (int)SendMessageA(folders_, CB_GETCURSEL, 0, 0));

    // A drive the box does not name changes nothing.
    FolderBoxNotices.clear();
    DriveSpaceTable[row].Letter = 'Q';
    // The row is deselected first: selecting a row that is already selected changes no state, so
    // the panel would hear nothing and the check below would pass without testing anything.
    item.state = 0;
    SendMessageA(list_, LVM_SETITEMSTATE, (WPARAM)row, (LPARAM)&item);
    item.state = LVIS_SELECTED;
    SendMessageA(list_, LVM_SETITEMSTATE, (WPARAM)row, (LPARAM)&item);
    EXPECT_TRUE(FolderBoxNotices.empty());
    EXPECT_EQ(2, (int)SendMessageA(folders_, CB_GETCURSEL, 0, 0));
}

TEST_F(DrivePanelChoice, ChooserReadyOpensAndClosesTheFolderList) {
    NMHDR ready = {};
    ready.hwndFrom = chooser_;
    ready.code = (UINT)CDN_INITDONE;
    // Sent, not posted: the panel has handled the notification when this returns. That no notice
    // has come by then shows that it puts off opening the list until messages are next pumped.
    SendMessageA(panel_, WM_NOTIFY, 0, (LPARAM)&ready);
    EXPECT_TRUE(FolderBoxNotices.empty()) << "the list opens only once the chooser has shown itself";
    Pump();
    ASSERT_GE(FolderBoxNotices.size(), 2u);
    EXPECT_EQ(CBN_DROPDOWN, FolderBoxNotices.front());
    EXPECT_EQ(CBN_CLOSEUP, FolderBoxNotices.back());
    EXPECT_EQ(0, (int)SendMessageA(folders_, CB_GETDROPPEDSTATE, 0, 0));
}

// Nothing reserved: every drive whose free space is known has all its free
// minutes left, shown as such.
TEST_F(DrivePanelChoice, DriveWithNothingReservedKeepsAllItsMinutes) {
    ASSERT_EQ(0, Reservations.Count);
    for (int i = 0; i < 26 && DriveSpaceTable[i].Fixed; ++i) {
        const DriveSpaceEntry& entry = DriveSpaceTable[i];
        SCOPED_TRACE((char)entry.Letter);
        EXPECT_EQ(0, entry.ReservedMinutes);
        // An unknown free space is -1 minutes and has no remainder to compare.
        if (entry.FreeMinutes >= 0) {
            EXPECT_EQ(entry.FreeMinutes, entry.RemainingMinutes);
        }
    }
}

// Once the chooser has laid itself out, the panel fits it: no wider than the
// chooser's client area, the list inside the panel, and the columns inside
// the list, each still wide enough for its heading and every row's text.
// Where the chooser has room for the whole panel, nothing is narrowed: the
// panel keeps its width and the columns the widths they were made with.
TEST_F(DrivePanelChoice, PanelFitsTheChooserAndTheColumnsTheList) {
    // Off the chooser's left edge, so that its room is counted from where it is.
    SetWindowPos(panel_, nullptr, 7, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT made;
    GetWindowRect(panel_, &made);
    // Measured before the first layout, since the rounds below resize the panel. The widest
    // chooser comes first, while the panel and its columns still have the sizes they were made
    // with.
    const int madeWidth = made.right - made.left;
    const int dpi = (int)WindowDpi(list_);
    // Widths in pixels at 96 dpi; they are scaled to the list's own dpi before being compared.
    const int designed[4] = {100, 200, 60, 60};
    const char* titles[4] = {"ドライブ", "空き", "予約", "残り"};
    for (int room : {madeWidth + 100, madeWidth - 60, madeWidth - 110}) {
        SCOPED_TRACE("a chooser " + std::to_string(room) + " pixels wide inside, the panel " +
                     std::to_string(madeWidth));
        // Works out the outer size that gives a client area exactly `room` wide, whatever border
        // the chooser's style has.
        RECT frame = {0, 0, room, 400};
        AdjustWindowRectEx(&frame, (DWORD)GetWindowLongA(chooser_, GWL_STYLE), FALSE, 0);
        SetWindowPos(chooser_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER);
        NMHDR ready = {};
        ready.hwndFrom = chooser_;
        ready.code = (UINT)CDN_INITDONE;
        SendMessageA(panel_, WM_NOTIFY, 0, (LPARAM)&ready);
        Pump();

        RECT area, panel, panelArea, list, listArea;
        GetClientRect(chooser_, &area);
        ASSERT_EQ(room, area.right);
        GetWindowRect(panel_, &panel);
        MapWindowPoints(nullptr, chooser_, (POINT*)&panel, 2);
        EXPECT_LE(panel.right, area.right);
        EXPECT_EQ(7, panel.left);
        // The panel starts 7 pixels in, so it has room - 7 to itself. With 100 pixels to spare it
        // keeps its made width; with 60 too few it must shrink by 67.
        EXPECT_EQ(room - 7 > madeWidth ? madeWidth : room - 7, panel.right - panel.left);
        GetClientRect(panel_, &panelArea);
        GetWindowRect(list_, &list);
        MapWindowPoints(nullptr, panel_, (POINT*)&list, 2);
        EXPECT_LE(list.right, panelArea.right);
        EXPECT_EQ(list.left, panelArea.right - list.right) << "the list as far in from the right as from the left";
        GetClientRect(list_, &listArea);
        int right = 0;
        bool designedWidths = true;
        for (int column = 0; column < 4; ++column) {
            const int width = (int)SendMessageA(list_, LVM_GETCOLUMNWIDTH, column, 0);
            right += width;
            EXPECT_LE(right, listArea.right) << "column " << column;
            std::vector<std::string> texts = {titles[column]};
            for (int row = 0; row < 26 && DriveSpaceTable[row].Fixed; ++row) {
                char text[64];
                FormatDriveCell(&DriveSpaceTable[row], column, text, sizeof text);
                texts.push_back(text);
            }
            for (const std::string& text : texts)
                EXPECT_LE((int)SendMessageA(list_, LVM_GETSTRINGWIDTHA, 0, (LPARAM)text.c_str()), width)
                    << "column " << column << " cuts '" << text << "'";
            designedWidths = designedWidths && width == ScaleToDpi(designed[column], 96, (UINT)dpi);
        }
        if (room > madeWidth) {
            EXPECT_TRUE(designedWidths) << "the columns were narrowed in a list wide enough for them";
        } else {
            EXPECT_EQ(listArea.right, right) << "what the list has room for is used";
        }
    }
}

// More drives than the list shows at once: the vertical scroll bar takes its
// width, and the columns still end inside what is left of the list.
TEST_F(DrivePanelChoice, ColumnsLeaveRoomForTheScrollBarOfManyDrives) {
    const int shown = (int)SendMessageA(list_, LVM_GETITEMCOUNT, 0, 0);
    const int perPage = (int)SendMessageA(list_, LVM_GETCOUNTPERPAGE, 0, 0);
    // Three rows more than fit on a page force the scroll bar. The check that follows keeps the
    // loop below within the table's 26 entries.
    const int rows = perPage + 3;
    ASSERT_LE(rows, 26);
    for (int i = 0; i < rows; ++i) {
        DriveSpaceTable[i].Fixed = 1;
        DriveSpaceTable[i].Letter = 'A' + (uint32_t)i;
        DriveSpaceTable[i].FreeBytes = 500000000000ull;
        // 500,000,000,000 bytes at DvBytesPerMinute, rounded down.
        DriveSpaceTable[i].FreeMinutes = 2198;
        DriveSpaceTable[i].ReservedMinutes = 0;
        DriveSpaceTable[i].RemainingMinutes = 2198;
    }
    for (int i = shown; i < rows; ++i) {
        LVITEMA item = {};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        // The row holds no text of its own: the list asks the panel for it when needed, which is
        // why the table entries are filled in before the rows are added.
        item.pszText = LPSTR_TEXTCALLBACKA;
        SendMessageA(list_, LVM_INSERTITEMA, 0, (LPARAM)&item);
    }
    RECT panel;
    GetWindowRect(panel_, &panel);
    SetWindowPos(chooser_, nullptr, 0, 0, panel.right - panel.left - 60, 400, SWP_NOMOVE | SWP_NOZORDER);
    NMHDR ready = {};
    ready.hwndFrom = chooser_;
    ready.code = (UINT)CDN_INITDONE;
    SendMessageA(panel_, WM_NOTIFY, 0, (LPARAM)&ready);
    Pump();
    RECT listArea;
    GetClientRect(list_, &listArea);
    RECT frame;
    GetWindowRect(list_, &frame);
    // The window's width less its client width is the borders plus the scroll bar, if there is
    // one. Without the bar the column check below would prove nothing new.
    ASSERT_GT((frame.right - frame.left) - listArea.right, GetSystemMetrics(SM_CXVSCROLL)) << "no scroll bar shown";
    int right = 0;
    for (int column = 0; column < 4; ++column) right += (int)SendMessageA(list_, LVM_GETCOLUMNWIDTH, column, 0);
    EXPECT_LE(right, listArea.right);
}

TEST_F(DrivePanelChoice, OnlyFixedDrivesAreListed) {
    int rows = (int)SendMessageA(list_, LVM_GETITEMCOUNT, 0, 0);
    int fixed = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        char root[4] = {letter, ':', '\\', '\0'};
        fixed += GetDriveTypeA(root) == DRIVE_FIXED;
    }
    // The expected count comes from asking the system about each letter, independently of the
    // table.
    EXPECT_EQ(fixed, rows);
    for (int i = 0; i < rows; ++i) EXPECT_EQ(1, DriveSpaceTable[i].Fixed);
    // The entry after the last row must not be fixed, since that is what ends a walk through the
    // table. With all 26 in use there is no such entry to look at.
    if (rows < 26) {
        EXPECT_EQ(0, DriveSpaceTable[rows].Fixed);
    }
}

}  // namespace
