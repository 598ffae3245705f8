// MainWindow moved to screens of other DPIs (WM_DPICHANGED as Windows sends
// it): the window takes the suggested rectangle, and the list's margins and
// columns, the ones a user dragged too, follow the DPI there and back.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <vector>

#include "tests/win32/main_window_template.h"

namespace {

INT_PTR CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SIZE) OnMainWindowSize(window, wParam);
    if (message == 0x02E0) OnMainWindowDpiChanged(window, LOWORD(wParam), (const RECT*)lParam);
    return 0;
}

RECT ListInClient(HWND window) {
    RECT rect;
    GetWindowRect(ReservationListView, &rect);
    MapWindowPoints(nullptr, window, (POINT*)&rect, 2);
    return rect;
}

std::vector<int> ColumnWidths() {
    std::vector<int> widths;
    for (int i = 0; i < ListColumnCount; ++i)
        widths.push_back((int)SendMessageA(ReservationListView, LVM_GETCOLUMNWIDTH, i, 0));
    return widths;
}

TEST(MainWindowDpi, ChangedDpiScalesTheWindowTheListMarginsAndTheColumns) {
    HWND window = OpenMainWindowTemplate(HostProc);
    ASSERT_TRUE(window != nullptr);
    MeasureListMargins(window);
    InsertListColumns();
    const UINT start = MainWindowDpi;
    ASSERT_EQ(WindowDpi(window), start);
    // A user widened the first column.
    SendMessageA(ReservationListView, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(ScaleToDpi(200, 96, start), 0));
    const std::vector<int> widths = ColumnWidths();
    RECT client;
    GetClientRect(window, &client);
    const RECT list = ListInClient(window);
    const LONG right = client.right - list.right, bottom = client.bottom - list.bottom;
    RECT placed;
    GetWindowRect(window, &placed);

    // Up to twice the DPI, to one and a half, and back: nothing drifts.
    for (UINT dpi : {start * 2, start * 3 / 2, start}) {
        SCOPED_TRACE(dpi);
        const RECT suggested = {placed.left + 10, placed.top + 20,
                                placed.left + 10 + ScaleToDpi(placed.right - placed.left, start, dpi),
                                placed.top + 20 + ScaleToDpi(placed.bottom - placed.top, start, dpi)};
        SendMessageA(window, 0x02E0, MAKEWPARAM(dpi, dpi), (LPARAM)&suggested);
        RECT now;
        GetWindowRect(window, &now);
        EXPECT_EQ(suggested.left, now.left);
        EXPECT_EQ(suggested.top, now.top);
        EXPECT_EQ(suggested.right, now.right);
        EXPECT_EQ(suggested.bottom, now.bottom);
        EXPECT_EQ(dpi, MainWindowDpi);
        GetClientRect(window, &client);
        const RECT moved = ListInClient(window);
        EXPECT_EQ(ScaleToDpi(right, start, dpi), client.right - moved.right);
        EXPECT_EQ(ScaleToDpi(bottom, start, dpi), client.bottom - moved.bottom);
        const std::vector<int> scaled = ColumnWidths();
        for (int i = 0; i < ListColumnCount; ++i)
            EXPECT_NEAR(ScaleToDpi(widths[i], start, dpi), scaled[i], 1) << "column " << i;
    }
    EXPECT_EQ(widths, ColumnWidths());
    DestroyWindow(window);
    MainWindow = nullptr;
    ReservationListView = nullptr;
}

}  // namespace
