// The order of the list: five signed sort keys, most significant first. Key
// number = list column + 1 (name, start, end, length, kind/result); a negative
// key sorts that column descending.
#pragma once
#include <stdint.h>

#include "platform/win32.h"

// Initially 1, 2, 3, 4, 5; lives only for the run. UI thread only.
extern int32_t SortKeys[5];

// List-view sort callback: a and b are indices into the process-wide table,
// which the caller keeps pinned for the whole sort; the third value is
// ignored. Negative when record a belongs before record b.
int CALLBACK CompareReservations(LPARAM a, LPARAM b, LPARAM unused);

// A header click on column (0-4): that key changes direction and becomes the
// primary one; the others keep their signs and order. 0 for another column.
int UpdateSortKeys(int column);

// The name comparison: case-blind for A-Z and the full-width Ａ-Ｚ, a
// double-byte character as one 16-bit value; -1, 0 or 1.
int CompareFileNames(const char* a, const char* b, size_t size);
