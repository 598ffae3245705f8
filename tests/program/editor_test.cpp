// The editor at the top of MainWindow, used from outside as a user uses it:
// texts typed into its boxes, its buttons pressed, and what comes of it read
// from the boxes, the list, the message box and the list file.
#include <gtest/gtest.h>

#include <algorithm>

#include <windows.h>
#include <commctrl.h>

#include "reservations/reservation.h"
#include "tests/program/editor_support.h"
#include "tests/program/recording_fixture.h"

namespace {

using namespace editor;

typedef std::vector<std::vector<std::string>> Cells;

// The fields the editor locks while their reservation is being recorded.
const int LockableFields[] = {Browse, Now, Year, Month, Day, Hour, Minute, Lead, Kind};

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t from = 0;
    for (size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + 1)
        pieces.push_back(text.substr(from, at - from));
    pieces.push_back(text.substr(from));
    return pieces;
}
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines = Split(text, '\n');
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    for (auto& line : lines)
        if (!line.empty() && line.back() == '\r') line.pop_back();
    return lines;
}

// The start of a list line as a calendar time; false when unreadable.
bool LineStart(const std::string& line, SYSTEMTIME* start) {
    std::vector<std::string> pieces = Split(line, '|');
    if (pieces.size() != 7) return false;
    FILETIME time;
    time.dwHighDateTime = (DWORD)strtoul(pieces[1].c_str(), nullptr, 16);
    time.dwLowDateTime = (DWORD)strtoul(pieces[2].c_str(), nullptr, 16);
    return FileTimeToSystemTime(&time, start) != FALSE;
}

// A run with the list written and MainWindow open.
class EditorRun {
public:
    explicit EditorRun(const std::string& list) {
        run.WriteList(list);
        started = run.Start() && run.WaitInTray() && run.Open();
        main = run.Main();
        list_ = GetDlgItem(main, ListId);
    }
    ~EditorRun() {
        if (run.Running()) run.Exit();
    }
    HWND List() const { return list_; }

    // Exactly these rows selected; a single one is waited for in the editor.
    bool Select(const std::vector<int>& rows) {
        if (!SelectListRow(list_, -1, false)) return false;
        for (int row : rows)
            if (!SelectListRow(list_, row, true)) return false;
        if (rows.size() != 1) return WaitFor([&] { return !Enabled(main, Change); }, 5000);
        std::string name = ListCell(list_, rows[0], 0);
        return WaitFor([&] { return Enabled(main, Change) && ControlText(main, FileName) == name; }, 5000);
    }

    TarvolinRun run;
    bool started = false;
    HWND main = nullptr;

private:
    HWND list_ = nullptr;
};

std::string AllMessages(std::initializer_list<const char*> pieces) {
    std::string text;
    for (const char* piece : pieces) text += piece;
    return text;
}

// New clears whatever the editor held: typed fields, a loaded row that is
// being recorded (its fields locked), or the last row of a selection of two
// (each row's deselection is a selection change the list reports). Add then
// names exactly the five fields New left empty.
TEST(ProgramEditorIdle, NewEmptiesTheEditorAndAddThenNamesTheFiveEmptyFields) {
    EditorRun e("Z:\\rec\\a.avi|" + ListTime(2030, 12, 24, 23, 30) + "|7|90|1|A1\r\n" +
                "Z:\\rec\\b.avi|" + ListTime(2030, 12, 23, 7, 5) + "|3|5|2049|A2\r\n" +
                "Z:\\rec\\c.avi|" + ListTime(2030, 12, 25, 6, 0) + "|0|6|2|A3\r\n");
    ASSERT_TRUE(e.started);
    HWND main = e.main;
    const std::string fiveMessages = AllMessages({NoFileName, BadYear, BadMonth, BadDay, NoLength});
    const std::vector<std::string> empty(8);

    struct Before {
        const char* Name;
        std::vector<int> Selected;
    };
    const Before cases[] = {
        {"fields typed, nothing selected", {}},
        {"a row being recorded loaded", {1}},
        {"two rows selected", {0, 2}},
    };
    for (const Before& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(e.Select(c.Selected));
        if (c.Selected.empty()) {
            ASSERT_TRUE(TypeFields(main, {"2030", "12", "24", "10", "0", "5", "30"}));
            ASSERT_TRUE(ChooseKind(main, 2));
        }
        if (c.Selected == std::vector<int>{1}) {
            ASSERT_FALSE(Enabled(main, Year));
        }
        ASSERT_TRUE(Click(main, New));
        EXPECT_TRUE(WaitFor([&] { return Boxes(main) == empty && SelectedRows(e.List()).empty(); }, 5000));
        EXPECT_EQ(empty, Boxes(main));
        EXPECT_EQ(std::vector<int>{}, SelectedRows(e.List()));
        EXPECT_EQ("", ControlText(main, EndTime));
        EXPECT_EQ("一回", ControlText(main, Kind));
        for (int id : LockableFields) EXPECT_TRUE(Enabled(main, id)) << id;
        EXPECT_TRUE(Enabled(main, Length));
        EXPECT_FALSE(Enabled(main, Change));
        EXPECT_FALSE(Enabled(main, Delete));

        EXPECT_EQ(fiveMessages, PressAndTakeBox(e.run, Add, [&] { return ListRowCount(e.List()) != 3; }));
        EXPECT_EQ(3, ListRowCount(e.List()));
    }
    ASSERT_EQ(0, e.run.Exit());
}

// Each check on its own and several at once, around the boundaries of the
// calendar rules. An accepted Add shows the start as stored; a refused one
// stores nothing. The file name comes from the loaded row, and stays in the
// editor while the added rows pile up in the selection.
TEST(ProgramEditorIdle, AddTellsEveryFailedCheckInOneBoxAndStoresOnlyWhatPasses) {
    EditorRun e("Z:\\rec\\base.avi|" + ListTime(2030, 12, 24, 23, 30) + "|0|30|0|B1\r\n");
    ASSERT_TRUE(e.started);
    HWND main = e.main;
    ASSERT_TRUE(e.Select({0}));

    struct AddCase {
        Fields Typed;
        int Kind;
        std::string Message;  // "" when accepted
        const char* Start;    // the new row's start cell when accepted
    };
    const AddCase cases[] = {
        {{"2008", "2", "29", "0", "0", "0", "30"}, 1, "", "2008-02-29(金)00:00:-00"},
        {{"2000", "2", "29", "0", "0", "0", "30"}, 1, BadYear, nullptr},  // leap by 400: no day message
        {{"2100", "2", "29", "0", "0", "0", "30"}, 1, BadDay, nullptr},   // not leap by 100
        {{"2030", "4", "31", "12", "0", "0", "30"}, 0, BadDay, nullptr},
        {{"2030", "8", "31", "12", "0", "0", "30"}, 0, "", "2030-08-31(土)12:00:-00"},
        {{"2030", "13", "30", "12", "0", "0", "30"}, 0, BadMonth, nullptr},
        {{"2030", "13", "31", "12", "0", "0", "30"}, 0, AllMessages({BadMonth, BadDay}), nullptr},
        {{"2030", "-1", "30", "12", "0", "0", "30"}, 0, BadMonth, nullptr},
        {{"2030", "0", "1", "12", "0", "0", "30"}, 0, BadMonth, nullptr},
        {{"2002", "12", "31", "23", "59", "0", "30"}, 1, BadYear, nullptr},
        {{"2003", "1", "1", "0", "0", "0", "30"}, 1, "", "2003-01-01(水)00:00:-00"},
        {{"40000", "1", "1", "0", "0", "0", "30"}, 0, BadYear, nullptr},
        {{"2030", "12", "24", "24", "0", "0", "30"}, 0, BadHour, nullptr},
        {{"2030", "12", "24", "23", "60", "0", "30"}, 0, BadMinute, nullptr},
        {{"2030", "12", "24", "23", "59", "0", "0"}, 0, NoLength, nullptr},
        {{"2030", "12", "24", "23", "59", "45", "1"}, 0, "", "2030-12-24(火)23:59:-45"},
        {{"2030", "12", "24", "8", "0", "0", "30"}, 3, BadWeekday, nullptr},  // 月曜 on a Tuesday
        {{"2030", "12", "23", "8", "0", "0", "30"}, 3, "", "2030-12-23(月)08:00:-00"},
        // The Monday just stored is no Sunday: a weekday check on a date
        // that did not convert would speak here.
        {{"2030", "4", "31", "8", "0", "0", "30"}, 9, BadDay, nullptr},
        {{"40000", "1", "1", "8", "0", "0", "30"}, 9, BadYear, nullptr},
        {{"2030", "12", "27", "8", "0", "0", "30"}, 13, BadWeekday, nullptr},  // 土日 on a Friday
        {{"2030", "12", "28", "8", "0", "0", "30"}, 13, "", "2030-12-28(土)08:00:-00"},
        // An hour on: at 8:00 it would overlap the Sunday of the one before.
        {{"2030", "12", "29", "9", "0", "0", "30"}, 13, "", "2030-12-29(日)09:00:-00"},
        {{"2030", "12", "29", "8", "0", "0", "30"}, 12, BadWeekday, nullptr},  // 月-土 on a Sunday
        {{"2002", "0", "0", "24", "60", "0", "0"}, 3,
         AllMessages({BadYear, BadMonth, BadDay, BadHour, BadMinute, NoLength}), nullptr},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(std::string(c.Typed.Year) + "-" + c.Typed.Month + "-" + c.Typed.Day + " " + c.Typed.Hour + ":" +
                     c.Typed.Minute + " kind " + std::to_string(c.Kind));
        const int rows = ListRowCount(e.List());
        ASSERT_TRUE(TypeFields(main, c.Typed));
        ASSERT_TRUE(ChooseKind(main, c.Kind));
        EXPECT_EQ(c.Message, PressAndTakeBox(e.run, Add, [&] { return ListRowCount(e.List()) != rows; }));
        if (c.Message.empty()) {
            ASSERT_EQ(rows + 1, ListRowCount(e.List()));
            EXPECT_EQ(c.Start, ListCell(e.List(), rows, 1));
            EXPECT_EQ("Z:\\rec\\base.avi", ListCell(e.List(), rows, 0));
        } else {
            EXPECT_EQ(rows, ListRowCount(e.List()));
        }
    }
    const int rows = ListRowCount(e.List());
    ASSERT_EQ(0, e.run.Exit());
    EXPECT_EQ((size_t)rows, Lines(e.run.List()).size()) << e.run.List();
}

// A file name that Windows would change (its trailing dots and spaces
// dropped, or a device's name taken for the device) is refused with its own
// message, beside any other check that fails; a name that only looks like one
// is stored.
TEST(ProgramEditorIdle, AddRefusesAFileNameWindowsWouldChange) {
    struct NameCase {
        const char* Name;
        const char* Length;
        std::string Message;  // "" when accepted
    };
    const NameCase cases[] = {
        {"Z:\\rec\\trail.avi.", "30", NameEndsInDotOrSpace},
        {"Z:\\rec\\trail.avi ", "30", NameEndsInDotOrSpace},
        {"Z:\\rec\\trail.", "0", AllMessages({NameEndsInDotOrSpace, NoLength})},
        {"Z:\\rec\\CON.avi", "30", NameIsDevice},
        {"Z:\\rec\\com1 .x.avi", "30", NameIsDevice},
        {"Z:\\rec\\Lpt0", "30", NameIsDevice},
        {"Z:\\rec\\console.avi", "30", ""},
        {"Z:\\nul\\com10.avi", "30", ""},
    };
    const int rows = (int)(sizeof cases / sizeof cases[0]);
    std::string list;
    for (int i = 0; i < rows; ++i)
        list += std::string(cases[i].Name) + "|" + ListTime(2030, 12, 24, 23, 30) + "|0|30|0|" + std::to_string(i + 1) +
                "\r\n";
    EditorRun e(list);
    ASSERT_TRUE(e.started);
    HWND main = e.main;
    ASSERT_EQ(rows, ListRowCount(e.List()));
    // From the last row up: an added row goes in beside the selected one.
    for (int i = rows - 1; i >= 0; --i) {
        const NameCase& c = cases[i];
        SCOPED_TRACE(c.Name);
        const int before = ListRowCount(e.List());
        ASSERT_TRUE(e.Select({i}));
        ASSERT_TRUE(TypeFields(main, {"2030", "12", "25", "10", "0", "0", c.Length}));
        ASSERT_TRUE(ChooseKind(main, 0));
        EXPECT_EQ(c.Message, PressAndTakeBox(e.run, Add, [&] { return ListRowCount(e.List()) != before; }));
        EXPECT_EQ(before + (c.Message.empty() ? 1 : 0), ListRowCount(e.List()));
    }
    ASSERT_EQ(0, e.run.Exit());
    const std::vector<std::string> lines = Lines(e.run.List());
    for (const NameCase& c : cases) {
        const std::string head = std::string(c.Name) + "|";
        const auto stored = std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& line) { return line.compare(0, head.size(), head) == 0; });
        EXPECT_EQ(c.Message.empty() ? 2 : 1, stored) << c.Name;
    }
}

// The end-time display follows every typed field: start plus length, and
// nothing while the fields are no date. The typed texts are read as the
// program reads them (blanks, a sign, digits up to the first other
// character, the low 16 bits).
TEST(ProgramEditorIdle, EndTimeFollowsTheTypingAndTheLengthKeepsItsLow16Bits) {
    EditorRun e("Z:\\rec\\base.avi|" + ListTime(2030, 12, 24, 23, 30) + "|0|30|0|B1\r\n");
    ASSERT_TRUE(e.started);
    HWND main = e.main;
    ASSERT_TRUE(e.Select({0}));

    struct EndCase {
        Fields Typed;
        const char* End;
    };
    const EndCase cases[] = {
        {{"2030", "12", "24", "23", "30", "0", "90"}, "2030年12月25日 1時 0分"},
        {{"2030", "12", "24", "23", "30", "30", "90"}, "2030年12月25日 1時 0分"},  // the lead does not count
        {{"2030", "12", "24", "23", "30", "30", "1"}, "2030年12月24日23時31分"},   // only the length changed
        {{"20", "12", "24", "23", "30", "0", "1"}, ""},                             // the year half typed
        {{"203", "12", "24", "23", "30", "0", "1"}, ""},
        {{"2030", "2", "29", "0", "0", "0", "1"}, ""},
        {{"2028", "2", "29", "0", "0", "0", "1"}, "2028年 2月29日 0時 1分"},
        {{"2030", "13", "1", "0", "0", "0", "1"}, ""},
        {{"2030", "12", "0", "0", "0", "0", "1"}, ""},
        {{"2030", "12", "24", "24", "0", "0", "1"}, ""},
        {{"2030", "12", "24", "23", "60", "0", "1"}, ""},
        {{"2030", "12", "24", "-1", "0", "0", "1"}, ""},
        {{"40000", "1", "1", "0", "0", "0", "1"}, ""},
        {{" 2030", "+12", "24日", "-0", "7", "", "60"}, "2030年12月24日 1時 7分"},
        {{"2030", "12", "24", "0", "0", "", ""}, "2030年12月24日 0時 0分"},
        {{"2030", "12", "24", "0", "0", "0", "65537"}, "2030年12月24日 0時 1分"},
        {{"2030", "12", "24", "0", "0", "0", "70000"}, "2030年12月27日 2時24分"},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(std::string(c.Typed.Year) + "-" + c.Typed.Month + "-" + c.Typed.Day + " " + c.Typed.Hour + ":" +
                     c.Typed.Minute + " +" + c.Typed.Length);
        ASSERT_TRUE(TypeFields(main, c.Typed));
        EXPECT_EQ(c.End, ControlText(main, EndTime));
    }

    // The last case stored: 70000 minutes are 4464.
    EXPECT_EQ("", PressAndTakeBox(e.run, Add, [&] { return ListRowCount(e.List()) == 2; }));
    ASSERT_EQ(2, ListRowCount(e.List()));
    EXPECT_EQ("4464分", ListCell(e.List(), 1, 3));
    EXPECT_EQ("02:24", ListCell(e.List(), 1, 2));
    ASSERT_EQ(0, e.run.Exit());
    auto lines = Lines(e.run.List());
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(0u, lines[1].find("Z:\\rec\\base.avi|" + ListTime(2030, 12, 24, 0, 0) + "|0|4464|0|")) << lines[1];
}

// "現在時刻" puts the present into the date and time fields; the lead, the
// length and the kind stay, and the start is stored to the minute.
TEST(ProgramEditorIdle, NowSetsTheStartToThisMinuteAndKeepsLeadAndLength) {
    EditorRun e("Z:\\rec\\now.avi|" + ListTime(2030, 12, 24, 23, 30) + "|7|90|0|B1\r\n");
    ASSERT_TRUE(e.started);
    HWND main = e.main;
    ASSERT_TRUE(e.Select({0}));

    // Pressed well inside a minute, so the seconds it drops are not zero and
    // the minute does not turn over meanwhile.
    SYSTEMTIME now;
    ASSERT_TRUE(WaitFor([&] {
        GetLocalTime(&now);
        return now.wSecond >= 1 && now.wSecond <= 57;
    }, 60000));
    ASSERT_TRUE(Click(main, Now));
    const std::vector<std::string> expected = {"Z:\\rec\\now.avi", std::to_string(now.wYear), std::to_string(now.wMonth),
                                               std::to_string(now.wDay), std::to_string(now.wHour),
                                               std::to_string(now.wMinute), "7", "90"};
    EXPECT_TRUE(WaitFor([&] { return Boxes(main) == expected; }, 5000));
    EXPECT_EQ(expected, Boxes(main));
    EXPECT_EQ("無効", ControlText(main, Kind));

    EXPECT_EQ("", PressAndTakeBox(e.run, Add, [&] { return ListRowCount(e.List()) == 2; }));
    ASSERT_EQ(0, e.run.Exit());
    auto lines = Lines(e.run.List());
    ASSERT_EQ(2u, lines.size());
    SYSTEMTIME start;
    ASSERT_TRUE(LineStart(lines[1], &start)) << lines[1];
    EXPECT_EQ(now.wYear, start.wYear);
    EXPECT_EQ(now.wMonth, start.wMonth);
    EXPECT_EQ(now.wDay, start.wDay);
    EXPECT_EQ(now.wHour, start.wHour);
    EXPECT_EQ(now.wMinute, start.wMinute);
    EXPECT_EQ(0, start.wSecond);
    EXPECT_EQ(0, start.wMilliseconds);
    auto pieces = Split(lines[1], '|');
    EXPECT_EQ((std::vector<std::string>{"Z:\\rec\\now.avi", "7", "90", "0"}),
              (std::vector<std::string>{pieces[0], pieces[3], pieces[4], pieces[5]}));
}

// Add writes the list file at once and selects, focuses and shows the new
// row at the end. Alone in the selection it is loaded (Change possible);
// beside a row already selected, both stay selected and the editor keeps
// what was typed. Either way the record gets an Id of its own, not the one
// of the row that was loaded.
TEST(ProgramEditorIdle, AddSavesAtOnceAndSelectsTheNewRowBesideTheSelection) {
    std::string list;
    for (int i = 0; i < 15; ++i) {
        char name[32];
        snprintf(name, sizeof name, "Z:\\rec\\r%02d.avi", i);
        list += ListLine(name, ListTime(2030, 12, 1 + i, 9, 0), 0, 30, 0, 0x10 + i);
    }
    EditorRun e(list);
    ASSERT_TRUE(e.started);
    HWND main = e.main;
    HWND listView = e.List();

    struct AddCase {
        const char* Name;
        std::vector<int> SelectedAtAdd;
        Fields Typed;
        std::vector<int> SelectedAfter;
        bool Loaded;
        const char* Line;  // the new line up to its Id
    };
    const AddCase cases[] = {
        {"nothing selected", {}, {"2030", "12", "5", "10", "15", "3", "40"}, {15}, true,
         "Z:\\rec\\r00.avi|%s|3|40|0|"},
        {"row 0 selected", {0}, {"2031", "1", "7", "11", "20", "4", "50"}, {0, 16}, false,
         "Z:\\rec\\r00.avi|%s|4|50|0|"},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // r00's name (and Id) into the editor, then the selection wanted.
        ASSERT_TRUE(e.Select({0}));
        ASSERT_TRUE(e.Select(c.SelectedAtAdd));
        ASSERT_TRUE(TypeFields(main, c.Typed));
        const std::vector<std::string> typed = Boxes(main);
        const int rows = ListRowCount(listView);
        const FileStamp before = StampOf(e.run.ListPath());

        EXPECT_EQ("", PressAndTakeBox(e.run, Add, [&] { return ListRowCount(listView) == rows + 1; }));
        ASSERT_EQ(rows + 1, ListRowCount(listView));
        EXPECT_TRUE(WaitFor([&] { return !(StampOf(e.run.ListPath()) == before); }, 5000)) << "the list was not saved";
        EXPECT_EQ(c.SelectedAfter, SelectedRows(listView));
        EXPECT_TRUE(ListRowFocused(listView, rows));
        EXPECT_TRUE(RowInView(listView, rows));
        EXPECT_TRUE(WaitFor([&] { return Enabled(main, Change) == c.Loaded; }, 5000));
        EXPECT_EQ(c.Loaded, Enabled(main, Change));
        EXPECT_EQ(typed, Boxes(main));
    }
    // Two Adds within the same moment still give two Ids.
    const int rows = ListRowCount(listView);
    ASSERT_TRUE(Click(main, Add));
    ASSERT_TRUE(Click(main, Add));
    ASSERT_TRUE(WaitFor([&] { return ListRowCount(listView) == rows + 2; }, 10000));
    ASSERT_EQ(0, e.run.Exit());
    auto lines = Lines(e.run.List());
    ASSERT_EQ(19u, lines.size());
    EXPECT_NE(Split(lines[17], '|')[6], Split(lines[18], '|')[6]) << "two reservations share an Id";
    for (size_t i = 0; i < 2; ++i) {
        const AddCase& c = cases[i];
        const std::string& line = lines[15 + i];
        SCOPED_TRACE(line);
        SYSTEMTIME start = {};
        ASSERT_TRUE(LineStart(line, &start));
        char head[128];
        snprintf(head, sizeof head, c.Line,
                 ListTime((WORD)atoi(c.Typed.Year), (WORD)atoi(c.Typed.Month), (WORD)atoi(c.Typed.Day),
                          (WORD)atoi(c.Typed.Hour), (WORD)atoi(c.Typed.Minute)).c_str());
        EXPECT_EQ(0u, line.find(head));
        EXPECT_NE("10", Split(line, '|')[6]) << "the loaded row's Id was used again";
    }
}

// Change writes the editor over the row that was loaded, with no result (a
// finished Once shows "一回" again), and saves at once; the other rows stay.
// A Change the checks refuse changes nothing and writes nothing.
TEST(ProgramEditorIdle, ChangeWritesTheLoadedRowAndClearsItsResult) {
    EditorRun e("Z:\\rec\\done.avi|" + ListTime(2030, 12, 23, 7, 5) + "|5|30|8193|A1\r\n" +
                "Z:\\rec\\miss.avi|" + ListTime(2030, 12, 24, 20, 0) + "|0|60|32770|A2\r\n" +
                "Z:\\rec\\keep.avi|" + ListTime(2030, 12, 25, 6, 0) + "|0|6|2|A3\r\n");
    ASSERT_TRUE(e.started);
    HWND main = e.main;
    Cells cells = {
        {"Z:\\rec\\done.avi", "2030-12-23(月)07:05:-05", "07:35", " 30分", "一回/終了"},
        {"Z:\\rec\\miss.avi", "2030-12-24(火)20:00:-00", "21:00", " 60分", "毎日/未遂"},
        {"Z:\\rec\\keep.avi", "2030-12-25(水)06:00:-00", "06:06", "  6分", "毎日"},
    };
    ASSERT_TRUE(WaitFor([&] { return ListCells(e.List(), Columns) == cells; }, 5000));

    struct ChangeCase {
        int Row;
        Fields Typed;
        int Kind;
        std::string Message;
        std::vector<std::string> After;  // the row's cells; empty when refused
    };
    const ChangeCase cases[] = {
        {0, {"2030", "12", "26", "21", "15", "9", "45"}, 1, "",
         {"Z:\\rec\\done.avi", "2030-12-26(木)21:15:-09", "22:00", " 45分", "一回"}},
        // At 7:00, clear of keep.avi's 6:00 every day.
        {1, {"2031", "1", "6", "7", "0", "0", "15"}, 3, "",
         {"Z:\\rec\\miss.avi", "2031-01-06(月)07:00:-00", "07:15", " 15分", "月曜"}},
        {2, {"2030", "13", "25", "6", "0", "0", "6"}, 2, BadMonth, {}},
        {2, {"2030", "12", "24", "6", "0", "0", "6"}, 3, BadWeekday, {}},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.Row);
        ASSERT_TRUE(e.Select({c.Row}));
        ASSERT_TRUE(TypeFields(main, c.Typed));
        ASSERT_TRUE(ChooseKind(main, c.Kind));
        const FileStamp before = StampOf(e.run.ListPath());
        if (!c.After.empty()) cells[(size_t)c.Row] = c.After;
        // A refused Change is over when its box comes.
        EXPECT_EQ(c.Message, PressAndTakeBox(e.run, Change, [&] {
            return c.Message.empty() && ListCells(e.List(), Columns) == cells;
        }));
        EXPECT_EQ(cells, ListCells(e.List(), Columns));
        if (c.Message.empty())
            EXPECT_TRUE(WaitFor([&] { return !(StampOf(e.run.ListPath()) == before); }, 5000)) << "not saved";
        else
            EXPECT_TRUE(StampOf(e.run.ListPath()) == before) << "a refused Change wrote the list";
    }
    ASSERT_EQ(0, e.run.Exit());
    EXPECT_EQ("Z:\\rec\\done.avi|" + ListTime(2030, 12, 26, 21, 15) + "|9|45|1|A1\r\n" +
                  "Z:\\rec\\miss.avi|" + ListTime(2031, 1, 6, 7, 0) + "|0|15|3|A2\r\n" +
                  "Z:\\rec\\keep.avi|" + ListTime(2030, 12, 25, 6, 0) + "|0|6|2|A3\r\n",
              e.run.List());
}

// Delete takes every selected row but the one being recorded, with no
// question, and saves at once. The row left selected is then the editor's:
// the rows the editor may load are the list's, never a table record that
// has moved into another row's place.
TEST(ProgramEditorIdle, DeleteTakesTheSelectedRowsButTheOneBeingRecorded) {
    // b.avi is marked as being recorded, far ahead; old.avi lies in the past
    // and is marked missed by the recorder's first pass, which leaves b.avi's
    // mark alone.
    EditorRun e("Z:\\rec\\a.avi|" + ListTime(2030, 12, 24, 23, 30) + "|7|90|1|A1\r\n" +
                "Z:\\rec\\b.avi|" + ListTime(2030, 12, 23, 7, 5) + "|3|5|2049|A2\r\n" +
                "Z:\\rec\\c.avi|" + ListTime(2030, 12, 25, 6, 0) + "|0|6|2|A3\r\n" +
                "Z:\\rec\\d.avi|" + ListTime(2030, 12, 26, 6, 0) + "|0|7|1|A4\r\n" +
                "Z:\\rec\\old.avi|" + ListTime(2008, 2, 28, 15, 52) + "|0|30|1|A5\r\n");
    ASSERT_TRUE(e.started);
    HWND main = e.main;
    HWND list = e.List();
    ASSERT_TRUE(WaitFor([&] { return ListCell(list, 4, 4) == "一回/未遂"; }, 10000));
    ASSERT_EQ("一回/録画中", ListCell(list, 1, 4));

    ASSERT_TRUE(e.Select({0, 1, 2}));
    const FileStamp before = StampOf(e.run.ListPath());
    ASSERT_TRUE(Click(main, Delete));
    EXPECT_TRUE(WaitFor([&] { return ListRowCount(list) == 3; }, 5000));
    EXPECT_EQ((Cells{{"Z:\\rec\\b.avi", "一回/録画中"}, {"Z:\\rec\\d.avi", "一回"}, {"Z:\\rec\\old.avi", "一回/未遂"}}),
              [&] {
                  Cells shown;
                  for (int row = 0; row < ListRowCount(list); ++row)
                      shown.push_back({ListCell(list, row, 0), ListCell(list, row, 4)});
                  return shown;
              }());
    EXPECT_TRUE(WaitFor([&] { return !(StampOf(e.run.ListPath()) == before); }, 5000)) << "the list was not saved";
    EXPECT_EQ(std::vector<int>{0}, SelectedRows(list));
    EXPECT_TRUE(FindProcessWindow(e.run.Id(), "#32770", "Tarvolin") == nullptr) << "Delete asked something";

    const std::vector<std::string> b = {"Z:\\rec\\b.avi", "2030", "12", "23", "7", "5", "3", "5"};
    EXPECT_TRUE(WaitFor([&] { return Boxes(main) == b; }, 5000));
    EXPECT_EQ(b, Boxes(main));
    EXPECT_FALSE(Enabled(main, Year)) << "the editor holds a row that is not being recorded";
    // And Change acts on that row, now the first, not on the one after it.
    ASSERT_TRUE(Type(main, Length, "9"));
    const std::vector<std::string> d = {"Z:\\rec\\d.avi", "2030-12-26(木)06:00:-00", "06:07", "  7分", "一回"};
    EXPECT_EQ("", PressAndTakeBox(e.run, Change, [&] { return ListCell(list, 0, 3) == "  9分"; }));
    EXPECT_EQ("  9分", ListCell(list, 0, 3));
    EXPECT_EQ(d, ListCells(list, Columns)[1]);
    ASSERT_EQ(0, e.run.Exit());
    auto lines = Lines(e.run.List());
    ASSERT_EQ(3u, lines.size()) << e.run.List();
    EXPECT_EQ(0u, lines[0].find("Z:\\rec\\b.avi|" + ListTime(2030, 12, 23, 7, 5) + "|3|9|")) << lines[0];
    EXPECT_EQ("Z:\\rec\\d.avi|" + ListTime(2030, 12, 26, 6, 0) + "|0|7|1|A4", lines[1]);
    EXPECT_EQ("Z:\\rec\\old.avi|" + ListTime(2008, 2, 28, 15, 52) + "|0|30|32769|A5", lines[2]);
}

// Browse opens the common file dialog; what is chosen there becomes the
// file name (and Add stores it), a cancelled dialog leaves the name as it
// was even after something was typed into it.
TEST(ProgramEditorIdle, BrowseSetsTheFileNameAndCancelLeavesIt) {
    TempDir folder;
    const std::string old = folder.File("old.avi");
    TempDir::WriteAll(folder.File("plain.avi"), "");
    EditorRun e(old + "|" + ListTime(2030, 12, 24, 23, 30) + "|0|30|0|B1\r\n");
    ASSERT_TRUE(e.started);
    HWND main = e.main;
    ASSERT_TRUE(e.Select({0}));

    struct BrowseCase {
        const char* Typed;  // into the dialog's file-name box
        int Button;         // IDOK or IDCANCEL
        std::string Name;   // box 1301 afterwards
    };
    const BrowseCase cases[] = {
        {"other.avi", IDCANCEL, old},
        {"picked.avi", IDOK, folder.File("picked.avi")},
        {"plain", IDOK, folder.File("plain.avi")},  // the extension of the file there
        {"again.avi", IDCANCEL, folder.File("plain.avi")},
        {nullptr, IDOK, folder.File("picked.avi")},  // a full path typed
    };
    for (const BrowseCase& c : cases) {
        SCOPED_TRACE(c.Typed ? c.Typed : "full path");
        ASSERT_TRUE(Click(main, Browse));
        HWND dialog = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            return (dialog = FindProcessWindow(e.run.Id(), "#32770", "録画ファイル名入力")) != nullptr;
        }, 10000));
        HWND nameBox = GetDlgItem(dialog, 0x480);  // edt1
        ASSERT_TRUE(nameBox != nullptr);
        const std::string typed = c.Typed ? c.Typed : folder.File("picked.avi");
        ASSERT_EQ(TRUE, SendTo(nameBox, WM_SETTEXT, 0, (LPARAM)typed.c_str()));
        PostMessageA(dialog, WM_COMMAND, c.Button, 0);
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 10000));
        EXPECT_TRUE(WaitFor([&] { return ControlText(main, FileName) == c.Name; }, 5000));
        EXPECT_EQ(c.Name, ControlText(main, FileName));
    }

    ASSERT_TRUE(TypeFields(main, {"2030", "12", "24", "10", "0", "0", "30"}));
    EXPECT_EQ("", PressAndTakeBox(e.run, Add, [&] { return ListRowCount(e.List()) == 2; }));
    ASSERT_EQ(2, ListRowCount(e.List()));
    EXPECT_EQ(folder.File("picked.avi"), ListCell(e.List(), 1, 0));
    ASSERT_EQ(0, e.run.Exit());
    auto lines = Lines(e.run.List());
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(0u, lines[1].find(folder.File("picked.avi") + "|")) << lines[1];
}

// A path longer than a reservation holds (259 bytes) is refused with a
// message, never cut into the name of some other file.
TEST(ProgramEditorIdle, BrowseRefusesAPathLongerThanAReservationHolds) {
    TempDir folder;
    const std::string deep = folder.File(std::string(200, 'd'));
    ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr));
    const std::string old = folder.File("old.avi");
    EditorRun e(old + "|" + ListTime(2030, 12, 24, 23, 30) + "|0|30|0|B1\r\n");
    ASSERT_TRUE(e.started);
    HWND main = e.main;
    ASSERT_TRUE(e.Select({0}));
    ASSERT_TRUE(Click(main, Browse));
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        return (dialog = FindProcessWindow(e.run.Id(), "#32770", "録画ファイル名入力")) != nullptr;
    }, 10000));
    const std::string typed = deep + "\\" + std::string(60, 'n') + ".avi";
    ASSERT_GT(typed.size(), 259u);
    ASSERT_EQ(TRUE, SendTo(GetDlgItem(dialog, 0x480), WM_SETTEXT, 0, (LPARAM)typed.c_str()));
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_EQ("録画ファイル名が長すぎます.\n", TakeBox(e.run, 10000));
    if (IsWindow(dialog)) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 10000));
    EXPECT_EQ(old, ControlText(main, FileName));
    ASSERT_EQ(0, e.run.Exit());
}

// A recording against the capture simulator: the editor's Change of the
// reservation being recorded changes its length alone, and the recording
// ends at the new end.
class ProgramEditorRecording : public RecordingProgramTest {};

uint64_t LocalNowTicks() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    FILETIME time;
    SystemTimeToFileTime(&now, &time);
    return FileTimeTicks(time);
}

TEST_F(ProgramEditorRecording, ChangeOfTheRecordingMovesItsEndAndNothingElse) {
    const std::string start = ListTimeFromNow(-10);
    const std::string name = run.Dir.File("rec.avi");
    run.WriteList(name + "|" + start + "|0|10|1|7\r\n");
    std::vector<std::string> startPieces = Split(start, '|');
    const uint64_t startTicks = ((uint64_t)strtoul(startPieces[0].c_str(), nullptr, 16) << 32) |
                                strtoul(startPieces[1].c_str(), nullptr, 16);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    HWND main = run.Main();
    HWND list = GetDlgItem(main, ListId);
    ASSERT_TRUE(WaitFor([&] { return Row(4) == "一回/録画中"; }, 30000)) << Row(4);

    ASSERT_TRUE(SelectListRow(list, 0, true));
    ASSERT_TRUE(WaitFor([&] { return Enabled(main, Change) && ControlText(main, FileName) == name; }, 5000));
    EXPECT_FALSE(Enabled(main, Year));
    EXPECT_TRUE(Enabled(main, Length));
    const std::string startCell = Row(1);

    // The locked fields get other values all the same; only the length counts.
    ASSERT_TRUE(TypeFields(main, {"2031", "1", "6", "6", "0", "9", "1"}));
    ASSERT_TRUE(ChooseKind(main, 3));
    EXPECT_EQ("", PressAndTakeBox(run, Change, [&] { return Row(3) == "  1分"; }));
    EXPECT_EQ("  1分", Row(3));
    EXPECT_EQ(startCell, Row(1));
    EXPECT_EQ(name, Row(0));
    EXPECT_EQ("一回/録画中", Row(4));

    EXPECT_TRUE(WaitFor([&] { return Row(4) == "一回/中断"; }, 120000)) << Row(4);
    const uint64_t endedAt = LocalNowTicks();
    EXPECT_GE(endedAt + TicksPerSecond, startTicks + TicksPerMinute) << "ended before the new end";
    EXPECT_LE(endedAt, startTicks + TicksPerMinute + 30 * TicksPerSecond) << "ended long after the new end";
    ASSERT_EQ(0, run.Exit());
    EXPECT_EQ(name + "|" + start + "|0|1|16385|7\r\n", run.List());
    auto log = run.LogTexts();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(run.Dir.File("rec_000.avi") + " 録画終了", log.back());
}

}  // namespace
