// The program's main-window template opened in the test process, with the
// globals the UI code reaches it through (AppInstance, MainWindow,
// ReservationListView) set, as the program's start-up sets them.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "ui/resource_ids.h"
#include "ui/ui.h"

// The dialog with procedure proc, or null.
inline HWND OpenMainWindowTemplate(DLGPROC proc) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);
    AppInstance = GetModuleHandleA(nullptr);
    HWND window = CreateDialogParamA(AppInstance, MAKEINTRESOURCEA(IDD_MAIN_WINDOW), nullptr, proc, 0);
    if (!window) return nullptr;
    MainWindow = window;
    ReservationListView = GetDlgItem(window, IDC_RESERVATION_LIST);
    return window;
}
