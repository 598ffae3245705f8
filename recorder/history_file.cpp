/*
 * Turns the fields of one recording into a CSV line and appends it to a list's history file, and
 * reads such a file back into memory for display and sorting. Writing goes from FormatHistoryLine,
 * which measures and quotes, to AppendHistoryLine, which puts a header or a missing line end and
 * the record into a single buffer. Reading loads the whole file, then takes each line through
 * SplitLine and ValidEntry, which keep it or leave it to be counted as unreadable. An entry holds
 * offsets into the shared Text buffer, so it is usable only until FreeHistoryFile releases that
 * buffer.
 */
#include "recorder/history_file.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/text.h"
#include "recorder/output_naming.h"
#include "reservations/reservation.h"
#include "settings/settings_store.h"

// The order must follow HistoryField, as columns are matched by position alone. A changed name
// also stops existing files' first line from matching in IsHeader, and that line then counts as
// unreadable.
const char* const HistoryFieldNames[HistoryFieldCount] = {
    "予約ファイル", "種類",       "予定開始", "予定終了",     "開始",       "終了",     "結果",
    "未遂の理由",   "録画ファイル", "バイト数", "合計バイト数", "DV換算バイト数", "中断回数", "中断秒数",
};

char HistoryFilePath[292];

namespace {

// ValidEntry accepts no other outcome, so a new word has to be added here before lines that carry
// it can be read back.
const char* const OutcomeWords[] = {"終了", "中断", "中止", "未遂", "削除"};

// Spellings of a path that differ only in ASCII case or in the slash give the same hash: "C:/A"
// and "c:\a" both hash as "c:\a". The result is part of the file name, so any change here makes
// existing histories go unfound.
uint32_t FoldedPathHash(const char* path) {
    uint32_t hash = 2166136261u;  // FNV-1a
    for (const unsigned char* at = (const unsigned char*)path; *at; ++at) {
        unsigned char c = *at;
        // Both bytes of a double-byte character go in unchanged. Its second byte can have the
        // value of an ASCII letter, and folding that would treat two different characters as one.
        if (IsDBCSLeadByte(c) && at[1]) {
            hash = (hash ^ c) * 16777619u;
            c = *++at;
        } else if (c >= 'A' && c <= 'Z') {
            c = (unsigned char)(c - 'A' + 'a');
        } else if (c == '/') {
            c = '\\';
        }
        hash = (hash ^ c) * 16777619u;
    }
    return hash;
}

// The bytes a field takes in its line, with the comma before it: quoted
// (its quotes doubled) when it holds a comma, a quote or a line end.
size_t FieldSize(const char* text) {
    // The 1 is the comma. For a"b the size is 3 + 1, one more for the doubled quote and two for
    // the enclosing ones: 7, as in ,"a""b".
    size_t size = strlen(text) + 1;
    if (!strpbrk(text, ",\"\r\n")) return size;
    for (const char* at = text; (at = strchr(at, '"')) != nullptr; ++at) ++size;
    return size + 2;
}

// Appends at *length and moves it on. One byte is kept back for the terminator, so a short buffer
// cuts the text but is not overrun; FormatHistoryLine has checked the size beforehand, so no cut
// happens there.
void AppendField(char* line, size_t size, size_t* length, const char* text, int first) {
    char* out = line + *length;
    const char* end = line + size - 1;
    if (!first && out < end) *out++ = ',';
    const int quote = strpbrk(text, ",\"\r\n") != nullptr;
    if (quote && out < end) *out++ = '"';
    for (const char* at = text; *at && out < end; ++at) {
        if (*at == '"') {
            // A doubled quote goes in whole or not at all, since half of one would read as the
            // closing quote.
            if (out + 1 >= end) break;
            *out++ = '"';
        }
        *out++ = *at;
    }
    if (quote && out < end) *out++ = '"';
    *out = '\0';
    *length = (size_t)(out - line);
}

// A whole number of at most 19 digits; "" reads as 0.
int ReadCount(const char* text, uint64_t* value) {
    uint64_t v = 0;
    int digits = 0;
    for (; *text; ++text, ++digits) {
        // Nineteen digits reach at most 9999999999999999999, which fits in 64 bits; a twentieth
        // could overflow. On failure *value is left as it was.
        if (*text < '0' || *text > '9' || digits >= 19) return 0;
        v = v * 10 + (uint64_t)(*text - '0');
    }
    *value = v;
    return 1;
}

// Seconds with an optional one-digit tenth, as tenths.
int ReadTenths(const char* text, uint64_t* tenths) {
    // "12.5" gives 125 and "7" gives 70. A dot needs at least one digit before it and exactly one
    // after, so ".5", "12." and "12.55" are refused.
    char whole[24];
    const char* dot = strchr(text, '.');
    const size_t n = dot ? (size_t)(dot - text) : strlen(text);
    if (n >= sizeof whole || (dot && (dot[1] < '0' || dot[1] > '9' || dot[2]))) return 0;
    memcpy(whole, text, n);
    whole[n] = '\0';
    uint64_t seconds;
    // The limit on seconds keeps the multiplication by ten and the added tenth within 64 bits.
    if (!ReadCount(whole, &seconds) || (dot && n == 0) || seconds > UINT64_MAX / 10 - 9) return 0;
    *tenths = seconds * 10 + (dot ? (uint64_t)(dot[1] - '0') : 0);
    return 1;
}

int Digits(const char* at, int n) {
    for (int i = 0; i < n; ++i)
        if (at[i] < '0' || at[i] > '9') return 0;
    return 1;
}

int ReadNumber(const char* at, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) v = v * 10 + (at[i] - '0');
    return v;
}

// "yyyy-mm-dd hh:mm:ss" naming a real date and time.
int ValidTime(const char* text) {
    // The length is checked first, so that the fixed positions read below all lie within the text.
    if (strlen(text) != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':')
        return 0;
    if (!Digits(text, 4) || !Digits(text + 5, 2) || !Digits(text + 8, 2) || !Digits(text + 11, 2) ||
        !Digits(text + 14, 2) || !Digits(text + 17, 2))
        return 0;
    SYSTEMTIME fields = {};
    fields.wYear = (WORD)ReadNumber(text, 4);
    fields.wMonth = (WORD)ReadNumber(text + 5, 2);
    fields.wDay = (WORD)ReadNumber(text + 8, 2);
    fields.wHour = (WORD)ReadNumber(text + 11, 2);
    fields.wMinute = (WORD)ReadNumber(text + 14, 2);
    fields.wSecond = (WORD)ReadNumber(text + 17, 2);
    FILETIME time;
    // The conversion is used only as a calendar check: it fails for fields such as month 13 or 29
    // February in a common year, which the digit tests let through.
    return SystemTimeToFileTime(&fields, &time) != 0;
}

// Splits one line (without its line end) into fields, unquoted into out.
// 0 for a line that is not well-formed CSV of exactly HistoryFieldCount fields.
int SplitLine(const char* line, size_t length, char* out, size_t* outLength, uint32_t base,
              uint32_t offsets[HistoryFieldCount]) {
    const char* at = line;
    const char* end = line + length;
    size_t written = 0;
    int field = 0;
    for (;;) {
        // Tested before the offset is stored, so a line with too many commas cannot write past the
        // offsets array.
        if (field >= HistoryFieldCount) return 0;
        // Offsets count from the start of the shared text buffer, not of this line, hence the
        // base.
        offsets[field] = base + (uint32_t)written;
        if (at < end && *at == '"') {
            ++at;
            for (;;) {
                if (at >= end) return 0;  // no closing quote
                if (*at == '"') {
                    if (at + 1 < end && at[1] == '"') {
                        out[written++] = '"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                out[written++] = *at++;
            }
            if (at < end && *at != ',') return 0;  // text after the closing quote
        } else {
            while (at < end && *at != ',') {
                if (*at == '"' || *at == '\r') return 0;  // a stray quote or CR
                out[written++] = *at++;
            }
        }
        // The terminator takes the place of the comma or line end in the input, so a line never
        // needs more room in out than it takes in the file.
        out[written++] = '\0';
        ++field;
        if (at >= end) break;
        // When this comma was the last character, the loop runs once more and yields an empty last
        // field.
        ++at;  // the comma
    }
    *outLength = written;
    return field == HistoryFieldCount;
}

// Checks the texts that SplitLine left and fills the entry's four numbers from them. The start and
// end may be empty, and an empty number reads as 0, but both due times must be present. The
// template, kind, reason and file columns are taken as they are.
int ValidEntry(const char* text, HistoryEntry* entry) {
    const char* f[HistoryFieldCount];
    for (int i = 0; i < HistoryFieldCount; ++i) f[i] = text + entry->Field[i];
    if (!ValidTime(f[HistoryDueStart]) || !ValidTime(f[HistoryDueEnd])) return 0;
    if ((f[HistoryStart][0] && !ValidTime(f[HistoryStart])) || (f[HistoryEnd][0] && !ValidTime(f[HistoryEnd])))
        return 0;
    int known = 0;
    for (const char* word : OutcomeWords) known |= strcmp(f[HistoryOutcome], word) == 0;
    if (!known) return 0;
    return ReadCount(f[HistoryTotalBytes], &entry->TotalBytes) && ReadCount(f[HistoryDvBytes], &entry->DvBytes) &&
           ReadCount(f[HistoryInterruptions], &entry->Interruptions) &&
           ReadTenths(f[HistoryLostSeconds], &entry->LostTenths);
}

// The offsets are absolute while text points at this line's first field, so the base is taken off
// again.
int IsHeader(const char* text, const uint32_t offsets[HistoryFieldCount], uint32_t base) {
    for (int i = 0; i < HistoryFieldCount; ++i)
        if (strcmp(text + (offsets[i] - base), HistoryFieldNames[i]) != 0) return 0;
    return 1;
}

void CountUnreadable(HistoryFile* history, int32_t line) {
    // The first line number is stored while the count is still 0, so this test has to precede the
    // increment.
    if (!history->Unreadable) history->FirstUnreadable = line;
    ++history->Unreadable;
}

}  // namespace

int MakeHistoryFilePath(const char* listFullPath, char* path, size_t size) {
    if (size) path[0] = '\0';
    const char* name = PathFileName(listFullPath);
    const char* extension = PathExtension(name);
    // PathExtension points just behind the dot, so stepping back by 1 leaves the dot out of the
    // name too.
    const size_t nameLength = extension ? (size_t)(extension - 1 - name) : strlen(name);
    // The list's name is kept short, so that a deep program folder still
    // leaves room for it.
    const size_t baseLength = TextPrefixLength(name, nameLength, 64);
    char fileName[128];
    const int n = snprintf(fileName, sizeof fileName, "Tarvolin_history_%.*s_%08X.csv", (int)baseLength, name,
                           (unsigned)FoldedPathHash(listFullPath));
    if (n < 0 || (size_t)n >= sizeof fileName) return 0;
    const char* folder = ProgramFolder();
    if (folder[0]) {
        // No separator is put in between, so the folder has to end with one already.
        const int m = snprintf(path, size, "%s%s", folder, fileName);
        if (m < 0 || (size_t)m >= size) {
            if (size) path[0] = '\0';
            return 0;
        }
        return 1;
    }
    char windows[261];
    const UINT w = GetWindowsDirectoryA(windows, sizeof windows);
    // GetWindowsDirectoryA returns 0 on failure and the size it needs when the buffer is too
    // small; either way there is no usable folder, and path is left empty.
    if (w == 0 || w >= sizeof windows || !JoinWindowsDirectory(windows, fileName, path, size)) {
        if (size) path[0] = '\0';
        return 0;
    }
    return 1;
}

void FormatHistoryTime(uint64_t ticks, char* text, size_t size) {
    FILETIME time = TicksFileTime(ticks);
    SYSTEMTIME fields;
    if (!size) return;
    text[0] = '\0';
    if (!FileTimeToSystemTime(&time, &fields)) return;
    snprintf(text, size, "%04hu-%02hu-%02hu %02hu:%02hu:%02hu", fields.wYear, fields.wMonth, fields.wDay,
             fields.wHour, fields.wMinute, fields.wSecond);
}

size_t FormatHistoryLine(const char* const fields[HistoryFieldCount], char* line, size_t size) {
    // The whole line's size first (less the first field's comma, with CR LF
    // and the terminator), so that no field is ever cut.
    size_t need = 2;
    for (int i = 0; i < HistoryFieldCount; ++i) need += FieldSize(fields[i]);
    if (!size) return 0;
    line[0] = '\0';
    size_t length = 0;
    // need includes the terminator and the line itself is one shorter. Fourteen empty fields give
    // need = 16 and a line of 15 bytes: 13 commas, CR and LF.
    if (need > size || need - 1 > HistoryLineSize) return 0;
    for (int i = 0; i < HistoryFieldCount; ++i) AppendField(line, size, &length, fields[i], i == 0);
    line[length++] = '\r';
    line[length++] = '\n';
    line[length] = '\0';
    if (length > HistoryLineSize) {
        line[0] = '\0';
        return 0;
    }
    return length;
}

int AppendHistoryLine(const char* path, const char* line, size_t length) {
    if (!path || !path[0] || !length || length > HistoryLineSize) return 0;
    const char* names[HistoryFieldCount];
    for (int i = 0; i < HistoryFieldCount; ++i) names[i] = HistoryFieldNames[i];
    char header[512];
    const size_t headerLength = FormatHistoryLine(names, header, sizeof header);
    // Room for the header and a line end together, although only one of them is used for a given
    // append.
    char* block = (char*)malloc(headerLength + 2 + length);
    if (!block) return 0;

    // Sharing for reading only keeps other writers out while the size is taken and the record
    // written, so the end of the file cannot move in between.
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        free(block);
        return 0;
    }
    DWORD high = 0;
    // 0xFFFFFFFF is both the failure value and a possible low half of a real size, so only the
    // last error tells them apart. It is cleared first so that an older error is not mistaken for
    // this call's; the file pointer moves below do the same.
    SetLastError(ERROR_SUCCESS);
    const DWORD low = GetFileSize(file, &high);
    int ok = low != INVALID_FILE_SIZE || GetLastError() == ERROR_SUCCESS;
    size_t at = 0;
    if (ok && low == 0 && high == 0) {
        memcpy(block, header, headerLength);
        at = headerLength;
    } else if (ok) {
        // A torn last line is ended first, so that this record is a line of
        // its own and the torn one stays one unreadable line.
        LONG lastHigh = (LONG)high - (low == 0 ? 1 : 0);
        char last = '\n';
        DWORD read = 0;
        SetLastError(ERROR_SUCCESS);
        ok = SetFilePointer(file, (LONG)(low - 1), &lastHigh, FILE_BEGIN) != INVALID_SET_FILE_POINTER ||
             GetLastError() == ERROR_SUCCESS;
        ok = ok && ReadFile(file, &last, 1, &read, nullptr) && read == 1;
        if (ok && last != '\n') {
            block[at++] = '\r';
            block[at++] = '\n';
        }
    }
    memcpy(block + at, line, length);
    at += length;
    LONG endHigh = 0;
    SetLastError(ERROR_SUCCESS);
    // The look at the last byte moved the file pointer, so it is set to the end explicitly before
    // writing.
    ok = ok && (SetFilePointer(file, 0, &endHigh, FILE_END) != INVALID_SET_FILE_POINTER ||
                GetLastError() == ERROR_SUCCESS);
    DWORD written = 0;
    ok = ok && WriteFile(file, block, (DWORD)at, &written, nullptr) && written == at;
    ok = ok && FlushFileBuffers(file);
    CloseHandle(file);
    free(block);
    return ok;
}

int AppendHistoryRecord(const char* path, const char* const fields[HistoryFieldCount]) {
    char* line = (char*)malloc(HistoryLineSize + 1);
    if (!line) return 0;
    // The extra byte is for the terminator, so a line of exactly HistoryLineSize still fits.
    const size_t length = FormatHistoryLine(fields, line, HistoryLineSize + 1);
    const int ok = length && AppendHistoryLine(path, line, length);
    free(line);
    return ok;
}

// On every return of 0 the structure is left zeroed, with nothing to free. After a 1 the caller
// releases it with FreeHistoryFile.
int ReadHistoryFile(const char* path, HistoryFile* history) {
    memset(history, 0, sizeof *history);
    // Sharing for writing too lets the file be opened while an append has it open.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        history->Missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return history->Missing;
    }
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    if ((size == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) || high || size > HistoryFileLimit) {
        CloseHandle(file);
        return 0;
    }
    char* raw = (char*)malloc((size_t)size + 1);
    history->Text = (char*)malloc((size_t)size + 1);
    if (!raw || !history->Text) {
        free(raw);
        CloseHandle(file);
        FreeHistoryFile(history);
        return 0;
    }
    // Appends may come while we read: what the size said is what is read.
    DWORD got = 0, read = 0;
    while (got < size && ReadFile(file, raw + got, size - got, &read, nullptr) && read) got += read;
    CloseHandle(file);
    if (got < size) {
        free(raw);
        FreeHistoryFile(history);
        return 0;
    }
    size_t lines = 0;
    for (DWORD i = 0; i < size; ++i) lines += raw[i] == '\n';
    // Each entry comes from a line that ends in a line feed, so their count is enough room. At
    // least one is allocated, as malloc(0) may return null, which would look like a failure.
    history->Entries = (HistoryEntry*)malloc((lines ? lines : 1) * sizeof(HistoryEntry));
    if (!history->Entries) {
        free(raw);
        FreeHistoryFile(history);
        return 0;
    }

    size_t textLength = 0;
    int32_t lineNumber = 0;
    for (size_t at = 0; at < size;) {
        const char* newline = (const char*)memchr(raw + at, '\n', size - at);
        ++lineNumber;
        if (!newline) {  // torn: the write that would have ended it never came
            CountUnreadable(history, lineNumber);
            break;
        }
        const size_t next = (size_t)(newline - raw) + 1;
        size_t length = next - 1 - at;
        if (length && raw[at + length - 1] == '\r') --length;
        HistoryEntry entry = {};
        entry.Line = lineNumber;
        size_t used = 0;
        // The 2 stands for the CR LF already taken off, so the limit applies to the line as it was
        // written.
        const int split = length + 2 <= HistoryLineSize &&
                          SplitLine(raw + at, length, history->Text + textLength, &used, (uint32_t)textLength,
                                    entry.Field);
        // Only the first line can be the header. textLength stays put for it, so the next line
        // overwrites its texts.
        if (split && lineNumber == 1 && IsHeader(history->Text + textLength, entry.Field, (uint32_t)textLength)) {
            // the header row
        } else if (split && ValidEntry(history->Text, &entry)) {
            history->Entries[history->Count++] = entry;
            // The texts are kept only for an accepted entry; those of a rejected line are
            // overwritten by the next one.
            textLength += used;
        } else if (length || lineNumber == 1) {
            CountUnreadable(history, lineNumber);
        }
        at = next;
    }
    free(raw);
    return 1;
}

void FreeHistoryFile(HistoryFile* history) {
    free(history->Text);
    free(history->Entries);
    memset(history, 0, sizeof *history);
}

// Numbers are compared by value because as text "10" would sort before "9". The column of single
// file sizes is a joined list and is compared as text.
int CompareHistoryEntries(const HistoryFile* history, int32_t a, int32_t b, int field) {
    const HistoryEntry* x = &history->Entries[a];
    const HistoryEntry* y = &history->Entries[b];
    uint64_t u = 0, v = 0;
    int numeric = 1;
    switch (field) {
    case HistoryTotalBytes: u = x->TotalBytes, v = y->TotalBytes; break;
    case HistoryDvBytes: u = x->DvBytes, v = y->DvBytes; break;
    case HistoryInterruptions: u = x->Interruptions, v = y->Interruptions; break;
    case HistoryLostSeconds: u = x->LostTenths, v = y->LostTenths; break;
    default: numeric = 0;
    }
    int order;
    if (numeric)
        order = u < v ? -1 : u > v ? 1 : 0;
    else if (field >= 0 && field < HistoryFieldCount)
        order = strcmp(history->Text + x->Field[field], history->Text + y->Field[field]);
    else
        order = 0;
    if (order) return order < 0 ? -1 : 1;
    // Two different entries never compare equal, so the sorted order does not depend on whether
    // the sort is stable.
    return a < b ? -1 : a > b ? 1 : 0;
}

// For "a.avi|b.avi", index 1 gives b.avi and index 2 gives 0. An empty element gives 0 as well,
// and so does a path that does not fit, rather than being cut short.
int HistoryFileAt(const char* files, int index, char* path, size_t size) {
    const char* from = files;
    for (int n = 0;; ++n) {
        const char* at = from;
        while (*at && *at != '|') at += IsDBCSLeadByte((BYTE)*at) && at[1] ? 2 : 1;
        if (n == index) {
            if (at == from) return 0;
            const size_t length = (size_t)(at - from);
            if (length >= size) return 0;
            CopyTextN(path, size, from, length);
            return 1;
        }
        if (!*at) return 0;
        from = at + 1;
    }
}
