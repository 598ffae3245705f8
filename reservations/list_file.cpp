#include "reservations/list_file.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/text.h"
#include "reservations/list_view_port.h"
#include "reservations/reservation_table.h"

char ReservationListPath[292];
HANDLE ListFileHandle = INVALID_HANDLE_VALUE;
int32_t ListIdsReplaced;
int ListCreatedBySave;
int ListFileAwaited;

const char ListOpenFailedText[] = "予約ファイルを開けませんでした。設定しても予約は保存されません。";
const char ListReadFailedText[] = "予約の読み出しでエラーが発生しました!";
const char ListWriteFailedText[] = "予約の書き込みでエラーが発生しました!";
const char ListNotSavedText[] = "設定した予約は保存されません。";
const char ListPathTooLongFormat[] =
    "コマンドラインの予約ファイル名が長すぎるため、代わりに次の予約ファイルを開きます。\r\n%s";
const char ListPathTooLongLogFormat[] = "%s コマンドラインの予約ファイル名が長すぎるため、代わりに開きました";
const char ListIdsReplacedLogFormat[] = "%s 同じIDの予約%ld件に新しいIDを付けました";
const char ListMissingFormat[] =
    "%s コマンドラインの予約ファイルが見つからないため、予約なしで起動しました。予約を追加するまでファイルは作成しません";

namespace {

const size_t LineLimit = 339;       // longer lines are read as several
const size_t LongestLine = 312;     // 259 bytes of name and the six widest numbers
const DWORD ReadChunk = 64 * 1024;  // lines are cut from this much at a time

// A block of bytes from the platform's allocator (so a memory limit set for
// the table applies here too).
struct Buffer {
    HGLOBAL Block;
    char* Bytes;
    DWORD Size;
};

int AllocBuffer(Buffer* buffer, DWORD size) {
    buffer->Block = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
    buffer->Bytes = buffer->Block ? (char*)GlobalLock(buffer->Block) : nullptr;
    buffer->Size = buffer->Bytes ? size : 0;
    if (!buffer->Bytes) {
        if (buffer->Block) GlobalFree(buffer->Block);
        buffer->Block = nullptr;
        return 0;
    }
    return 1;
}

void FreeBuffer(Buffer* buffer) {
    if (buffer->Block) {
        GlobalUnlock(buffer->Block);
        GlobalFree(buffer->Block);
    }
    buffer->Block = nullptr;
    buffer->Bytes = nullptr;
    buffer->Size = 0;
}

// The raw bytes of the file from the line the load could not take on. Every
// save writes them back after the records. When even they could not be kept,
// UnreadLost forbids saving over the file.
Buffer Unread;
int UnreadLost;

// The lines the load skipped because they hold no record (no '|'), raw and
// in their order: a list saved by another editor in another encoding, or
// notes written into it by hand, would otherwise be gone with the next save.
// Each save writes them after the records. Runs of skipped lines that hold
// nothing but control bytes and spaces are not kept. Consecutive skipped
// pieces form one run; runs are kept one after another, a run that did not
// end with a line feed given "\r\n" before the next, so that a reload cuts
// every run into the same pieces as before and skips them again.
Buffer Skipped;
DWORD SkippedCapacity;
DWORD RunStart;     // where the current run began in Skipped
int RunOpen;        // the previous piece was skipped
int RunHasText;     // the current run holds a byte other than control bytes and spaces

void ForgetSkipped() {
    FreeBuffer(&Skipped);
    SkippedCapacity = 0;
    RunStart = 0;
    RunOpen = 0;
    RunHasText = 0;
}

void ForgetUnread() {
    FreeBuffer(&Unread);
    ForgetSkipped();
    UnreadLost = 0;
}

int EndsWithFeed(const Buffer* buffer) { return buffer->Size == 0 || buffer->Bytes[buffer->Size - 1] == '\n'; }

// Appends bytes to Skipped, growing it; 0 when memory ran out.
int AppendSkipped(const char* bytes, DWORD count) {
    if (count > SkippedCapacity - Skipped.Size) {
        uint64_t wanted = (uint64_t)Skipped.Size + count;
        uint64_t capacity = SkippedCapacity ? (uint64_t)SkippedCapacity * 2 : 4096;
        if (capacity < wanted) capacity = wanted;
        if (capacity > 0x7FFFFFFFull) capacity = wanted;
        if (capacity > 0x7FFFFFFFull) return 0;
        Buffer grown;
        if (!AllocBuffer(&grown, (DWORD)capacity)) return 0;
        if (Skipped.Size) memcpy(grown.Bytes, Skipped.Bytes, Skipped.Size);
        grown.Size = Skipped.Size;
        FreeBuffer(&Skipped);
        Skipped = grown;
        SkippedCapacity = (DWORD)capacity;
    }
    memcpy(Skipped.Bytes + Skipped.Size, bytes, count);
    Skipped.Size += count;
    return 1;
}

// A piece read as a record ends the current run of skipped pieces; a run of
// nothing but blanks is given up.
void EndSkippedRun() {
    if (RunOpen && !RunHasText) Skipped.Size = RunStart;
    RunOpen = 0;
    RunHasText = 0;
}

// Keeps a skipped piece; 0 when memory ran out.
int KeepSkipped(const char* piece, size_t length) {
    if (!RunOpen) {
        if (!EndsWithFeed(&Skipped) && !AppendSkipped("\r\n", 2)) return 0;
        RunStart = Skipped.Size;
        RunOpen = 1;
    }
    for (size_t i = 0; i < length && !RunHasText; ++i)
        if ((unsigned char)piece[i] > 0x20) RunHasText = 1;
    return AppendSkipped(piece, (DWORD)length);
}

void KeepUnread(HANDLE file, uint64_t offset) {
    FreeBuffer(&Unread);
    EndSkippedRun();
    UnreadLost = 1;
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    if (size == INVALID_FILE_SIZE || high != 0 || offset > size || size > 0x7FFFFFFFu) return;
    DWORD rest = size - (DWORD)offset;
    if (rest == 0) {
        UnreadLost = 0;
        return;
    }
    if (!AllocBuffer(&Unread, rest)) return;
    if (SetFilePointer(file, (LONG)offset, nullptr, FILE_BEGIN) != (DWORD)offset) {
        FreeBuffer(&Unread);
        return;
    }
    DWORD got = 0;
    while (got < rest) {
        DWORD n = 0;
        if (!ReadFile(file, Unread.Bytes + got, rest - got, &n, nullptr)) {
            FreeBuffer(&Unread);
            return;
        }
        if (n == 0) break;
        got += n;
    }
    Unread.Size = got;
    UnreadLost = 0;
}

// Cuts the file into lines: up to and including a line feed, at most
// LineLimit bytes; the rest of a longer line comes as the next line.
struct LineReader {
    HANDLE File;
    char* Chunk;
    DWORD At, Filled;
    int Ended;            // no more bytes will come
    int Failed;           // because a read failed
    uint64_t Consumed;    // bytes handed out in lines so far
};

char ReadBuffer[ReadChunk];

size_t ReadLine(LineReader* reader, char* line) {
    size_t n = 0;
    while (n < LineLimit) {
        if (reader->At == reader->Filled) {
            if (reader->Ended) break;
            DWORD got = 0;
            if (!ReadFile(reader->File, reader->Chunk, ReadChunk, &got, nullptr)) {
                reader->Ended = reader->Failed = 1;
                break;
            }
            if (got == 0) {
                reader->Ended = 1;
                break;
            }
            reader->At = 0;
            reader->Filled = got;
        }
        char c = reader->Chunk[reader->At++];
        line[n++] = c;
        if (c == '\n') break;
    }
    reader->Consumed += n;
    return n;
}

// The number of lines ReadLine would hand out for the rest of the file: an
// upper bound of the records in it.
uint32_t CountLines(HANDLE file) {
    uint32_t lines = 0;
    size_t inLine = 0;
    DWORD got = 0;
    while (ReadFile(file, ReadBuffer, ReadChunk, &got, nullptr) && got > 0) {
        const char* p = ReadBuffer;
        const char* end = p + got;
        while (p < end) {
            size_t room = LineLimit - inLine;
            size_t span = (size_t)(end - p) < room ? (size_t)(end - p) : room;
            const char* feed = (const char*)memchr(p, '\n', span);
            if (feed || span == room) {
                ++lines;
                inLine = 0;
                p = feed ? feed + 1 : p + span;
            } else {
                inLine += span;
                p += span;
            }
        }
    }
    return inLine ? lines + 1 : lines;
}

// The first separator of text that is not the second byte of a double-byte character.
const char* FindSeparator(const char* text, char separator) {
    for (const char* p = text; *p;) {
        if (*p == separator) return p;
        p += (IsDBCSLeadByte((BYTE)*p) && p[1]) ? 2 : 1;
    }
    return nullptr;
}

int IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

// strtoul (isSigned 0) or strtol (isSigned 1) with a 32-bit long, the same in
// both builds; returns where the number ended (text itself when there was none).
const char* ParseNumber(const char* text, int base, int isSigned, DWORD* value) {
    const char* p = text;
    while (IsSpace(*p)) ++p;
    int negative = 0;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16) p += 2;
    const char* digits = p;
    uint64_t magnitude = 0;  // saturates just above the 32-bit range
    for (; DigitValue(*p) < base; ++p)
        if (magnitude <= 0xFFFFFFFFull) magnitude = magnitude * base + DigitValue(*p);
    if (p == digits) {
        *value = 0;
        return text;
    }
    if (!isSigned) {
        if (magnitude > 0xFFFFFFFFull) *value = 0xFFFFFFFFu;
        else *value = negative ? (DWORD)(0 - magnitude) : (DWORD)magnitude;
    } else if (!negative) {
        *value = magnitude > 0x7FFFFFFFull ? 0x7FFFFFFFu : (DWORD)magnitude;
    } else {
        *value = magnitude > 0x80000000ull ? 0x80000000u : (DWORD)(0 - magnitude);
    }
    return p;
}

// Each number starts one character after the previous one ended; that
// character is not looked at, so fields are not re-aligned on '|'.
const char* NextField(const char* start, int base, int isSigned, DWORD* value) {
    const char* end = ParseNumber(start, base, isSigned, value);
    return *end ? end + 1 : end;
}

}  // namespace

int ParseListLine(char* line, size_t length, Reservation* record) {
    line[length] = '\0';
    while (length > 0 && (unsigned char)line[length - 1] < 0x20) line[--length] = '\0';
    const char* bar = FindSeparator(line, '|');
    if (!bar) return 0;

    memset(record, 0, sizeof *record);
    // A longer name is cut to what the record holds, on a character boundary.
    CopyTextN(record->FileName, sizeof record->FileName, line, (size_t)(bar - line));
    DWORD lead = 0, length16 = 0;
    const char* p = bar + 1;
    p = NextField(p, 16, 0, &record->Start.dwHighDateTime);
    p = NextField(p, 16, 0, &record->Start.dwLowDateTime);
    p = NextField(p, 10, 1, &lead);
    p = NextField(p, 10, 1, &length16);
    p = NextField(p, 10, 1, &record->KindAndResult);
    NextField(p, 16, 0, &record->Id);
    record->LeadSeconds = (WORD)lead;
    record->LengthMinutes = (WORD)length16;
    return 1;
}

namespace {

// The length of name[0..length) without a lead byte at its end that has no
// second byte. Written before the '|', such a byte would be read back with
// the '|' as one character, and every field after it would shift.
size_t WholeNameLength(const char* name, size_t length) {
    for (size_t at = 0; at < length; ++at) {
        if (!IsDBCSLeadByte((BYTE)name[at])) continue;
        if (at + 1 == length) return at;
        ++at;
    }
    return length;
}

}  // namespace

size_t FormatListLine(const Reservation* record, char* line, size_t size) {
    size_t name = TextPrefixLength(record->FileName, strnlen(record->FileName, sizeof record->FileName),
                                   sizeof record->FileName - 1);
    name = WholeNameLength(record->FileName, name);
    int n = snprintf(line, size, "%.*s|%lX|%lX|%hu|%hu|%d|%lX\r\n", (int)name, record->FileName,
                     (unsigned long)record->Start.dwHighDateTime,
                     (unsigned long)record->Start.dwLowDateTime, (unsigned short)record->LeadSeconds,
                     (unsigned short)record->LengthMinutes, (int)(int32_t)record->KindAndResult,
                     (unsigned long)record->Id);
    if (n < 0 || size == 0) return 0;
    return (size_t)n < size ? (size_t)n : size - 1;
}

int ListPathInArguments(const char* arguments, char* path, size_t size) {
    if (!size) return -1;
    path[0] = '\0';
    // No path is longer than the list path holds, whatever room is given.
    const size_t limit = size < sizeof ReservationListPath ? size : sizeof ReservationListPath;
    if (!arguments) return 0;
    const char* p = arguments;
    while (*p == ' ') ++p;
    size_t n = 0;
    if (*p == '"') {
        for (++p; *p; ++p) {
            if (*p == '"') {
                if (p[1] != '"') break;
                ++p;  // two quotes stand for one
            }
            if (n >= limit - 1) {
                path[0] = '\0';
                return -1;
            }
            path[n++] = *p;
        }
    } else {
        const char* end = FindSeparator(p, ' ');
        size_t length = end ? (size_t)(end - p) : strlen(p);
        if (length >= limit) return -1;
        memcpy(path, p, n = length);
    }
    path[n] = '\0';
    return n > 0;
}

int SetReservationListPath(const char* arguments) {
    ReservationListPath[0] = '\0';
    char path[sizeof ReservationListPath];
    const int named = ListPathInArguments(arguments, path, sizeof path);
    if (named > 0) {
        CopyText(ReservationListPath, sizeof ReservationListPath, path);
        return 0;
    }
    const int tooLong = named < 0;

    char folder[sizeof ReservationListPath];
    UINT n = GetWindowsDirectoryA(folder, sizeof folder);
    if (n == 0 || n >= sizeof folder) return tooLong;  // stays empty: the open fails, nothing is saved
    int length = snprintf(ReservationListPath, sizeof ReservationListPath, "%s\\Tarvolin.lst", folder);
    if (length < 0 || (size_t)length >= sizeof ReservationListPath) ReservationListPath[0] = '\0';
    return tooLong;
}

void CloseReservationList(void) {
    if (ListFileHandle != INVALID_HANDLE_VALUE) CloseHandle(ListFileHandle);
    ListFileHandle = INVALID_HANDLE_VALUE;
    ListFileAwaited = 0;
    ForgetUnread();
}

namespace {

int IsSeparator(char c) { return c == '\\' || c == '/'; }

int IsDriveStart(const char* p) {
    return ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':' && IsSeparator(p[2]);
}

// Whether the open handle is a plain file: a volume reports itself as a disk
// file, and under Wine so does a Unix block device, but neither (nor a folder,
// a device or a pipe) has a file's information.
int IsPlainFile(HANDLE file) {
    if (GetFileType(file) != FILE_TYPE_DISK) return 0;
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file, &information)) return 0;
    return !(information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

}  // namespace

// Windows reads "/" as "\" in these prefixes too, so "//./C:" is the volume.
int ListPathMayNameAFile(const char* path) {
    if (!path || !path[0]) return 0;
    int deviceForm = IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == '.' || path[2] == '?') &&
                     IsSeparator(path[3]);
    if (path[0] == '\\' && path[1] == '?' && path[2] == '?' && path[3] == '\\') deviceForm = 1;  // "\??\"
    if (!deviceForm) return 1;
    const char* rest = path + 4;
    if (IsDriveStart(rest) && rest[3]) return 1;
    return path[2] == '?' && (rest[0] == 'U' || rest[0] == 'u') && (rest[1] == 'N' || rest[1] == 'n') &&
           (rest[2] == 'C' || rest[2] == 'c') && IsSeparator(rest[3]);
}

namespace {

// The Ids of the lines a load did not take, read as the next load will read
// them: 1 with the next one, 0 at the end. at starts at 0.
int NextUnreadId(DWORD* at, DWORD* id) {
    while (*at < Unread.Size) {
        const char* start = Unread.Bytes + *at;
        DWORD n = Unread.Size - *at < LineLimit ? Unread.Size - *at : (DWORD)LineLimit;
        const char* feed = (const char*)memchr(start, '\n', n);
        if (feed) n = (DWORD)(feed - start) + 1;
        *at += n;
        char line[LineLimit + 1];
        memcpy(line, start, n);
        Reservation record;
        if (ParseListLine(line, n, &record)) {
            *id = record.Id;
            return 1;
        }
    }
    return 0;
}

// An Id of the file and where it stands: a table index, or LaterLine for a
// line the load did not take (those come after every record).
struct IdAt {
    DWORD Id;
    int32_t Index;
};
const int32_t LaterLine = 0x7FFFFFFF;

int CompareIdAt(const void* a, const void* b) {
    const IdAt* x = (const IdAt*)a;
    const IdAt* y = (const IdAt*)b;
    if (x->Id != y->Id) return x->Id < y->Id ? -1 : 1;
    return x->Index < y->Index ? -1 : x->Index > y->Index;
}

int CompareIndex(const void* a, const void* b) {
    int32_t x = *(const int32_t*)a, y = *(const int32_t*)b;
    return x < y ? -1 : x > y;
}

// Whether no record of the table and no line the load did not take carries id.
int IdIsFree(const Reservation* items, int32_t count, DWORD id) {
    for (int32_t i = 0; i < count; ++i)
        if (items[i].Id == id) return 0;
    DWORD at = 0, other;
    while (NextUnreadId(&at, &other))
        if (other == id) return 0;
    return 1;
}

// Every record whose Id an earlier record of the file already carries gets an
// unused one: outcomes are written into the first record with the Id, so a
// repeat would have its recordings reported in another row. The new Ids are
// the values above the largest Id of the file, in table order, and once those
// run out the lowest free ones; 0 is never handed out (the recorder's "no
// reservation"). Returns how many records got one.
int32_t MakeIdsUnique(Reservation* items, int32_t count) {
    if (count < 2) return 0;
    DWORD at = 0, id;
    uint64_t total = (uint64_t)count;
    while (NextUnreadId(&at, &id)) ++total;
    uint64_t bytes = total * sizeof(IdAt) + (uint64_t)count * sizeof(int32_t);
    Buffer work = {nullptr, nullptr, 0};
    int32_t replaced = 0;
    uint64_t above = 0;  // the next value above the largest Id
    DWORD gap = 1;       // where the search for a free value goes on

    if (bytes <= 0x7FFFFFFFull && AllocBuffer(&work, (DWORD)bytes)) {
        // Sorted by Id, each Id's first record first: the others repeat it.
        IdAt* ids = (IdAt*)work.Bytes;
        int32_t* repeats = (int32_t*)(ids + total);
        for (int32_t i = 0; i < count; ++i) ids[i] = IdAt{items[i].Id, i};
        // Both arrays are filled no further than they were sized: ids to the
        // Ids counted above, repeats to one slot per record of the table.
        size_t n = (size_t)count;
        for (at = 0; n < total && NextUnreadId(&at, &id);) ids[n++] = IdAt{id, LaterLine};
        qsort(ids, n, sizeof *ids, CompareIdAt);
        for (size_t k = 1; k < n && replaced < count; ++k)
            if (ids[k].Id == ids[k - 1].Id && ids[k].Index != LaterLine) repeats[replaced++] = ids[k].Index;
        qsort(repeats, (size_t)replaced, sizeof *repeats, CompareIndex);  // handed out in table order
        above = (uint64_t)ids[n - 1].Id + 1;
        size_t p = 0;
        for (int32_t r = 0; r < replaced; ++r) {
            if (above <= 0xFFFFFFFFull) {
                items[repeats[r]].Id = (DWORD)above++;
                continue;
            }
            for (;; ++gap) {
                while (p < n && ids[p].Id < gap) ++p;
                if (p == n || ids[p].Id != gap) break;
            }
            items[repeats[r]].Id = gap++;
        }
        FreeBuffer(&work);
        return replaced;
    }

    // No memory for the sorted Ids: the same rule by searching.
    DWORD largest = 0;
    for (int32_t i = 0; i < count; ++i)
        if (items[i].Id > largest) largest = items[i].Id;
    for (at = 0; NextUnreadId(&at, &id);)
        if (id > largest) largest = id;
    above = (uint64_t)largest + 1;
    for (int32_t i = 1; i < count; ++i) {
        int repeat = 0;
        for (int32_t j = 0; j < i && !repeat; ++j) repeat = items[j].Id == items[i].Id;
        if (!repeat) continue;
        if (above <= 0xFFFFFFFFull) {
            items[i].Id = (DWORD)above++;
        } else {
            while (!IdIsFree(items, count, gap)) ++gap;
            items[i].Id = gap++;
        }
        ++replaced;
    }
    return replaced;
}

int LoadRecords(void);

}  // namespace

int LoadReservationList(void) {
    ListIdsReplaced = 0;
    int result = LoadRecords();
    if (Reservations.Count > 0) {
        Reservation* items = (Reservation*)LockTable(&Reservations);
        if (items) {
            // Before RecorderThread exists: nobody else writes records yet.
            ListIdsReplaced = MakeIdsUnique(items, Reservations.Count);
            UnlockTable(&Reservations);
        }
    }
    return result;
}

namespace {

int LoadRecords(void) {
    if (ListView.DeleteAllRows) ListView.DeleteAllRows(ListView.Context);
    Reservations.Count = 0;
    CloseReservationList();

    HANDLE file = INVALID_HANDLE_VALUE;
    if (ListPathMayNameAFile(ReservationListPath)) {
        file = CreateFileA(ReservationListPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           ListCreatedBySave ? OPEN_EXISTING : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a file that is not there is awaited: a missing folder, a
        // refusal or a file held by another program is a list that did not
        // open, as before.
        if (file == INVALID_HANDLE_VALUE && ListCreatedBySave && GetLastError() == ERROR_FILE_NOT_FOUND) {
            ListFileAwaited = 1;
            return 1;
        }
        // A device (CON, NUL, COM1, LPT1 and their like under any name), a
        // pipe, a console, a volume or a disk: reading could wait for ever and
        // a save would write to the device. Taken as a list that did not open.
        if (file != INVALID_HANDLE_VALUE && !IsPlainFile(file)) {
            CloseHandle(file);
            file = INVALID_HANDLE_VALUE;
        }
    }
    ListFileHandle = file;
    if (file == INVALID_HANDLE_VALUE) return 0;

    // Room for the whole list at once: growing a hundred records at a time
    // would move a long list over and over. If that much memory is not to be
    // had, the records still come in one by one as far as they fit.
    uint32_t lines = CountLines(file);
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) != 0) {
        KeepUnread(file, 0);
        return 0;
    }
    if (lines > 0) ReserveRecords(&Reservations, lines > 0x7FFFFFFFu ? 0x7FFFFFFF : (int32_t)lines);

    LineReader reader = {file, ReadBuffer, 0, 0, 0, 0, 0};
    char line[LineLimit + 1];
    for (;;) {
        uint64_t lineStart = reader.Consumed;
        size_t n = ReadLine(&reader, line);
        if (reader.Failed) {
            // Whatever follows is unknown: keep it raw rather than save over it.
            KeepUnread(file, lineStart);
            return 0;
        }
        if (n == 0) {
            EndSkippedRun();
            return 1;
        }
        char raw[LineLimit];
        memcpy(raw, line, n);
        Reservation record;
        if (!ParseListLine(line, n, &record)) {
            if (!KeepSkipped(raw, n)) {
                UnreadLost = 1;  // the skipped lines cannot be kept: never save over them
                return 0;
            }
            continue;
        }
        EndSkippedRun();
        if (!AppendRecord(&Reservations, &record)) {
            KeepUnread(file, lineStart);
            return 0;
        }
        int32_t index = Reservations.Count - 1;
        if (ListView.InsertListRow && !ListView.InsertListRow(ListView.Context, index)) {
            RemoveRecord(&Reservations, index, nullptr);
            KeepUnread(file, lineStart);
            return 0;
        }
    }
}

}  // namespace

namespace {

// Composes the whole text first, so that a save which cannot complete leaves
// the previous content: the file is extended to the new length before anything
// is overwritten (a full disk fails there), then written in one piece.
int WriteList(const Reservation* items, int32_t count) {
    HANDLE file = ListFileHandle;
    if (file == INVALID_HANDLE_VALUE || UnreadLost) return 0;

    // The records, the skipped lines, a line end before the unread rest
    // when they did not end with one, the unread rest.
    uint64_t room = (uint64_t)(count > 0 ? count : 0) * LongestLine + Skipped.Size + 2 + Unread.Size + 1;
    if (room > 0x7FFFFFFFull) return 0;
    Buffer text;
    if (!AllocBuffer(&text, (DWORD)room)) return 0;
    DWORD length = 0;
    for (int32_t i = 0; i < count; ++i) {
        Reservation record;
        CopyRecord(&record, &items[i]);  // whole, so Start's halves belong together
        length += (DWORD)FormatListLine(&record, text.Bytes + length, text.Size - length);
    }
    if (Skipped.Size) memcpy(text.Bytes + length, Skipped.Bytes, Skipped.Size);
    length += Skipped.Size;
    if (Unread.Size && !EndsWithFeed(&Skipped)) {
        memcpy(text.Bytes + length, "\r\n", 2);
        length += 2;
    }
    if (Unread.Size) memcpy(text.Bytes + length, Unread.Bytes, Unread.Size);
    length += Unread.Size;

    DWORD high = 0;
    DWORD old = GetFileSize(file, &high);
    if (old == INVALID_FILE_SIZE || high != 0) {
        FreeBuffer(&text);
        return 0;
    }
    if (length > old) {
        if (SetFilePointer(file, (LONG)length, nullptr, FILE_BEGIN) != length || !SetEndOfFile(file)) {
            SetFilePointer(file, (LONG)old, nullptr, FILE_BEGIN);
            SetEndOfFile(file);
            FreeBuffer(&text);
            return 0;
        }
    }
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) != 0) {
        if (length > old) {
            SetFilePointer(file, (LONG)old, nullptr, FILE_BEGIN);
            SetEndOfFile(file);
        }
        FreeBuffer(&text);
        return 0;
    }
    int result = 1;
    DWORD written = 0;
    if (length > 0 && (!WriteFile(file, text.Bytes, length, &written, nullptr) || written != length)) {
        result = 0;  // no cut: whatever of the old text is still there stays
    } else if (!SetEndOfFile(file)) {
        result = 0;
    }
    if (!FlushFileBuffers(file)) result = 0;
    FreeBuffer(&text);
    return result;
}

}  // namespace

namespace {

// The awaited file made at its first save. CREATE_NEW: a file that has
// appeared under the name since the load (a drive connected late, a list
// put back) is somebody's list, not ours to write over.
int CreateAwaitedFile(void) {
    HANDLE file = CreateFileA(ReservationListPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    if (!IsPlainFile(file)) {
        CloseHandle(file);
        return 0;
    }
    ListFileHandle = file;
    ListFileAwaited = 0;
    return 1;
}

}  // namespace

int SaveReservationList(void) {
    if (ListFileHandle == INVALID_HANDLE_VALUE && ListFileAwaited) {
        if (Reservations.Count <= 0) return 1;  // nothing to keep: the file stays unmade
        if (!CreateAwaitedFile()) return 0;
    }
    void* items = nullptr;
    if (Reservations.Count > 0) {
        items = LockTable(&Reservations);
        if (!items) return 0;
    }
    int result = WriteList((const Reservation*)items, Reservations.Count);
    if (items) UnlockTable(&Reservations);
    return result;
}
