#include "recorder/status_line.h"

#include <stdio.h>
#include <string.h>

#include <mutex>

#include "platform/text.h"
#include "recorder/output_naming.h"
#include "recorder/recorder_state.h"

char StatusText[StatusTextSize];

namespace {

// Held only for the copies into or out of StatusText and TrayTip, never
// while a message waits for the UI thread, so neither thread can keep the
// other waiting.
std::mutex StatusGuard;

// The tray tip that goes with StatusText.
char TrayTip[StatusTextSize];

void Show(const UiPort* ui, const char* warning, const char* format, const long* a) {
    char templ[sizeof CurrentReservation.FileName];
    CopyTextN(templ, sizeof templ, CurrentReservation.FileName,
              strnlen(CurrentReservation.FileName, sizeof templ - 1));
    const char* name = PathFileName(templ);

    char status[StatusTextSize];
    int length = snprintf(status, sizeof status, format, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
    // snprintf cuts anywhere; drop what may be half a double-byte character.
    if (length >= (int)sizeof status) CutText(status, sizeof status - 2);

    // The lines are composed aside and published whole, so the UI thread
    // reads either the previous ones or these.
    char line[StatusTextSize];
    snprintf(line, sizeof line, "%s / ", ProgramTitle);
    AppendText(line, sizeof line, name);
    AppendText(line, sizeof line, " ");
    char tip[StatusTextSize];
    if (warning) {
        AppendText(line, sizeof line, warning);
        AppendText(line, sizeof line, " ");
        CopyText(tip, sizeof tip, warning);
        AppendText(tip, sizeof tip, " ");
        AppendText(tip, sizeof tip, name);
        AppendText(tip, sizeof tip, " ");
        AppendText(tip, sizeof tip, status);
    }
    AppendText(line, sizeof line, status);
    if (!warning) memcpy(tip, line, strlen(line) + 1);

    {
        std::lock_guard<std::mutex> hold(StatusGuard);
        memcpy(StatusText, line, strlen(line) + 1);
        memcpy(TrayTip, tip, strlen(tip) + 1);
    }
    ui->SetTitle(ui->Context, line);
    if (!ui->IsMainWindowVisible(ui->Context)) ui->SetTrayTip(ui->Context, tip);
}

}  // namespace

void ShowStatus(const UiPort* ui, const char* format, long a1, long a2, long a3, long a4, long a5,
                long a6, long a7, long a8) {
    const long a[8] = {a1, a2, a3, a4, a5, a6, a7, a8};
    Show(ui, nullptr, format, a);
}

void ShowWarnedStatus(const UiPort* ui, const char* warning, const char* format, long a1, long a2, long a3,
                      long a4, long a5, long a6, long a7, long a8) {
    const long a[8] = {a1, a2, a3, a4, a5, a6, a7, a8};
    Show(ui, warning, format, a);
}

void ReadStatusText(char* out, size_t size) {
    std::lock_guard<std::mutex> hold(StatusGuard);
    CopyText(out, size, StatusText);
}

void ReadTrayTip(char* out, size_t size) {
    std::lock_guard<std::mutex> hold(StatusGuard);
    CopyText(out, size, TrayTip);
}
