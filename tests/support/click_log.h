// The simulator's click log read back ("record TICKS", "stop TICKS", one a
// line, in the order the clicks arrived), and its clicks given to the
// recordings of one program that they belong to.
#pragma once
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

struct LoggedClick {
    bool Record;  // else the stop button
    uint64_t Time;
};

// A record or stop line; the log's other buttons (CamLink) are no clicks here.
inline bool ParseClickLine(const std::string& line, LoggedClick* click) {
    const bool record = line.compare(0, 7, "record ") == 0;
    if (!record && line.compare(0, 5, "stop ") != 0) return false;
    click->Record = record;
    click->Time = strtoull(line.c_str() + (record ? 7 : 5), nullptr, 10);
    return true;
}

// One recording's clicks: the first of each button (0: none) and how many.
struct RecordingClickTimes {
    uint64_t Record = 0, Stop = 0;
    int RecordCount = 0, StopCount = 0;
};

// The recording whose window a record click at time falls in: after the
// previous recording's end, up to its own end. Back to back, the second
// one's window opens at its own due time.
inline size_t ClickWindow(const std::vector<uint64_t>& ends, uint64_t time) {
    for (size_t k = 0; k < ends.size(); ++k)
        if (time < ends[k]) return k;
    return ends.size() - 1;
}

// A program's clicks by recording, the recordings given by their ends in
// order. A record click belongs to the recording in whose window it falls.
// Back to back, one recording's stop and the next one's record are due at
// the same moment and may arrive within the same millisecond, so a stop
// click's time cannot say whose it is; the log's order can: it belongs to
// the recording of the last record click before it. It is timed only after
// its recording's first record click; one before any record click is placed
// by its time and shows as an extra stop click, never as the stop's time.
inline std::vector<RecordingClickTimes> ClicksByRecording(const std::vector<uint64_t>& ends,
                                                          const std::vector<LoggedClick>& clicks) {
    std::vector<RecordingClickTimes> timed(ends.size());
    if (ends.empty()) return timed;
    size_t recording = ends.size();  // of the last record click; none yet
    for (auto& click : clicks) {
        if (click.Record) {
            recording = ClickWindow(ends, click.Time);
            RecordingClickTimes& t = timed[recording];
            if (!t.RecordCount++) t.Record = click.Time;
            continue;
        }
        RecordingClickTimes& t = timed[recording < ends.size() ? recording : ClickWindow(ends, click.Time)];
        ++t.StopCount;
        if (!t.Stop && t.RecordCount) t.Stop = click.Time;
    }
    return timed;
}
