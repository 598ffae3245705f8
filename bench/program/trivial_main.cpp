// trivial.exe: the yardstick for Wine's own cost of starting a program. With
// no argument it ends at once; with "window" it first makes, shows and
// destroys one top-level window, which brings in the graphics driver the way
// any windowed program's start does.
#include <windows.h>
#include <string.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    if (!commandLine || strcmp(commandLine, "window") != 0) return 0;
    HWND window = CreateWindowExA(0, "STATIC", "trivial", WS_POPUP | WS_CAPTION, 0, 0, 200, 100, nullptr, nullptr,
                                  instance, nullptr);
    if (!window) return 1;
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    DestroyWindow(window);
    return 0;
}
