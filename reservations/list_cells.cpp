/*
 * Turns one record into the text of one list column. Times go from ticks to calendar fields
 * through ToCalendar, and a failed conversion gives BadTimeText instead of unset fields.
 */
#include "reservations/list_cells.h"

#include <stdio.h>

#include "platform/text.h"

namespace {

const char* const WeekdayNames[7] = {"日", "月", "火", "水", "木", "金", "土"};

BOOL ToCalendar(uint64_t ticks, SYSTEMTIME* fields) {
    FILETIME time = TicksFileTime(ticks);
    return FileTimeToSystemTime(&time, fields);
}

}  // namespace

void FormatListCell(const Reservation* record, int subItem, char* out, int outSize) {
    // A negative size would turn into a huge one in the size_t cast at the end.
    if (outSize <= 0) return;
    // Formatted whole first, then cut to the list's buffer on a character
    // boundary: snprintf alone could end in half a double-byte character.
    char text[300];
    const int size = (int)sizeof text;
    text[0] = '\0';
    SYSTEMTIME fields;
    switch (subItem) {
    case 0: CopyText(text, (size_t)size, record->FileName); break;
    case 1:
        if (!ToCalendar(FileTimeTicks(record->Start), &fields)) {
            CopyText(text, (size_t)size, BadTimeText);
            break;
        }
        // The lead follows the start as negative seconds: a lead of 5 ends the text in ":-05".
        snprintf(text, (size_t)size, "%04hu-%02hu-%02hu(%s)%02hu:%02hu:-%02hu", fields.wYear, fields.wMonth,
                 fields.wDay, WeekdayNames[fields.wDayOfWeek % 7], fields.wHour, fields.wMinute,
                 record->LeadSeconds);
        break;
    case 2:
        // The length is widened first, so the product is worked out in 64 bits. Adding ticks
        // carries over midnight: 23:30 plus 90 minutes shows 01:00, with no sign of the new day.
        if (!ToCalendar(FileTimeTicks(record->Start) + (uint64_t)record->LengthMinutes * TicksPerMinute, &fields)) {
            CopyText(text, (size_t)size, BadTimeText);
            break;
        }
        snprintf(text, (size_t)size, "%02hu:%02hu", fields.wHour, fields.wMinute);
        break;
    case 3: snprintf(text, (size_t)size, "%3hu分", record->LengthMinutes); break;
    case 4: CopyText(text, (size_t)size, KindDisplayName(record->KindAndResult)); break;
    default: break;
    }
    CopyText(out, (size_t)outSize, text);
}
