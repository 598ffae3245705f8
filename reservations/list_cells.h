// The texts the reservation list shows for a record, one per column: file
// name, start with its weekday and lead, end, length, kind with outcome.
#pragma once
#include "reservations/reservation.h"

// What the time cells show for a Start that is no calendar date (a damaged
// list file can hold one).
inline constexpr char BadTimeText[] = "日時不正";

// The text of column subItem (0-4; any other: empty) of record, cut to size
// bytes on a character boundary. KindDisplayName's buffer is used: UI thread.
void FormatListCell(const Reservation* record, int subItem, char* text, int size);
