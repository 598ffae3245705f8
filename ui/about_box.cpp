// The About box: the icon, the program's name with its version, a notice
// line. Closed only by its OK button (or Enter on it).
#include <windows.h>
#include <stdio.h>

#include "recorder/status_line.h"
#include "ui/resource_ids.h"
#include "ui/ui.h"
#include "ui/version.h"

namespace {

const int VersionMajor = TARVOLIN_VERSION_MAJOR;
const int VersionMinor = TARVOLIN_VERSION_MINOR;
const char NoticeLine[] = "予約した時刻にV-Osprinで録画します";

void OnInitAbout(HWND box) {
    PlaceNearCursor(box);
    SendDlgItemMessageA(box, IDC_ABOUT_ICON, STM_SETIMAGE, IMAGE_ICON, (LPARAM)AppIcon);
    char version[80];
    snprintf(version, sizeof version, "%s Ver %d.%02d", ProgramTitle, VersionMajor, VersionMinor);
    SendDlgItemMessageA(box, IDC_ABOUT_VERSION, WM_SETTEXT, 0, (LPARAM)version);
    SendDlgItemMessageA(box, IDC_ABOUT_NOTICE, WM_SETTEXT, 0, (LPARAM)NoticeLine);
}

}  // namespace

INT_PTR CALLBACK AboutDialogProc(HWND box, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        OnInitAbout(box);
        return 1;
    case WM_COMMAND:
        if (LOWORD(wParam) != IDOK) return 0;
        EndDialog(box, IDOK);
        return 1;
    default: return 0;
    }
}

void ShowAboutBox(void) {
    DialogBoxParamA(AppInstance, MAKEINTRESOURCEA(IDD_ABOUT_BOX), MainWindow, AboutDialogProc, 0);
}
