// The dialog of the tray menu's "空き容量を保つ...": whether the oldest
// recordings may be deleted to keep free space on the output's disk, and how
// many GB to keep. OK takes a whole number of GB; any other is said in a box
// and the dialog stays open.
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include "settings/options.h"
#include "ui/resource_ids.h"
#include "ui/ui.h"

const char KeepFreeGBProblem[] = "残す空き容量は1から100000までのGBで入れてください。";

int ReadKeepFreeGB(const char* text, int32_t* gb) {
    int64_t value = 0;
    size_t digits = 0;
    for (const char* at = text; *at; ++at, ++digits) {
        if (*at < '0' || *at > '9' || digits >= 9) return 0;
        value = value * 10 + (*at - '0');
    }
    if (!digits || value < 1 || value > KeepFreeGBLimit) return 0;
    *gb = (int32_t)value;
    return 1;
}

namespace {

const char AppCaption[] = "Tarvolin";

void OnInitDialog(HWND dialog) {
    PlaceNearCursor(dialog);
    CheckDlgButton(dialog, IDC_KEEP_FREE, KeepFreeEnabled ? BST_CHECKED : BST_UNCHECKED);
    SendDlgItemMessageA(dialog, IDC_KEEP_FREE_GB, EM_LIMITTEXT, 6, 0);
    int32_t gb = KeepFreeGB;
    if (gb < 1 || gb > KeepFreeGBLimit) gb = KeepFreeGBDefault;
    char text[16];
    snprintf(text, sizeof text, "%ld", (long)gb);
    SetDlgItemTextA(dialog, IDC_KEEP_FREE_GB, text);
}

void OnOk(HWND dialog) {
    char text[16] = "";
    GetDlgItemTextA(dialog, IDC_KEEP_FREE_GB, text, sizeof text);
    int32_t gb = 0;
    if (!ReadKeepFreeGB(text, &gb)) {
        MessageBoxA(dialog, KeepFreeGBProblem, AppCaption, MB_ICONQUESTION);
        HWND edit = GetDlgItem(dialog, IDC_KEEP_FREE_GB);
        SetFocus(edit);
        SendMessageA(edit, EM_SETSEL, 0, -1);
        return;
    }
    // The floor first, so that RecorderThread never sees the option on with
    // the old figure.
    KeepFreeGB = gb;
    KeepFreeEnabled = IsDlgButtonChecked(dialog, IDC_KEEP_FREE) == BST_CHECKED;
    EndDialog(dialog, IDOK);
}

}  // namespace

INT_PTR CALLBACK KeepFreeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog(dialog);
        return 1;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: OnOk(dialog); return 1;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return 1;
        default: return 0;
        }
    default: return 0;
    }
}

void ShowKeepFreeDialog(void) {
    DialogBoxParamA(AppInstance, MAKEINTRESOURCEA(IDD_KEEP_FREE), MainWindow, KeepFreeDialogProc, 0);
}
