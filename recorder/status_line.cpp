#include "recorder/status_line.h"

#include <stdio.h>
#include <string.h>

#include <mutex>

#include "platform/text.h"
#include "recorder/output_naming.h"
#include "recorder/recorder_state.h"

char StatusText[StatusTextSize];

namespace {

// Held only for the copy into or out of StatusText, never while a message
// waits for the UI thread, so neither thread can keep the other waiting.
std::mutex StatusGuard;

}  // namespace

void ShowStatus(const UiPort* ui, const char* format, long a1, long a2, long a3, long a4, long a5,
                long a6, long a7, long a8) {
    // The line is composed aside and published whole, so the UI thread reads
    // either the previous line or this one.
    char line[StatusTextSize];
    snprintf(line, sizeof line, "%s / ", ProgramTitle);

    char templ[sizeof CurrentReservation.FileName];
    CopyTextN(templ, sizeof templ, CurrentReservation.FileName,
              strnlen(CurrentReservation.FileName, sizeof templ - 1));
    AppendText(line, sizeof line, PathFileName(templ));
    AppendText(line, sizeof line, " ");

    char status[StatusTextSize];
    int length = snprintf(status, sizeof status, format, a1, a2, a3, a4, a5, a6, a7, a8);
    // snprintf cuts anywhere; drop what may be half a double-byte character.
    if (length >= (int)sizeof status) CutText(status, sizeof status - 2);
    AppendText(line, sizeof line, status);

    {
        std::lock_guard<std::mutex> hold(StatusGuard);
        memcpy(StatusText, line, strlen(line) + 1);
    }
    ui->SetTitle(ui->Context, line);
    if (!ui->IsMainWindowVisible(ui->Context)) ui->SetTrayTip(ui->Context, line);
}

void ReadStatusText(char* out, size_t size) {
    std::lock_guard<std::mutex> hold(StatusGuard);
    CopyText(out, size, StatusText);
}
