#include "recorder/output_naming.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "platform/text.h"
#include "settings/event_log.h"
#include "settings/options.h"

char PendingFileName[OutputNameSize];
char RecordingFileName[OutputNameSize];

namespace {

const DWORD RenameRetryMilliseconds = 5000;
const DWORD RenameRetrySleep = 100;
// The longest path the ANSI file calls take (MAX_PATH less its terminator).
const size_t MaxPathLength = 259;

// The last occurrence of c in text, stepping over double-byte characters
// whole; null when there is none.
const char* LastSingleByte(const char* text, char c) {
    const char* found = nullptr;
    for (const char* at = text; *at;) {
        if (*at == c) found = at;
        at += (IsDBCSLeadByte((BYTE)*at) && at[1]) ? 2 : 1;
    }
    return found;
}


// Writes stem (the template up to the insertion point), suffix and, with
// withExtension, "." and ext into PendingFileName. A template within its 259
// bytes always fits whole. A longer one is made to fit by cutting the stem's
// file-name part on a character boundary, so that the folder stays and each
// suffix still gives its own name; only when that is not enough is the
// extension cut as well. The cut is the same with or without the extension,
// so the short name tested is the full name cut at its last dot, as CaptureApp
// will write it. FALSE when not even the folder and the whole suffix fit, so
// that the suffix itself was cut.
BOOL WriteOutputName(const char* templ, size_t stemLength, const char* suffix, const char* ext,
                     BOOL withExtension, size_t limit = OutputNameSize - 1) {
    size_t tail = strlen(suffix) + 1 + strlen(ext);
    if (stemLength + tail > limit) {
        size_t folder = (size_t)(PathFileName(templ) - templ);
        if (folder > stemLength) folder = stemLength;
        size_t room = limit > tail ? limit - tail : 0;
        if (room < folder) room = folder;
        stemLength = folder + TextPrefixLength(templ + folder, stemLength - folder, room - folder);
    }
    size_t kept = CopyTextN(PendingFileName, OutputNameSize, templ, stemLength);
    BOOL whole = AppendText(PendingFileName, OutputNameSize, suffix) == kept + strlen(suffix);
    if (withExtension) {
        AppendText(PendingFileName, OutputNameSize, ".");
        AppendText(PendingFileName, OutputNameSize, ext);
    }
    return whole;
}

// PendingFileName, under its full or its short name, is on disk, or it is
// the name of the latest recording (which may have been moved away since).
BOOL NameTaken() {
    if (NameExists(PendingFileName) || EqualIgnoringAsciiCase(PendingFileName, RecordingFileName)) return TRUE;
    char shortName[OutputNameSize];
    ShortFileName(PendingFileName, shortName, sizeof shortName);
    return NameExists(shortName);
}

}  // namespace

BOOL EqualIgnoringAsciiCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = (unsigned char)*a, y = (unsigned char)*b;
        if (x >= 'A' && x <= 'Z') x = (unsigned char)(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = (unsigned char)(y - 'A' + 'a');
        if (x != y) return FALSE;
        if (x == 0) return TRUE;
    }
}

FileNameFault FileNamePartFault(const char* path) {
    const char* name = PathFileName(path);
    const size_t length = strlen(name);
    // Neither byte is ever the second of a double-byte character.
    if (length && (name[length - 1] == '.' || name[length - 1] == ' ')) return FileNameEndsInDotOrSpace;
    size_t stem = 0;
    while (name[stem] && name[stem] != '.') ++stem;
    while (stem && name[stem - 1] == ' ') --stem;
    char lower[8] = {};
    if (stem >= sizeof lower) return FileNameUsable;
    for (size_t i = 0; i < stem; ++i)
        lower[i] = name[i] >= 'A' && name[i] <= 'Z' ? (char)(name[i] - 'A' + 'a') : name[i];
    static const char* const devices[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
    for (const char* device : devices)
        if (strcmp(lower, device) == 0) return FileNameIsDevice;
    if (stem == 4 && (memcmp(lower, "com", 3) == 0 || memcmp(lower, "lpt", 3) == 0) && lower[3] >= '0' &&
        lower[3] <= '9')
        return FileNameIsDevice;
    return FileNameUsable;
}

BOOL NameExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

const char* PathFileName(const char* path) {
    const char* name = path;
    if (const char* colon = LastSingleByte(name, ':')) name = colon + 1;
    if (const char* slash = LastSingleByte(name, '\\')) name = slash + 1;
    return name;
}

const char* PathExtension(const char* path) {
    const char* dot = LastSingleByte(PathFileName(path), '.');
    return dot ? dot + 1 : nullptr;
}

const char* PathExtensionOrEnd(const char* path) {
    const char* ext = PathExtension(path);
    return ext ? ext : path + strlen(path);
}

size_t ShortFileName(const char* path, char* out, size_t size) {
    const char* ext = PathExtension(path);
    size_t length = ext ? (size_t)(ext - 1 - path) : strlen(path);
    return CopyTextN(out, size, path, length);
}

void ChooseOutputName(const char* templ, const SYSTEMTIME* now) {
    const char* ext = PathExtensionOrEnd(templ);
    size_t stem = (size_t)(ext - templ) - (*ext ? 1 : 0);

    char suffix[64];
    if (!SequenceNaming) {
        char stamp[32];
        snprintf(stamp, sizeof stamp, "_%04hu%02hu%02hu-%02hu%02hu%02hu", now->wYear, now->wMonth, now->wDay,
                 now->wHour, now->wMinute, now->wSecond);
        WriteOutputName(templ, stem, stamp, ext, TRUE);
        if (!NameTaken()) return;
        // A restart in the same second would get the name of the file just
        // cut off, and CaptureApp could not give the new recording its full
        // name. "_01", "_02", ... after the time tell them apart and sort
        // after it; such a name is kept within what a Windows path can hold.
        for (long n = 1; n < LONG_MAX; ++n) {
            snprintf(suffix, sizeof suffix, "%s_%02ld", stamp, n);
            if (!WriteOutputName(templ, stem, suffix, ext, TRUE, MaxPathLength)) return;
            if (!NameTaken()) return;
        }
        return;
    }
    // No limit on the number: a failing existence test reads as "absent" and
    // ends the search, so only names really taken make it go on. The numbers
    // run out at the end of their range, or once a number no longer fits whole
    // after the folder: from there on every number gives the same cut name, so
    // none could be skipped for another. Then the name is taken as it is.
    for (long n = 0;; ++n) {
        snprintf(suffix, sizeof suffix, "_%03ld", n);
        BOOL last = !WriteOutputName(templ, stem, suffix, ext, FALSE) || n == LONG_MAX;
        if (last || !NameExists(PendingFileName)) {
            WriteOutputName(templ, stem, suffix, ext, TRUE);
            if (last) return;
            if (!NameExists(PendingFileName) && !EqualIgnoringAsciiCase(PendingFileName, RecordingFileName))
                return;
        }
    }
}

void RepairBeforeStart(const ClockPort* clock, const SYSTEMTIME* now) {
    if (!PendingFileName[0] || NameExists(PendingFileName)) return;
    if (!PathExtension(PendingFileName)) return;
    char shortName[OutputNameSize];
    ShortFileName(PendingFileName, shortName, sizeof shortName);
    if (!NameExists(shortName)) return;

    DWORD since = clock->GetTickCount(clock->Context);
    while (clock->GetTickCount(clock->Context) - since < RenameRetryMilliseconds) {
        if (MoveFileA(shortName, PendingFileName)) return;
        clock->Sleep(clock->Context, RenameRetrySleep);
        // The capture application may have been naming the file itself (it
        // does so after a stop press): then there is nothing left to repair.
        if (NameExists(PendingFileName) || !NameExists(shortName)) return;
    }
    char line[1024];
    snprintf(line, sizeof line, "ファイル名変更に失敗(%s->%s)", shortName, PendingFileName);
    WriteLogLine(now, line);
}

void RepairAfterVanish(const SYSTEMTIME* now) {
    if (!PathExtension(RecordingFileName)) return;
    char shortName[OutputNameSize];
    ShortFileName(RecordingFileName, shortName, sizeof shortName);
    if (MoveFileA(shortName, RecordingFileName)) return;
    char line[1024];
    snprintf(line, sizeof line, "%sを%sに変更できません", shortName, RecordingFileName);
    WriteLogLine(now, line);
}
