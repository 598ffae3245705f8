// Finding windows and controls anew for every action: by class, text, id,
// position and visibility. No state is kept between calls; every call has its
// own buffers, so the UI thread and RecorderThread may search at once.
// Class names and window texts are read as CaptureApp shows them, in its code
// page (capture_app_text.h); the needles are ours.
#pragma once
#include <windows.h>

// The (n+1)-th top-level window, in FindWindowExA order, whose class name
// equals className (ignoring case, code page 932 aware) and whose title
// contains title (lower-cased, at a character boundary). A null or empty
// title or className accepts any; an untitled window never matches a
// non-empty title. Only visible windows count when visibleOnly is non-zero.
// A title or className longer than 511 bytes matches nothing. Null when
// there is no such window.
HWND FindTopLevelWindow(const char* title, const char* className, int n, BOOL visibleOnly);

// The first descendant of parent, depth first in pre-order, whose lower-cased
// class name contains classText and whose lower-cased window text contains
// windowText (plain byte substrings; null accepts any), whose id is id (0:
// any), whose window rectangle holds the point (x, y), and that is visible
// when visibleOnly is non-zero. The point is offset from the parent's window
// rectangle: x from the left edge, or the right edge when negative; y from the
// top, or the bottom when negative; x = y = 0 means no point test. A matching
// child is returned without looking at its own children. A classText or
// windowText longer than 511 bytes matches nothing. Null when none matches.
HWND FindControl(HWND parent, const char* classText, const char* windowText, int id, int x, int y,
                 BOOL visibleOnly);
