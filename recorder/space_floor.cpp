#include "recorder/space_floor.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/text.h"
#include "recorder/dv_rate.h"
#include "recorder/history_file.h"
#include "recorder/output_naming.h"
#include "recorder/recorder_log.h"
#include "recorder/recorder_state.h"
#include "recorder/user_notice.h"
#include "reservations/next_wake.h"
#include "reservations/reservation.h"
#include "reservations/reservation_table.h"

namespace {

const uint64_t FloorCheckSpan = 60 * TicksPerSecond;

// The occurrence looked at last: when, and whether it was told that nothing
// is left to delete.
struct FloorCheck {
    int Made;
    DWORD Id;
    uint64_t Due;
    uint64_t At;
    int ToldNothingLeft;
};
FloorCheck Last;

// The part of a path that names its disk: "X:" or "\\server\share"; 0 for
// a path that names none (a relative one), which is never deleted from.
size_t VolumeLength(const char* path) {
    const char c = path[0];
    if (((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && path[1] == ':' && path[2] == '\\') return 2;
    if (path[0] != '\\' || path[1] != '\\') return 0;
    size_t at = 2;
    int separators = 0;
    while (path[at]) {
        if (IsDBCSLeadByte((BYTE)path[at]) && path[at + 1]) {
            at += 2;
            continue;
        }
        if (path[at] == '\\' && ++separators == 2) return at;
        ++at;
    }
    return separators == 1 && at > 3 ? at : 0;
}

int SameVolume(const char* a, const char* b) {
    const size_t length = VolumeLength(a);
    if (!length || VolumeLength(b) != length) return 0;
    char x[OutputNameSize], y[OutputNameSize];
    CopyTextN(x, sizeof x, a, length);
    CopyTextN(y, sizeof y, b, length);
    return EqualIgnoringAsciiCase(x, y);
}

// A path the history may list for deletion: a whole path of a disk, with no
// wildcard, no relative part and not a device.
int Deletable(const char* path) {
    if (!VolumeLength(path) || strpbrk(path, "*?\"<>|")) return 0;
    if (strstr(path, "\\..\\") || strstr(path, "\\.\\")) return 0;
    return FileNamePartFault(path) == FileNameUsable;
}

int ReadBytes(const char* text, uint64_t* bytes) {
    if (!text[0] || strlen(text) > 19) return 0;
    uint64_t value = 0;
    for (const char* at = text; *at; ++at) {
        if (*at < '0' || *at > '9') return 0;
        value = value * 10 + (uint64_t)(*at - '0');
    }
    *bytes = value;
    return 1;
}

// The names the occurrence under way and the next reservation write or will
// write: their templates, the current and the pending output names, and the
// short names CaptureApp records under.
struct Protected {
    char Names[8][OutputNameSize];
    int Count = 0;
    void Add(const char* name) {
        if (!name[0] || Count + 2 > 8) return;
        CopyTextN(Names[Count], OutputNameSize, name, strnlen(name, OutputNameSize - 1));
        ShortFileName(Names[Count], Names[Count + 1], OutputNameSize);
        Count += 2;
    }
    int Holds(const char* path) const {
        for (int i = 0; i < Count; ++i)
            if (EqualIgnoringAsciiCase(Names[i], path)) return 1;
        return 0;
    }
};

void ProtectCurrentAndNext(Protected* names, uint64_t now) {
    char templ[sizeof CurrentReservation.FileName];
    CopyTextN(templ, sizeof templ, CurrentReservation.FileName, strnlen(CurrentReservation.FileName, sizeof templ - 1));
    names->Add(templ);
    names->Add(PendingFileName);
    names->Add(RecordingFileName);
    void* items = LockTable(&Reservations);
    if (!items) return;
    int32_t index = -1;
    const uint64_t after = RecordingEnd(&CurrentReservation) > now ? RecordingEnd(&CurrentReservation) : now;
    if (NextRecordingStart((const Reservation*)items, Reservations.Count, after, &index) && index >= 0 &&
        index < Reservations.Count) {
        const Reservation* next = (const Reservation*)items + index;
        CopyTextN(templ, sizeof templ, next->FileName, strnlen(next->FileName, sizeof templ - 1));
        names->Add(templ);
    }
    UnlockTable(&Reservations);
}

struct Candidate {
    int32_t Entry;
    int File;
    uint64_t Bytes;
    char Path[OutputNameSize];
};

// A name as Windows compares it here: ASCII letters in one case.
std::string FoldedName(const char* path) {
    std::string folded(path);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return folded;
}

// Every file the history lists as recorded, with its bytes, on the output's
// disk and not protected, oldest start first. Each name counts by its latest
// line only: a later recording under the same name, or its deletion, stands
// for it. Read newest first, so that each name is looked up once.
std::vector<Candidate> Candidates(const HistoryFile* history, const char* output, const Protected* names) {
    std::vector<Candidate> found;
    std::set<std::string> seen;
    for (int32_t e = history->Count - 1; e >= 0; --e) {
        const char* outcome = HistoryText(history, e, HistoryOutcome);
        const int recorded = (!strcmp(outcome, "終了") || !strcmp(outcome, "中断") || !strcmp(outcome, "中止")) &&
                             HistoryText(history, e, HistoryStart)[0];
        const char* files = HistoryText(history, e, HistoryFiles);
        const char* sizes = HistoryText(history, e, HistoryFileBytes);
        int count = 0;
        char path[OutputNameSize];
        while (count < HistoryFilesListed && HistoryFileAt(files, count, path, sizeof path)) ++count;
        // Last file first, so that the line's files come out in order when
        // the whole is turned round.
        for (int i = count - 1; i >= 0; --i) {
            Candidate c;
            c.Entry = e;
            c.File = i;
            char bytes[24];
            if (!HistoryFileAt(files, i, c.Path, sizeof c.Path)) continue;
            if (!seen.insert(FoldedName(c.Path)).second || !recorded) continue;
            if (!HistoryFileAt(sizes, i, bytes, sizeof bytes) || !ReadBytes(bytes, &c.Bytes)) continue;
            if (!Deletable(c.Path) || !SameVolume(c.Path, output) || names->Holds(c.Path)) continue;
            found.push_back(c);
        }
    }
    std::reverse(found.begin(), found.end());
    std::stable_sort(found.begin(), found.end(), [history](const Candidate& a, const Candidate& b) {
        return strcmp(HistoryText(history, a.Entry, HistoryStart), HistoryText(history, b.Entry, HistoryStart)) < 0;
    });
    return found;
}

// The history's line for a deletion: the recording's own template, kind,
// due times and start, ended at the deletion, with the file and its bytes;
// it adds nothing to the bytes recorded.
void NoteDeletion(const HistoryFile* history, const Candidate& c, uint64_t now) {
    if (!HistoryFilePath[0]) return;
    char when[24], bytes[24];
    FormatHistoryTime(now, when, sizeof when);
    snprintf(bytes, sizeof bytes, "%llu", (unsigned long long)c.Bytes);
    const char* fields[HistoryFieldCount];
    for (int i = 0; i < HistoryFieldCount; ++i) fields[i] = "";
    fields[HistoryTemplate] = HistoryText(history, c.Entry, HistoryTemplate);
    fields[HistoryKind] = HistoryText(history, c.Entry, HistoryKind);
    fields[HistoryDueStart] = HistoryText(history, c.Entry, HistoryDueStart);
    fields[HistoryDueEnd] = HistoryText(history, c.Entry, HistoryDueEnd);
    fields[HistoryStart] = HistoryText(history, c.Entry, HistoryStart);
    fields[HistoryEnd] = when;
    fields[HistoryOutcome] = HistoryDeletedWord;
    fields[HistoryFiles] = c.Path;
    fields[HistoryFileBytes] = bytes;
    fields[HistoryTotalBytes] = "0";
    fields[HistoryDvBytes] = "0";
    fields[HistoryInterruptions] = "0";
    fields[HistoryLostSeconds] = "0.0";
    AppendHistoryRecord(HistoryFilePath, fields);
}

int FreeBytesOf(const SystemPort* system, const char* templ, uint64_t* bytes) {
    if (!system->GetFreeBytes) return 0;
    char folder[OutputNameSize];
    CopyTextN(folder, sizeof folder, templ, (size_t)(PathFileName(templ) - templ));
    if (folder[0] && system->GetFreeBytes(system->Context, folder, bytes)) return 1;
    if (VolumeLength(templ) != 2) return 0;
    const char root[4] = {templ[0], ':', '\\', '\0'};
    return system->GetFreeBytes(system->Context, root, bytes);
}

}  // namespace

int DeleteRecordingFile(const char* path, uint64_t bytes) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return RecordingNotThere;
    HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION ? RecordingInUse : RecordingNotDeleted;
    BY_HANDLE_FILE_INFORMATION information;
    const int known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (!known) return RecordingNotDeleted;
    if ((((uint64_t)information.nFileSizeHigh << 32) | information.nFileSizeLow) != bytes) return RecordingChanged;
    if (!DeleteFileA(path)) return GetLastError() == ERROR_SHARING_VIOLATION ? RecordingInUse : RecordingNotDeleted;
    return GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES ? RecordingDeleted : RecordingNotDeleted;
}

uint64_t KeepFreeFloorBytes(void) {
    if (!KeepFreeEnabled) return 0;
    int32_t gb = KeepFreeGB;
    if (gb < 0) gb = 0;
    if (gb > KeepFreeGBLimit) gb = KeepFreeGBLimit;
    return (uint64_t)gb * 1000000000ull;
}

int KeepSpaceFloor(const RecorderPorts* ports, const TickTime* tick, uint64_t due) {
    if (!KeepFreeEnabled) return 0;
    if (Last.Made && Last.Id == CurrentReservation.Id && Last.Due == due) {
        if (tick->Now < Last.At + FloorCheckSpan) return 0;
    } else {
        Last = FloorCheck{1, CurrentReservation.Id, due, 0, 0};
    }
    Last.At = tick->Now;

    const uint64_t end = RecordingEnd(&CurrentReservation);
    const uint64_t from = tick->Now > due ? tick->Now : due;
    const uint64_t seconds = end > from ? (end - from + TicksPerSecond - 1) / TicksPerSecond : 0;
    const uint64_t wanted = DvBytesForSeconds(seconds) + KeepFreeFloorBytes();

    char templ[sizeof CurrentReservation.FileName];
    CopyTextN(templ, sizeof templ, CurrentReservation.FileName, strnlen(CurrentReservation.FileName, sizeof templ - 1));
    uint64_t freeBytes = 0;
    if (!FreeBytesOf(&ports->System, templ, &freeBytes) || freeBytes >= wanted) return 0;

    int deleted = 0;
    HistoryFile history = {};
    if (ports->System.DeleteRecording && HistoryFilePath[0] && VolumeLength(templ) &&
        ReadHistoryFile(HistoryFilePath, &history)) {
        Protected names;
        ProtectCurrentAndNext(&names, tick->Now);
        for (const Candidate& c : Candidates(&history, templ, &names)) {
            if (ports->System.DeleteRecording(ports->System.Context, c.Path, c.Bytes) != RecordingDeleted) continue;
            ++deleted;
            LogFormatted(&tick->Local, nullptr, FloorDeletedLogFormat, c.Path,
                         HistoryText(&history, c.Entry, HistoryStart));
            NoteDeletion(&history, c, tick->Now);
            if (!FreeBytesOf(&ports->System, templ, &freeBytes) || freeBytes >= wanted) break;
        }
    }
    FreeHistoryFile(&history);
    if (freeBytes < wanted && !Last.ToldNothingLeft) {
        Last.ToldNothingLeft = 1;
        LogFormatted(&tick->Local, nullptr, FloorNothingLeftLogFormat, templ);
        NotifyUserOf(&ports->Ui, NoticeSpaceShort, "%s\n削除できる録画がありません", PathFileName(templ));
    }
    return deleted;
}

void ResetSpaceFloor(void) { memset(&Last, 0, sizeof Last); }
