// The recording history window (dialog 110): the history file of this run's
// list, newest first, in a virtual list (the rows are drawn from the file as
// read, none stored in the control), sorted by a click on a column, and the
// selected recording's folder opened with its file selected. The file is
// only read here, never written.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "platform/text.h"
#include "recorder/history_file.h"
#include "recorder/output_naming.h"
#include "reservations/list_file.h"
#include "ui/resource_ids.h"
#include "ui/ui.h"

#ifndef WM_DPICHANGED
// Windows headers leave this message out when the build targets a version before Windows 7, so it
// is supplied here.
#define WM_DPICHANGED 0x02E0
#endif

namespace {

// The columns as shown: times first, then what was recorded.
const int ShownFields[] = {
    HistoryDueStart,   HistoryDueEnd,      HistoryTemplate, HistoryKind,          HistoryOutcome,
    HistoryReason,     HistoryStart,       HistoryEnd,      HistoryTotalBytes,    HistoryDvBytes,
    HistoryInterruptions, HistoryLostSeconds, HistoryFiles,  HistoryFileBytes,
};
const int ShownCount = (int)(sizeof ShownFields / sizeof ShownFields[0]);
// A field added to the history file stops the build here until it has a column. Only the counts
// are compared, not which fields are listed.
static_assert(ShownCount == HistoryFieldCount, "every field shown once");
// Paired with ShownFields by position: moving a column means moving its entry in both arrays.
const int ColumnWidths[ShownCount] = {135, 135, 160, 45, 40, 160, 135, 135, 100, 100, 55, 55, 260, 100};

// Pixels at 96 DPI.
const int Margin = 8;
const int ButtonWidth = 110;
const int ButtonHeight = 24;
const int StatusHeight = 34;  // two lines: the count and path, the damaged lines
// The outer size, frame included, since it is handed to SetWindowPos as it is.
const int WindowWidth = 880;
const int WindowHeight = 420;

// One per open window: OnInit allocates it and hangs it on the dialog, WM_NCDESTROY frees it. A
// row of the list is an index into Order, which gives the index of the entry in File.
struct HistoryWindowState {
    HistoryFile File = {};
    int Read = 0;                // the file was read (or is not there yet)
    std::vector<int32_t> Order;  // entry per row
    // A history field, not a column number; ShownFields turns the one into the other.
    int SortField = HistoryDueStart;
    int Descending = 1;
    // The DPI that the font and the columns are scaled to now; the next change is reckoned from
    // it.
    UINT Dpi = BaseDpi;
    HFONT Font = nullptr;        // ours, after a DPI change; else null
    HWND List = nullptr;
};

// Null while no history window exists. OnInit sets it and WM_DESTROY clears it, which keeps
// ShowHistoryWindow to one window at a time.
HWND OpenWindow;

// Null until OnInit has stored the state and again after WM_NCDESTROY. Windows sends some
// messages, WM_GETMINMAXINFO for one, before WM_INITDIALOG, so users of the state must test for
// null.
HistoryWindowState* StateOf(HWND window) { return (HistoryWindowState*)GetWindowLongPtrA(window, DWLP_USER); }

// Moves only the indices in Order; the entries stay where they were read. The comparison must be
// strict (equal entries give false both ways), because std::sort breaks on one that is not. The
// sort is not stable either, so entries that compare as equal may land in any order.
void SortRows(HistoryWindowState* state) {
    const HistoryFile* file = &state->File;
    const int field = state->SortField;
    const int descending = state->Descending;
    std::sort(state->Order.begin(), state->Order.end(), [&](int32_t a, int32_t b) {
        const int order = CompareHistoryEntries(file, a, b, field);
        return descending ? order > 0 : order < 0;
    });
}

void ShowStatus(HWND window, HistoryWindowState* state) {
    char text[700];
    if (!state->Read)
        snprintf(text, sizeof text, HistoryUnreadableFormat, HistoryFilePath);
    else if (state->File.Missing)
        snprintf(text, sizeof text, HistoryNoneYetFormat, HistoryFilePath);
    else if (state->File.Unreadable)
        snprintf(text, sizeof text, HistoryDamagedFormat, (long)state->File.Count, HistoryFilePath,
                 (long)state->File.Unreadable, (long)state->File.FirstUnreadable);
    else
        snprintf(text, sizeof text, HistoryCountFormat, (long)state->File.Count, HistoryFilePath);
    SetDlgItemTextA(window, IDC_HISTORY_STATUS, text);
}

// Places everything from the bottom right corner. For a client area of 880 by 420 at 96 DPI: the
// status row starts at 420 - 8 - 34 = 378, the buttons at 388, Close at x 762, Open at 644, and
// the list gets 864 by 362.
void LayOut(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    const UINT dpi = WindowDpi(window);
    const int margin = ScaleToDpi(Margin, BaseDpi, dpi);
    const int buttonWidth = ScaleToDpi(ButtonWidth, BaseDpi, dpi);
    const int buttonHeight = ScaleToDpi(ButtonHeight, BaseDpi, dpi);
    const int statusHeight = ScaleToDpi(StatusHeight, BaseDpi, dpi);
    const int rowTop = client.bottom - margin - statusHeight;
    const int buttonsTop = client.bottom - margin - buttonHeight;
    const int closeLeft = client.right - margin - buttonWidth;
    const int openLeft = closeLeft - margin - buttonWidth;
    // The four moves are shown in one go. Each DeferWindowPos may return a different handle, which
    // must replace the old one, or null on failure; the batch is then lost and must not be ended.
    HDWP moves = BeginDeferWindowPos(4);
    auto place = [&](int id, int x, int y, int w, int h) {
        HWND control = GetDlgItem(window, id);
        if (control && moves) moves = DeferWindowPos(moves, control, nullptr, x, y, w > 0 ? w : 0, h > 0 ? h : 0,
                                                     SWP_NOZORDER | SWP_NOACTIVATE);
    };
    place(IDC_HISTORY_LIST, margin, margin, client.right - 2 * margin, rowTop - 2 * margin);
    place(IDC_HISTORY_STATUS, margin, rowTop, openLeft - 2 * margin, statusHeight);
    place(IDC_HISTORY_OPEN, openLeft, buttonsTop, buttonWidth, buttonHeight);
    place(IDCANCEL, closeLeft, buttonsTop, buttonWidth, buttonHeight);
    if (moves) EndDeferWindowPos(moves);
    InvalidateRect(window, nullptr, TRUE);
}

void OnInit(HWND window) {
    HistoryWindowState* state = new HistoryWindowState();
    SetWindowLongPtrA(window, DWLP_USER, (LONG_PTR)state);
    OpenWindow = window;
    KeepDialogDpiLayoutOurs(window);
    SendMessageA(window, WM_SETICON, ICON_BIG, (LPARAM)AppIcon);
    SendMessageA(window, WM_SETICON, ICON_SMALL, (LPARAM)AppSmallIcon);
    state->Dpi = WindowDpi(window);
    state->List = GetDlgItem(window, IDC_HISTORY_LIST);
    SendMessageA(state->List, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    ReportColumn columns[ShownCount];
    for (int i = 0; i < ShownCount; ++i) columns[i] = {HistoryFieldNames[ShownFields[i]], ColumnWidths[i]};
    InsertReportColumns(state->List, columns, ShownCount);

    state->Read = ReadHistoryFile(HistoryFilePath, &state->File);
    state->Order.resize((size_t)state->File.Count);
    // Order starts as 0, 1, 2 and so on, and sorting only rearranges it. OnColumnClick relies on
    // each entry being in it exactly once.
    for (int32_t i = 0; i < state->File.Count; ++i) state->Order[(size_t)i] = i;
    // Newest first: by the due start, and of equal ones the later line.
    state->SortField = HistoryDueStart;
    state->Descending = 1;
    SortRows(state);
    // The list is told only how many rows there are and asks for their text when it draws, so
    // Order must be filled and sorted before this.
    SendMessageA(state->List, LVM_SETITEMCOUNT, (WPARAM)state->File.Count, 0);
    if (state->File.Count > 0)
        ListView_SetItemState(state->List, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ShowStatus(window, state);

    int width, height;
    HistoryWindowSize(window, &width, &height);
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    PlaceNearCursor(window);
    // Called directly, since WM_SIZE comes only if the size above differs from the one the dialog
    // already had.
    LayOut(window);
}

// Answers the list's request for the text of one cell. The text goes into the control's own
// buffer, emptied first so that a row or column out of range shows blank.
void OnGetDispInfo(HistoryWindowState* state, NMLVDISPINFOA* info) {
    LVITEMA* item = &info->item;
    if (!(item->mask & LVIF_TEXT) || !item->pszText || item->cchTextMax <= 0) return;
    item->pszText[0] = '\0';
    if (item->iItem < 0 || item->iItem >= (int)state->Order.size() || item->iSubItem < 0 ||
        item->iSubItem >= ShownCount)
        return;
    // If Order[0] is 41, row 0 shows entry 41; its column 8 is HistoryTotalBytes, the ninth of
    // ShownFields.
    const int32_t entry = state->Order[(size_t)item->iItem];
    const int field = ShownFields[item->iSubItem];
    const char* text = HistoryText(&state->File, entry, field);
    char number[32];
    // An empty field stays blank instead of being shown as a number.
    if ((field == HistoryTotalBytes || field == HistoryDvBytes) && text[0]) {
        const HistoryEntry* e = &state->File.Entries[entry];
        text = FormatByteCount(field == HistoryTotalBytes ? e->TotalBytes : e->DvBytes, number, sizeof number);
    }
    CopyText(item->pszText, (size_t)item->cchTextMax, text);
}

void OnColumnClick(HistoryWindowState* state, int column) {
    if (column < 0 || column >= ShownCount) return;
    const int field = ShownFields[column];
    const int32_t row = (int32_t)SendMessageA(state->List, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
    // The entry is remembered, not the row: the control keeps its selection by row number, and
    // after the sort that row holds another recording.
    const int32_t selected = row >= 0 && row < (int32_t)state->Order.size() ? state->Order[(size_t)row] : -1;
    // A second click on the same column turns its order round.
    state->Descending = field == state->SortField ? !state->Descending : 0;
    // Set only after Descending, which is worked out against the previous field. The window opens
    // descending by due start, so a first click on column 0 gives oldest first; a click on another
    // column starts ascending.
    state->SortField = field;
    SortRows(state);
    // The selection stays with its recording.
    if (selected >= 0) {
        const auto at = std::find(state->Order.begin(), state->Order.end(), selected);
        const int newRow = (int)(at - state->Order.begin());
        // Index -1 addresses all rows, so the old selection and focus go before the new row gets
        // them.
        ListView_SetItemState(state->List, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_SetItemState(state->List, newRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(state->List, newRow, FALSE);
    }
    // The control cannot know that its rows now mean other entries; repainting makes it ask for
    // the texts again.
    InvalidateRect(state->List, nullptr, FALSE);
}

HRESULT WINAPI OpenFolderSelecting(const wchar_t* path) {
    // Every successful call, S_FALSE included, needs its CoUninitialize. If the thread already
    // runs COM in another mode the call fails; nothing is then to be undone, and the folder is
    // tried all the same.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    PIDLIST_ABSOLUTE item = ILCreateFromPathW(path);
    HRESULT result = E_FAIL;
    if (item) {
        // With no child items given, the Shell takes the path as the item to select and opens the
        // folder that holds it.
        result = SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
        ILFree(item);
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return result;
}

int Warn(HWND owner, const char* text) { return MessageBoxA(owner, text, "Tarvolin", MB_OK | MB_ICONQUESTION); }

}  // namespace

// OpenSelectedRecording calls through this pointer, so another function of the same signature can
// take its place.
HRESULT(WINAPI* OpenFolderAndSelect)(const wchar_t* path) = OpenFolderSelecting;

// At 144 DPI the wanted size is 1320 by 630; on a work area 1280 wide the width becomes 1280. If
// the monitor cannot be queried, the size stays uncapped.
void HistoryWindowSize(HWND window, int* width, int* height) {
    const UINT dpi = WindowDpi(window);
    *width = ScaleToDpi(WindowWidth, BaseDpi, dpi);
    *height = ScaleToDpi(WindowHeight, BaseDpi, dpi);
    // No larger than the screen it opens on leaves free of the taskbar.
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        if (*width > work.right - work.left) *width = work.right - work.left;
        if (*height > work.bottom - work.top) *height = work.bottom - work.top;
    }
}

// Gives 1 with path set to a file that exists, -1 with path set to the first name listed when none
// exists, and 0 with path untouched when no file is listed. Of a, b and c with c deleted, b is
// chosen.
int ChooseRecordingToShow(const char* files, char* path, size_t size) {
    // The last file on disk: after restarts, the one that reaches the end.
    int found = 0;
    char one[OutputNameSize];
    for (int i = 0; HistoryFileAt(files, i, one, sizeof one); ++i) {
        if (GetFileAttributesA(one) == INVALID_FILE_ATTRIBUTES) continue;
        CopyText(path, size, one);
        found = 1;
    }
    if (!found && HistoryFileAt(files, 0, one, sizeof one)) {
        CopyText(path, size, one);
        return -1;
    }
    return found;
}

// Serves both the button and a double click; with no row selected it does nothing.
void OpenSelectedRecording(HWND window) {
    HistoryWindowState* state = StateOf(window);
    if (!state) return;
    const int32_t row = (int32_t)SendMessageA(state->List, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
    if (row < 0 || row >= (int32_t)state->Order.size()) return;
    const char* files = HistoryText(&state->File, state->Order[(size_t)row], HistoryFiles);
    char path[OutputNameSize];
    const int chosen = ChooseRecordingToShow(files, path, sizeof path);
    char text[OutputNameSize + 128];
    if (chosen == 0) {
        Warn(window, HistoryNoFileText);
        return;
    }
    if (chosen < 0) {
        snprintf(text, sizeof text, HistoryFileGoneFormat, path);
        Warn(window, text);
        return;
    }
    // The path is in the ANSI code page and the Shell wants UTF-16. A conversion never yields more
    // characters than there were bytes, so the same size is enough.
    wchar_t wide[OutputNameSize];
    if (!MultiByteToWideChar(CP_ACP, 0, path, -1, wide, OutputNameSize)) return;
    if (FAILED(OpenFolderAndSelect(wide))) {
        snprintf(text, sizeof text, HistoryFileGoneFormat, path);
        Warn(window, text);
    }
}

void OnHistoryDpiChanged(HWND window, UINT dpi, const RECT* suggested) {
    HistoryWindowState* state = StateOf(window);
    if (state && dpi && dpi != state->Dpi) {
        HFONT current = (HFONT)SendMessageA(window, WM_GETFONT, 0, 0);
        LOGFONTA face;
        if (current && GetObjectA(current, sizeof face, &face)) {
            // Scaled from the current height: -12 at 96 DPI becomes -18 at 144.
            face.lfHeight = ScaleToDpi(face.lfHeight, state->Dpi, dpi);
            if (HFONT font = CreateFontIndirectA(&face)) {
                SendMessageA(window, WM_SETFONT, (WPARAM)font, FALSE);
                for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                    SendMessageA(child, WM_SETFONT, (WPARAM)font, TRUE);
                // The old font goes only after the window and its controls have the new one. Font
                // is null at the first change, as the dialog's own font is not ours to delete.
                if (state->Font) DeleteObject(state->Font);
                state->Font = font;
            }
        }
        RescaleReportColumns(state->List, ShownCount, state->Dpi, dpi);
        // Updated last, because the font and the columns are both scaled from the old value.
        state->Dpi = dpi;
    }
    if (suggested)
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    LayOut(window);
}

INT_PTR CALLBACK HistoryDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    HistoryWindowState* state = StateOf(window);
    switch (message) {
    case WM_INITDIALOG: OnInit(window); return TRUE;
    case WM_SIZE: LayOut(window); return TRUE;
    case WM_GETMINMAXINFO: {
        MINMAXINFO* limits = (MINMAXINFO*)lParam;
        const UINT dpi = WindowDpi(window);
        // At 96 DPI this is 3 * 110 + 4 * 8 = 362: the two buttons, as much again for the status
        // text, and the margins. The limit is on the outer size, so the frame takes a little of
        // it.
        limits->ptMinTrackSize.x = ScaleToDpi(3 * ButtonWidth + 4 * Margin, BaseDpi, dpi);
        limits->ptMinTrackSize.y = ScaleToDpi(160, BaseDpi, dpi);
        return TRUE;
    }
    case WM_DPICHANGED: OnHistoryDpiChanged(window, LOWORD(wParam), (const RECT*)lParam); return TRUE;
    case WM_NOTIFY: {
        const NMHDR* header = (const NMHDR*)lParam;
        if (!state || header->idFrom != IDC_HISTORY_LIST) return FALSE;
        if (header->code == LVN_GETDISPINFOA) OnGetDispInfo(state, (NMLVDISPINFOA*)lParam);
        else if (header->code == LVN_COLUMNCLICK) OnColumnClick(state, ((const NMLISTVIEW*)lParam)->iSubItem);
        else if (header->code == NM_DBLCLK) OpenSelectedRecording(window);
        return TRUE;
    }
    case WM_COMMAND:
        // IDCANCEL comes from the Close button, from Esc and from the title bar's close box, so
        // all three end here.
        if (LOWORD(wParam) == IDC_HISTORY_OPEN) OpenSelectedRecording(window);
        else if (LOWORD(wParam) == IDCANCEL) EndDialog(window, IDCANCEL);
        return TRUE;
    case WM_DESTROY:
        if (OpenWindow == window) OpenWindow = nullptr;
        return FALSE;
    case WM_NCDESTROY:
        if (state) {
            // Freed here and not in WM_DESTROY: the child controls are destroyed between the two
            // messages, and until then the list may still ask for text and the controls still use
            // the font.
            FreeHistoryFile(&state->File);
            if (state->Font) DeleteObject(state->Font);
            delete state;
            SetWindowLongPtrA(window, DWLP_USER, 0);
        }
        return FALSE;
    default: return FALSE;
    }
}

void SetUpHistoryFile(void) {
    char full[MAX_PATH + 32];
    // A full path keeps the history file in one place even if the current directory changes later.
    // A result of the buffer's size or more means the path did not fit; the list path is then used
    // as given.
    const DWORD n = GetFullPathNameA(ReservationListPath, sizeof full, full, nullptr);
    if (n == 0 || n >= sizeof full) CopyText(full, sizeof full, ReservationListPath);
    MakeHistoryFilePath(full, HistoryFilePath, sizeof HistoryFilePath);
}

void ShowHistoryWindow(void) {
    if (OpenWindow) {
        SetForegroundWindow(OpenWindow);
        return;
    }
    // Modal: this returns only when the window is closed, and MainWindow is disabled until then.
    DialogBoxParamA(AppInstance, MAKEINTRESOURCEA(IDD_HISTORY_WINDOW), MainWindow, HistoryDialogProc, 0);
}
