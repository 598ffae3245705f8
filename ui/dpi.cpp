// The DPI a window is laid out at. The program declares itself per-monitor
// aware, so Windows no longer stretches it: every figure in pixels is given
// for 96 DPI and scaled to the window's own DPI here.
#include <windows.h>

#include "ui/ui.h"

namespace {

typedef UINT(WINAPI* DpiForWindowCall)(HWND);

// GetDpiForWindow came with Windows 10 1607: looked up by name, once.
DpiForWindowCall DpiForWindow(void) {
    static DpiForWindowCall call;
    static volatile LONG looked;
    if (!looked) {
        HMODULE user = GetModuleHandleA("user32.dll");
        call = user ? (DpiForWindowCall)(void*)GetProcAddress(user, "GetDpiForWindow") : nullptr;
        InterlockedExchange(&looked, 1);
    }
    return call;
}

}  // namespace

UINT WindowDpi(HWND window) {
    DpiForWindowCall call = DpiForWindow();
    UINT dpi = call && window ? call(window) : 0;
    if (dpi) return dpi;
    // Before 1607 (or for no window): the system DPI, the one every window has.
    HDC screen = GetDC(nullptr);
    int logPixels = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return logPixels > 0 ? (UINT)logPixels : BaseDpi;
}

int ScaleToDpi(int pixels, UINT fromDpi, UINT toDpi) {
    if (!fromDpi || !toDpi || fromDpi == toDpi) return pixels;
    return MulDiv(pixels, (int)toDpi, (int)fromDpi);
}
