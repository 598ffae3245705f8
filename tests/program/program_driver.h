// Driving the real Tarvolin.exe from outside, as a user would: its windows
// found by process, texts and list cells read across the process boundary,
// the tray callback and menu commands sent the way the shell and the menu
// send them. Used by the whole-program tests and by the demo's driver.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Polls pred every 20 ms until it holds or timeoutMs have passed.
bool WaitFor(const std::function<bool()>& pred, DWORD timeoutMs);

// MainWindow of the process: its "#32770" top-level window whose caption
// begins with the program's title; null when there is none (yet).
HWND FindMainWindow(DWORD processId);
// The visible top-level window of the process with this class (and caption,
// when one is given), other than MainWindow; null when there is none.
HWND FindProcessWindow(DWORD processId, const char* className, const char* caption = nullptr);

// A window's text, asked of the window itself (WM_GETTEXT, bounded).
std::string WindowText(HWND window);
// The text of control id of a dialog.
std::string ControlText(HWND dialog, int id);

// Texts other than list cells are read as UTF-16 and turned into code page
// 932: the bytes of what the window shows, whatever this process's code page.

// List-view rows and cells of another process (through a buffer in the
// target's memory). An unreadable cell gives "<unreadable>". ListCell asks
// in ANSI and gets the bytes the program supplied, as they are;
// ShownListCell asks in UTF-16 and gives what the cell shows, in 932 (bytes
// that are no 932 text come back as the characters drawn for them).
int ListRowCount(HWND list);
std::string ListCell(HWND list, int row, int column);
std::string ShownListCell(HWND list, int row, int column);
std::vector<std::vector<std::string>> ListCells(HWND list, int columns, bool shown = false);
bool ListRowSelected(HWND list, int row);
// Sets the selected state of a row (row -1: every row), as a click would.
bool SelectListRow(HWND list, int row, bool selected);
// A click on a column heading, as the mouse makes it (posted to the header).
bool ClickListHeader(HWND list, int column);
// The column headings, through the list's header control.
std::vector<std::string> ListColumnTitles(HWND list, int columns);
// A column's width, and the width of text in the list's own font
// (LVM_GETSTRINGWIDTHA, the text placed in the target's memory); -1 when
// they cannot be read.
int ListColumnWidth(HWND list, int column);
int ListStringWidth(HWND list, const std::string& text);

// The tips of the tray icons as the shell shows them (the tools of the
// shell's tooltip windows), of every program.
std::vector<std::string> TrayTips(void);
// Whether a tip is the program's: its status line, or the free-space warning
// that leads it.
bool IsProgramTip(const std::string& tip);
inline constexpr char SpaceWarningHead[] = "空き容量不足 (空き ";
// The icon windows in Wine's stand-alone tray (one per icon of any program).
int TrayIconWindowCount(void);

// The item texts of another process's combo box, and its selected index.
std::vector<std::string> ComboItems(HWND combo);
int ComboSelection(HWND combo);

// The popup menu that the tray click opened (class "#32768"), or null.
HWND FindOpenMenu(DWORD processId);

// The tray icon's mouse message as the shell sends it.
void SendTrayClick(HWND main, UINT mouseMessage);
void PostMenuCommand(HWND main, WORD id);
