// Composing RecorderThread's log lines in the 1024-byte work text. Lines that
// carry the collected CaptureApp messages can be far longer than that; they
// are cut on a character boundary rather than overflow.
#pragma once
#include <stddef.h>

#include "platform/win32.h"

const size_t LogWorkSize = 1024;

// The head formatted from format, followed by tail (may be null), cut to fit.
void LogFormatted(const SYSTEMTIME* time, const char* tail, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// A fixed text.
void LogText(const SYSTEMTIME* time, const char* text);
