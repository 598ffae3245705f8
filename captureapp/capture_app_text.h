// Texts to and from CaptureApp's windows. Windows keeps every window text as
// UTF-16 and turns it into bytes, on each ANSI call, with the code page of the
// process that calls. CaptureApp has no manifest of its own and runs in the
// system's ANSI code page; we run in 932 whatever the system. So its texts are
// read here as UTF-16 and turned into bytes with CaptureApp's code page, and
// ours are turned into UTF-16 with that code page and sent in the wide form:
// both sides then deal in the bytes CaptureApp itself sees. Where the two
// code pages agree, these are exactly the bytes the ANSI calls give.
#pragma once
#include <windows.h>

// The code page CaptureApp runs in. A seam: tests set another.
extern UINT (*CaptureAppCodePage)(void);

// The system's ANSI code page, the one a program without a code page in its
// manifest gets: the system locale's default ANSI code page, or 65001 when
// the registry's ACP says the system runs in UTF-8 (the per-system UTF-8
// setting changes the registry, not the locale). GetACP when neither can be
// read. Under Wine the locale's value follows the Unix LC_CTYPE of the
// process, as its code page does; the registry value follows the user's
// locale and is rewritten by every process that starts.
// With 65001 the conversions go through UTF-8 as with any other code page:
// ASCII passes unchanged, and bytes that are no UTF-8 (CaptureApp's own 932
// texts as much as our Japanese names) come through as U+FFFD, which is what
// CaptureApp's own ANSI calls make of them there too.
UINT SystemAnsiCodePage(void);

// Bytes in codePage into UTF-16, at most count characters with the
// terminator. The characters written without it, or -1 when they do not fit.
int BytesToWide(UINT codePage, const char* bytes, WCHAR* wide, int count);

// UTF-16 into bytes in codePage, into size bytes, terminated: the first
// size - 1 bytes when the whole does not fit (as an ANSI read into such a
// buffer keeps its first bytes). The bytes written without the terminator.
int WideToBytes(UINT codePage, const WCHAR* wide, char* bytes, int size);

// What a CaptureApp window is read for.
enum CaptureAppTextKind {
    WindowTitle,  // GetWindowTextW: the stored text, no message sent
    ClassName,    // GetClassNameW
    SentText,     // WM_GETTEXT sent in the wide form, bounded in time
};

// Reads window's text of the given kind into text (size bytes, terminated, at
// most its first size - 1 bytes) in CaptureApp's code page. The length read;
// 0 for no text, -1 when a sent WM_GETTEXT got no answer.
int ReadCaptureAppText(HWND window, CaptureAppTextKind kind, char* text, int size);

// Sends window WM_SETTEXT with text turned into UTF-16 with CaptureApp's code
// page, bounded in time as SendToCaptureApp. Non-zero when it was delivered,
// with the window's answer in *result.
BOOL WriteCaptureAppText(HWND window, const char* text, LRESULT* result);

// The top-level window after `after` (null: the first) of class className
// whose whole title is title, both in CaptureApp's code page; null when none.
HWND FindCaptureAppWindow(HWND after, const char* className, const char* title);
