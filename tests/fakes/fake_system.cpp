/*
 * Turns the calls of a SystemPort back into FakeSystem methods: Port() stores the object in
 * Context and the free functions cast it back, so the object has to outlive its ports.
 */
#include "tests/fakes/fake_system.h"

#include "reservations/reservation.h"

namespace {

void PortRequireSystem(void* context, BOOL required) { ((FakeSystem*)context)->RequireSystem(required); }

BOOL PortGetFreeBytes(void* context, const char* folder, uint64_t* bytes) {
    return ((FakeSystem*)context)->GetFreeBytes(folder, bytes);
}

}  // namespace

void FakeSystem::RequireSystem(BOOL required) { Requests.push_back(Request{required != FALSE, FileTimeTicks(clock_->Now())}); }

BOOL FakeSystem::GetFreeBytes(const char* folder, uint64_t* bytes) {
    // Noted before the failure check, so failed queries are recorded too; on failure *bytes stays
    // untouched.
    FoldersAsked.push_back(folder);
    if (!FreeBytesKnown) return FALSE;
    *bytes = FreeBytes;
    return TRUE;
}

SystemPort FakeSystem::Port() {
    SystemPort port;
    port.Context = this;
    port.RequireSystem = PortRequireSystem;
    port.GetFreeBytes = PortGetFreeBytes;
    return port;
}
