// The dialog of the tray menu's "録画後に実行するプログラム...": the path of
// the program run after each recording, typed or chosen with 参照..., emptied
// with クリア. OK takes it once it can be run; a path that cannot is said in
// a box and the dialog stays open.
#include <windows.h>
#include <commdlg.h>
#include <string.h>

#include "platform/text.h"
#include "recorder/after_recording.h"
#include "settings/options.h"
#include "ui/resource_ids.h"
#include "ui/ui.h"

namespace {

const char AppCaption[] = "Tarvolin";
const char ProgramFilter[] = "プログラム (*.exe;*.bat;*.cmd)\0*.exe;*.bat;*.cmd\0すべてのファイル (*.*)\0*.*\0";

void OnInitDialog(HWND dialog) {
    PlaceNearCursor(dialog);
    SendDlgItemMessageA(dialog, IDC_AFTER_PATH, EM_LIMITTEXT, AfterRecordingPathSize - 1, 0);
    SetDlgItemTextA(dialog, IDC_AFTER_PATH, AfterRecordingPath);
}

void OnBrowse(HWND dialog) {
    char path[AfterRecordingPathSize] = "";
    GetDlgItemTextA(dialog, IDC_AFTER_PATH, path, sizeof path);
    // The chooser opens in the folder of the program set, with its name.
    char folder[AfterRecordingPathSize];
    CopyText(folder, sizeof folder, path);
    const char* name = PathFileName(folder);
    folder[name - folder] = '\0';
    char chosen[AfterRecordingPathSize];
    CopyText(chosen, sizeof chosen, PathFileName(path));
    OPENFILENAMEA open = {};
    open.lStructSize = sizeof open;
    open.hwndOwner = dialog;
    open.lpstrFilter = ProgramFilter;
    open.nFilterIndex = 1;
    open.lpstrFile = chosen;
    open.nMaxFile = sizeof chosen;
    open.lpstrInitialDir = folder[0] ? folder : nullptr;
    open.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameA(&open)) return;
    SetDlgItemTextA(dialog, IDC_AFTER_PATH, chosen);
}

void OnClear(HWND dialog) {
    SetDlgItemTextA(dialog, IDC_AFTER_PATH, "");
    SetFocus(GetDlgItem(dialog, IDC_AFTER_PATH));
}

void OnOk(HWND dialog) {
    char path[AfterRecordingPathSize] = "";
    GetDlgItemTextA(dialog, IDC_AFTER_PATH, path, sizeof path);
    if (const char* problem = AfterRecordingPathProblem(path)) {
        MessageBoxA(dialog, problem, AppCaption, MB_ICONQUESTION);
        HWND edit = GetDlgItem(dialog, IDC_AFTER_PATH);
        SetFocus(edit);
        SendMessageA(edit, EM_SETSEL, 0, -1);
        return;
    }
    CopyText(AfterRecordingPath, sizeof AfterRecordingPath, path);
    EndDialog(dialog, IDOK);
}

}  // namespace

INT_PTR CALLBACK AfterRecordingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog(dialog);
        return 1;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_AFTER_BROWSE: OnBrowse(dialog); return 1;
        case IDC_AFTER_CLEAR: OnClear(dialog); return 1;
        case IDOK: OnOk(dialog); return 1;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return 1;
        default: return 0;
        }
    default: return 0;
    }
}

void ShowAfterRecordingDialog(void) {
    DialogBoxParamA(AppInstance, MAKEINTRESOURCEA(IDD_AFTER_RECORDING), MainWindow, AfterRecordingDialogProc, 0);
}
