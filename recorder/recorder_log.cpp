/*
 * Builds each line in stack buffers and passes it to WriteLogLine with the caller's time.
 */
#include "recorder/recorder_log.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "platform/text.h"
#include "settings/event_log.h"

void LogFormatted(const SYSTEMTIME* time, const char* tail, const char* format, ...) {
    char work[LogWorkSize];
    char head[LogWorkSize];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(head, sizeof head, format, args);
    va_end(args);
    // After a formatting error head's contents are unreliable; emptied, it still lets tail be
    // logged.
    if (length < 0) head[0] = '\0';
    CopyText(work, sizeof work, head);
    // Appended outside the format, so percent signs in tail stay literal.
    if (tail) AppendText(work, sizeof work, tail);
    WriteLogLine(time, work);
}

void LogText(const SYSTEMTIME* time, const char* text) {
    char work[LogWorkSize];
    CopyText(work, sizeof work, text);
    WriteLogLine(time, work);
}
