// The recording history window over a written history: its rows newest
// first, a column's sort and its reversal, the lines it could not read said
// in the window, and the folder of a recording opened (or its absence said).
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "recorder/history_file.h"
#include "tests/support/temp_dir.h"
#include "tests/win32/test_windows.h"
#include "ui/resource_ids.h"
#include "ui/ui.h"

namespace {

// Joins one history record of 14 comma-separated fields ended by CRLF: dueStart fills all four
// times, the eighth field stays empty, and total is given twice. Nothing is quoted, so an argument
// holding a comma would shift the fields after it.
std::string Line(const char* templ, const char* dueStart, const char* outcome, const std::string& files,
                 const char* total) {
    return std::string(templ) + ",毎日," + dueStart + "," + dueStart + "," + dueStart + "," + dueStart + "," + outcome +
           ",," + files + "," + total + "," + total + ",1000,0,0.0\r\n";
}

// Shared by the fake, which appends to it, and the tests, which count and compare what it holds.
std::vector<std::wstring> Opened;
HRESULT WINAPI FakeOpenFolder(const wchar_t* path) {
    Opened.push_back(path);
    return S_OK;
}

// Waits for done, serving this thread's windows meanwhile; false after ms.
bool WaitFor(const std::function<bool()>& done, DWORD ms = 5000) {
    // The condition is tested after a pump and before the clock, so one that comes true in the
    // last round still counts. The unsigned difference survives the tick counter's wrap: from
    // 0xFFFFFFF0 to 0x10 is 32 ms.
    const DWORD start = GetTickCount();
    for (;;) {
        PumpMessages();
        if (done()) return true;
        if (GetTickCount() - start > ms) return false;
        Sleep(10);
    }
}

// SetUp writes the history and points the program's globals at it; only then may a test create the
// window, through Open() or by itself. TearDown destroys the window before it compares the file
// with what was written, so a change made at any time up to the close is caught.
class HistoryWindow : public ::testing::Test {
protected:
    void SetUp() override {
        AppInstance = GetModuleHandleA(nullptr);  // the test holds the program's resources
        // The list view's class has to be registered before the dialog is created, because a
        // template naming an unknown control class fails to open.
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        recording = dir.File("news_000.avi");
        // Only this recording exists on disk; its 900 bytes agree with the total in a.avi's row.
        // The other two rows name files under C:\gone.
        TempDir::WriteAll(recording, std::string(900, 'x'));
        std::string head;
        for (int i = 0; i < HistoryFieldCount; ++i) head += (i ? "," : "") + std::string(HistoryFieldNames[i]);
        // Not in time order, a damaged line among them and a torn one last.
        history = head + "\r\n" + Line("b.avi", "2024-05-02 20:00:00", "中断", "C:\\gone\\b_000.avi", "10000") +
                  Line("a.avi", "2024-05-01 20:00:00", "終了", recording, "900") + "壊れた行\r\n" +
                  Line("c.avi", "2024-05-03 20:00:00", "終了", "C:\\gone\\c_000.avi", "5000") + "d.avi,毎日,2024";
        path = dir.File("history.csv");
        TempDir::WriteAll(path, history);
        strcpy(HistoryFilePath, path.c_str());
        OpenFolderAndSelect = FakeOpenFolder;
        // The vector outlives each fixture, so paths left by an earlier test would spoil the
        // counts.
        Opened.clear();
    }
    void TearDown() override {
        if (window) DestroyWindow(window);
        HistoryFilePath[0] = '\0';
        // Compares with path, not HistoryFilePath, so it also holds for the test that points the
        // window at another file.
        EXPECT_EQ(history, TempDir::ReadAll(path)) << "the window changed the file";
    }
    void Open() {
        window = CreateDialogParamA(AppInstance, MAKEINTRESOURCEA(IDD_HISTORY_WINDOW), nullptr, HistoryDialogProc, 0);
        ASSERT_TRUE(window != nullptr);
        ShowWindow(window, SW_SHOW);
        list = GetDlgItem(window, IDC_HISTORY_LIST);
        // The rows are waited for, not read at once; 3 is the number of readable lines SetUp
        // wrote.
        ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(window) && ListView_GetItemCount(list) == 3; }))
            << "rows: " << ListView_GetItemCount(list);
    }
    std::string Cell(int row, int column) {
        char text[512] = "";
        // The list is owner-data and keeps no text: this call makes it ask its parent, so the cell
        // read is what the dialog procedure supplies.
        ListView_GetItemText(list, row, column, text, sizeof text);
        return text;
    }
    std::vector<std::string> Column(int column) {
        std::vector<std::string> cells;
        for (int row = 0; row < ListView_GetItemCount(list); ++row) cells.push_back(Cell(row, column));
        return cells;
    }
    void ClickColumn(int column) {
        NMLISTVIEW notice = {};
        notice.hdr.hwndFrom = list;
        notice.hdr.idFrom = IDC_HISTORY_LIST;
        notice.hdr.code = LVN_COLUMNCLICK;
        notice.iItem = -1;
        notice.iSubItem = column;
        // Sent, not posted, so the dialog has handled the click by the time the caller reads the
        // rows.
        SendMessageA(window, WM_NOTIFY, IDC_HISTORY_LIST, (LPARAM)&notice);
    }
    std::string Status() {
        char text[1024] = "";
        GetDlgItemTextA(window, IDC_HISTORY_STATUS, text, sizeof text);
        return text;
    }
    // The search starts after the given index, so -1 takes in row 0; the result is -1 when nothing
    // is selected.
    int SelectedRow() { return ListView_GetNextItem(list, -1, LVNI_SELECTED); }
    void Select(int row) {
        // Index -1 means every row: the old selection is cleared first, so that exactly one row
        // remains selected.
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
        ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }

    TempDir dir;
    std::string recording, history, path;
    HWND window = nullptr;
    HWND list = nullptr;
};

// Columns as shown: 0 予定開始, 2 予約ファイル, 8 合計バイト数.
TEST_F(HistoryWindow, ShowsTheReadableRowsNewestFirstAndSaysHowManyLinesItCouldNotRead) {
    Open();
    EXPECT_EQ((std::vector<std::string>{"c.avi", "b.avi", "a.avi"}), Column(2));
    EXPECT_EQ("2024-05-03 20:00:00", Cell(0, 0));
    EXPECT_EQ("10,000", Cell(1, 8)) << "bytes are shown in groups of three";
    EXPECT_EQ(0, SelectedRow());
    const std::string status = Status();
    EXPECT_NE(std::string::npos, status.find("3件")) << status;
    EXPECT_NE(std::string::npos, status.find("読めない行が2行あります (最初は4行目)")) << status;
    EXPECT_NE(std::string::npos, status.find(path)) << status;
    EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & LVS_OWNERDATA);

    // Resizable: the list takes the room, the buttons keep to the corner.
    ASSERT_TRUE(GetWindowLongA(window, GWL_STYLE) & WS_THICKFRAME);
    SetWindowPos(window, nullptr, 0, 0, 1000, 600, SWP_NOMOVE | SWP_NOZORDER);
    // Declared outside the wait so that its failure message can print the last rectangles
    // measured.
    RECT client, listRect, close;
    ASSERT_TRUE(WaitFor([&] {
        GetClientRect(window, &client);
        GetWindowRect(list, &listRect);
        GetWindowRect(GetDlgItem(window, IDCANCEL), &close);
        // A RECT is mapped as two points, from screen to client coordinates, to be comparable with
        // the client area's edges.
        MapWindowPoints(nullptr, window, (POINT*)&listRect, 2);
        MapWindowPoints(nullptr, window, (POINT*)&close, 2);
        return client.right - listRect.right < 20 && client.bottom - close.bottom < 20 &&
               client.right - close.right < 20;
    })) << "list right " << listRect.right << " close " << close.right << "," << close.bottom << " of "
        << client.right << "," << client.bottom;
    EXPECT_LT(listRect.bottom, close.top);
}

TEST_F(HistoryWindow, ClickedColumnSortsByValueAndTheSecondClickTurnsItRound) {
    Open();
    Select(1);  // b.avi
    ClickColumn(8);
    // Compared as text, ascending order would be 10,000, 5,000, 900, which is the reverse of the
    // order by value, so the two cannot be confused.
    EXPECT_EQ((std::vector<std::string>{"900", "5,000", "10,000"}), Column(8)) << "sorted as text";
    // b.avi was in row 1 and is now in row 2, so a selection kept by row number would show c.avi
    // here.
    EXPECT_EQ("b.avi", Cell(SelectedRow(), 2)) << "the selection stays with its recording";
    ClickColumn(8);
    EXPECT_EQ((std::vector<std::string>{"10,000", "5,000", "900"}), Column(8));
    // A newly clicked column starts ascending, although the last sort was descending.
    ClickColumn(2);
    EXPECT_EQ((std::vector<std::string>{"a.avi", "b.avi", "c.avi"}), Column(2));
}

TEST_F(HistoryWindow, OpensTheFolderOfARecordingAndSaysSoWhenItIsGone) {
    Open();
    Select(2);  // a.avi, whose file is there
    SendMessageA(window, WM_COMMAND, IDC_HISTORY_OPEN, 0);
    ASSERT_EQ(1u, Opened.size());
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, recording.c_str(), -1, wide, MAX_PATH);
    EXPECT_EQ(std::wstring(wide), Opened[0]);

    // c.avi's file is gone: a box says so, and nothing is opened.
    Select(0);
    std::atomic<bool> stop{false};
    std::string boxText;
    // The box is modal on the test's thread, so a second thread has to find it, note its text and
    // press OK.
    std::thread closer([&] {
        while (!stop) {
            HWND box = FindWindowA("#32770", "Tarvolin");
            if (box && IsWindowVisible(box)) {
                char text[512] = "";
                GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
                boxText = text;
                PostMessageA(box, WM_COMMAND, IDOK, 0);
                return;
            }
            Sleep(20);
        }
    });
    // Posted, so that the command runs from the pumping inside WaitFor; sent, it would hold this
    // line until the box closed.
    PostMessageA(window, WM_COMMAND, IDC_HISTORY_OPEN, 0);
    const bool closed = WaitFor([&] { return !boxText.empty(); }, 10000);
    // Set before the join: a closer that found no box would otherwise loop on and the join would
    // never return.
    stop = true;
    closer.join();
    ASSERT_TRUE(closed) << "no box";
    EXPECT_NE(std::string::npos, boxText.find("録画ファイルが見つかりません")) << boxText;
    EXPECT_NE(std::string::npos, boxText.find("C:\\gone\\c_000.avi")) << boxText;
    // Still the one entry from a.avi above.
    EXPECT_EQ(1u, Opened.size());
}

// Every figure of the layout is at the window's DPI (run at 144 and 192 DPI
// by scripts/wine-dpi-run).
TEST_F(HistoryWindow, IsLaidOutAtTheWindowsDpi) {
    Open();
    const UINT dpi = WindowDpi(window);
    // The variable is optional; without it the layout is checked only against the DPI the window
    // itself reports.
    if (const char* asked = getenv("TARVOLIN_DPI")) {
        EXPECT_EQ((UINT)atoi(asked), dpi);
    }
    // 880 x 420 at 96 DPI, or as much of the screen as it has.
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor));
    // At 144 DPI 880 becomes 1320 and 420 becomes 630; on a work area 1280 wide the width expected
    // is 1280.
    const int wide = std::min<int>(ScaleToDpi(880, BaseDpi, dpi), monitor.rcWork.right - monitor.rcWork.left);
    const int high = std::min<int>(ScaleToDpi(420, BaseDpi, dpi), monitor.rcWork.bottom - monitor.rcWork.top);
    RECT outer, close, client;
    ASSERT_TRUE(WaitFor([&] {
        GetWindowRect(window, &outer);
        GetWindowRect(GetDlgItem(window, IDCANCEL), &close);
        return outer.right - outer.left == wide && outer.bottom - outer.top == high;
    })) << outer.right - outer.left << " x " << outer.bottom - outer.top << " at " << dpi;
    EXPECT_EQ(ScaleToDpi(24, BaseDpi, dpi), close.bottom - close.top);
    EXPECT_EQ(ScaleToDpi(110, BaseDpi, dpi), close.right - close.left);
    EXPECT_EQ(ScaleToDpi(135, BaseDpi, dpi), ListView_GetColumnWidth(list, 0));
    GetClientRect(window, &client);
    // Sizes could be taken in screen coordinates, but the margin to the right edge needs the
    // button in client ones: 8 becomes 12 pixels at 144 DPI.
    MapWindowPoints(nullptr, window, (POINT*)&close, 2);
    EXPECT_EQ(client.right - ScaleToDpi(8, BaseDpi, dpi), close.right);
}

TEST_F(HistoryWindow, NoHistoryYetIsSaidAndNoFileIsMade) {
    const std::string none = dir.File("none.csv");
    strcpy(HistoryFilePath, none.c_str());
    // Open() will not do here, as it waits for three rows.
    window = CreateDialogParamA(AppInstance, MAKEINTRESOURCEA(IDD_HISTORY_WINDOW), nullptr, HistoryDialogProc, 0);
    ASSERT_TRUE(window != nullptr);
    // The message is awaited before the rows are counted, since a list not yet filled would be
    // empty too.
    ASSERT_TRUE(WaitFor([&] { return Status().find("録画履歴はまだありません") != std::string::npos; })) << Status();
    EXPECT_EQ(0, ListView_GetItemCount(GetDlgItem(window, IDC_HISTORY_LIST)));
    EXPECT_FALSE(TempDir::Exists(none));
}

}  // namespace
