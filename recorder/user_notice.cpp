#include "recorder/user_notice.h"

#include <stdarg.h>
#include <stdio.h>

#include "platform/text.h"

void NotifyUserOf(const UiPort* ui, NoticeKind kind, const char* format, ...) {
    if (!ui->Notify) return;
    // Formatted at full length first, then cut on a character boundary: a
    // long path must not leave half a double-byte character at the end.
    char work[1024];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(work, sizeof work, format, args);
    va_end(args);
    if (length < 0) return;
    char text[NoticeTextSize];
    CopyText(text, sizeof text, work);
    ui->Notify(ui->Context, kind, text);
}
