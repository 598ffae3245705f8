/*
 * Remembers the last request as 0 or 1, so that repeated calls reach the port only on a change.
 */
#include "recorder/stay_awake.h"

namespace {

// RecorderThread's own: only it requests and releases.
int Requested;

}  // namespace

void KeepSystemAwake(const SystemPort* system, int required) {
    required = required != 0;
    if (required == Requested) return;
    // Kept even when the port has no RequireSystem.
    Requested = required;
    if (system->RequireSystem) system->RequireSystem(system->Context, required ? TRUE : FALSE);
}

int SystemAwakeRequested(void) { return Requested; }

void ResetStayAwake(void) { Requested = 0; }
