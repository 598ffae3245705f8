// The rules a night of combined faults must leave standing, held against what
// a run left behind: the files in the recordings folder, the outcomes in the
// reservation list, the log, and what the capture simulator says it wrote and
// when its record button was handled. Both combined soaks (the native one in
// simulated time and the one under Wine) gather these facts their own way and
// hand them to CheckSoakRules; neither checks per-fault expectations.
//
//   R1 no empty file is left in the recordings folder;
//   R2 every file there has the template's extension (no short name left);
//   R3 every log line that names a recorded file names one on disk, with data;
//   R4 an occurrence whose data does not cover its slot is not Finished, and a
//      Finished one has its data in one file without gaps;
//   R5 CaptureApp is not left recording after the end, nor after the exit
//      (checked while the run goes, by the world: see the soaks);
//   R6 no record press is handled after the end of the reservation it is for.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "reservations/reservation.h"

// How much of a slot may go unrecorded before an occurrence has lost part of
// it: the first seconds after the due (the press, a slow start, the file
// being made), the last before the end (the stop press lands a tick early at
// most), and a gap inside (the wait for a short hang to pass).
const uint64_t SoakStartAllowanceMs = 5000;
const uint64_t SoakEndAllowanceMs = 5000;
const uint64_t SoakGapAllowanceMs = 3000;

struct SoakSpan {
    uint64_t From, To;  // ms of the run
};

struct SoakFile {
    std::string Name;  // within the recordings folder
    uint64_t Size;
};

struct SoakLogLine {
    uint64_t At;  // ms of the run, from the line's stamp (whole seconds)
    std::string Text;  // without the stamp
};

struct SoakOccurrence {
    std::string Name;      // "r3": its files are r3.avi, r3_000.avi, ...
    std::string Template;  // its full path, as in the list
    uint64_t Due, End;     // RecordingStart and RecordingEnd, ms of the run
    DWORD Result = NoResult;
    // When the simulator was writing into one of its files, each span with
    // the file (its full name); SpansKnown false when only totals are known.
    bool SpansKnown = true;
    std::vector<SoakSpan> Data;
    std::vector<std::string> DataFiles;  // parallel to Data
    uint64_t DataMs = 0;                 // with SpansKnown false: ms of data in its files in all
    int FilesWithData = 0;               //   and in how many files
    bool Ran = true;                     // false: the program had ended before its due
    // Spans in which the simulator wrote nothing that the recorder has no
    // way to see (a hang or a full disk with the size watch off): counted
    // as covered, for no outcome could tell of them.
    std::vector<SoakSpan> Unseen;
};

struct SoakClick {
    uint64_t At;       // handled by the simulator, ms of the run
    std::string Name;  // the file-name box's text when it was pressed
};

struct SoakBreak {
    std::string Rule;     // "R1" .. "R6"
    int Occurrence;       // index, or -1 for the run as a whole
    uint64_t At;          // ms of the run it concerns (for the log excerpt)
    std::string What;
};

inline std::string SoakClockText(uint64_t ms) {
    char text[32];
    uint64_t s = ms / 1000;
    snprintf(text, sizeof text, "%02u:%02u:%02u.%03u", (unsigned)(s / 3600 % 24), (unsigned)(s / 60 % 60), (unsigned)(s % 60),
             (unsigned)(ms % 1000));
    return text;
}

// The file-name part of a path.
inline std::string SoakFileName(const std::string& path) {
    size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Which occurrence a file name (or a path) belongs to: "r3_001.avi", "r3_001",
// "r3.avi" all name r3's. -1 when none does.
inline int SoakOwner(const std::vector<SoakOccurrence>& occurrences, const std::string& path) {
    std::string name = SoakFileName(path);
    for (size_t i = 0; i < occurrences.size(); ++i) {
        const std::string& base = occurrences[i].Name;
        if (name.compare(0, base.size(), base) != 0) continue;
        char next = name.size() > base.size() ? name[base.size()] : 0;
        if (next == '_' || next == '.' || next == 0) return (int)i;
    }
    return -1;
}

// The log's words after a recorded file's path.
inline bool SoakNamesRecordedFile(const std::string& text, const std::string& folder, std::string* path) {
    static const char* const words[] = {" 録画開始", " 録画再開", " 録画終了", " 録画中断", " 録画中止", " 録画継続"};
    if (text.compare(0, folder.size(), folder) != 0) return false;
    for (const char* word : words) {
        size_t at = text.find(word, folder.size());
        if (at == std::string::npos) continue;
        *path = text.substr(0, at);
        return true;
    }
    return false;
}

inline std::vector<SoakSpan> SoakMerged(std::vector<SoakSpan> spans) {
    std::sort(spans.begin(), spans.end(), [](const SoakSpan& a, const SoakSpan& b) { return a.From < b.From; });
    std::vector<SoakSpan> merged;
    for (const SoakSpan& s : spans) {
        if (!merged.empty() && s.From <= merged.back().To)
            merged.back().To = std::max(merged.back().To, s.To);
        else
            merged.push_back(s);
    }
    return merged;
}

// folder: the recordings folder as the log writes it, with its final '\'.
// extension: the template's (".avi").
inline std::vector<SoakBreak> CheckSoakRules(const std::vector<SoakOccurrence>& occurrences, const std::vector<SoakFile>& files,
                                             const std::vector<SoakLogLine>& log, const std::vector<SoakClick>& clicks,
                                             const std::string& folder, const std::string& extension) {
    std::vector<SoakBreak> breaks;
    auto occurrenceOf = [&](const std::string& name) { return SoakOwner(occurrences, name); };
    // R1, R2: the folder itself.
    for (const SoakFile& f : files) {
        int owner = occurrenceOf(f.Name);
        uint64_t at = owner >= 0 ? occurrences[(size_t)owner].End : 0;
        if (f.Size == 0) breaks.push_back({"R1", owner, at, f.Name + " is empty"});
        if (f.Name.size() < extension.size() ||
            f.Name.compare(f.Name.size() - extension.size(), extension.size(), extension) != 0)
            breaks.push_back({"R2", owner, at, f.Name + " has no " + extension + " (" + std::to_string(f.Size) + " bytes)"});
    }
    // R3: the log against the folder.
    for (const SoakLogLine& line : log) {
        std::string path;
        if (!SoakNamesRecordedFile(line.Text, folder, &path)) continue;
        const std::string name = path.substr(folder.size());
        const SoakFile* found = nullptr;
        for (const SoakFile& f : files)
            if (f.Name == name) found = &f;
        if (!found)
            breaks.push_back({"R3", occurrenceOf(name), line.At, "the log names " + name + ", which is not there: " + line.Text});
        else if (found->Size == 0)
            breaks.push_back({"R3", occurrenceOf(name), line.At, "the log names " + name + ", which is empty: " + line.Text});
    }
    // R4: what each outcome says against what was recorded.
    for (size_t i = 0; i < occurrences.size(); ++i) {
        const SoakOccurrence& o = occurrences[i];
        if (!o.Ran || o.Result != Finished) continue;
        const uint64_t from = o.Due + SoakStartAllowanceMs, to = o.End - SoakEndAllowanceMs;
        if (!o.SpansKnown) {
            const uint64_t needed = to - from;
            if (o.DataMs + SoakGapAllowanceMs < needed)
                breaks.push_back({"R4", (int)i, o.End,
                                  "Finished with " + std::to_string(o.DataMs / 1000) + " s of data for a slot of " +
                                      std::to_string((o.End - o.Due) / 1000) + " s"});
            if (o.FilesWithData > 1)
                breaks.push_back({"R4", (int)i, o.End, "Finished with its data in " + std::to_string(o.FilesWithData) + " files"});
            continue;
        }
        std::vector<std::string> names;
        for (size_t k = 0; k < o.Data.size(); ++k)
            if (o.Data[k].To > o.Due && o.Data[k].From < o.End &&
                std::find(names.begin(), names.end(), o.DataFiles[k]) == names.end())
                names.push_back(o.DataFiles[k]);
        if (names.size() > 1) {
            std::string list;
            for (const std::string& n : names) list += " " + SoakFileName(n);
            breaks.push_back({"R4", (int)i, o.End, "Finished with its slot's data in " + std::to_string(names.size()) + " files:" + list});
        }
        std::vector<SoakSpan> seen = o.Data;
        seen.insert(seen.end(), o.Unseen.begin(), o.Unseen.end());
        std::vector<SoakSpan> merged = SoakMerged(seen);
        std::string holes;
        uint64_t covered = from;
        auto hole = [&](uint64_t a, uint64_t b) {
            holes += " " + SoakClockText(a) + "-" + SoakClockText(b) + " (" + std::to_string((b - a) / 100 / 10.0).substr(0, 5) + " s)";
        };
        for (const SoakSpan& s : merged) {
            if (s.To <= covered) continue;
            if (s.From >= to) break;
            if (s.From > covered + (covered == from ? 0 : SoakGapAllowanceMs)) hole(covered, std::min(s.From, to));
            covered = std::max(covered, s.To);
        }
        if (covered < to) hole(covered, to);
        if (!holes.empty())
            breaks.push_back({"R4", (int)i, o.End, "Finished, but no data was written in" + holes});
    }
    // R6: record presses after the end of the one they are for.
    for (const SoakClick& c : clicks) {
        int owner = occurrenceOf(c.Name);
        if (owner < 0) continue;
        const SoakOccurrence& o = occurrences[(size_t)owner];
        if (c.At > o.End)
            breaks.push_back({"R6", owner, c.At,
                              "a record press for " + SoakFileName(c.Name) + " handled at " + SoakClockText(c.At) + ", " +
                                  std::to_string((c.At - o.End) / 100 / 10.0).substr(0, 5) + " s after its end"});
    }
    return breaks;
}
