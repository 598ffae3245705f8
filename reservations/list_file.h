// The reservation list file: one line "%s|%lX|%lX|%hu|%hu|%d|%lX\r\n" per
// record of the process-wide table, in table order. The file is opened by the
// load and stays open, unshared, until CloseReservationList.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "platform/win32.h"
#include "reservations/reservation.h"

// At most 291 bytes of text.
extern char ReservationListPath[292];
// The open file, or INVALID_HANDLE_VALUE: then nothing is ever saved.
extern HANDLE ListFileHandle;

// Messages for the UI (caption "Tarvolin", MB_ICONQUESTION).
extern const char ListOpenFailedText[];   // the load could not open the file
extern const char ListReadFailedText[];   // the load stopped with the file open
extern const char ListWriteFailedText[];  // a save failed
extern const char ListNotSavedText[];     // exit without an open file, table not empty

// How many records of the last load carried an Id that an earlier record of
// the file already had, and were given a new one.
extern int32_t ListIdsReplaced;
// The event-log text about them, with the list's path and that count (%s, %ld).
extern const char ListIdsReplacedLogFormat[];
// The event-log line and the notification when the load awaits the file the
// command line named (%s: its path).
extern const char ListMissingFormat[];

// Sets ReservationListPath from the command-line arguments (the text after the
// program's own name): a quoted path ("" inside stands for one quote), else
// the text up to the first space; a path over 291 bytes or none at all gives
// the Windows directory followed by "\Tarvolin.lst". Non-zero when the
// arguments named a path that was too long, so that the list set is not the
// one they named.
int SetReservationListPath(const char* arguments);
// The path that rule reads from arguments, into path (size bytes): 1 when
// they name one, 0 when they name none (path empty), -1 when the one they
// name is over 291 bytes or over size - 1 (path empty). Nothing else is
// changed.
int ListPathInArguments(const char* arguments, char* path, size_t size);

// Told to the user when the command line's list path was too long and the
// Windows directory's list is opened instead (%s: that list's path).
extern const char ListPathTooLongFormat[];
// The same for the event log (%s: the path opened instead).
extern const char ListPathTooLongLogFormat[];

// Whether a list path may name a file at all: not a device of the "\\.\",
// "\\?\" or "\??\" namespaces, written with either separator (a volume,
// "\\.\C:", or a disk reads as a disk file, and a save would write over its
// sectors). A drive or network path written in those forms is a file. The
// load also refuses whatever opens as anything but a plain file.
int ListPathMayNameAFile(const char* path);

// Set before the load when a list that is not there must not be made by it:
// the command line named the list, and a list that has gone (deleted, moved,
// on a drive not yet there) would otherwise come back as a new, empty file
// that the next sign-in's run takes for the user's. The load then leaves
// the file uncreated and sets ListFileAwaited.
extern int ListCreatedBySave;
// The load found no file and made none: ListFileHandle is invalid, and the
// first save of a table that holds records creates the file (never over one
// that has appeared since); until then nothing is written.
extern int ListFileAwaited;

// Empties the list view and the table, opens ReservationListPath (creating an
// empty file when there is none, unless ListCreatedBySave) and reads every
// line into the table and the list view. 1 on success (an awaited file
// included), 0 when the file did not open (ListFileHandle invalid) or a
// record could not be added (the file stays open). Whatever of
// the file was not read stays in memory and every save writes it back after
// the records, so a load that stopped early loses no line. A record whose Id
// an earlier one already has is given an unused Id (see ListIdsReplaced); the
// next save writes it.
int LoadReservationList(void);

// Rewrites the whole file from the table through ListFileHandle, followed by
// the part of the file the load could not read. Either the file gets the whole
// new text or it keeps its previous content. 1 when every step succeeded.
// While ListFileAwaited: an empty table is 1 with nothing written, and a
// table with records creates the file first (0 when it cannot, or when a
// file of that name is there by then).
int SaveReservationList(void);

// Closes ListFileHandle (when open), forgets the unread part of the file and
// that a file was awaited.
void CloseReservationList(void);

// One line as read (length bytes, at most 339; line has room for one more)
// into record: trailing control bytes dropped, the name before the first '|'
// (cut to 259 bytes on a character boundary), the six numbers after it. 0 when
// the line has no '|' (it is skipped). Changes line.
int ParseListLine(char* line, size_t length, Reservation* record);

// The line the saver writes for record (at most 312 bytes and a terminator);
// returns its length. A name ending in half a double-byte character is
// written without that half, so that the line reads back as written.
size_t FormatListLine(const Reservation* record, char* line, size_t size);
