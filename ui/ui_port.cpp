// The recorder's effects on MainWindow. They run on RecorderThread; each is a
// window call that the system carries out on the UI thread (a sent message)
// and waits for, which is why the exit sequence keeps dispatching messages.
#include <windows.h>
#include <commctrl.h>

#include <string.h>

#include "platform/text.h"
#include "recorder/status_line.h"
#include "ui/resource_ids.h"
#include "ui/ui.h"

namespace {

// Every write-back refreshes its row: an outcome or an occurrence moved on
// may change the next reservation the wake timer is armed for.
void RefreshRow(void*, int32_t index) {
    SendMessageA(ReservationListView, LVM_UPDATE, (WPARAM)index, 0);
    AskWakeRearm();
}

void DeselectRow(void*, int32_t index) {
    LVITEMA state = {};
    state.stateMask = LVIS_SELECTED;
    state.state = 0;
    SendMessageA(ReservationListView, LVM_SETITEMSTATE, (WPARAM)index, (LPARAM)&state);
}

void EnableAbortButton(void*, BOOL enable) { EnableWindow(GetDlgItem(MainWindow, IDC_ABORT), enable); }

BOOL IsChangeEnabled(void*) { return IsWindowEnabled(GetDlgItem(MainWindow, IDC_CHANGE)); }

void EnableFields(void*, BOOL enable) { EnableEditorFields(enable); }

// Only RecorderThread sets the title. The status line is rewritten every
// tick but changes once a second; each title set wakes the UI thread.
char ShownTitle[StatusTextSize];

void SetTitle(void*, const char* text) {
    if (strcmp(text, ShownTitle) == 0) return;
    SetWindowTextA(MainWindow, text);
    CopyText(ShownTitle, sizeof ShownTitle, text);
}

BOOL IsMainWindowVisible(void*) { return IsWindowVisible(MainWindow); }

void SetTrayTip(void*, const char* text) { SetTrayIcon(text); }

void Notify(void*, int32_t kind, const char* text) { NotifyUser(kind, text); }

void HoldChanged(void*) { AskHoldFollow(); }

}  // namespace

UiPort MainWindowUiPort(void) {
    UiPort port;
    port.Context = nullptr;
    port.RefreshRow = RefreshRow;
    port.DeselectRow = DeselectRow;
    port.EnableAbortButton = EnableAbortButton;
    port.IsChangeEnabled = IsChangeEnabled;
    port.EnableEditorFields = EnableFields;
    port.SetTitle = SetTitle;
    port.IsMainWindowVisible = IsMainWindowVisible;
    port.SetTrayTip = SetTrayTip;
    port.Notify = Notify;
    port.HoldChanged = HoldChanged;
    return port;
}
