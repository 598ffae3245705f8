#include "recorder/occurrence_history.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/text.h"
#include "recorder/dv_rate.h"
#include "recorder/history_file.h"
#include "recorder/output_naming.h"
#include "recorder/recorder_state.h"

namespace {

struct OccurrenceNotes {
    int Open;        // notes are being taken for Id's occurrence due at Due
    DWORD Id;
    uint64_t Due;
    uint64_t FirstStart;
    int FileCount;   // every start, also those past the listed ones
    char Files[HistoryFilesListed][OutputNameSize];
    uint64_t Interruptions;
    uint64_t LostTenths;
    // Wound up, its line not yet written.
    int Pending;
    Reservation Record;
    uint64_t End;
    uint32_t Result;
};
OccurrenceNotes Notes;

// Lines the file would not take (another program had it open and locked,
// as Excel does), in their order, for the next try.
struct HeldLine {
    char* Text;
    size_t Length;
};
HeldLine Held[HistoryHeldLines];
int HeldCount;
uint64_t LastRetry;  // tick time of the latest retry

// The held lines first, so the file keeps the order of the occurrences.
void WriteHeld(void) {
    while (HeldCount && AppendHistoryLine(HistoryFilePath, Held[0].Text, Held[0].Length)) {
        free(Held[0].Text);
        memmove(Held, Held + 1, (size_t)(HeldCount - 1) * sizeof Held[0]);
        --HeldCount;
    }
}

void Append(const char* const fields[HistoryFieldCount]) {
    if (!HistoryFilePath[0]) return;
    static char line[HistoryLineSize + 1];
    const size_t length = FormatHistoryLine(fields, line, sizeof line);
    if (!length) return;
    WriteHeld();
    if (!HeldCount && AppendHistoryLine(HistoryFilePath, line, length)) return;
    if (HeldCount == HistoryHeldLines) return;  // the file has been away for days: the rest are lost
    char* copy = (char*)malloc(length);
    if (!copy) return;
    memcpy(copy, line, length);
    Held[HeldCount++] = {copy, length};
}

const char* OutcomeWord(uint32_t result) {
    switch (result) {
    case Finished: return "終了";
    case Interrupted: return "中断";
    case Stopped: return "中止";
    default: return "未遂";
    }
}

int NotesAreFor(const Reservation* record) {
    return Notes.Open && Notes.Id == record->Id && Notes.Due == RecordingStart(record);
}

// The file's size; 0 when it cannot be opened.
int SizeOf(const char* path, uint64_t* size) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    DWORD high = 0;
    SetLastError(ERROR_SUCCESS);
    const DWORD low = GetFileSize(file, &high);
    const int ok = low != INVALID_FILE_SIZE || GetLastError() == ERROR_SUCCESS;
    CloseHandle(file);
    if (ok) *size = ((uint64_t)high << 32) | low;
    return ok;
}

void Append(char* text, size_t size, const char* more) {
    if (text[0]) AppendText(text, size, "|");
    AppendText(text, size, more);
}

void WriteLine(const Reservation* record, const char* outcome, const char* reason, int started) {
    // A record read from a damaged list may lack its terminator.
    char templ[sizeof record->FileName];
    CopyTextN(templ, sizeof templ, record->FileName, strnlen(record->FileName, sizeof templ - 1));
    char dueStart[24], dueEnd[24], start[24] = "", end[24] = "";
    const uint64_t due = RecordingStart(record), dueTo = RecordingEnd(record);
    FormatHistoryTime(due, dueStart, sizeof dueStart);
    FormatHistoryTime(dueTo, dueEnd, sizeof dueEnd);
    static char files[HistoryFilesListed * OutputNameSize];
    char sizes[HistoryFilesListed * 21];
    char total[24] = "", dv[24] = "", interruptions[24] = "", lost[32] = "";
    files[0] = sizes[0] = '\0';
    if (started) {
        uint64_t sum = 0;
        const int listed = Notes.FileCount < HistoryFilesListed ? Notes.FileCount : HistoryFilesListed;
        for (int i = 0; i < listed; ++i) {
            // The name on disk: the full one once CaptureApp has given it,
            // else the short one it records under. One on neither is not
            // claimed.
            char shortName[OutputNameSize];
            ShortFileName(Notes.Files[i], shortName, sizeof shortName);
            const char* name = NameExists(Notes.Files[i]) ? Notes.Files[i] : NameExists(shortName) ? shortName : nullptr;
            uint64_t bytes = 0;
            if (!name || !SizeOf(name, &bytes)) continue;
            char number[24];
            snprintf(number, sizeof number, "%llu", (unsigned long long)bytes);
            Append(files, sizeof files, name);
            Append(sizes, sizeof sizes, number);
            sum += bytes;
        }
        if (Notes.FirstStart) FormatHistoryTime(Notes.FirstStart, start, sizeof start);
        FormatHistoryTime(Notes.End, end, sizeof end);
        snprintf(total, sizeof total, "%llu", (unsigned long long)sum);
        snprintf(dv, sizeof dv, "%llu",
                 (unsigned long long)DvBytesForSeconds(dueTo > due ? (dueTo - due) / TicksPerSecond : 0));
        snprintf(interruptions, sizeof interruptions, "%llu", (unsigned long long)Notes.Interruptions);
        snprintf(lost, sizeof lost, "%llu.%llu", (unsigned long long)(Notes.LostTenths / 10),
                 (unsigned long long)(Notes.LostTenths % 10));
    }
    const char* fields[HistoryFieldCount] = {
        templ, ScheduleKindName(record->KindAndResult & KindMask), dueStart, dueEnd, start, end, outcome, reason,
        files, sizes, total, dv, interruptions, lost,
    };
    Append(fields);
}

}  // namespace

void HistoryNoteStart(const char* path, uint64_t at, int first) {
    if (first || !NotesAreFor(&CurrentReservation)) {
        Notes = OccurrenceNotes();
        Notes.Open = 1;
        Notes.Id = CurrentReservation.Id;
        Notes.Due = RecordingStart(&CurrentReservation);
        Notes.FirstStart = at;
    }
    if (Notes.FileCount < HistoryFilesListed) CopyText(Notes.Files[Notes.FileCount], OutputNameSize, path);
    ++Notes.FileCount;
}

void HistoryNoteLoss(uint64_t tenths) {
    if (!NotesAreFor(&CurrentReservation)) return;
    ++Notes.Interruptions;
    Notes.LostTenths += tenths;
}

void HistoryEndOccurrence(uint64_t now, uint32_t result) {
    // Wound up before any start (stopped while it waited): a line with no
    // file and no start.
    if (!NotesAreFor(&CurrentReservation)) {
        Notes = OccurrenceNotes();
        Notes.Id = CurrentReservation.Id;
        Notes.Due = RecordingStart(&CurrentReservation);
    }
    Notes.Open = 0;
    Notes.Pending = 1;
    Notes.Record = CurrentReservation;
    Notes.End = now;
    Notes.Result = result;
}

void HistoryWriteOccurrence(void) {
    if (!Notes.Pending) return;
    Notes.Pending = 0;
    WriteLine(&Notes.Record, OutcomeWord(Notes.Result), "", 1);
}

void HistoryWriteMissed(const Reservation* record, const char* reason) {
    WriteLine(record, OutcomeWord(Missed), reason, 0);
}

void RetryHistory(uint64_t now) {
    if (!HeldCount || (now && now >= LastRetry && now - LastRetry < HistoryRetrySpan)) return;
    LastRetry = now;
    WriteHeld();
}

int HistoryLinesHeld(void) { return HeldCount; }

void ResetOccurrenceHistory(void) {
    Notes = OccurrenceNotes();
    for (int i = 0; i < HeldCount; ++i) free(Held[i].Text);
    HeldCount = 0;
    LastRetry = 0;
}
