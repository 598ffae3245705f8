// The editor at the top of MainWindow: its working copy of a reservation and
// the date as typed, the input checks, and Add, Change, Delete and New, each
// saved to the list file at once. Also the abort button and the two options
// that sit beside them.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "platform/text.h"
#include "recorder/output_naming.h"
#include "recorder/recorder_state.h"
#include "reservations/list_file.h"
#include "reservations/reservation_table.h"
#include "settings/options.h"
#include "ui/resource_ids.h"
#include "ui/ui.h"

SYSTEMTIME EditorTime;

namespace {

const char AppCaption[] = "Tarvolin";
const char AddFailedText[] = "予約を追加できません!";
const char DeleteFailedText[] = "予約を削除できません!";
// Change found its reservation gone once the overlap question was answered.
const char ChangeFailedText[] = "予約を変更できません!";

const char NoFileNameText[] = "録画ファイル名が入力されていません.\n";
// Names Windows would change: the recording would not be where the list says.
const char NameEndsInDotOrSpaceText[] = "録画ファイル名の末尾に.や空白は使えません.\n";
const char NameIsDeviceText[] = "録画ファイル名にデバイス名(CON, NUL, COM1など)は使えません.\n";
const char BadYearText[] = "年の入力が正しくありません.\n";
const char BadMonthText[] = "月の入力が正しくありません.\n";
const char BadDayText[] = "日の入力が正しくありません.\n";
const char BadHourText[] = "時の入力が正しくありません.\n";
const char BadMinuteText[] = "分の入力が正しくありません.\n";
const char NoLengthText[] = "録画時間が0分です.\n";
const char BadWeekdayText[] = "日付と曜日の指定が合っていません.\n";

// Room for every check message at once.
const size_t CheckMessagesSize = 512;

// The first year a start may have.
const WORD FirstYear = 2003;

void Tell(const char* text) { MessageBoxA(MainWindow, text, AppCaption, MB_ICONQUESTION); }

// Leading blanks, an optional sign, digits up to the first other byte; the
// low 16 bits of the result.
WORD ParseField(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + (uint32_t)(*text - '0');
    return (WORD)(negative ? 0u - value : value);
}

void SetEndTimeText(const char* text) { SetDlgItemTextA(MainWindow, IDC_END_TIME, text); }

void RefreshEndTime(void) {
    EditorTime.wSecond = 0;
    EditorTime.wMilliseconds = 0;
    // While the fields are no date (being typed, or empty after New) the
    // display stays empty rather than show a date nobody typed.
    const SYSTEMTIME& t = EditorTime;
    if (t.wYear < 1601 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 || t.wDay > MonthLength(t.wMonth, t.wYear) ||
        t.wHour > 23 || t.wMinute > 59) {
        SetEndTimeText("");
        return;
    }
    FILETIME start;
    SYSTEMTIME end;
    if (!SystemTimeToFileTime(&EditorTime, &start)) {
        SetEndTimeText("");
        return;
    }
    FILETIME sum = TicksFileTime(FileTimeTicks(start) + (uint64_t)EditorRecord.LengthMinutes * TicksPerMinute);
    if (!FileTimeToSystemTime(&sum, &end)) {
        SetEndTimeText("");
        return;
    }
    char text[64];
    snprintf(text, sizeof text, "%4hu年%2hu月%2hu日%2hu時%2hu分", end.wYear, end.wMonth, end.wDay, end.wHour,
             end.wMinute);
    SetEndTimeText(text);
}

void OnFieldEdit(WORD id) {
    char text[32];
    GetDlgItemTextA(MainWindow, id, text, sizeof text);
    WORD value = ParseField(text);
    switch (id) {
    case IDC_YEAR: EditorTime.wYear = value; break;
    case IDC_MONTH: EditorTime.wMonth = value; break;
    case IDC_DAY: EditorTime.wDay = value; break;
    case IDC_HOUR: EditorTime.wHour = value; break;
    case IDC_MINUTE: EditorTime.wMinute = value; break;
    case IDC_LEAD: EditorRecord.LeadSeconds = value; break;
    case IDC_LENGTH: EditorRecord.LengthMinutes = value; break;
    default: return;
    }
    if (id != IDC_LEAD) RefreshEndTime();
}

void OnBrowse(void) {
    const char* name = PathFileName(EditorRecord.FileName);
    char folder[MAX_PATH];
    CopyTextN(folder, sizeof folder, EditorRecord.FileName, (size_t)(name - EditorRecord.FileName));
    char file[MAX_PATH];
    CopyText(file, sizeof file, name);

    OPENFILENAMEA dialog;
    memset(&dialog, 0, sizeof dialog);
    dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    dialog.hwndOwner = MainWindow;
    dialog.hInstance = AppInstance;
    dialog.lpstrFilter = "AVIファイル\0*.avi\0";
    dialog.lpstrFile = file;
    dialog.nMaxFile = sizeof file;
    dialog.lpstrInitialDir = folder;
    dialog.lpstrTitle = "録画ファイル名入力";
    dialog.Flags = OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_PATHMUSTEXIST | OFN_EXPLORER |
                   OFN_LONGNAMES;
    dialog.lpstrDefExt = "avi";
    dialog.lpfnHook = DrivePanelHook;
    dialog.lpTemplateName = MAKEINTRESOURCEA(IDD_DRIVE_PANEL);
    if (!GetOpenFileNameA(&dialog)) {
        // A path longer than the record holds is refused, never cut into
        // the name of some other file.
        if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL) Tell(NameTooLongText);
        return;
    }
    if (strnlen(file, sizeof file) > sizeof EditorRecord.FileName - 1) {
        Tell(NameTooLongText);
        return;
    }
    CopyText(EditorRecord.FileName, sizeof EditorRecord.FileName, file);
    SetDlgItemTextA(MainWindow, IDC_FILE_NAME, EditorRecord.FileName);
}

void OnNow(void) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    SetDlgItemInt(MainWindow, IDC_YEAR, now.wYear, FALSE);
    SetDlgItemInt(MainWindow, IDC_MONTH, now.wMonth, FALSE);
    SetDlgItemInt(MainWindow, IDC_DAY, now.wDay, FALSE);
    SetDlgItemInt(MainWindow, IDC_HOUR, now.wHour, FALSE);
    SetDlgItemInt(MainWindow, IDC_MINUTE, now.wMinute, FALSE);
}

// Add's and Change's checks, made on a copy of the editor's reservation taken
// first, which goes to checked: that copy, not EditorRecord, is what may be
// stored. RecorderThread writes EditorRecord's KindAndResult when it starts
// recording the loaded row, and a question asked before storing runs a
// message loop in which another row may be loaded. Non-zero when checked may
// be stored; EditorRecord's Start and kind are set too, either way.
BOOL CheckEditor(Reservation* checked) {
    CopyRecord(checked, &EditorRecord);
    char messages[CheckMessagesSize];
    messages[0] = '\0';
    SYSTEMTIME& t = EditorTime;
    if (checked->FileName[0] == '\0') AppendText(messages, sizeof messages, NoFileNameText);
    const FileNameFault nameFault = FileNamePartFault(checked->FileName);
    if (nameFault == FileNameEndsInDotOrSpace) AppendText(messages, sizeof messages, NameEndsInDotOrSpaceText);
    if (nameFault == FileNameIsDevice) AppendText(messages, sizeof messages, NameIsDeviceText);
    bool badYear = t.wYear < FirstYear;
    if (badYear) AppendText(messages, sizeof messages, BadYearText);
    bool badField = false;
    if (t.wMonth < 1 || t.wMonth > 12) {
        AppendText(messages, sizeof messages, BadMonthText);
        badField = true;
    }
    if (t.wDay < 1 || t.wDay > MonthLength(t.wMonth, t.wYear)) {
        AppendText(messages, sizeof messages, BadDayText);
        badField = true;
    }
    if (t.wHour > 23) {
        AppendText(messages, sizeof messages, BadHourText);
        badField = true;
    }
    if (t.wMinute > 59) {
        AppendText(messages, sizeof messages, BadMinuteText);
        badField = true;
    }
    if (checked->LengthMinutes < 1) AppendText(messages, sizeof messages, NoLengthText);

    t.wSecond = 0;
    t.wMilliseconds = 0;
    bool converted = SystemTimeToFileTime(&t, &checked->Start) != FALSE;
    EditorRecord.Start = checked->Start;
    if (converted) converted = FileTimeToSystemTime(&checked->Start, &t) != FALSE;
    // A year the checks let through but no FILETIME holds (after 30827)
    // must not be stored. Only then is the year to blame: a bad month, day,
    // hour or minute fails the conversion too, and has its own message.
    if (!converted && !badYear && !badField) AppendText(messages, sizeof messages, BadYearText);
    LRESULT kind = SendDlgItemMessageA(MainWindow, IDC_KIND, CB_GETCURSEL, 0, 0);
    checked->KindAndResult = (DWORD)kind;
    EditorRecord.KindAndResult = (DWORD)kind;
    // The weekday of a date that could not be converted is not the typed
    // date's: check 8 would only add a false message.
    if (converted && !WeekdaySuitsKind(t.wDayOfWeek, (int32_t)kind))
        AppendText(messages, sizeof messages, BadWeekdayText);
    if (messages[0] == '\0') return TRUE;
    Tell(messages);
    return FALSE;
}

void SaveAfterEdit(void) {
    if ((ListFileHandle != INVALID_HANDLE_VALUE || ListFileAwaited) && !SaveReservationList())
        Tell(ListWriteFailedText);
}

void SetRowState(int32_t row, UINT state, UINT mask) {
    LVITEMA item = {};
    item.stateMask = mask;
    item.state = state;
    SendMessageA(ReservationListView, LVM_SETITEMSTATE, (WPARAM)row, (LPARAM)&item);
}

// The selected row after row (-1: the first), or -1: the list is asked for
// the selected rows alone, not row by row through a long list.
int32_t NextSelectedRow(int32_t row) {
    return (int32_t)SendMessageA(ReservationListView, LVM_GETNEXTITEM, (WPARAM)row, MAKELPARAM(LVNI_SELECTED, 0));
}

// RecorderThread is preparing or recording the reservation with this Id:
// Change may then set its length alone.
bool RecorderWorksOn(DWORD id) { return CurrentRecorderState != Idle && CurrentReservation.Id == id; }

// What Change would leave at index, for the overlap question: the checked
// record, or for a length-only change the record as it is with the checked
// length. 0 when the table cannot be read.
int ChangedRecord(int32_t index, const Reservation* checked, bool lengthOnly, Reservation* changed) {
    CopyRecord(changed, checked);
    if (!lengthOnly) return 1;
    const Reservation* records = (const Reservation*)LockTable(&Reservations);
    if (!records) return 0;
    CopyRecord(changed, &records[index]);
    changed->LengthMinutes = checked->LengthMinutes;
    UnlockTable(&Reservations);
    return 1;
}

void OnAdd(void) {
    Reservation added;
    if (!CheckEditor(&added)) return;
    if (!ConfirmNoOverlap(&added, -1)) return;
    // Nothing is taken from the editor after the question: it may hold
    // another row by now, or the loaded row's outcome.
    added.Id = UnusedReservationId(&Reservations, NewReservationId());
    if (!AppendRecord(&Reservations, &added)) {
        Tell(AddFailedText);
        return;
    }
    int32_t row = Reservations.Count - 1;
    if (!InsertListRow(row)) {
        Tell(AddFailedText);
        RemoveRecord(&Reservations, row, nullptr);
        return;
    }
    SetRowState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SendMessageA(ReservationListView, LVM_ENSUREVISIBLE, (WPARAM)row, FALSE);
    RearmWakeTimer();
    SaveAfterEdit();
}

void OnChange(void) {
    Reservation checked;
    if (!CheckEditor(&checked)) return;
    const int32_t index = EditorIndex;
    if (index < 0 || index >= Reservations.Count) return;
    const bool lengthOnly = RecorderWorksOn(checked.Id);
    Reservation changed;
    if (!ChangedRecord(index, &checked, lengthOnly, &changed)) return;
    if (!ConfirmNoOverlap(&changed, index)) return;
    // The question ran a message loop: the reservation is found again by its
    // Id, and RecorderThread may have begun or ended its recording meanwhile.
    Reservation* records = (Reservation*)LockTable(&Reservations);
    if (!records) return;
    int32_t at = index;
    if (at >= Reservations.Count || records[at].Id != checked.Id) at = FindRecordById(&Reservations, checked.Id);
    if (at < 0) {
        UnlockTable(&Reservations);
        Tell(ChangeFailedText);
        return;
    }
    const bool recording = RecorderWorksOn(checked.Id);
    if (lengthOnly || recording) {
        // Only the length changes, onto the record as RecorderThread has
        // left it (its outcome, its next occurrence); a running recording's
        // end moves with it.
        SetRecordLength(&records[at], checked.LengthMinutes);
        if (recording) SetRecordLength(&CurrentReservation, checked.LengthMinutes);
    } else {
        CopyRecord(&records[at], &checked);
    }
    UnlockTable(&Reservations);
    SendMessageA(ReservationListView, LVM_UPDATE, (WPARAM)at, 0);
    SendMessageA(ReservationListView, LVM_ENSUREVISIBLE, (WPARAM)at, FALSE);
    RearmWakeTimer();
    SaveAfterEdit();
}

void OnDelete(void) {
    Reservation* records = (Reservation*)LockTable(&Reservations);
    if (!records) return;
    int32_t deleted = 0;
    std::vector<int32_t> selected;
    for (int32_t row = NextSelectedRow(-1); row >= 0 && row < Reservations.Count; row = NextSelectedRow(row))
        selected.push_back(row);
    // From the last down: a deletion moves only the rows after it.
    for (auto at = selected.rbegin(); at != selected.rend(); ++at) {
        const int32_t row = *at;
        FILETIME start;
        DWORD kindAndResult;
        ReadRecordState(&records[row], &start, &kindAndResult);
        // The reservation being recorded stays, whatever is selected.
        if ((kindAndResult & ResultMask) == Recording) continue;
        // The row goes before its record: its deselection is reported while
        // it is deleted, and the list may then load the one row left selected
        // into the editor, which must find that row's record at its index.
        if (!SendMessageA(ReservationListView, LVM_DELETEITEM, (WPARAM)row, 0)) {
            Tell(DeleteFailedText);
            break;
        }
        if (!RemoveRecord(&Reservations, row, nullptr)) {
            Tell(DeleteFailedText);
            InsertListRow(row);
            break;
        }
        // The loaded record moves up with the rows below the deleted one.
        int32_t loaded = EditorIndex;
        if (loaded > row)
            EditorIndex = loaded - 1;
        else if (loaded == row)
            EditorIndex = -1;
        ++deleted;
    }
    UnlockTable(&Reservations);
    if (deleted > 0) {
        RearmWakeTimer();
        SaveAfterEdit();
    }
}

void OnNew(void) {
    // The rows are deselected first: going from two selected rows to one
    // loads that one into the editor, which is emptied after it.
    for (int32_t row = NextSelectedRow(-1); row >= 0; row = NextSelectedRow(-1)) SetRowState(row, 0, LVIS_SELECTED);
    EditorIndex = -1;
    EditorTime = SYSTEMTIME{};
    const Reservation empty = {};
    CopyRecord(&EditorRecord, &empty);
    for (int id = IDC_FILE_NAME; id <= IDC_LENGTH; ++id) SetDlgItemTextA(MainWindow, id, "");
    SendDlgItemMessageA(MainWindow, IDC_KIND, CB_SETCURSEL, Once, 0);
    EnableEditorFields(TRUE);
}

// RecorderThread sees the request on its next tick, winds the recording up
// and disables the button itself.
void OnAbort(void) { AbortRequested = 1; }

void OnLogBox(void) {
    LogEnabled = (SendDlgItemMessageA(MainWindow, IDC_LOG, BM_GETCHECK, 0, 0) & 1) ? 1 : 0;
}

void OnNamingRadio(WORD id) { SequenceNaming = id == IDC_SERIAL ? 1 : 0; }

}  // namespace

void EnableEditorFields(BOOL enable) {
    // The keyboard focus belongs to the UI thread, and only there does
    // GetFocus see it: RecorderThread has the whole change made there (the
    // sent message waits for it, as its other effects on the window do).
    if (GetWindowThreadProcessId(MainWindow, nullptr) != GetCurrentThreadId()) {
        SendMessageA(MainWindow, WM_EDITORFIELDS, (WPARAM)enable, 0);
        return;
    }
    static const int Fields[] = {IDC_BROWSE, IDC_NOW, IDC_YEAR, IDC_MONTH, IDC_DAY,
                                 IDC_HOUR,   IDC_MINUTE, IDC_LEAD, IDC_KIND};
    HWND focus = GetFocus();
    HWND focused = nullptr;
    for (int id : Fields) {
        HWND field = GetDlgItem(MainWindow, id);
        if (focus && (focus == field || IsChild(field, focus))) focused = field;
        EnableWindow(field, enable);
    }
    if (!focused || IsWindowEnabled(focused)) return;
    // A disabled field takes no input, yet the platform leaves the focus on
    // it (or on nothing at all): it goes on to the next control Tab would
    // reach, the way a dialog moves it.
    HWND next = GetNextDlgTabItem(MainWindow, focused, FALSE);
    if (next && next != focused) SendMessageA(MainWindow, WM_NEXTDLGCTL, (WPARAM)next, TRUE);
}

BOOL OnEditorCommand(WORD id, WORD notification) {
    switch (id) {
    case IDC_BROWSE: OnBrowse(); return TRUE;
    case IDC_NOW: OnNow(); return TRUE;
    case IDC_ADD: OnAdd(); return TRUE;
    case IDC_DELETE: OnDelete(); return TRUE;
    case IDC_CHANGE: OnChange(); return TRUE;
    case IDC_NEW: OnNew(); return TRUE;
    case IDC_ABORT: OnAbort(); return TRUE;
    case IDC_LOG: OnLogBox(); return TRUE;
    case IDC_SERIAL:
    case IDC_DATE_TIME: OnNamingRadio(id); return TRUE;
    case IDC_YEAR:
    case IDC_MONTH:
    case IDC_DAY:
    case IDC_HOUR:
    case IDC_MINUTE:
    case IDC_LEAD:
    case IDC_LENGTH:
        if (notification == EN_CHANGE) OnFieldEdit(id);
        return TRUE;
    default: return FALSE;
    }
}
