// The pinned table: records back to back in one movable block, shared by the
// UI thread (which alone changes its shape) and RecorderThread (which reads
// records and writes a record's KindAndResult and Start in place).
//
// Instead of an exclusive lock the table uses pins: the block moves only while
// nobody holds one, and nobody can take one while it moves. A thread holding a
// pin never makes the table grow.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <mutex>

#include "platform/win32.h"
#include "reservations/reservation.h"

// Generic in ElementSize; the defaults are those of the process-wide instance.
struct ReservationTable {
    std::atomic<int32_t> Count{0};  // RecorderThread reads it while the UI changes it
    int32_t Capacity = 0;
    DWORD ElementSize = sizeof(Reservation);
    std::atomic<void*> Items{nullptr};  // record 0 while pinned, else null
    HGLOBAL Block = nullptr;
    DWORD ByteSize = 0;
    int32_t GrowBy = 100;
    std::atomic<int32_t> Moving{0};
    std::atomic<int32_t> LockCount{0};

    // How a growth waits between two looks at the pins; it may return early.
    // Null: Sleep. A pin holder may itself be waiting for the growing thread
    // (RecorderThread redraws rows under its pin, and the redraw is carried
    // out by the UI thread), so the UI's table sets a wait that serves such
    // requests meanwhile.
    void (*PinWait)(DWORD milliseconds) = nullptr;

    // Makes LockTable's "test Moving + take the pin" one step against the
    // grower's "test the block's lock count + set Moving".
    std::mutex PinGuard;
};

// The one table of the program.
extern ReservationTable Reservations;

// Takes one pin; returns record 0's address (valid until the matching
// UnlockTable), or null when there is no block or it cannot be locked.
void* LockTable(ReservationTable* table);
void UnlockTable(ReservationTable* table);

// Copies a record to index Count, growing a full table first. With null it
// only grows a full table. UI thread only, and never while it holds a pin.
int AppendRecord(ReservationTable* table, const void* record);
// Grows the block once, to the smallest multiple of GrowBy that holds count
// records, so that a long list is not moved a hundred records at a time.
// 1 when there is room (already or now). Same rules as AppendRecord.
int ReserveRecords(ReservationTable* table, int32_t count);
// index 0..Count; the records from index on move up one place.
int InsertRecord(ReservationTable* table, const void* record, int32_t index);
// Copies record index to out (when given), then closes the gap.
int RemoveRecord(ReservationTable* table, int32_t index, void* out);
// 1 when the block was not pinned (or there was none), 0 when pins had to be
// dropped. The table can be filled again afterwards.
int FreeTable(ReservationTable* table);

// Writes to one record by both threads are kept apart by a short process-wide
// guard held only for the memory access itself, never across a message to a
// window. The table's own moves take it too, so a record written by index
// never lands in a neighbour that has just moved into its place.
// The functions below expect the caller to hold a pin where a table record is
// involved.

// Whole-record copy; either side may be a table record.
void CopyRecord(Reservation* to, const Reservation* from);
// The one field the editor writes into the record RecorderThread is recording.
void SetRecordLength(Reservation* record, WORD minutes);
// The two fields RecorderThread writes, read together.
void ReadRecordState(const Reservation* record, FILETIME* start, DWORD* kindAndResult);
// The first record whose Id is id, or -1. The index holds only while the
// guard is not let go: a sort or a Delete may move the record right after.
int32_t FindRecordById(ReservationTable* table, DWORD id);
// id, or the next value after it that no record carries: two Adds within the
// same stamp unit (under a second) must not share an Id, or one would get
// the other's outcomes. UI thread, without a pin held.
DWORD UnusedReservationId(ReservationTable* table, DWORD id);
// RecorderThread's write-backs into the reservation being recorded: the first
// record whose Id is id, wherever the UI has moved it since it was chosen.
// Each finds the record and writes it in one hold of the guard, so a sort or
// a Delete cannot come between the search and the write. They return the
// index the record had at the write (the row to refresh), or -1 when no
// record carries the Id; the record as written goes to after (if given).
// WriteResultById replaces the RunResult and keeps the kind; FinishRecordById
// also moves the record on to its next occurrence (AdvanceOccurrence).
int32_t WriteResultById(ReservationTable* table, DWORD id, DWORD result, Reservation* after);
int32_t FinishRecordById(ReservationTable* table, DWORD id, DWORD result, Reservation* after);
// The catch-up's write-back, by the index the caller found the record at
// under its pin: the occurrence it held went by unrecorded. Its RunResult
// becomes Missed (the kind stays) and, with moveOn, its Start moves on to the
// first occurrence whose RecordingEnd lies after moment (or where a step would
// leave it): where AdvanceOccurrence again and again would take it, worked out
// by arithmetic. Both in one hold of the guard, and only when record index
// still carries id: 1 then, the record as written in after (if given); 0 when
// it has moved or gone meanwhile (nothing is written, and the next choice
// meets the record again).
int MarkRecordMissed(ReservationTable* table, int32_t index, DWORD id, int moveOn, uint64_t moment,
                     Reservation* after);
// The sort's reordering: record order[i] goes to slot i, through scratch
// (ByteSize bytes), in one hold of the guard, so that a write-back never
// lands in the middle of the move. 0 (and nothing changed) when an index is
// out of range.
int ReorderRecords(ReservationTable* table, const int32_t* order, void* scratch);
