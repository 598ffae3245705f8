// The editor at the top of MainWindow: its working copy of a reservation and
// the commands beside it.
#include <windows.h>

#include "recorder/recorder_state.h"
#include "settings/options.h"
#include "ui/resource_ids.h"
#include "ui/ui.h"

SYSTEMTIME EditorTime;

void EnableEditorFields(BOOL enable) {
    static const int Fields[] = {IDC_BROWSE, IDC_NOW, IDC_YEAR, IDC_MONTH, IDC_DAY,
                                 IDC_HOUR,   IDC_MINUTE, IDC_LEAD, IDC_KIND};
    for (int id : Fields) EnableWindow(GetDlgItem(MainWindow, id), enable);
}

// RecorderThread sees the request on its next tick, winds the recording up
// and disables the button itself.
void OnAbort(void) { AbortRequested = 1; }

void OnLogBox(void) {
    LogEnabled = (SendDlgItemMessageA(MainWindow, IDC_LOG, BM_GETCHECK, 0, 0) & 1) ? 1 : 0;
}

void OnNamingRadio(WORD id) { SequenceNaming = id == IDC_SERIAL ? 1 : 0; }
