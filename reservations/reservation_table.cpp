#include "reservations/reservation_table.h"

#include <string.h>

#include "reservations/occurrences.h"

ReservationTable Reservations;

namespace {

// See CopyRecord: held only around memory copies and moves of records, and
// the few steps of arithmetic of a catch-up.
std::mutex RecordGuard;

char* Slot(void* items, const ReservationTable* table, int32_t index) {
    return (char*)items + (size_t)index * table->ElementSize;
}

// After a failed growth: asks for ever larger discardable blocks (1 MiB up to
// 2 GiB), giving each back at once, and stops at the first refusal; the
// allocator may discard and compact on the way. Changes nothing in the table.
void ProbeMemory() {
    for (uint64_t size = 1u << 20; size <= 0x80000000ull; size *= 2) {
        HGLOBAL probe = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, (SIZE_T)size);
        if (!probe) break;
        GlobalFree(probe);
    }
}

// Waits (up to 5 s) until no pin is held, then sets Moving in the same guarded
// step, so no pin can be taken between the test and the move.
int WaitForNoPins(ReservationTable* table) {
    DWORD noted = GetTickCount();
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(table->PinGuard);
            if ((GlobalFlags(table->Block) & GMEM_LOCKCOUNT) == 0) {
                table->Moving = 1;
                return 1;
            }
        }
        if (table->PinWait)
            table->PinWait(50);
        else
            Sleep(50);
        if ((DWORD)(GetTickCount() - noted) > 5000) return 0;
    }
}

// Gives the block room for capacity records (a multiple of GrowBy above the
// current one). On failure the block and every field are as before.
int GrowTo(ReservationTable* table, int32_t capacity) {
    uint64_t wanted = (uint64_t)table->ElementSize * (uint64_t)capacity;
    if (capacity <= table->Capacity || wanted > 0x7FFFFFFFull) return 0;
    DWORD bytes = (DWORD)wanted;

    if (!table->Block) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
        if (!block) return 0;
        std::lock_guard<std::mutex> hold(table->PinGuard);
        table->Block = block;
    } else {
        if (!WaitForNoPins(table)) return 0;
        HGLOBAL block = GlobalReAlloc(table->Block, bytes, GMEM_MOVEABLE);
        if (!block) {
            // Could not resize in place or move: build a new block and copy.
            block = GlobalAlloc(GMEM_MOVEABLE, bytes);
            if (block) {
                void* from = GlobalLock(table->Block);
                void* to = GlobalLock(block);
                if (from && to) {
                    memcpy(to, from, table->ByteSize);
                    GlobalUnlock(table->Block);
                    GlobalUnlock(block);
                    GlobalFree(table->Block);
                } else {
                    if (from) GlobalUnlock(table->Block);
                    if (to) GlobalUnlock(block);
                    GlobalFree(block);
                    block = nullptr;
                }
            }
        }
        if (!block) {
            ProbeMemory();
            table->Moving = 0;
            return 0;
        }
        // The new handle is in place before pins are allowed again: a pin taken
        // right after Moving clears must lock the new block, not a freed one.
        std::lock_guard<std::mutex> hold(table->PinGuard);
        table->Block = block;
        table->Moving = 0;
    }
    table->ByteSize = bytes;
    table->Capacity = capacity;
    return 1;
}

int GrowOneStep(ReservationTable* table) {
    if (table->GrowBy <= 0 || (int64_t)table->Capacity + table->GrowBy > 0x7FFFFFFF) return 0;
    return GrowTo(table, table->Capacity + table->GrowBy);
}

}  // namespace

void* LockTable(ReservationTable* table) {
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(table->PinGuard);
            if (!table->Block) return nullptr;
            if (!table->Moving) {
                void* items = GlobalLock(table->Block);
                // A failed lock counts no pin and leaves Items to the pins
                // already held.
                if (items) {
                    table->Items = items;
                    ++table->LockCount;
                }
                return items;
            }
        }
        Sleep(50);
    }
}

void UnlockTable(ReservationTable* table) {
    std::lock_guard<std::mutex> hold(table->PinGuard);
    if (!table->Block) return;
    if (!GlobalUnlock(table->Block)) table->Items = nullptr;
    --table->LockCount;
}

int ReserveRecords(ReservationTable* table, int32_t count) {
    if (count <= table->Capacity) return 1;
    if (table->GrowBy <= 0) return 0;
    int64_t steps = ((int64_t)count + table->GrowBy - 1) / table->GrowBy;
    if (steps * table->GrowBy > 0x7FFFFFFF) return 0;
    return GrowTo(table, (int32_t)(steps * table->GrowBy));
}

int AppendRecord(ReservationTable* table, const void* record) {
    if (table->Count >= table->Capacity && !GrowOneStep(table)) return 0;
    if (!record) return 1;
    void* items = LockTable(table);
    if (!items) return 0;
    {
        std::lock_guard<std::mutex> hold(RecordGuard);
        memcpy(Slot(items, table, table->Count), record, table->ElementSize);
        ++table->Count;
    }
    UnlockTable(table);
    return 1;
}

int InsertRecord(ReservationTable* table, const void* record, int32_t index) {
    if (!record || index < 0 || index > table->Count) return 0;
    if (table->Count >= table->Capacity) {
        if (!AppendRecord(table, record)) return 0;
        if (index == table->Count - 1) return 1;
        --table->Count;  // the appended copy is overwritten by the shift below
    }
    void* items = LockTable(table);
    if (!items) return 0;
    {
        std::lock_guard<std::mutex> hold(RecordGuard);
        int32_t n = table->Count;
        memmove(Slot(items, table, index + 1), Slot(items, table, index),
                (size_t)(n - index) * table->ElementSize);
        memcpy(Slot(items, table, index), record, table->ElementSize);
        table->Count = n + 1;
    }
    UnlockTable(table);
    return 1;
}

int RemoveRecord(ReservationTable* table, int32_t index, void* out) {
    if (index < 0 || index >= table->Count) return 0;
    void* items = LockTable(table);
    if (!items) return 0;
    {
        std::lock_guard<std::mutex> hold(RecordGuard);
        if (out) memcpy(out, Slot(items, table, index), table->ElementSize);
        int32_t n = table->Count - 1;
        size_t bytes = (size_t)(n - index) * table->ElementSize;
        if (bytes > 0) memmove(Slot(items, table, index), Slot(items, table, index + 1), bytes);
        table->Count = n;
    }
    UnlockTable(table);
    return 1;
}

int FreeTable(ReservationTable* table) {
    std::lock_guard<std::mutex> hold(table->PinGuard);
    if (!table->Block) return 1;
    int result = 1;
    if (GlobalFlags(table->Block) & GMEM_LOCKCOUNT) {
        result = 0;
        // Bounded, in case a platform's unlock stops counting down.
        for (int i = 0; i < 65536 && (GlobalFlags(table->Block) & GMEM_LOCKCOUNT); ++i)
            GlobalUnlock(table->Block);
    }
    if (GlobalFree(table->Block) != nullptr) return 0;
    table->Capacity = 0;
    table->Count = 0;
    table->ByteSize = 0;
    table->LockCount = 0;
    table->Items = nullptr;
    table->Block = nullptr;
    return result;
}

void CopyRecord(Reservation* to, const Reservation* from) {
    std::lock_guard<std::mutex> hold(RecordGuard);
    memmove(to, from, sizeof(Reservation));
}

void SetRecordLength(Reservation* record, WORD minutes) {
    std::lock_guard<std::mutex> hold(RecordGuard);
    record->LengthMinutes = minutes;
}

void ReadRecordState(const Reservation* record, FILETIME* start, DWORD* kindAndResult) {
    std::lock_guard<std::mutex> hold(RecordGuard);
    *start = record->Start;
    *kindAndResult = record->KindAndResult;
}

namespace {
// Record index of a pinned table of Reservations, or null.
Reservation* PinnedRecord(ReservationTable* table, int32_t index) {
    void* items = table->Items;
    if (!items || table->ElementSize != sizeof(Reservation)) return nullptr;
    if (index < 0 || index >= table->Count) return nullptr;
    return (Reservation*)Slot(items, table, index);
}
}  // namespace

namespace {
// FindRecordById with the guard held by the caller.
int32_t FindHeld(ReservationTable* table, DWORD id) {
    int32_t count = table->Count;
    for (int32_t i = 0; i < count; ++i) {
        Reservation* record = PinnedRecord(table, i);
        if (!record) return -1;
        if (record->Id == id) return i;
    }
    return -1;
}

// The result and, when asked, the step on, into the first record with the Id;
// one hold of the guard from the search to the copy out.
int32_t WriteById(ReservationTable* table, DWORD id, DWORD result, int advance, Reservation* after) {
    std::lock_guard<std::mutex> hold(RecordGuard);
    const int32_t index = FindHeld(table, id);
    if (index < 0) return -1;
    Reservation* record = PinnedRecord(table, index);
    record->KindAndResult = (record->KindAndResult & KindMask) | (result & ResultMask);
    if (advance) AdvanceOccurrence(record);
    if (after) memcpy(after, record, sizeof(Reservation));
    return index;
}
}  // namespace

int32_t FindRecordById(ReservationTable* table, DWORD id) {
    std::lock_guard<std::mutex> hold(RecordGuard);
    return FindHeld(table, id);
}

int32_t WriteResultById(ReservationTable* table, DWORD id, DWORD result, Reservation* after) {
    return WriteById(table, id, result, 0, after);
}

int32_t FinishRecordById(ReservationTable* table, DWORD id, DWORD result, Reservation* after) {
    return WriteById(table, id, result, 1, after);
}

DWORD UnusedReservationId(ReservationTable* table, DWORD id) {
    if (!LockTable(table)) return id;
    for (int32_t tries = table->Count; tries >= 0 && FindRecordById(table, id) >= 0; --tries) ++id;
    UnlockTable(table);
    return id;
}

int MarkRecordMissed(ReservationTable* table, int32_t index, DWORD id, int moveOn, uint64_t moment,
                     Reservation* after) {
    std::lock_guard<std::mutex> hold(RecordGuard);
    Reservation* record = PinnedRecord(table, index);
    if (!record || record->Id != id) return 0;
    record->KindAndResult = (record->KindAndResult & KindMask) | Missed;
    if (moveOn) {
        Reservation moved;
        memcpy(&moved, record, sizeof moved);
        AdvanceUntilEndAfter(&moved, moment);
        record->Start = moved.Start;  // the one other field that changes
    }
    if (after) memcpy(after, record, sizeof(Reservation));
    return 1;
}

int ReorderRecords(ReservationTable* table, const int32_t* order, void* scratch) {
    void* items = table->Items;
    if (!items) return 0;
    std::lock_guard<std::mutex> hold(RecordGuard);
    int32_t count = table->Count;
    for (int32_t i = 0; i < count; ++i)
        if (order[i] < 0 || order[i] >= count) return 0;
    for (int32_t i = 0; i < count; ++i)
        memcpy(Slot(scratch, table, i), Slot(items, table, order[i]), table->ElementSize);
    memcpy(items, scratch, (size_t)count * table->ElementSize);
    return 1;
}
