// Acting on other windows' controls the way a user would: clicks, choosing a
// list item, filling in CaptureApp's file-name box. Every action finds its
// control anew (visible controls only) and keeps nothing between calls.
#pragma once
#include <stdint.h>
#include <windows.h>

// ClickControl's selector: a control id, or with the top bit set a point whose
// x (bits 0-15) and y (bits 16-30) are offsets from the parent's window
// rectangle's left and top edges; a point selector tests no id.
const uint32_t ControlSelectorPoint = 0x80000000u;
inline uint32_t ControlPointSelector(int x, int y) {
    return ControlSelectorPoint | ((uint32_t)(y & 0x7FFF) << 16) | (uint32_t)(x & 0xFFFF);
}

// SelectItemByText's flags.
const int SelectNotify = 1;  // look like the user's choice: notifications and keys
const int SelectExact = 2;   // whole item texts (ignoring case) instead of a part

// The platform's PostMessageA, through which the clicks are posted: a test
// puts a refusing one in its place, as no window under test refuses a post.
extern BOOL(WINAPI* PostToControl)(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// Finds the control and posts a button-down and button-up at client point
// (x, y) (16 bits each). Returns 1 when the control was found and the click
// posted, 0 when there is no such visible control or its owner refused the
// post (a process running elevated refuses ours). The click is handled later,
// in the control owner's own time.
BOOL ClickControl(HWND parent, const char* classText, const char* windowText, uint32_t selector, int x,
                  int y);

// Chooses the item whose text contains text (or equals it with SelectExact)
// in the list view, combo box or list box found as FindControl finds it.
// A list view is typed into and not verified; a combo box with SelectNotify
// also gets the notifications of a user's choice, sent to its parent with id
// as the control id. Returns 1 when the item was chosen, 0 when the control
// is missing, no item matches or the selection fails. A text longer than 511
// bytes, like a list item longer than 511 bytes, never matches: the 512-byte
// buffers could only compare them cut short. Call it on controls of the
// calling thread (their messages are sent unbounded).
BOOL SelectItemByText(HWND parent, const char* classText, const char* windowText, int id, const char* text,
                      int flags);

// Enters text into CaptureApp's FileNameBox (CaptureAppWindow, CaptureAppLayout
// read on every attempt) and reads it back. Up to SetFileNameAttempts attempts,
// 10 ms apart, while the box is missing, refuses the text or shows another.
// Returns 1 when the box holds the text, 0 when it gives up. A box that does
// not answer within CaptureAppSendTimeoutMs, or is hung, ends the attempts at
// once: it has already had seconds, and a thousand more such waits would stall
// the recorder for most of an hour.
BOOL SetCaptureFileName(const char* text);

const int SetFileNameAttempts = 1000;
