/*
 * Gives the recorder's shared state its starting values: idle, no requests pending, no editor
 * record loaded.
 */
#include "recorder/recorder_state.h"

std::atomic<int32_t> CurrentRecorderState{Idle};
std::atomic<int32_t> StopRequested{0};
std::atomic<int32_t> AbortRequested{0};
std::atomic<uint32_t> RecorderThreadId{0};
std::atomic<int32_t> RemainingSeconds{0};

Reservation CurrentReservation;

std::atomic<int32_t> EditorIndex{-1};
Reservation EditorRecord;
