// The entry point: MainWindow and the message loop.
#include <windows.h>
#include <commctrl.h>

#include "ui/resource_ids.h"
#include "ui/ui.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showState) {
    AppInstance = instance;
    AppCommandLine = commandLine ? commandLine : "";
    // Another copy runs on this list and has been told: nothing to show.
    if (!ClaimReservationList(AppCommandLine)) return 0;
    // The list view and the up-down live in the common controls.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);

    HWND window = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_MAIN_WINDOW), nullptr, MainDialogProc, 0);
    if (!window) {
        // Ended by a session end or "終了" during its start-up, not failed.
        if (MainWindow) return 0;
        MessageBoxA(nullptr, "ウインドウを作成できませんでした。実行を中止します!", "Tarvolin", MB_ICONERROR);
        return 0;
    }
    MainWindow = window;
    ShowWindow(window, showState);
    UpdateWindow(window);

    MSG message = {};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (IsDialogMessageA(MainWindow, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return (int)message.wParam;
}
