/*
 * Puts a recording's result into the shared table by Id, and updates the list row while the
 * table's guard is still held. If the guard cannot be taken, nothing is written or refreshed.
 */
#include "recorder/write_backs.h"

#include "recorder/recorder_state.h"
#include "reservations/reservation.h"
#include "reservations/reservation_table.h"

void WriteBackRecording(const UiPort* ui) {
    if (!LockTable(&Reservations)) return;
    const DWORD id = CurrentReservation.Id;
    Reservation written;
    const int32_t index = WriteResultById(&Reservations, id, Recording, &written);
    if (index >= 0) {
        // The editor's own copy of this row must follow, or it would keep the old result.
        if (index == EditorIndex) EditorRecord.KindAndResult = written.KindAndResult;
        ui->RefreshRow(ui->Context, index);
    }
    UnlockTable(&Reservations);
}

void WriteBackOutcome(const UiPort* ui, uint32_t result) {
    if (!LockTable(&Reservations)) return;
    const int32_t index = FinishRecordById(&Reservations, CurrentReservation.Id, result, nullptr);
    if (index >= 0) {
        ui->RefreshRow(ui->Context, index);
        ui->DeselectRow(ui->Context, index);
    }
    UnlockTable(&Reservations);
}
