// The recording's outcomes written back into the table: into the first record
// whose Id is CurrentReservation.Id, wherever the UI has moved it since it was
// chosen, and nothing when it has been deleted. Each write finds the record
// and writes it in one hold of the table's guard, then refreshes its row.
#pragma once
#include <stdint.h>

#include "recorder/ports.h"

// The record press was confirmed: the result becomes Recording.
void WriteBackRecording(const UiPort* ui);
// The recording was wound up with result: the record moves on to its next
// occurrence, and its row is refreshed and deselected.
void WriteBackOutcome(const UiPort* ui, uint32_t result);
