// Small window fixtures for the Win32 tests: classes that look like
// CaptureApp's, windows built per test, and message recording in the manner
// of Wine's own conformance tests (record what a window received, compare it
// with the expected sequence, print the actual one on failure).
#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

struct Message {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
};

inline bool operator==(const Message& a, const Message& b) {
    return a.Msg == b.Msg && a.WParam == b.WParam && a.LParam == b.LParam;
}

inline const char* MessageName(UINT msg) {
    switch (msg) {
    case WM_LBUTTONDOWN: return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP: return "WM_LBUTTONUP";
    case WM_KEYDOWN: return "WM_KEYDOWN";
    case WM_KEYUP: return "WM_KEYUP";
    case WM_CHAR: return "WM_CHAR";
    case WM_COMMAND: return "WM_COMMAND";
    case WM_SETTEXT: return "WM_SETTEXT";
    case WM_GETTEXT: return "WM_GETTEXT";
    case CB_SETCURSEL: return "CB_SETCURSEL";
    default: return "message";
    }
}

inline std::ostream& operator<<(std::ostream& out, const Message& m) {
    char text[96];
    snprintf(text, sizeof text, "%s(0x%04X) wParam=0x%08lX lParam=0x%08lX", MessageName(m.Msg), m.Msg,
             (unsigned long)m.WParam, (unsigned long)m.LParam);
    return out << text;
}

// A name no other test, run or process on the Wine desktop uses.
inline std::string UniqueName(const char* base) {
    static LONG counter = 0;
    char name[128];
    snprintf(name, sizeof name, "%s_%lu_%ld", base, GetCurrentProcessId(), InterlockedIncrement(&counter));
    return name;
}

// A plain window class whose windows do nothing of their own.
inline const char HostClass[] = "TvTestHost";

inline BOOL RegisterPlainClass(const char* name) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    return RegisterClassA(&wc) != 0;
}

// name as a superclass of a system class, as CaptureApp's controls are.
inline BOOL RegisterSuperclass(const char* name, const char* base) {
    WNDCLASSA wc = {};
    if (!GetClassInfoA(nullptr, base, &wc)) return FALSE;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = name;
    return RegisterClassA(&wc) != 0;
}

// Classes are per process; every thread of the test program may use them.
inline void RegisterTestClasses() {
    static bool registered = [] {
        RegisterPlainClass(HostClass);
        RegisterSuperclass("ThunderRT6TextBox", "EDIT");
        RegisterSuperclass("ThunderRT6CommandButton", "BUTTON");
        RegisterSuperclass("ThunderRT6CheckBox", "BUTTON");
        return true;
    }();
    (void)registered;
}

inline HWND CreateTopLevel(const char* className, const char* title, int x, int y, int width, int height,
                           bool visible = true, DWORD style = WS_POPUP) {
    RegisterTestClasses();
    HWND window = CreateWindowExA(0, className, title, style, x, y, width, height, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    // Shown without activation: under Wine an activated window becomes a
    // managed X window, whose destruction waits seconds for a window manager.
    if (window && visible) ShowWindow(window, SW_SHOWNOACTIVATE);
    return window;
}

inline HWND CreateChild(HWND parent, const char* className, const char* text, int id, int x, int y, int width,
                        int height, bool visible = true, DWORD style = 0) {
    RegisterTestClasses();
    return CreateWindowExA(0, className, text, WS_CHILD | style | (visible ? WS_VISIBLE : 0), x, y, width,
                           height, parent, (HMENU)(INT_PTR)id, GetModuleHandleA(nullptr), nullptr);
}

// Replaces a window's procedure; the replacement gets the original to call on.
// Windows of any thread may be subclassed; the table is shared.
using SubclassProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM, WNDPROC original)>;

struct SubclassEntry {
    WNDPROC Original;
    SubclassProc Proc;
};

inline std::mutex& SubclassLock() {
    static std::mutex lock;
    return lock;
}
inline std::map<HWND, SubclassEntry>& SubclassTable() {
    static std::map<HWND, SubclassEntry> table;
    return table;
}

inline LRESULT CALLBACK SubclassedWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    SubclassEntry entry;
    {
        std::lock_guard<std::mutex> guard(SubclassLock());
        auto found = SubclassTable().find(window);
        if (found == SubclassTable().end()) return DefWindowProcA(window, msg, wParam, lParam);
        entry = found->second;
        if (msg == WM_NCDESTROY) SubclassTable().erase(found);
    }
    return entry.Proc(window, msg, wParam, lParam, entry.Original);
}

inline void Subclass(HWND window, SubclassProc proc) {
    std::lock_guard<std::mutex> guard(SubclassLock());
    // Subclassing again replaces the replacement, over the same original.
    auto found = SubclassTable().find(window);
    if (found != SubclassTable().end()) {
        found->second.Proc = proc;
        return;
    }
    WNDPROC original = (WNDPROC)GetWindowLongPtrA(window, GWLP_WNDPROC);
    SubclassTable()[window] = SubclassEntry{original, proc};
    SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)SubclassedWindowProc);
}

// Appends the messages in `which` that window receives to *log, in order.
inline void RecordMessages(HWND window, std::vector<Message>* log, std::vector<UINT> which) {
    Subclass(window, [log, which](HWND w, UINT msg, WPARAM wParam, LPARAM lParam, WNDPROC original) {
        for (UINT m : which) {
            if (m == msg) {
                log->push_back(Message{msg, wParam, lParam});
                break;
            }
        }
        return CallWindowProcA(original, w, msg, wParam, lParam);
    });
}

// Dispatches what this thread's queue holds now; bounded.
inline void PumpMessages() {
    MSG msg;
    for (int i = 0; i < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Destroys the top-level windows a test made, with their children.
class WindowsOfTest {
public:
    WindowsOfTest() = default;
    WindowsOfTest(const WindowsOfTest&) = delete;
    WindowsOfTest& operator=(const WindowsOfTest&) = delete;
    ~WindowsOfTest() {
        for (HWND w : windows_) DestroyWindow(w);
        PumpMessages();
    }
    HWND Add(HWND window) {
        if (window) windows_.push_back(window);
        return window;
    }

private:
    std::vector<HWND> windows_;
};

// An icon's size in pixels, from its bitmaps (a monochrome one holds its
// image and its mask one above the other).
inline SIZE IconSize(HICON icon) {
    ICONINFO info = {};
    SIZE size = {0, 0};
    if (!icon || !GetIconInfo(icon, &info)) return size;
    BITMAP bitmap = {};
    GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    size.cx = bitmap.bmWidth;
    size.cy = info.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2;
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return size;
}
