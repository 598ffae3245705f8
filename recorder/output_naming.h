// The names of recorded files: the path helpers, the output name chosen for
// each start attempt, and the repair of files that CaptureApp left under their
// short name (the path without its extension).
#pragma once
#include <stddef.h>

#include "platform/win32.h"
#include "recorder/ports.h"

const size_t OutputNameSize = 292;

// The name chosen for the current start attempt; kept after the attempt.
extern char PendingFileName[OutputNameSize];
// The name of the latest confirmed start: the file being or last recorded.
extern char RecordingFileName[OutputNameSize];

// Whether a file or folder of that name exists.
BOOL NameExists(const char* path);
// Byte for byte, ASCII letters in either case alike (Windows names).
BOOL EqualIgnoringAsciiCase(const char* a, const char* b);

// Code-page-932 aware: the second byte of a double-byte character is never
// taken for ':', '\\' or '.'. "/" is not a separator.
// The file-name part: after the last ':' and the last '\\' after it.
const char* PathFileName(const char* path);
// The text after the last dot of the file-name part (possibly empty), or
// nullptr when the file-name part has no dot.
const char* PathExtension(const char* path);
// As PathExtension, but the terminating position of path when there is no dot.
const char* PathExtensionOrEnd(const char* path);

// What Windows makes of a file-name part other than what it says: it drops
// the dots and spaces that end it ("news.avi." is news.avi), and it takes a
// device's name before the first dot, spaces aside, for that device in any
// folder and with any extension ("nul.avi", "COM1 .avi"): CON, PRN, AUX, NUL,
// COM0-9, LPT0-9, CONIN$ and CONOUT$, in any case.
enum FileNameFault { FileNameUsable, FileNameEndsInDotOrSpace, FileNameIsDevice };
FileNameFault FileNamePartFault(const char* path);

// The name CaptureApp writes under while recording: path without the dot and
// extension (the whole path when none), cut to fit size. Returns its length.
size_t ShortFileName(const char* path, char* out, size_t size);

// Builds PendingFileName from templ: "_NNN.ext" with the first free number
// when SequenceNaming is set (skipping names taken on disk, full or short,
// and RecordingFileName ignoring ASCII case), else "_yyyymmdd-hhmmss.ext"
// from now. A folder too long for a whole number after it ends the search at
// once: the name is then cut to fit and taken as it is.
void ChooseOutputName(const char* templ, const SYSTEMTIME* now);

// The previous attempt's left-over: when PendingFileName is missing but its
// short name exists, tries to move it for up to 5 s (100 ms sleeps through
// clock); logs a failure stamped with now.
void RepairBeforeStart(const ClockPort* clock, const SYSTEMTIME* now);

// After CaptureApp vanished: one move of RecordingFileName's short name to it,
// without looking first; logs a failure stamped with now.
void RepairAfterVanish(const SYSTEMTIME* now);
