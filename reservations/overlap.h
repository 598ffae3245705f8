// One capture device records one reservation at a time: whether a reservation
// about to be stored would record while another one does.
#pragma once
#include <stdint.h>

#include "reservations/reservation.h"

// The first overlap found: the other reservation moved on to the occurrence
// that overlaps, the overlap itself, and how many reservations overlap in all.
struct Overlap {
    int32_t Index;      // the other reservation's table index
    Reservation Other;  // with Start at the occurrence that overlaps
    uint64_t From;      // the overlap, in ticks; To is not part of it
    uint64_t To;
    int32_t Count;      // reservations that overlap, this one included
};

// Compares candidate's recording windows (RecordingStart to RecordingEnd; two
// windows that only touch do not overlap) with those of every record the
// recorder will still record, but the one at index skip (the row being
// changed; -1 for none). Only occurrences still to end after now count. A
// repeating reservation counts by its occurrences within a week, from the
// moment both have begun (every rule repeats weekly, so a week shows every
// clash); a Once by its one occurrence, however far ahead. A candidate that
// will never record clashes with nothing.
// 1 and the earliest overlap (of equal ones the lowest index) in found, or 0.
// Records are read one whole copy at a time: count may be the pinned table's.
int FindOverlap(const Reservation* candidate, const Reservation* records, int32_t count, int32_t skip,
                uint64_t now, Overlap* found);
