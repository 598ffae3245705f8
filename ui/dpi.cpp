// The DPI a window is laid out at. The program declares itself per-monitor
// aware, so Windows no longer stretches it: every figure in pixels is given
// for 96 DPI and scaled to the window's own DPI here.
#include <windows.h>

#include "ui/resource_ids.h"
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

namespace {

// LoadIconMetric (comctl32 6, Vista on): the icon at the size the system asks
// for, taken from the resource's own image of that size when it has one.
typedef HRESULT(WINAPI* IconMetricCall)(HINSTANCE instance, PCWSTR name, int metric, HICON* icon);

FARPROC LookUpInComctl32(const char* name) { return LookUpLoadedFunction("comctl32.dll", name); }

// SetDialogDpiChangeBehavior (Windows 10 1703 on).
typedef BOOL(WINAPI* DialogDpiBehaviorCall)(HWND dialog, int mask, int values);
const int DialogDpiDisableAll = 0x0001;            // DDC_DISABLE_ALL
const int DialogDpiDisableResize = 0x0002;         // DDC_DISABLE_RESIZE
const int DialogDpiDisableControlRelayout = 0x0004;  // DDC_DISABLE_CONTROL_RELAYOUT

}  // namespace

FARPROC (*LookUpComctl32Function)(const char* name) = LookUpInComctl32;

HICON LoadAppIcon(int metric) {
    if (IconMetricCall call = (IconMetricCall)(void*)LookUpComctl32Function("LoadIconMetric")) {
        HICON icon = nullptr;
        if (SUCCEEDED(call(AppInstance, MAKEINTRESOURCEW(IDI_APP_ICON), metric, &icon)) && icon) return icon;
    }
    // Without it: the image of the size the system's metrics give.
    const bool small = metric == IconMetricSmall;
    return (HICON)LoadImageA(AppInstance, MAKEINTRESOURCEA(IDI_APP_ICON), IMAGE_ICON,
                             GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON),
                             GetSystemMetrics(small ? SM_CYSMICON : SM_CYICON), 0);
}

void KeepDialogDpiLayoutOurs(HWND dialog) {
    const int all = DialogDpiDisableAll | DialogDpiDisableResize | DialogDpiDisableControlRelayout;
    if (DialogDpiBehaviorCall call = (DialogDpiBehaviorCall)(void*)LookUpUser32Function("SetDialogDpiChangeBehavior"))
        call(dialog, all, all);
}
