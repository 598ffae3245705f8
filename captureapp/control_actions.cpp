/*
 * Acts on other windows' controls through window messages, each time on a control freshly looked
 * up with FindControl. Clicks are posted and not waited for, while list queries and selections are
 * sent and their answers used. SelectItemByText looks at the class of the control it found and
 * hands over to the list-view, combo-box or list-box helper. SetCaptureFileName repeats one
 * write-and-read-back attempt, whose three-way outcome decides between success, another try and
 * giving up.
 */
#include "captureapp/control_actions.h"

#include <stdlib.h>
#include <string.h>

#include "captureapp/capture_app_messages.h"
#include "captureapp/capture_app_text.h"
#include "captureapp/text_match.h"
#include "captureapp/window_search.h"
#include "recorder/capture_app_controls.h"
#include "recorder/capture_app_state.h"

namespace {

const DWORD TypingPauseMs = 50;
const DWORD FileNameRetryMs = 10;
// Repeat count 1 and scan code 1; the key-up form also has the previous-state
// and transition bits.
const LPARAM KeyDownFlags = 0x00010001;
const LPARAM KeyUpFlags = (LPARAM)0xC0010001u;

// The list messages of one control kind.
struct ListMessages {
    UINT GetCount;
    UINT GetTextLength;
    UINT GetText;
    UINT SetSelection;
};
// Both kinds take the same parameters and answer -1 on error, so FindItem can serve either from
// its table.
const ListMessages ComboMessages = {CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_SETCURSEL};
const ListMessages ListBoxMessages = {LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT, LB_SETCURSEL};

void PostKey(HWND control, WPARAM key) {
    PostMessageA(control, WM_KEYDOWN, key, KeyDownFlags);
    PostMessageA(control, WM_KEYUP, key, KeyUpFlags);
}

// Clicks the control, goes to the first item with Home, then types the text so that the list
// view's own type-ahead search moves the selection. The pauses alone take (characters + 2) * 50
// ms: 600 ms for ten bytes.
BOOL TypeIntoListView(HWND parent, HWND control, const char* loweredClass, const char* text, int flags) {
    ClickControl(parent, loweredClass, nullptr, (uint32_t)GetDlgCtrlID(control), 0, 0);
    Sleep(TypingPauseMs);
    PostKey(control, VK_HOME);
    Sleep(TypingPauseMs);
    for (const char* c = text; *c; ++c) {
        // The BYTE cast keeps bytes from 0x80 up from being sign-extended: 0x83 must arrive as
        // 0x83, not 0xFFFFFF83.
        SendMessageA(control, WM_CHAR, (WPARAM)(BYTE)*c, 0);
        Sleep(TypingPauseMs);
    }
    if (flags & SelectNotify) PostKey(control, VK_RETURN);
    return TRUE;
}

// The first item that matches the lower-cased needle, or -1. Items whose text
// would not fit the buffer are passed over: CB_GETLBTEXT and LB_GETTEXT take
// no buffer size, so the length is asked first.
int FindItem(HWND control, const ListMessages* messages, const char* needle, int flags) {
    // An error answer is -1, so the loop does not run and the result is "not found".
    LRESULT count = SendMessageA(control, messages->GetCount, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        LRESULT length = SendMessageA(control, messages->GetTextLength, (WPARAM)i, 0);
        // A length of 511 still fits with its terminator; 512 does not. Empty items and error
        // answers are skipped here too.
        if (length <= 0 || length >= SearchTextSize) continue;
        char item[SearchTextSize];
        LRESULT read = SendMessageA(control, messages->GetText, (WPARAM)i, (LPARAM)item);
        // The answer is used as an index below, so it is checked again rather than trusting the
        // earlier length.
        if (read <= 0 || read >= SearchTextSize) continue;
        item[read] = '\0';
        if (flags & SelectExact) {
            // LowerAndEquals folds the item itself; ContainsBytes does not, hence the CharLowerA
            // in the other branch.
            if (LowerAndEquals(item, needle)) return (int)i;
        } else {
            CharLowerA(item);
            if (ContainsBytes(item, needle)) return (int)i;
        }
    }
    return -1;
}

// Needed because CB_SETCURSEL by itself makes a combo box send its parent no CBN_SELCHANGE.
void NotifyParent(HWND control, int id, WORD code) {
    SendMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(id, code), (LPARAM)control);
}

// The selection is set between the two groups of notifications, so a parent that reads it on
// CBN_SELCHANGE finds the new item.
BOOL SelectInCombo(HWND control, int id, const char* needle, int flags) {
    int index = FindItem(control, &ComboMessages, needle, flags);
    if (index < 0) return FALSE;
    if (flags & SelectNotify) {
        NotifyParent(control, id, CBN_SETFOCUS);
        NotifyParent(control, id, CBN_DROPDOWN);
    }
    if (SendMessageA(control, CB_SETCURSEL, (WPARAM)index, 0) == CB_ERR) return FALSE;
    if (flags & SelectNotify) {
        NotifyParent(control, id, CBN_SELENDOK);
        NotifyParent(control, id, CBN_SELCHANGE);
        NotifyParent(control, id, CBN_CLOSEUP);
    }
    return TRUE;
}

// Only SelectExact matters here; a list box gets no notifications.
BOOL SelectInListBox(HWND control, const char* needle, int flags) {
    int index = FindItem(control, &ListBoxMessages, needle, flags);
    if (index < 0) return FALSE;
    return SendMessageA(control, LB_SETCURSEL, (WPARAM)index, 0) != LB_ERR;
}

// Only FileNameNotYet leads to another attempt; the other two end SetCaptureFileName's loop.
enum FileNameOutcome { FileNameEntered, FileNameNotYet, FileNameHung };

// A send that failed on a box that still exists timed out or hit a hung
// CaptureApp; one that vanished meanwhile may come back.
FileNameOutcome SendFailure(HWND box) {
    return IsWindow(box) ? FileNameHung : FileNameNotYet;
}

FileNameOutcome TryEnterFileName(const char* text, size_t length) {
    HWND box = FindControl(CaptureAppWindow, FileNameBox.ClassName, nullptr,
                           ControlId(&FileNameBox, CaptureAppLayout), 0, 0, TRUE);
    if (!box) return FileNameNotYet;
    LRESULT set = 0;
    if (!WriteCaptureAppText(box, text, &set)) return SendFailure(box);
    // Delivered, but the box answered zero: it refused the text, which may pass.
    if (!set) return FileNameNotYet;
    // Room for one byte more than written, but the box is told length + 1,
    // so a longer text comes back cut to what was written.
    char* readBack = (char*)calloc(length + 2, 1);
    if (!readBack) return FileNameNotYet;
    FileNameOutcome outcome = FileNameNotYet;
    if (ReadCaptureAppText(box, SentText, readBack, (int)(length + 1)) < 0) {
        outcome = SendFailure(box);
    } else if (strcmp(readBack, text) == 0) {
        outcome = FileNameEntered;
    }
    free(readBack);
    return outcome;
}

}  // namespace

BOOL(WINAPI* PostToControl)(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) = PostMessageA;

BOOL ClickControl(HWND parent, const char* classText, const char* windowText, uint32_t selector, int x,
                  int y) {
    int id = 0;
    int pointX = 0;
    int pointY = 0;
    // For example, ControlPointSelector(10, 20) gives 0x8014000A: the low half is 10, and 0x8014
    // without the flag bit is 20.
    if (selector & ControlSelectorPoint) {
        pointX = (int)(selector & 0xFFFF);
        pointY = (int)((selector >> 16) & 0x7FFF);
    } else {
        id = (int)selector;
    }
    HWND control = FindControl(parent, classText, windowText, id, pointX, pointY, TRUE);
    if (!control) return FALSE;
    LPARAM position = MAKELPARAM(x & 0xFFFF, y & 0xFFFF);
    // A refused button-down was no click; the button-up is not sent after it.
    if (!PostToControl(control, WM_LBUTTONDOWN, MK_LBUTTON, position)) return FALSE;
    PostToControl(control, WM_LBUTTONUP, 0, position);
    return TRUE;
}

BOOL SelectItemByText(HWND parent, const char* classText, const char* windowText, int id, const char* text,
                      int flags) {
    HWND control = FindControl(parent, classText, windowText, id, 0, 0, TRUE);
    if (!control) return FALSE;
    char needle[SearchTextSize];
    // Checked before the class is known, so an overlong text fails for a list view too, although
    // that one is typed from the original text.
    if (!CopyLoweredNeedle(needle, text)) return FALSE;
    char className[SearchTextSize];
    if (GetClassNameA(control, className, sizeof className) <= 0) return FALSE;
    CharLowerA(className);
    // Substrings are enough: "syslistview32" contains "listview". A class with neither word is
    // treated as a list box.
    if (ContainsBytes(className, "listview")) {
        return TypeIntoListView(parent, control, className, text, flags);
    }
    if (ContainsBytes(className, "combo")) return SelectInCombo(control, id, needle, flags);
    return SelectInListBox(control, needle, flags);
}

// The pauses of a full run add up to 10 seconds, besides the time the attempts themselves take.
BOOL SetCaptureFileName(const char* text) {
    size_t length = strlen(text);
    for (int attempt = 0; attempt < SetFileNameAttempts; ++attempt) {
        FileNameOutcome outcome = TryEnterFileName(text, length);
        if (outcome == FileNameEntered) return TRUE;
        if (outcome == FileNameHung) return FALSE;
        Sleep(FileNameRetryMs);
    }
    return FALSE;
}
