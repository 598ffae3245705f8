// The recording history: one CSV file per list file, beside Tarvolin.ini, to
// which every occurrence that was recorded, stopped or missed adds one line.
// Code page 932, CR LF, a header row, fields quoted as RFC 4180 has it, so
// that Excel and Notepad on a Japanese Windows read it as it is.
//
// Lines are only ever appended, each in one write that is flushed before the
// call returns: a crash loses at most the line being written. A last line
// without its CR LF is torn; the reader passes over it and the next append
// begins a line of its own. Nothing here ever rewrites the file.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "platform/win32.h"

enum HistoryField {
    HistoryTemplate,       // the reservation's file name (its template)
    HistoryKind,           // its repeat rule as the list shows it
    HistoryDueStart,       // when the recording was due to begin (Start less the lead)
    HistoryDueEnd,         // and to end
    HistoryStart,          // when the first file got data ("" when none did)
    HistoryEnd,            // when it was wound up ("" when missed)
    HistoryOutcome,        // 終了, 中断, 中止 or 未遂; 削除: a later line for a file deleted to keep free space
    HistoryReason,         // why it was missed ("" otherwise)
    HistoryFiles,          // every file it wrote, joined by '|'
    HistoryFileBytes,      // each one's bytes at the end, joined by '|'
    HistoryTotalBytes,     // their sum
    HistoryDvBytes,        // what DV of the due length would have taken
    HistoryInterruptions,  // how many times recording stopped or came late
    HistoryLostSeconds,    // the seconds lost to them, with tenths
    HistoryFieldCount
};

// The header row's names, in field order.
extern const char* const HistoryFieldNames[HistoryFieldCount];

// A line of the file, CR LF included, is at most this long; a longer one was
// not written by us and is not read.
const size_t HistoryLineSize = 32768;
// A file larger than this is not read (no year of recordings comes near it).
const uint32_t HistoryFileLimit = 256u * 1024u * 1024u;
// Files of one occurrence listed in its line; a longer series of restarts
// lists its first ones and counts the bytes of those.
const int HistoryFilesListed = 32;

// The file that the recorder appends to, or "" for none. Set once at start,
// before RecorderThread runs.
extern char HistoryFilePath[292];

// The history's name for a list: "Tarvolin_history_<list name without its
// extension>_<8 hex digits>.csv", the digits a hash of the list's full path
// (ASCII letters folded), so that two lists of the same name in different
// folders keep apart. Placed in ProgramFolder, or in the Windows directory
// when that is empty, as Tarvolin.ini is. 1 when the path fits in size bytes.
int MakeHistoryFilePath(const char* listFullPath, char* path, size_t size);

// "yyyy-mm-dd hh:mm:ss" of a local time in ticks; "" when it has no date.
void FormatHistoryTime(uint64_t ticks, char* text, size_t size);

// One record's line, CR LF included, into line (size bytes); its length, or
// 0 when it would be longer than HistoryLineSize or size.
size_t FormatHistoryLine(const char* const fields[HistoryFieldCount], char* line, size_t size);
// Appends a line made by FormatHistoryLine in one write, flushed: the header
// first when the file is new or empty, a CR LF first when its last line was
// torn. 1 when the whole of it was written; 0 and nothing written when the
// file cannot be opened (another program holds it, as Excel does).
int AppendHistoryLine(const char* path, const char* line, size_t length);
// Both. 1 when the record was written.
int AppendHistoryRecord(const char* path, const char* const fields[HistoryFieldCount]);

// One readable line of the file.
struct HistoryEntry {
    uint32_t Field[HistoryFieldCount];  // offsets of the unquoted texts in HistoryFile.Text
    int32_t Line;                       // its line number in the file, from 1
    uint64_t TotalBytes, DvBytes, Interruptions, LostTenths;
};

struct HistoryFile {
    char* Text;              // the fields' texts, each terminated
    HistoryEntry* Entries;   // in the file's order, oldest first
    int32_t Count;
    int32_t Unreadable;      // lines passed over: damaged, over-long or torn
    int32_t FirstUnreadable; // the line number of the first of them (0: none)
    int Missing;             // no file there yet
};

// Reads the whole file. 1 when it was read (or is not there: Missing, no
// entries); 0 when it could not be opened or read, or is over the limit.
// Every line that is not a well-formed record is counted and passed over.
int ReadHistoryFile(const char* path, HistoryFile* history);
void FreeHistoryFile(HistoryFile* history);

inline const char* HistoryText(const HistoryFile* history, int32_t entry, int field) {
    return history->Text + history->Entries[entry].Field[field];
}

// Orders two entries by a column: dates and texts by their bytes (the dates'
// form sorts by time), counts and bytes by value; ties by their place in the
// file. Negative, 0 or positive, as strcmp.
int CompareHistoryEntries(const HistoryFile* history, int32_t a, int32_t b, int field);

// The count-th file of a files field (from 0) into path; 1 when there is one.
// The '|' is looked for on character boundaries only, for it can be the
// second byte of a double-byte character.
int HistoryFileAt(const char* files, int index, char* path, size_t size);
