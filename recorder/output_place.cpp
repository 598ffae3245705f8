#include "recorder/output_place.h"

#include <stdio.h>
#include <string.h>

#include "platform/text.h"
#include "recorder/miss_reason.h"
#include "recorder/output_naming.h"
#include "recorder/recorder_log.h"
#include "recorder/recorder_state.h"
#include "recorder/status_line.h"
#include "recorder/user_notice.h"
#include "reservations/reservation.h"

namespace {

enum OutputFault { OutputUsable, OutputNoDrive, OutputNoFolder, OutputBadName };

// What one look at the output found.
struct OutputState {
    OutputFault Fault;
    FileNameFault Name;          // for OutputBadName
    DWORD Error;                 // for OutputNoFolder: the system's, or ERROR_FILE_EXISTS for a file in the way
    char Place[OutputNameSize];  // the drive's root, or the folder that could not be made
};

// The occurrence checked last and what was found.
struct OutputCheck {
    int Made;
    DWORD Id;
    uint64_t Due;
    char Template[sizeof CurrentReservation.FileName];
    OutputState Found;
};
OutputCheck Last;

int IsDirectory(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

const char* NextSeparator(const char* at) {
    while (*at && *at != '\\') at += IsDBCSLeadByte((BYTE)*at) && at[1] ? 2 : 1;
    return at;
}

// The length of the path's root in folder ("X:\", "\\server\share\"), the
// root itself into root (empty when the path has none: a relative one).
size_t RootOf(const char* folder, char* root, size_t size) {
    root[0] = '\0';
    if (IsLetter(folder[0]) && folder[1] == ':') {
        const char drive[4] = {folder[0], ':', '\\', '\0'};
        CopyText(root, size, drive);
        return folder[2] == '\\' ? 3 : 2;
    }
    if (folder[0] != '\\' || folder[1] != '\\') return folder[0] == '\\' ? 1 : 0;
    const char* share = NextSeparator(folder + 2);
    const char* end = *share ? NextSeparator(share + 1) : share;
    const size_t length = (size_t)(end - folder) + (*end ? 1 : 0);
    CopyTextN(root, size, folder, length);
    if (!*end) AppendText(root, size, "\\");
    return length;
}

// Every missing level of folder made, from its root down; 1 when it is
// there. A level that could not be made goes into found. *made tells
// whether any level was.
int MakeFolder(const SystemPort* system, char* folder, size_t rootLength, OutputState* found, int* made) {
    *made = 0;
    const size_t length = strlen(folder);
    for (size_t at = rootLength; at < length;) {
        at = (size_t)(NextSeparator(folder + at) - folder);
        const char kept = folder[at];
        folder[at] = '\0';
        const DWORD attributes = GetFileAttributesA(folder);
        DWORD error = ERROR_FILE_EXISTS;
        const int there = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        int ok = there;
        if (!there && attributes == INVALID_FILE_ATTRIBUTES) {
            error = 0;
            ok = system->CreateFolder && system->CreateFolder(system->Context, folder, &error);
            *made |= ok;
            // Made meanwhile by someone else will do too.
            if (!ok) ok = IsDirectory(folder);
        }
        if (!ok) {
            found->Fault = OutputNoFolder;
            found->Error = error;
            CopyText(found->Place, sizeof found->Place, folder);
            folder[at] = kept;
            return 0;
        }
        folder[at] = kept;
        if (kept) ++at;
    }
    return 1;
}

// Looks at the template's name and folder, making the folder when it is
// missing and its drive is there.
OutputState Examine(const SystemPort* system, const char* templ, const SYSTEMTIME* now) {
    OutputState found = {};
    found.Name = FileNamePartFault(templ);
    if (found.Name != FileNameUsable) {
        found.Fault = OutputBadName;
        return found;
    }
    // The device namespaces are taken as they stand.
    if (templ[0] == '\\' && templ[1] == '\\' && (templ[2] == '?' || templ[2] == '.')) return found;

    char folder[OutputNameSize];
    CopyTextN(folder, sizeof folder, templ, (size_t)(PathFileName(templ) - templ));
    char root[OutputNameSize];
    const size_t rootLength = RootOf(folder, root, sizeof root);
    size_t length = strlen(folder);
    while (length > rootLength && folder[length - 1] == '\\') folder[--length] = '\0';
    if (length > rootLength && IsDirectory(folder)) return found;
    if (root[0] && !IsDirectory(root)) {
        found.Fault = OutputNoDrive;
        CopyText(found.Place, sizeof found.Place, root);
        return found;
    }
    int made = 0;
    if (length > rootLength && MakeFolder(system, folder, rootLength, &found, &made) && made)
        LogFormatted(now, nullptr, FolderCreatedFormat, folder);
    return found;
}

int SameState(const OutputState& a, const OutputState& b) {
    return a.Fault == b.Fault && a.Name == b.Name && a.Error == b.Error && strcmp(a.Place, b.Place) == 0;
}

// Why the output cannot be written, for the log and the notice.
void DescribeFault(const OutputState& found, char* text, size_t size) {
    char cause[64];
    switch (found.Fault) {
    case OutputNoDrive: snprintf(text, size, NoDriveFormat, found.Place); break;
    case OutputNoFolder:
        if (found.Error == ERROR_FILE_EXISTS || found.Error == ERROR_ALREADY_EXISTS)
            CopyText(cause, sizeof cause, "同じ名前のファイルがあります");
        else if (found.Error == ERROR_ACCESS_DENIED)
            CopyText(cause, sizeof cause, "アクセスが拒否されました");
        else
            snprintf(cause, sizeof cause, "エラー %lu", (unsigned long)found.Error);
        snprintf(text, size, FolderNotMadeFormat, found.Place, cause);
        break;
    case OutputBadName:
        CopyText(text, size, found.Name == FileNameIsDevice ? NameIsDeviceText : NameEndsInDotOrSpaceText);
        break;
    default: text[0] = '\0'; break;
    }
}

// The check for CurrentReservation; what differs from the last one for the
// same occurrence is logged and told. 1 when the output is usable.
int Check(const RecorderPorts* ports, const TickTime* tick) {
    char templ[sizeof CurrentReservation.FileName];
    CopyTextN(templ, sizeof templ, CurrentReservation.FileName,
              strnlen(CurrentReservation.FileName, sizeof templ - 1));
    const OutputState found = Examine(&ports->System, templ, &tick->Local);
    const uint64_t due = RecordingStart(&CurrentReservation);
    const int same = Last.Made && Last.Id == CurrentReservation.Id && Last.Due == due &&
                     strcmp(Last.Template, templ) == 0 && SameState(Last.Found, found);
    Last.Made = 1;
    Last.Id = CurrentReservation.Id;
    Last.Due = due;
    CopyText(Last.Template, sizeof Last.Template, templ);
    Last.Found = found;
    if (found.Fault == OutputUsable) return 1;
    if (same) return 0;
    char reason[LogWorkSize];
    DescribeFault(found, reason, sizeof reason);
    LogFormatted(&tick->Local, nullptr, "%s %s", templ, reason);
    NotifyUserOf(&ports->Ui, NoticeOutputUnusable, "%s\n%s", PathFileName(templ), reason);
    return 0;
}

// Last is for CurrentReservation's occurrence as it stands now.
int LastIsCurrent(void) {
    return Last.Made && Last.Id == CurrentReservation.Id && Last.Due == RecordingStart(&CurrentReservation) &&
           strncmp(Last.Template, CurrentReservation.FileName, sizeof Last.Template - 1) == 0;
}

}  // namespace

int CheckOutputAtLead(const RecorderPorts* ports, const TickTime* tick) {
    if (LastIsCurrent()) return 0;
    return !Check(ports, tick);
}

int OutputReadyForStart(const RecorderPorts* ports, const TickTime* tick) {
    if (Check(ports, tick)) return 1;
    NoteOutputUnusable(Last.Found.Fault == OutputNoDrive    ? MissedNoDrive
                       : Last.Found.Fault == OutputNoFolder ? MissedNoFolder
                                                            : MissedBadFileName);
    const uint64_t end = RecordingEnd(&CurrentReservation);
    const int32_t s = end > tick->Now ? (int32_t)((end - tick->Now) / TicksPerSecond) : 0;
    RemainingSeconds = s;
    ShowWarnedStatus(&ports->Ui, OutputWarning(), RemainingStatus, (long)(s / 3600), (long)((s / 60) % 60),
                     (long)(s % 60));
    return 0;
}

const char* OutputWarning(void) {
    if (!LastIsCurrent()) return nullptr;
    switch (Last.Found.Fault) {
    case OutputNoDrive: return NoDriveWarning;
    case OutputNoFolder: return FolderNotMadeWarning;
    case OutputBadName: return BadFileNameWarning;
    default: return nullptr;
    }
}

void ResetOutputCheck(void) { memset(&Last, 0, sizeof Last); }
