// The question Add and Change ask before storing a reservation that would
// record while another one does: one capture device records one reservation
// at a time, so one of the two would be missed.
#include <windows.h>
#include <stdio.h>

#include "platform/text.h"
#include "reservations/overlap.h"
#include "reservations/reservation_table.h"
#include "ui/ui.h"

namespace {

const char AppCaption[] = "Tarvolin";
const char OverlapHeadText[] = "録画時間が他の予約と重なっています.\n";
const char OverlapStartFormat[] = "開始 %s\n";
const char OverlapSpanFormat[] = "重なり %s - %s\n";
const char OverlapMoreFormat[] = "ほかに%ld件の予約とも重なっています.\n";
const char OverlapAskText[] = "このまま保存しますか?";

// Room for the head, a 259-byte name, three times and the question.
const size_t QuestionSize = 1024;

const char* const WeekdayNames[7] = {"日", "月", "火", "水", "木", "金", "土"};

// "2030-12-24(火)23:30", with ":ss" when the seconds are not 0 (a lead).
void FormatMoment(uint64_t ticks, char* text, size_t size) {
    FILETIME time = TicksFileTime(ticks);
    SYSTEMTIME t;
    if (!FileTimeToSystemTime(&time, &t)) {
        CopyText(text, size, "?");
        return;
    }
    snprintf(text, size, "%04hu-%02hu-%02hu(%s)%02hu:%02hu", t.wYear, t.wMonth, t.wDay, WeekdayNames[t.wDayOfWeek % 7],
             t.wHour, t.wMinute);
    if (t.wSecond) {
        char tail[8];
        snprintf(tail, sizeof tail, ":%02hu", t.wSecond);
        AppendText(text, size, tail);
    }
}

void FormatQuestion(const Overlap* overlap, char* text, size_t size) {
    char start[40], from[40], to[40], line[128];
    FormatMoment(FileTimeTicks(overlap->Other.Start), start, sizeof start);
    FormatMoment(overlap->From, from, sizeof from);
    FormatMoment(overlap->To, to, sizeof to);
    CopyText(text, size, OverlapHeadText);
    AppendText(text, size, overlap->Other.FileName);
    AppendText(text, size, "\n");
    snprintf(line, sizeof line, OverlapStartFormat, start);
    AppendText(text, size, line);
    snprintf(line, sizeof line, OverlapSpanFormat, from, to);
    AppendText(text, size, line);
    if (overlap->Count > 1) {
        snprintf(line, sizeof line, OverlapMoreFormat, (long)(overlap->Count - 1));
        AppendText(text, size, line);
    }
    AppendText(text, size, OverlapAskText);
}

}  // namespace

BOOL ConfirmNoOverlap(const Reservation* candidate, int32_t skip) {
    Overlap overlap = {};
    int found = 0;
    // The pin is released before the box: the box runs a message loop of
    // its own for as long as the user thinks.
    void* items = LockTable(&Reservations);
    if (items) {
        found = FindOverlap(candidate, (const Reservation*)items, Reservations.Count, skip, LocalNow(), &overlap);
        UnlockTable(&Reservations);
    }
    if (!found) return TRUE;
    char question[QuestionSize];
    FormatQuestion(&overlap, question, sizeof question);
    // No is the default: Enter alone stores nothing.
    return MessageBoxA(MainWindow, question, AppCaption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}
