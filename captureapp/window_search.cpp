/*
 * Walks the live window tree with FindWindowExA and tests each window's class, text, id, position
 * and visibility. Both searches first lower-case their needles into buffers on their own stack, so
 * a needle that does not fit ends the search before any window is visited. The top-level walk is
 * flat and counts matches down to the one asked for; the control walk recurses and stops at its
 * first match.
 */
#include "captureapp/window_search.h"

#include "captureapp/capture_app_text.h"
#include "captureapp/text_match.h"

namespace {

// What FindControl looks for, worked out once per call.
struct ControlQuery {
    // Both pointers refer to buffers local to FindControl, so a query must not outlive that call.
    const char* ClassText;   // lower-cased, or null
    const char* WindowText;  // lower-cased, or null
    int Id;
    BOOL TestPoint;
    POINT Point;             // screen coordinates
    BOOL VisibleOnly;
};

bool IsTopLevelMatch(HWND window, const char* title, const char* className, BOOL visibleOnly) {
    if (visibleOnly && !IsWindowVisible(window)) return false;
    char text[SearchTextSize];
    if (className) {
        // A class name that cannot be read, or reads as empty, counts as no match rather than as
        // an error.
        if (ReadCaptureAppText(window, ClassName, text, sizeof text) <= 0) return false;
        if (!LowerAndEquals(text, className)) return false;
    }
    if (title) {
        if (ReadCaptureAppText(window, WindowTitle, text, sizeof text) <= 0) return false;
        CharLowerA(text);
        if (!ContainsAtCharBoundary(text, title)) return false;
    }
    return true;
}

bool IsControlMatch(HWND child, const ControlQuery* query) {
    char text[SearchTextSize];
    if (query->ClassText) {
        if (ReadCaptureAppText(child, ClassName, text, sizeof text) <= 0) return false;
        CharLowerA(text);
        if (!ContainsBytes(text, query->ClassText)) return false;
    }
    if (query->WindowText) {
        if (ReadCaptureAppText(child, WindowTitle, text, sizeof text) <= 0) return false;
        CharLowerA(text);
        if (!ContainsBytes(text, query->WindowText)) return false;
    }
    // Since 0 stands for any id, a control whose own id is 0 cannot be singled out this way.
    if (query->Id != 0 && GetDlgCtrlID(child) != query->Id) return false;
    if (query->TestPoint) {
        RECT rect;
        if (!GetWindowRect(child, &rect)) return false;
        // Both edges count, unlike PtInRect.
        if (query->Point.x < rect.left || query->Point.x > rect.right) return false;
        if (query->Point.y < rect.top || query->Point.y > rect.bottom) return false;
    }
    if (query->VisibleOnly && !IsWindowVisible(child)) return false;
    return true;
}

HWND SearchChildren(HWND parent, const ControlQuery* query) {
    // A window that vanishes mid-walk ends its siblings' walk: FindWindowExA
    // then finds nothing after it.
    for (HWND child = FindWindowExA(parent, nullptr, nullptr, nullptr); child;
         child = FindWindowExA(parent, child, nullptr, nullptr)) {
        // A child that fails the test, even by being hidden, still has its descendants searched.
        if (IsControlMatch(child, query)) return child;
        HWND found = SearchChildren(child, query);
        if (found) return found;
    }
    return nullptr;
}

}  // namespace

HWND FindTopLevelWindow(const char* title, const char* className, int n, BOOL visibleOnly) {
    char loweredTitle[SearchTextSize];
    char loweredClass[SearchTextSize];
    const char* titleNeedle = nullptr;
    const char* classNeedle = nullptr;
    if (title && title[0]) {
        if (!CopyLoweredNeedle(loweredTitle, title)) return nullptr;
        titleNeedle = loweredTitle;
    }
    if (className && className[0]) {
        if (!CopyLoweredNeedle(loweredClass, className)) return nullptr;
        classNeedle = loweredClass;
    }
    for (HWND window = FindWindowExA(nullptr, nullptr, nullptr, nullptr); window;
         window = FindWindowExA(nullptr, window, nullptr, nullptr)) {
        if (!IsTopLevelMatch(window, titleNeedle, classNeedle, visibleOnly)) continue;
        // With n = 2 the first two matches each lower n and the third is returned; a negative n
        // acts like 0.
        if (n <= 0) return window;
        --n;
    }
    return nullptr;
}

HWND FindControl(HWND parent, const char* classText, const char* windowText, int id, int x, int y,
                 BOOL visibleOnly) {
    // A null parent would make FindWindowExA walk the whole desktop.
    if (!parent) return nullptr;
    char loweredClass[SearchTextSize];
    char loweredText[SearchTextSize];
    ControlQuery query = {};
    // Unlike in FindTopLevelWindow, an empty string is not the same as null here: the needle is
    // found in every text, but IsControlMatch still rejects a control whose text reads as empty.
    if (classText) {
        if (!CopyLoweredNeedle(loweredClass, classText)) return nullptr;
        query.ClassText = loweredClass;
    }
    if (windowText) {
        if (!CopyLoweredNeedle(loweredText, windowText)) return nullptr;
        query.WindowText = loweredText;
    }
    query.Id = id;
    query.VisibleOnly = visibleOnly;
    if (x != 0 || y != 0) {
        RECT rect;
        if (!GetWindowRect(parent, &rect)) return nullptr;
        query.TestPoint = TRUE;
        // For a parent spanning 100 to 500 across, x = 20 gives 120 and x = -20 gives 480.
        query.Point.x = x < 0 ? rect.right + x : rect.left + x;
        query.Point.y = y < 0 ? rect.bottom + y : rect.top + y;
    }
    return SearchChildren(parent, &query);
}
