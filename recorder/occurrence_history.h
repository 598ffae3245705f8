// What the recorder keeps of the occurrence under way for its line in the
// recording history: the files it started, the time lost to interruptions,
// its end and outcome. RecorderThread only. The line is written once the
// occurrence is wound up and its last file has been named by CaptureApp (the
// final report), so that the files it lists are the ones on disk.
#pragma once
#include <stdint.h>

#include "platform/win32.h"
#include "reservations/reservation.h"

// A start of CurrentReservation was confirmed into path, its data from at;
// first: the occurrence's first start (what came before belongs to no line).
void HistoryNoteStart(const char* path, uint64_t at, int first);
// Recording stopped or came late for this long (tenths of a second): a
// restart's gap, a late start, a sleep's hole, a silence.
void HistoryNoteLoss(uint64_t tenths);
// CurrentReservation was wound up at now with result (Finished,
// Interrupted or Stopped); the line waits for HistoryWriteOccurrence.
void HistoryEndOccurrence(uint64_t now, uint32_t result);
// Writes the wound-up occurrence's line, if one waits.
void HistoryWriteOccurrence(void);
// An occurrence of record went by unrecorded, for reason.
void HistoryWriteMissed(const Reservation* record, const char* reason);
// A line the file would not take is held and tried again before the next
// one, and at most once every HistoryRetrySpan between recordings (now:
// the tick's time), and as the recorder ends (now 0 forces the try). At
// most HistoryHeldLines are held.
const int HistoryHeldLines = 64;
const uint64_t HistoryRetrySpan = 60ull * 10000000ull;
void RetryHistory(uint64_t now);
int HistoryLinesHeld(void);
// Back to program start.
void ResetOccurrenceHistory(void);
