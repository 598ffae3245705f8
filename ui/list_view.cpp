// The reservation list, control 1401: row i shows table record i. The list
// keeps no texts: every cell is formatted from the table when it is drawn,
// so RecorderThread only has to ask for a row to be redrawn.
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "platform/text.h"
#include "recorder/recorder_state.h"
#include "reservations/list_cells.h"
#include "reservations/list_view_port.h"
#include "reservations/ordering.h"
#include "reservations/reservation_table.h"
#include "ui/resource_ids.h"
#include "ui/ui.h"

namespace {

// Draws the reservation rows on demand and ties the selected one to the editor. Rows are inserted
// without text, so painting comes back through OnListViewNotify to OnGetDispInfo, which formats
// each cell under the table lock. A selection change goes the same way to OnItemChanged, which
// fills the editor and sets EditorIndex and EditorRecord. A column click reorders rows and records
// together and moves EditorIndex along, because everything here takes a row number as a record
// index.
const ReportColumn Columns[] = {
    {"録画ファイル名", 130}, {"開始", 150}, {"終了", 45}, {"長さ", 45}, {"種別/結果", 80},
};

void DeleteAllRows(void*) { SendMessageA(ReservationListView, LVM_DELETEALLITEMS, 0, 0); }
int InsertRow(void*, int32_t index) { return InsertListRow(index); }

void OnGetDispInfo(NMLVDISPINFOA* info) {
    LVITEMA* item = &info->item;
    // The text goes straight into the list's own buffer, so a request without one, or for
    // something other than text, is left unanswered.
    if (!(item->mask & LVIF_TEXT) || !item->pszText || item->cchTextMax <= 0) return;
    Reservation* records = (Reservation*)LockTable(&Reservations);
    if (!records) return;
    // The row number comes from the control and is checked against Count under the lock; a row
    // beyond the table leaves the buffer as it was.
    if (item->iItem >= 0 && item->iItem < Reservations.Count) {
        Reservation record;
        CopyRecord(&record, &records[item->iItem]);
        FormatListCell(&record, item->iSubItem, item->pszText, item->cchTextMax);
    }
    UnlockTable(&Reservations);
}

// The first selected row from row 0 up, asked of the list in one step.
int32_t FirstSelectedRow(void) {
    // Starting at -1 puts row 0 inside the search; the answer is -1 when nothing is selected.
    return (int32_t)SendMessageA(ReservationListView, LVM_GETNEXTITEM, (WPARAM)-1, MAKELPARAM(LVNI_SELECTED, 0));
}

// Fills the editor from one record. If the lock fails or the row is past the end, EditorIndex
// keeps the -1 that OnItemChanged gave it, and the change button stays disabled.
void LoadIntoEditor(int32_t row) {
    Reservation* records = (Reservation*)LockTable(&Reservations);
    if (!records) return;
    if (row < Reservations.Count) {
        Reservation record;
        CopyRecord(&record, &records[row]);
        SetDlgItemTextA(MainWindow, IDC_FILE_NAME, record.FileName);
        SYSTEMTIME start = {};
        // The conversion fails for a file time with its top bit set.
        if (FileTimeToSystemTime(&record.Start, &start)) {
            EditorTime = start;
            SetDlgItemInt(MainWindow, IDC_YEAR, start.wYear, FALSE);
            SetDlgItemInt(MainWindow, IDC_MONTH, start.wMonth, FALSE);
            SetDlgItemInt(MainWindow, IDC_DAY, start.wDay, FALSE);
            SetDlgItemInt(MainWindow, IDC_HOUR, start.wHour, FALSE);
            SetDlgItemInt(MainWindow, IDC_MINUTE, start.wMinute, FALSE);
        } else {
            // No date to show: the boxes are emptied rather than left
            // showing the previous reservation's.
            EditorTime = SYSTEMTIME{};
            for (int id : {IDC_YEAR, IDC_MONTH, IDC_DAY, IDC_HOUR, IDC_MINUTE}) SetDlgItemTextA(MainWindow, id, "");
        }
        SetDlgItemInt(MainWindow, IDC_LEAD, record.LeadSeconds, FALSE);
        SetDlgItemInt(MainWindow, IDC_LENGTH, record.LengthMinutes, FALSE);
        // The result bits share this field and are masked off, since the kind alone is the combo
        // box index.
        SendDlgItemMessageA(MainWindow, IDC_KIND, CB_SETCURSEL, (WPARAM)(record.KindAndResult & KindMask), 0);
        CopyRecord(&EditorRecord, &records[row]);
        // Set last, so change notices from the boxes being filled above still find no record under
        // edit.
        EditorIndex = row;
    }
    UnlockTable(&Reservations);
}

void OnItemChanged(const NMLISTVIEW* notice) {
    // A row's item data set for a sort is no state change: nothing to load.
    if (!(notice->uChanged & LVIF_STATE)) return;
    // Cleared first, so that no selection, a multiple one or a failed load all end with no record
    // under edit.
    EditorIndex = -1;
    LRESULT selected = SendMessageA(ReservationListView, LVM_GETSELECTEDCOUNT, 0, 0);
    if (selected == 1 && Reservations.Count > 0) {
        int32_t row = FirstSelectedRow();
        if (row >= 0) LoadIntoEditor(row);
    }
    HWND change = GetDlgItem(MainWindow, IDC_CHANGE);
    if (EditorIndex >= 0) {
        EnableWindow(change, TRUE);
        // The fields are locked while the loaded record is being recorded.
        EnableEditorFields((EditorRecord.KindAndResult & Recording) ? FALSE : TRUE);
    } else {
        EnableWindow(change, FALSE);
    }
    // Deleting takes several rows, changing just one: with three selected, delete is enabled and
    // change is not.
    EnableWindow(GetDlgItem(MainWindow, IDC_DELETE), selected > 0);
}

BOOL SetRowParam(int32_t row, LPARAM param) {
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    item.lParam = param;
    return (BOOL)SendMessageA(ReservationListView, LVM_SETITEMA, 0, (LPARAM)&item);
}

WNDPROC ListViewProc;

// The list view frees its rows one by one when it is destroyed, and looks
// each one's id up among all the ids left: with a million rows that takes
// minutes, longer than Windows waits at a shutdown. Its destroy messages go
// to the default handling instead.
LRESULT CALLBACK EndingListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY || message == WM_NCDESTROY) return DefWindowProcA(list, message, wParam, lParam);
    return CallWindowProcA(ListViewProc, list, message, wParam, lParam);
}

// On failure *param is left untouched.
BOOL GetRowParam(int32_t row, LPARAM* param) {
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!SendMessageA(ReservationListView, LVM_GETITEMA, 0, (LPARAM)&item)) return FALSE;
    *param = item.lParam;
    return TRUE;
}

}  // namespace

// The rows and the table are put in the order of the updated keys together.
// The list view sorts table indices; the table then follows in one guarded
// step, so a write-back RecorderThread makes meanwhile is not lost.
void SortByColumn(int column) {
    const int32_t count = Reservations.Count;
    if (count <= 0) return;
    // malloc(0) may return null, which would pass for a failure here, so at least one byte is
    // requested.
    void* scratch = malloc(Reservations.ByteSize ? Reservations.ByteSize : 1);
    if (!scratch) return;
    if (!LockTable(&Reservations)) {
        free(scratch);
        return;
    }
    UpdateSortKeys(column);
    // Every row is touched twice: the list is drawn once, at the end.
    SendMessageA(ReservationListView, WM_SETREDRAW, FALSE, 0);
    std::vector<int32_t> order((size_t)count);
    int32_t noted = -1;
    bool ok = true;
    // LVM_SORTITEMS hands the comparison the rows' item data, so each row must first carry its
    // present table index; values from an earlier sort are stale.
    for (int32_t row = 0; row < count && ok; ++row) ok = SetRowParam(row, row);
    if (ok) ok = SendMessageA(ReservationListView, LVM_SORTITEMS, 0, (LPARAM)CompareReservations) != 0;
    for (int32_t row = 0; row < count && ok; ++row) {
        LPARAM index = 0;
        ok = GetRowParam(row, &index) && index >= 0 && index < count;
        if (!ok) break;
        // order[new row] is the old index. If records 0, 1, 2 sort to 2, 0, 1, order is {2, 0, 1},
        // and an EditorIndex of 0 gives noted 1.
        order[(size_t)row] = (int32_t)index;
        if (index == EditorIndex) noted = row;
    }
    // noted is tested last, so the table is reordered even when no record is in the editor.
    if (ok && ReorderRecords(&Reservations, order.data(), scratch) && noted >= 0) {
        EditorIndex = noted;
        LVITEMA state = {};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageA(ReservationListView, LVM_SETITEMSTATE, noted, (LPARAM)&state);
        SendMessageA(ReservationListView, LVM_ENSUREVISIBLE, noted, FALSE);
    }
    // Reached after a failed sort too; otherwise the list would stay frozen.
    SendMessageA(ReservationListView, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(ReservationListView, nullptr, FALSE);
    UnlockTable(&Reservations);
    free(scratch);
    RearmWakeTimer();
}

void InsertReportColumns(HWND list, const ReportColumn* columns, int count) {
    const UINT dpi = WindowDpi(list);
    for (int i = 0; i < count; ++i) {
        LVCOLUMNA column = {};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        // Widths are given at BaseDpi: at one and a half times that, 130 becomes 195.
        column.cx = ScaleToDpi(columns[i].Width, BaseDpi, dpi);
        column.pszText = (LPSTR)columns[i].Title;
        // This number returns as iSubItem in OnGetDispInfo and selects the cell to format.
        column.iSubItem = i;
        SendMessageA(list, LVM_INSERTCOLUMNA, i, (LPARAM)&column);
    }
}

// Scales the widths as they stand, not those in Columns, so columns the user has dragged keep
// their proportions.
void RescaleReportColumns(HWND list, int count, UINT fromDpi, UINT toDpi) {
    for (int i = 0; i < count; ++i) {
        int width = (int)SendMessageA(list, LVM_GETCOLUMNWIDTH, i, 0);
        SendMessageA(list, LVM_SETCOLUMNWIDTH, i, MAKELPARAM(ScaleToDpi(width, fromDpi, toDpi), 0));
    }
}

void InsertListColumns(void) {
    static_assert(sizeof Columns / sizeof Columns[0] == ListColumnCount, "one title and width per column");
    InsertReportColumns(ReservationListView, Columns, ListColumnCount);
}

BOOL InsertListRow(int32_t index) {
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.iSubItem = 0;
    item.pszText = LPSTR_TEXTCALLBACKA;
    // Success returns the new row's index, which may be 0, so only -1 means failure.
    return SendMessageA(ReservationListView, LVM_INSERTITEMA, 0, (LPARAM)&item) != -1;
}

// OnInitDialog calls this before LoadList. The null context is ignored by both callbacks.
void AttachListView(void) {
    ListViewPort port = {nullptr, DeleteAllRows, InsertRow};
    SetListViewPort(&port);
}

void LeaveListRowsToProcessEnd(void) {
    if (!ReservationListView || ListViewProc) return;
    ListViewProc = (WNDPROC)SetWindowLongPtrA(ReservationListView, GWLP_WNDPROC, (LONG_PTR)EndingListProc);
}

void OnListViewNotify(const NMHDR* header) {
    // Other controls in the dialog send WM_NOTIFY as well, and their codes are not meant for this
    // list.
    if (!header || header->hwndFrom != ReservationListView) return;
    switch (header->code) {
    case LVN_GETDISPINFOA: OnGetDispInfo((NMLVDISPINFOA*)header); break;
    case LVN_ITEMCHANGED: OnItemChanged((const NMLISTVIEW*)header); break;
    case LVN_COLUMNCLICK: SortByColumn(((const NMLISTVIEW*)header)->iSubItem); break;
    default: break;
    }
}
