// tarvolin-probe clicks: real recordings by the real Tarvolin.exe against the
// capture simulator, timed by the simulator's click log.
#pragma once

// Makes `recordings` one-minute Once reservations in rows of `backToBack`,
// each due at the end of the one before it in its row; the rows are due
// `stagger` seconds apart from `leadIn` seconds on, dealt in turn to
// `programs` copies of exe, each in its own folder under `folder` with its
// own simulator (simulator, registered as V-Osprin.exe). Prints one line per
// recording: its due time (Start) to the record click and its end (Start +
// length) to the stop click, as the simulator received them, and whether it
// follows another back to back and is followed by one. With answerMaxMs
// above 0 each simulator answers slowly: every message its window thread
// handles for another process takes a delay in [answerMinMs, answerMaxMs].
// Non-zero when a recording went wrong.
int RecordingClicks(const char* exe, const char* simulator, const char* folder, int recordings, int programs,
                    int stagger, int leadIn, int backToBack, int answerMinMs, int answerMaxMs);
