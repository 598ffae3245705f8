/*
 * Finds another process's windows, reads their texts, list cells, tooltips and combo items, and
 * feeds them clicks and commands. Queries go through Send or SendMessageTimeoutW, so a window that
 * doesn't answer costs a bounded wait and yields -1 or "<unreadable>". List-view, header and
 * tooltip messages that carry a pointer need it to be valid in the window's own process:
 * RemoteBuffer allocates there, a record is written in, the message is sent with the remote
 * address, and the result is read back. Clicks and menu commands are posted, so a caller must wait
 * for their effect, for instance with WaitFor.
 */
#include "tests/program/program_driver.h"

#include <commctrl.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "recorder/status_line.h"

namespace {

// The limit holds for one message, not for a whole query: ListCells on 3 rows of 4 columns sends
// 13 messages and could wait 65 seconds on a hung list.
const UINT SendTimeoutMs = 5000;
const UINT WM_TRAYNOTIFY_ = 0x7FFE;

// Texts are read as UTF-16 and turned into code page 932 here: the bytes the
// program meant, whatever code page this process or the shell runs in. An
// ANSI read would be converted with the code page of whichever process
// answers it, and one that answers in 1252 hands back a garbled program's
// own bytes unchanged.
std::string From932(const WCHAR* text) {
    // Code page 932 takes at most two bytes for a UTF-16 unit, so the 399 units MatchWindow can
    // read need 798 bytes at most and fit.
    char bytes[1024] = "";
    WideCharToMultiByte(932, 0, text, -1, bytes, sizeof bytes, nullptr, nullptr);
    // A conversion that runs out of room need not leave a terminator, and the return below reads
    // up to one.
    bytes[sizeof bytes - 1] = '\0';
    return bytes;
}

// Both the question and the answer of one EnumWindows pass. Found must start as null, since
// MatchWindow writes it only on a match.
struct Search {
    DWORD Process;
    const char* Class;
    const char* Caption;
    bool MainOnly;
    HWND Found;
};

// Returning TRUE goes on to the next top-level window and FALSE ends the pass, so the first match
// wins. The cheap tests on process and class come before the caption is read.
BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
    Search* search = (Search*)param;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->Process) return TRUE;
    char className[64] = "";
    GetClassNameA(window, className, sizeof className);
    if (strcmp(className, search->Class) != 0) return TRUE;
    WCHAR wide[400] = L"";
    // For a window of another process this takes the caption the system keeps and sends no
    // message, so a hung program can't stall the search.
    GetWindowTextW(window, wide, sizeof wide / sizeof wide[0]);
    const std::string title = From932(wide);
    // The title is compared as a prefix, so whatever follows it in the caption doesn't matter. A
    // caption shorter than the title compares unequal.
    bool isMain = strcmp(className, "#32770") == 0 && title.compare(0, strlen(ProgramTitle), ProgramTitle) == 0;
    if (search->MainOnly) {
        if (!isMain) return TRUE;
    } else {
        // Main is left out here because its class is the common dialog class: a search for
        // "#32770" would otherwise return it instead of the dialog that was asked for. Visibility
        // is required only in this branch, so a hidden main window is still found.
        if (isMain || !IsWindowVisible(window)) return TRUE;
        if (search->Caption && title != search->Caption) return TRUE;
    }
    search->Found = window;
    return FALSE;
}

// A block of the target process's memory, freed when it goes out of scope.
class RemoteBuffer {
public:
    RemoteBuffer(HWND window, SIZE_T size) : size_(size) {
        DWORD id = 0;
        GetWindowThreadProcessId(window, &id);
        process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, id);
        // Stays null when the process can't be opened or the allocation fails; Ok() reports both.
        // Fresh pages are zeroed.
        if (process_) address_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
    }
    ~RemoteBuffer() {
        // The block has to go before the handle it is freed through. MEM_RELEASE demands a size of
        // 0 and frees the whole allocation.
        if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
        if (process_) CloseHandle(process_);
    }
    bool Ok() const { return address_ != nullptr; }
    // An address in the target process: fit to be put in a message or a record, never to be
    // dereferenced here.
    char* At(SIZE_T offset) const { return (char*)address_ + offset; }
    bool Write(SIZE_T offset, const void* data, SIZE_T size) {
        SIZE_T done = 0;
        // Succeeds only if the range lies inside the block and all of it was copied; a partial
        // copy counts as failure.
        return offset + size <= size_ && WriteProcessMemory(process_, At(offset), data, size, &done) && done == size;
    }
    bool Read(SIZE_T offset, void* data, SIZE_T size) {
        SIZE_T done = 0;
        return offset + size <= size_ && ReadProcessMemory(process_, At(offset), data, size, &done) && done == size;
    }

private:
    HANDLE process_ = nullptr;
    void* address_ = nullptr;
    SIZE_T size_;
};

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR answer = 0;
    // A timeout gives -1, the same value as LB_ERR-style answers, so callers can't tell the two
    // apart. As a count, -1 makes the loops below run zero times.
    if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, SendTimeoutMs, &answer)) return -1;
    return (LRESULT)answer;
}

}  // namespace

bool WaitFor(const std::function<bool()>& pred, DWORD timeoutMs) {
    // The unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
    for (DWORD start = GetTickCount();; Sleep(20)) {
        if (pred()) return true;
        // One last look after the deadline, for a condition that came true during the final sleep.
        // With a timeout of 0, pred may thus run twice.
        if (GetTickCount() - start >= timeoutMs) return pred();
    }
}

HWND FindMainWindow(DWORD processId) {
    Search search = {processId, "#32770", nullptr, true, nullptr};
    EnumWindows(MatchWindow, (LPARAM)&search);
    return search.Found;
}

HWND FindProcessWindow(DWORD processId, const char* className, const char* caption) {
    Search search = {processId, className, caption, false, nullptr};
    EnumWindows(MatchWindow, (LPARAM)&search);
    return search.Found;
}

std::string WindowText(HWND window) {
    WCHAR text[1024] = L"";
    DWORD_PTR length = 0;
    // Sent explicitly because GetWindowText doesn't fetch the text of a control in another
    // process. The system carries WM_GETTEXT's buffer across, so a local array will do.
    if (!SendMessageTimeoutW(window, WM_GETTEXT, sizeof text / sizeof text[0], (LPARAM)text, SMTO_NORMAL,
                             SendTimeoutMs, &length))
        return "<unreadable>";
    text[sizeof text / sizeof text[0] - 1] = 0;
    return From932(text);
}

std::string ControlText(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }

int ListRowCount(HWND list) { return (int)Send(list, LVM_GETITEMCOUNT, 0, 0); }

std::string ListCell(HWND list, int row, int column) {
    const SIZE_T textSize = 512;
    // One block holds the record and, right behind it, the text that pszText points to. The record
    // has this process's layout, so the list must belong to a process of the same bitness.
    RemoteBuffer remote(list, sizeof(LVITEMA) + textSize);
    if (!remote.Ok()) return "<unreadable>";
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = remote.At(sizeof item);
    item.cchTextMax = (int)textSize;
    char text[textSize] = "";
    // Writing the terminator first makes the text empty if the control writes nothing.
    if (!remote.Write(0, &item, sizeof item) || !remote.Write(sizeof item, text, 1)) return "<unreadable>";
    LRESULT length = Send(list, LVM_GETITEMTEXTA, (WPARAM)row, (LPARAM)remote.At(0));
    if (length < 0 || !remote.Read(sizeof item, text, textSize)) return "<unreadable>";
    text[textSize - 1] = '\0';
    return text;
}

std::string ShownListCell(HWND list, int row, int column) {
    const SIZE_T textSize = 512;
    RemoteBuffer remote(list, sizeof(LVITEMW) + textSize * sizeof(WCHAR));
    if (!remote.Ok()) return "<unreadable>";
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = (LPWSTR)remote.At(sizeof item);
    item.cchTextMax = (int)textSize;
    WCHAR text[textSize] = L"";
    if (!remote.Write(0, &item, sizeof item) || !remote.Write(sizeof item, text, sizeof text[0]))
        return "<unreadable>";
    LRESULT length = Send(list, LVM_GETITEMTEXTW, (WPARAM)row, (LPARAM)remote.At(0));
    if (length < 0 || !remote.Read(sizeof item, text, sizeof text)) return "<unreadable>";
    text[textSize - 1] = 0;
    return From932(text);
}

std::vector<std::vector<std::string>> ListCells(HWND list, int columns, bool shown) {
    std::vector<std::vector<std::string>> rows;
    int count = ListRowCount(list);
    for (int row = 0; row < count; ++row) {
        rows.emplace_back();
        for (int column = 0; column < columns; ++column)
            rows.back().push_back(shown ? ShownListCell(list, row, column) : ListCell(list, row, column));
    }
    return rows;
}

bool ListRowSelected(HWND list, int row) {
    return (Send(list, LVM_GETITEMSTATE, (WPARAM)row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
}

bool SelectListRow(HWND list, int row, bool selected) {
    RemoteBuffer remote(list, sizeof(LVITEMA));
    LVITEMA item = {};
    // The mask confines the change to the selected bit; focus and other state stay as they were.
    item.stateMask = LVIS_SELECTED;
    item.state = selected ? LVIS_SELECTED : 0;
    return remote.Ok() && remote.Write(0, &item, sizeof item) &&
           Send(list, LVM_SETITEMSTATE, (WPARAM)row, (LPARAM)remote.At(0)) > 0;
}

bool ClickListHeader(HWND list, int column) {
    HWND header = (HWND)Send(list, LVM_GETHEADER, 0, 0);
    RemoteBuffer remote(list, sizeof(RECT));
    RECT rect = {};
    if (!header || !remote.Ok() || Send(header, HDM_GETITEMRECT, (WPARAM)column, (LPARAM)remote.At(0)) <= 0 ||
        !remote.Read(0, &rect, sizeof rect))
        return false;
    // Middle of the heading in the header's client coordinates, as mouse messages expect: left
    // 100, right 180, top 0, bottom 20 gives (140, 10).
    LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    PostMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(header, WM_LBUTTONUP, 0, at);
    return true;
}

std::vector<std::string> ListColumnTitles(HWND list, int columns) {
    std::vector<std::string> titles;
    HWND header = (HWND)Send(list, LVM_GETHEADER, 0, 0);
    const SIZE_T textSize = 256;
    RemoteBuffer remote(list, sizeof(HDITEMW) + textSize * sizeof(WCHAR));
    for (int column = 0; column < columns; ++column) {
        HDITEMW item = {};
        item.mask = HDI_TEXT;
        item.pszText = (LPWSTR)remote.At(sizeof item);
        item.cchTextMax = (int)textSize;
        WCHAR text[textSize] = L"";
        if (!remote.Ok() || !remote.Write(0, &item, sizeof item) ||
            Send(header, HDM_GETITEMW, (WPARAM)column, (LPARAM)remote.At(0)) <= 0 ||
            !remote.Read(sizeof item, text, sizeof text)) {
            // A placeholder keeps each title at the index of its column.
            titles.push_back("<unreadable>");
            continue;
        }
        text[textSize - 1] = 0;
        titles.push_back(From932(text));
    }
    return titles;
}

int ListColumnWidth(HWND list, int column) {
    LRESULT width = Send(list, LVM_GETCOLUMNWIDTH, (WPARAM)column, 0);
    // A width of 0 also becomes -1, as 0 is what the control answers on failure.
    return width > 0 ? (int)width : -1;
}

int ListStringWidth(HWND list, const std::string& text) {
    RemoteBuffer remote(list, text.size() + 1);
    if (!remote.Ok() || !remote.Write(0, text.c_str(), text.size() + 1)) return -1;
    LRESULT width = Send(list, LVM_GETSTRINGWIDTHA, 0, (LPARAM)remote.At(0));
    return width > 0 ? (int)width : -1;
}

bool IsProgramTip(const std::string& tip) {
    return tip.compare(0, strlen(ProgramTitle), ProgramTitle) == 0 ||
           tip.compare(0, strlen(SpaceWarningHead), SpaceWarningHead) == 0;
}

namespace {

// TOOLINFOW as a 64-bit process lays it out: handles and pointers of eight
// bytes. A 64-bit tooltip control refuses the 32-bit record as too short.
struct ToolInfo64 {
    UINT cbSize;
    UINT uFlags;
    UINT64 hwnd;
    UINT64 uId;
    RECT rect;
    UINT64 hinst;
    UINT64 lpszText;
    UINT64 lParam;
    UINT64 lpReserved;
};
// Two UINTs take 8 bytes, hwnd and uId bring it to 24, rect to 40 and hinst to 48, where lpszText
// starts; three more eight-byte fields end at 72.
static_assert(sizeof(ToolInfo64) == 72 && offsetof(ToolInfo64, lpszText) == 48, "the 64-bit TOOLINFOW layout");

void SetToolText(TOOLINFOW* info, char* text) { info->lpszText = (LPWSTR)text; }
// Going through UINT_PTR zero-extends the address. A direct cast from a 32-bit pointer may
// sign-extend, turning 0x80001000 into 0xFFFFFFFF80001000.
void SetToolText(ToolInfo64* info, char* text) { info->lpszText = (UINT64)(UINT_PTR)text; }

// Whether the process runs as 64-bit code: a process that is not WOW64
// while this one is. (This driver is 32-bit code; on 32-bit Windows no
// process is WOW64.)
bool Is64BitProcess(DWORD processId) {
    BOOL self = FALSE;
    // If this process isn't WOW64, false leads TrayTips to the plain TOOLINFOW, which then has
    // this process's native layout.
    if (!IsWow64Process(GetCurrentProcess(), &self) || !self) return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId);
    if (!process) return false;
    BOOL other = TRUE;
    BOOL asked = IsWow64Process(process, &other);
    CloseHandle(process);
    return asked && !other;
}

// The texts of every tool of one tooltip window, read with the shell's
// record layout (Info) through a buffer in the shell's memory. They are read
// as UTF-16, what the shell shows, and turned into code page 932 here: an
// ANSI read would be converted with the shell's code page.
template <typename Info>
void AppendToolTexts(HWND tip, std::vector<std::string>* tips) {
    LRESULT count = Send(tip, TTM_GETTOOLCOUNT, 0, 0);
    // The control copies a tool's text without a length; a tray tip is far shorter.
    const SIZE_T textSize = 1024;
    RemoteBuffer remote(tip, sizeof(Info) + textSize * sizeof(WCHAR));
    for (LRESULT i = 0; i < count && remote.Ok(); ++i) {
        Info info = {};
        // The control judges the record's layout by this size, so Info must match the bitness of
        // the shell.
        info.cbSize = sizeof info;
        SetToolText(&info, remote.At(sizeof info));
        WCHAR text[textSize] = L"";
        if (!remote.Write(0, &info, sizeof info) || !remote.Write(sizeof info, text, sizeof text[0])) break;
        // A tool that can't be read is skipped without a placeholder, so positions in tips need
        // not match tool indexes.
        if (Send(tip, TTM_ENUMTOOLSW, (WPARAM)i, (LPARAM)remote.At(0)) <= 0) continue;
        if (!remote.Read(sizeof info, text, sizeof text)) continue;
        text[textSize - 1] = 0;
        tips->push_back(From932(text));
    }
}

}  // namespace

std::vector<std::string> TrayTips(void) {
    std::vector<std::string> tips;
    HWND tray = FindWindowA("Shell_TrayWnd", nullptr);
    DWORD shell = 0;
    if (!tray || !GetWindowThreadProcessId(tray, &shell)) return tips;
    const bool wide = Is64BitProcess(shell);
    for (HWND tip = FindWindowExA(nullptr, nullptr, TOOLTIPS_CLASSA, nullptr); tip;
         tip = FindWindowExA(nullptr, tip, TOOLTIPS_CLASSA, nullptr)) {
        DWORD process = 0;
        GetWindowThreadProcessId(tip, &process);
        // Other programs have tooltip windows of this class too; only the shell's carry tray tips,
        // and only its bitness was determined.
        if (process != shell) continue;
        if (wide)
            AppendToolTexts<ToolInfo64>(tip, &tips);
        else
            AppendToolTexts<TOOLINFOW>(tip, &tips);
    }
    return tips;
}

int TrayIconWindowCount(void) {
    int count = 0;
    for (HWND tray = FindWindowExA(nullptr, nullptr, "__winex11_standalone_tray", nullptr); tray;
         tray = FindWindowExA(nullptr, tray, "__winex11_standalone_tray", nullptr))
        for (HWND icon = FindWindowExA(tray, nullptr, "__winex11_tray_icon", nullptr); icon;
             icon = FindWindowExA(tray, icon, "__winex11_tray_icon", nullptr))
            ++count;
    return count;
}

// CB_GETLBTEXT is one of the messages the system carries across processes
// itself, so a buffer of this process is the one to give; Wine carries it
// as UTF-16 whatever the call, so it is asked for as such.
std::vector<std::string> ComboItems(HWND combo) {
    std::vector<std::string> items;
    LRESULT count = Send(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        WCHAR wide[512] = L"";
        DWORD_PTR length = 0;
        // CB_GETLBTEXT takes no buffer size, so the length is asked first. At most 511 units fit
        // beside the terminator; CB_ERR, seen as unsigned, is huge and is turned away by the same
        // test.
        if (!SendMessageTimeoutW(combo, CB_GETLBTEXTLEN, (WPARAM)i, 0, SMTO_NORMAL, SendTimeoutMs, &length) ||
            length >= sizeof wide / sizeof wide[0] ||
            !SendMessageTimeoutW(combo, CB_GETLBTEXT, (WPARAM)i, (LPARAM)wide, SMTO_NORMAL, SendTimeoutMs, &length)) {
            items.push_back("<unreadable>");
            continue;
        }
        wide[sizeof wide / sizeof wide[0] - 1] = 0;
        items.push_back(From932(wide));
    }
    return items;
}

// -1 means no selection or no answer.
int ComboSelection(HWND combo) { return (int)Send(combo, CB_GETCURSEL, 0, 0); }

HWND FindOpenMenu(DWORD processId) { return FindProcessWindow(processId, "#32768"); }

// Posted, because a handler that opens a popup menu doesn't return until the menu closes, and a
// sent message would wait for that.
void SendTrayClick(HWND main, UINT mouseMessage) { PostMessageA(main, WM_TRAYNOTIFY_, 1, (LPARAM)mouseMessage); }

// A WORD id leaves the high word of wParam 0, which with a zero lParam marks the command as coming
// from a menu.
void PostMenuCommand(HWND main, WORD id) { PostMessageA(main, WM_COMMAND, id, 0); }
