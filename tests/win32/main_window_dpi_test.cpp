// MainWindow moved to screens of other DPIs (WM_DPICHANGED as Windows sends
// it): the window takes the suggested rectangle, every control its place and
// the font their size at that DPI, and the list's margins and columns, the
// ones a user dragged too, follow the DPI there and back. The dialog manager
// is told to keep out of it where the system has the call.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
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

// Every control but the list (whose size its margins give), in client
// coordinates. A drop-down list's height is its field's, which follows the
// font: only its other edges are compared.
struct Place {
    HWND Control;
    RECT Rect;
    bool Font;      // it keeps one (an up-down control does not)
    bool DropDown;
};
LONG FontHeight(HWND control) {
    LOGFONTA face = {};
    HFONT font = (HFONT)SendMessageA(control, WM_GETFONT, 0, 0);
    return font && GetObjectA(font, sizeof face, &face) ? face.lfHeight : 0;
}
std::vector<Place> ControlPlaces(HWND window) {
    std::vector<Place> places;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (child == ReservationListView) continue;
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, window, (POINT*)&r, 2);
        char type[16] = "";
        const bool dropDown = GetClassNameA(child, type, sizeof type) && lstrcmpiA(type, "ComboBox") == 0;
        places.push_back({child, r, FontHeight(child) != 0, dropDown});
    }
    return places;
}

// The controls whose rectangle is not made's scaled from one DPI to another.
std::string Misplaced(const std::vector<Place>& made, const std::vector<Place>& now, UINT from, UINT to) {
    std::ostringstream wrong;
    for (size_t i = 0; i < made.size() && i < now.size(); ++i) {
        const RECT& m = made[i].Rect;
        const RECT want = {ScaleToDpi(m.left, from, to), ScaleToDpi(m.top, from, to), ScaleToDpi(m.right, from, to),
                           ScaleToDpi(m.bottom, from, to)};
        RECT r = now[i].Rect;
        if (now[i].DropDown) r.bottom = want.bottom;
        if (!EqualRect(&want, &r))
            wrong << "id " << GetDlgCtrlID(now[i].Control) << " (" << r.left << "," << r.top << ")-(" << r.right
                  << "," << r.bottom << ") not (" << want.left << "," << want.top << ")-(" << want.right << ","
                  << want.bottom << "); ";
    }
    return wrong.str();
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
    const std::vector<Place> made = ControlPlaces(window);
    const LONG madeFont = FontHeight(window);
    ASSERT_NE(0, madeFont);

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
        // Each control from where the dialog made it, so that nothing drifts
        // on the way back either; the font at the DPI, in every control.
        const std::vector<Place> places = ControlPlaces(window);
        ASSERT_EQ(made.size(), places.size());
        EXPECT_EQ("", Misplaced(made, places, start, dpi));
        const LONG font = ScaleToDpi(madeFont, start, dpi);
        for (const Place& place : places) {
            if (place.Font) {
                EXPECT_EQ(font, FontHeight(place.Control)) << "id " << GetDlgCtrlID(place.Control);
            }
        }
        EXPECT_EQ(font, FontHeight(ReservationListView));
    }
    EXPECT_EQ(widths, ColumnWidths());
    DestroyWindow(window);
    MainWindow = nullptr;
    ReservationListView = nullptr;
}

// SetDialogDpiChangeBehavior where user32 has it (Windows 10 1703 on), with
// the window and every one of the three flags in mask and values alike; none
// asked for, and nothing broken, where it does not.
struct DialogDpiCall {
    HWND Dialog;
    int Mask, Values;
};
std::vector<DialogDpiCall> DialogDpiCalls;
BOOL WINAPI FakeDialogDpiBehavior(HWND dialog, int mask, int values) {
    DialogDpiCalls.push_back({dialog, mask, values});
    return TRUE;
}
bool User32HasIt;
FARPROC User32LookUp(const char* name) {
    return User32HasIt && std::string(name) == "SetDialogDpiChangeBehavior" ? (FARPROC)(void*)FakeDialogDpiBehavior
                                                                            : nullptr;
}

TEST(MainWindowDpi, DialogManagerIsToldToLeaveTheLayoutToTheProgram) {
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    FARPROC (*real)(const char*) = LookUpUser32Function;
    LookUpUser32Function = User32LookUp;
    for (bool has : {true, false}) {
        SCOPED_TRACE(has ? "1703 on" : "before");
        User32HasIt = has;
        DialogDpiCalls.clear();
        KeepDialogDpiLayoutOurs(window);
        if (!has) {
            EXPECT_TRUE(DialogDpiCalls.empty());
            continue;
        }
        ASSERT_EQ(1u, DialogDpiCalls.size());
        EXPECT_EQ(window, DialogDpiCalls[0].Dialog);
        // DDC_DISABLE_ALL | DDC_DISABLE_RESIZE | DDC_DISABLE_CONTROL_RELAYOUT
        EXPECT_EQ(0x7, DialogDpiCalls[0].Mask);
        EXPECT_EQ(0x7, DialogDpiCalls[0].Values);
    }
    LookUpUser32Function = real;
    DestroyWindow(window);
}

}  // namespace
