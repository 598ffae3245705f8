// Typing into the editor of a running Tarvolin and pressing its buttons, as a
// user would: texts set in the boxes (each raises EN_CHANGE in the program),
// clicks posted as the button would send them, and the message box an Add or
// a Change may raise read and closed.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "tests/program/program_fixture.h"

namespace editor {

const int FileName = 1301, Year = 1302, Month = 1303, Day = 1304, Hour = 1305, Minute = 1306, Lead = 1307,
          Length = 1308, EndTime = 1901, Kind = 1201;
const int Browse = 1001, Now = 1002, Add = 1003, Delete = 1004, Change = 1005, New = 1006;
const int ListId = 1401, Columns = 5;

// The check messages, as the program words them.
const char NoFileName[] = "録画ファイル名が入力されていません.\n";
const char BadYear[] = "年の入力が正しくありません.\n";
const char BadMonth[] = "月の入力が正しくありません.\n";
const char BadDay[] = "日の入力が正しくありません.\n";
const char BadHour[] = "時の入力が正しくありません.\n";
const char BadMinute[] = "分の入力が正しくありません.\n";
const char NoLength[] = "録画時間が0分です.\n";
const char BadWeekday[] = "日付と曜日の指定が合っていません.\n";
const char NameEndsInDotOrSpace[] = "録画ファイル名の末尾に.や空白は使えません.\n";
const char NameIsDevice[] = "録画ファイル名にデバイス名(CON, NUL, COM1など)は使えません.\n";

inline LRESULT SendTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, 5000, &answer)) return -1;
    return (LRESULT)answer;
}

// WM_SETTEXT is carried across the process boundary; the program has handled
// the EN_CHANGE it raises by the time the call returns.
inline bool Type(HWND main, int id, const std::string& text) {
    return SendTo(GetDlgItem(main, id), WM_SETTEXT, 0, (LPARAM)text.c_str()) == TRUE;
}

// The start fields and the length, as typed: year, month, day, hour, minute,
// lead, length.
struct Fields {
    const char* Year;
    const char* Month;
    const char* Day;
    const char* Hour;
    const char* Minute;
    const char* Lead;
    const char* Length;
};
inline bool TypeFields(HWND main, const Fields& f) {
    const char* texts[] = {f.Year, f.Month, f.Day, f.Hour, f.Minute, f.Lead, f.Length};
    for (int i = 0; i < 7; ++i)
        if (!Type(main, Year + i, texts[i])) return false;
    return true;
}
inline std::vector<std::string> Boxes(HWND main) {
    std::vector<std::string> boxes;
    for (int id = FileName; id <= Length; ++id) boxes.push_back(ControlText(main, id));
    return boxes;
}

// CB_SETCURSEL raises no notification; the program reads the selection when
// Add or Change is pressed.
inline bool ChooseKind(HWND main, int kind) { return SendTo(GetDlgItem(main, Kind), CB_SETCURSEL, kind, 0) == kind; }

inline bool Enabled(HWND main, int id) { return IsWindowEnabled(GetDlgItem(main, id)) != FALSE; }

// A click on an enabled button, posted as the button sends it: the handler
// may raise a modal box, so nothing here waits for it.
inline bool Click(HWND main, int id) {
    HWND button = GetDlgItem(main, id);
    if (!IsWindowEnabled(button)) return false;
    return PostMessageA(main, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)button) != FALSE;
}

inline bool ListRowFocused(HWND list, int row) {
    return (SendTo(list, LVM_GETITEMSTATE, (WPARAM)row, LVIS_FOCUSED) & LVIS_FOCUSED) != 0;
}
inline std::vector<int> SelectedRows(HWND list) {
    std::vector<int> rows;
    for (int row = 0, count = ListRowCount(list); row < count; ++row)
        if (ListRowSelected(list, row)) rows.push_back(row);
    return rows;
}
inline bool RowInView(HWND list, int row) {
    LRESULT top = SendTo(list, LVM_GETTOPINDEX, 0, 0), page = SendTo(list, LVM_GETCOUNTPERPAGE, 0, 0);
    return top >= 0 && page > 0 && row >= top && row < top + page;
}

// The program's box, its text read and the box closed; "" when none came
// within timeoutMs.
inline std::string TakeBox(TarvolinRun& run, DWORD timeoutMs = 5000) {
    HWND box = run.WaitBox(timeoutMs);
    if (!box) return std::string();
    std::string text = TarvolinRun::BoxText(box);
    TarvolinRun::PressOk(box);
    WaitFor([&] { return !IsWindow(box); }, 5000);
    return text;
}

// Add or Change pressed: the box's text, or "" once done() holds (the list
// shows the change) with no box raised.
template <class Done>
std::string PressAndTakeBox(TarvolinRun& run, int button, Done done) {
    HWND main = run.Main();
    if (!Click(main, button)) return "<button disabled>";
    HWND box = nullptr;
    WaitFor([&] {
        box = FindProcessWindow(run.Id(), "#32770", "Tarvolin");
        return box != nullptr || done();
    }, 10000);
    if (!box) return std::string();
    return TakeBox(run);
}

// A line of the list file for a record: the name, the start (ListTime's
// text), lead, length, KindAndResult and Id.
inline std::string ListLine(const std::string& name, const std::string& start, int lead, int length,
                            unsigned kindAndResult, unsigned id) {
    char tail[64];
    snprintf(tail, sizeof tail, "|%d|%d|%u|%X\r\n", lead, length, kindAndResult, id);
    return name + "|" + start + tail;
}

}  // namespace editor
