// The panel under the file chooser: every fixed drive with its free space,
// the minutes of DV that fit, the minutes active reservations will record
// onto it and what remains. Choosing a drive switches the chooser's folder
// box to it.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <stdio.h>
#include <string.h>

#include "captureapp/control_actions.h"
#include "recorder/recorder_state.h"
#include "reservations/reservation_table.h"
#include "ui/resource_ids.h"
#include "ui/ui.h"

namespace {

const UINT WM_OPENFOLDERLIST = 0x7FFF;
const UINT WM_FITPANEL = WM_APP + 1;  // after the dialog manager's own layout at a DPI change
const int FolderBoxId = 1137;
const int DriveCount = 26;
const int DriveColumnCount = 4;
#ifndef WM_DPICHANGED_AFTERPARENT
#define WM_DPICHANGED_AFTERPARENT 0x02E3
#endif

// The DPI the drive list's columns are in.
UINT PanelDpi = BaseDpi;

typedef BOOL(WINAPI* FreeSpaceQuery)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);

// Folds only a to z, whatever the locale; other bytes pass unchanged.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }


// The entry is cleared first, so a letter without a fixed drive keeps Fixed 0 and sorts behind the
// fixed ones.
void FillEntry(DriveSpaceEntry* entry, uint32_t letter, FreeSpaceQuery query, const Reservation* records,
               int32_t count, bool tableUnreadable) {
    *entry = DriveSpaceEntry{};
    entry->Letter = letter;
    // GetDriveTypeA needs the trailing backslash of the root.
    char root[4] = {(char)letter, ':', '\\', '\0'};
    if (GetDriveTypeA(root) == DRIVE_FIXED) {
        ULARGE_INTEGER available, total, free;
        if (query && query(root, &available, &total, &free)) {
            // The bytes this user may still write, which a disk quota can make fewer than the disk
            // has free.
            entry->FreeBytes = available.QuadPart;
            entry->FreeMinutes = DvMinutesInBytes(available.QuadPart);
        } else {
            // Space that cannot be read sorts as the largest, and the -1 makes the remaining
            // minutes unavailable as well.
            entry->FreeBytes = ~0ull;
            entry->FreeMinutes = -1;
        }
        entry->Fixed = 1;
    }
    entry->ReservedMinutes = tableUnreadable ? MinutesUnavailable : ReservedMinutesOn(records, count, letter);
    entry->RemainingMinutes = RemainingMinutesOf(entry->FreeMinutes, entry->ReservedMinutes);
}


// The reservations stay locked while the 26 entries are summed; the sort needs only this table and
// runs after the unlock.
void FillDriveSpaceTable(void) {
    HMODULE kernel = LoadLibraryA("kernel32.dll");
    FreeSpaceQuery query = kernel ? (FreeSpaceQuery)(void*)GetProcAddress(kernel, "GetDiskFreeSpaceExA") : nullptr;
    const Reservation* records = (const Reservation*)LockTable(&Reservations);
    const int32_t count = records ? (int32_t)Reservations.Count : 0;
    // No pointer with a count of 0 is just an empty table; with a count above 0 the minutes are
    // unknown and must not show as 0.
    const bool unreadable = !records && Reservations.Count > 0;
    for (int i = 0; i < DriveCount; ++i)
        FillEntry(&DriveSpaceTable[i], 'A' + (uint32_t)i, query, records, count, unreadable);
    // Only now, since query points into this library.
    if (kernel) FreeLibrary(kernel);
    if (records) UnlockTable(&Reservations);
    // An exchange sort: after each round of i, the entry that goes first among the rest stands at
    // i. With 26 entries that is 325 comparisons.
    for (int i = 0; i < DriveCount - 1; ++i)
        for (int j = i + 1; j < DriveCount; ++j)
            if (DriveGoesFirst(DriveSpaceTable[j], DriveSpaceTable[i])) {
                DriveSpaceEntry swap = DriveSpaceTable[i];
                DriveSpaceTable[i] = DriveSpaceTable[j];
                DriveSpaceTable[j] = swap;
            }
}

const ReportColumn DriveColumns[DriveColumnCount] = {{"ドライブ", 100}, {"空き", 200}, {"予約", 60}, {"残り", 60}};
// The space a report list leaves beside a cell's text, both sides together,
// at 96 DPI.
const int CellPadding = 12;

int TextWidth(HWND list, const char* text) { return (int)SendMessageA(list, LVM_GETSTRINGWIDTHA, 0, (LPARAM)text); }

// What column needs to show its heading and every row's text whole.
int ColumnNeeds(HWND list, int column, int rows, UINT dpi) {
    int widest = TextWidth(list, DriveColumns[column].Title);
    for (int i = 0; i < rows; ++i) {
        char text[64];
        FormatDriveCell(&DriveSpaceTable[i], column, text, sizeof text);
        const int width = TextWidth(list, text);
        if (width > widest) widest = width;
    }
    return widest + ScaleToDpi(CellPadding, BaseDpi, dpi);
}

// The columns at their widths for the DPI, each wide enough for its texts,
// and together no wider than the list shows: what is too much is taken from
// the columns' room beyond their texts, from each by its share of that room.
// Only texts that need more than the list has make it scroll.
void FitDriveColumns(HWND list) {
    const UINT dpi = WindowDpi(list);
    const int rows = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    RECT client;
    GetClientRect(list, &client);
    int room = client.right;
    // A vertical scroll bar the rows are about to bring takes its width.
    if (rows > (int)SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0) && !(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL))
        room -= ScaleToDpi(GetSystemMetrics(SM_CXVSCROLL), WindowDpi(nullptr), dpi);
    int widths[DriveColumnCount], spare[DriveColumnCount];
    int total = 0, spareTotal = 0;
    for (int c = 0; c < DriveColumnCount; ++c) {
        const int needs = ColumnNeeds(list, c, rows, dpi);
        const int designed = ScaleToDpi(DriveColumns[c].Width, BaseDpi, dpi);
        widths[c] = designed > needs ? designed : needs;
        spare[c] = widths[c] - needs;
        total += widths[c];
        spareTotal += spare[c];
    }
    int excess = total - room;
    if (excess > spareTotal) excess = spareTotal;
    if (excess > 0) {
        int taken = 0;
        for (int c = 0; c < DriveColumnCount; ++c) {
            const int share = (int)((int64_t)excess * spare[c] / spareTotal);
            widths[c] -= share;
            spare[c] -= share;
            taken += share;
        }
        // What the shares' rounding left, a pixel at a time.
        for (int c = 0; taken < excess; c = (c + 1) % DriveColumnCount)
            if (spare[c] > 0) {
                --widths[c];
                --spare[c];
                ++taken;
            }
    }
    for (int c = 0; c < DriveColumnCount; ++c)
        SendMessageA(list, LVM_SETCOLUMNWIDTH, (WPARAM)c, MAKELPARAM(widths[c], 0));
}

// The chooser has laid itself out: the panel no wider than its client area,
// the list as far in from the panel's right edge as from its left, and the
// columns fitted into the list. Where the chooser made room for the whole
// panel, only the columns change.
void FitPanel(HWND panel) {
    HWND chooser = GetParent(panel);
    HWND list = GetDlgItem(panel, IDC_DRIVE_LIST);
    if (!chooser || !list) return;
    RECT area, place;
    GetClientRect(chooser, &area);
    GetWindowRect(panel, &place);
    MapWindowPoints(nullptr, chooser, (POINT*)&place, 2);
    if (place.right > area.right && area.right > place.left)
        SetWindowPos(panel, nullptr, 0, 0, area.right - place.left, place.bottom - place.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT inside, drives;
    GetClientRect(panel, &inside);
    GetWindowRect(list, &drives);
    MapWindowPoints(nullptr, panel, (POINT*)&drives, 2);
    const int width = inside.right - 2 * drives.left;
    if (width > 0 && width != drives.right - drives.left)
        SetWindowPos(list, nullptr, 0, 0, width, drives.bottom - drives.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    FitDriveColumns(list);
    PanelDpi = WindowDpi(list);
}

void FillDriveList(HWND panel) {
    HWND list = GetDlgItem(panel, IDC_DRIVE_LIST);
    PanelDpi = WindowDpi(list);
    InsertReportColumns(list, DriveColumns, DriveColumnCount);
    for (int i = 0; i < DriveCount && DriveSpaceTable[i].Fixed; ++i) {
        LVITEMA item = {};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = LPSTR_TEXTCALLBACKA;
        SendMessageA(list, LVM_INSERTITEMA, 0, (LPARAM)&item);
    }
}

// A negative count is printed as it is: -15 means the reservations need 15 minutes more than fit.
void FormatMinutes(int32_t minutes, char* text, int size) {
    if (minutes == MinutesUnavailable)
        snprintf(text, (size_t)size, "------");
    else
        snprintf(text, (size_t)size, "%4ld分", (long)minutes);
}

void OnDriveCell(NMLVDISPINFOA* info) {
    LVITEMA* item = &info->item;
    if (!(item->mask & LVIF_TEXT) || !item->pszText || item->cchTextMax <= 0) return;
    if (item->iItem < 0 || item->iItem >= DriveCount) return;
    FormatDriveCell(&DriveSpaceTable[item->iItem], item->iSubItem, item->pszText, item->cchTextMax);
}

// The chooser's folder box is told as a user's choice would tell it, so the
// chooser itself moves to the drive.
void OnDriveChosen(HWND panel, const NMLISTVIEW* change) {
    // The list also reports a row that loses its selection; that must not move the chooser.
    if (!(change->uNewState & LVIS_SELECTED) || change->iItem < 0 || change->iItem >= DriveCount) return;
    char text[8];
    // For drive D this is " (D:)", five characters and the terminator.
    snprintf(text, sizeof text, " (%c:)", (char)DriveSpaceTable[change->iItem].Letter);
    HWND chooser = GetParent(panel);
    SelectItemByText(chooser, "combo", nullptr, FolderBoxId, text, SelectNotify);
    InvalidateRect(chooser, nullptr, FALSE);
    UpdateWindow(chooser);
}

// The chooser's own procedure, while the panel guards its OK.
WNDPROC ChooserProc;

// A path longer than a reservation holds is refused before the chooser
// takes it: it could only come back cut (and Wine's chooser does not survive
// building a path that long).
LRESULT CALLBACK ChooserGuard(HWND chooser, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        char typed[1024] = "";
        HWND name = GetDlgItem(chooser, 0x480);  // the file-name box (edt1)
        if (!name) name = GetDlgItem(chooser, 0x47C);  // or its combo box (cmb13)
        if (name) GetWindowTextA(name, typed, sizeof typed);
        size_t length = strnlen(typed, sizeof typed);
        // A name with a drive or a leading backslash is measured alone. Any other is measured with
        // the folder and a separator: "a.avi" in "D:\rec" counts 5 + 6 + 1 = 12.
        bool absolute = (length >= 2 && typed[1] == ':') || typed[0] == '\\';
        if (!absolute && length > 0) {
            char folder[MAX_PATH * 2] = "";
            SendMessageA(chooser, CDM_GETFOLDERPATH, sizeof folder, (LPARAM)folder);
            length += strnlen(folder, sizeof folder) + 1;
        }
        // The field's last byte is kept for the terminator. Lengths are in bytes, so a two-byte
        // character counts twice.
        if (length > sizeof(((Reservation*)nullptr)->FileName) - 1) {
            MessageBoxA(chooser, NameTooLongText, "Tarvolin", MB_ICONQUESTION);
            // The chooser never sees this OK, so it stays open with the typed name.
            return 0;
        }
    }
    return CallWindowProcA(ChooserProc, chooser, message, wParam, lParam);
}

// Call it once for a chooser: a second call would save ChooserGuard as its own predecessor, and it
// would then call itself without end.
void GuardChooser(HWND panel) {
    HWND chooser = GetParent(panel);
    ChooserProc = (WNDPROC)SetWindowLongPtrA(chooser, GWLP_WNDPROC, (LONG_PTR)ChooserGuard);
}

void OnPanelNotify(HWND panel, const NMHDR* header) {
    if (header->hwndFrom == GetDlgItem(panel, IDC_DRIVE_LIST)) {
        if (header->code == LVN_GETDISPINFOA) OnDriveCell((NMLVDISPINFOA*)header);
        if (header->code == LVN_ITEMCHANGED) OnDriveChosen(panel, (const NMLISTVIEW*)header);
    } else if (header->hwndFrom == GetParent(panel) && header->code == (UINT)CDN_INITDONE) {
        FitPanel(panel);
        PostMessageA(panel, WM_OPENFOLDERLIST, 0, 0);
    }
}

}  // namespace

DriveSpaceEntry DriveSpaceTable[26];

int32_t RemainingMinutesOf(int32_t freeMinutes, int32_t reservedMinutes) {
    return freeMinutes >= 0 && reservedMinutes >= 0 ? freeMinutes - reservedMinutes : MinutesUnavailable;
}

// Expects a capital letter; the path's first byte is folded to match, so "d:\x.avi" counts for D.
int32_t ReservedMinutesOn(const Reservation* records, int32_t count, uint32_t letter) {
    int64_t minutes = 0;
    for (int32_t i = 0; i < count; ++i) {
        Reservation record;
        CopyRecord(&record, &records[i]);
        if ((uint32_t)(unsigned char)UpperAscii(record.FileName[0]) != letter) continue;
        DWORD kind = record.KindAndResult & KindMask;
        DWORD result = record.KindAndResult & ResultMask;
        if (kind == Disabled || (kind == Once && result != NoResult)) continue;
        if (result == Recording) {
            // Read once, so the test and the sum use the same value. Seconds round up to whole
            // minutes: 61 gives (61 + 59) / 60 = 2.
            int32_t seconds = RemainingSeconds;
            minutes += seconds > 0 ? ((int64_t)seconds + 59) / 60 : 0;
        } else {
            // A repeating reservation counts one recording, not all those to come.
            minutes += record.LengthMinutes;
        }
    }
    // The sum is kept in 64 bits and capped here, so it cannot turn negative.
    return minutes > 0x7FFFFFFF ? 0x7FFFFFFF : (int32_t)minutes;
}

// The letter settles what is still equal, so no two drives tie and the order is the same each
// time.
bool DriveGoesFirst(const DriveSpaceEntry& a, const DriveSpaceEntry& b) {
    if (a.Fixed != b.Fixed) return a.Fixed > b.Fixed;
    if (a.FreeBytes != b.FreeBytes) return a.FreeBytes > b.FreeBytes;
    if (a.ReservedMinutes != b.ReservedMinutes) return a.ReservedMinutes < b.ReservedMinutes;
    return a.Letter < b.Letter;
}

void FormatDriveCell(const DriveSpaceEntry* entry, int column, char* text, int size) {
    // A negative size would become a huge one in the casts below.
    if (size <= 0) return;
    char bytes[32];
    switch (column) {
    case 0: snprintf(text, (size_t)size, "%c:", (char)entry->Letter); break;
    case 1:
        snprintf(text, (size_t)size, "%sバイト / %4ld分", FormatByteCount(entry->FreeBytes, bytes, sizeof bytes),
                 (long)entry->FreeMinutes);
        break;
    case 2: FormatMinutes(entry->ReservedMinutes, text, size); break;
    case 3: FormatMinutes(entry->RemainingMinutes, text, size); break;
    default: text[0] = '\0'; break;
    }
}

const char* FormatByteCount(uint64_t count, char* text, size_t size) {
    // This is 10 to the 18th. Unsigned long has 32 bits on Windows, so the count is cut into
    // groups of three digits before the casts.
    const uint64_t billion = 1000000000000000000ull;
    uint64_t rest = count % billion;
    char groups[32];
    snprintf(groups, sizeof groups, "%02lu,%03lu,%03lu,%03lu,%03lu,%03lu,%03lu", (unsigned long)(count / billion),
             (unsigned long)(rest / 1000000000000000ull), (unsigned long)(rest / 1000000000000ull % 1000),
             (unsigned long)(rest / 1000000000ull % 1000), (unsigned long)(rest / 1000000ull % 1000),
             (unsigned long)(rest / 1000ull % 1000), (unsigned long)(rest % 1000));
    // Skips leading zeros and commas: 1234567 is first "00,000,000,000,001,234,567" and ends as
    // "1,234,567". The last character is kept, so 0 gives "0".
    const char* at = groups;
    while (!(*at >= '1' && *at <= '9') && at[1]) ++at;
    snprintf(text, size, "%s", at);
    return text;
}

UINT_PTR CALLBACK DrivePanelHook(HWND panel, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        FillDriveSpaceTable();
        FillDriveList(panel);
        GuardChooser(panel);
        return 0;
    case WM_NOTIFY: OnPanelNotify(panel, (const NMHDR*)lParam); return 0;
    case WM_OPENFOLDERLIST: {
        HWND folders = GetDlgItem(GetParent(panel), FolderBoxId);
        SendMessageA(folders, CB_SHOWDROPDOWN, 1, 0);
        SendMessageA(folders, CB_SHOWDROPDOWN, 0, 0);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_DPICHANGED_AFTERPARENT: {
        // The chooser moved to a screen of another DPI. The columns are in
        // pixels: scaled now, and fitted again once the dialog manager, which
        // lays the panel out and gives it the new font after this returns,
        // is done.
        const UINT dpi = WindowDpi(panel);
        RescaleReportColumns(GetDlgItem(panel, IDC_DRIVE_LIST), DriveColumnCount, PanelDpi, dpi);
        PanelDpi = dpi;
        PostMessageA(panel, WM_FITPANEL, 0, 0);
        return 0;
    }
    case WM_FITPANEL: FitPanel(panel); return 0;
    default: return 0;
    }
}
