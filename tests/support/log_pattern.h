// Log lines against expected patterns, for the checks that know a line's
// words but not its figures (a gap of so many seconds, a free space).
#pragma once
#include <string>

// A line against its pattern: "#" matches one figure of digits and dots.
inline bool LineMatches(const std::string& pattern, const std::string& line) {
    size_t p = 0, l = 0;
    while (p < pattern.size()) {
        if (pattern[p] == '#') {
            size_t from = l;
            while (l < line.size() && ((line[l] >= '0' && line[l] <= '9') || line[l] == '.')) ++l;
            if (l == from) return false;
            ++p;
            continue;
        }
        if (l >= line.size() || line[l] != pattern[p]) return false;
        ++p, ++l;
    }
    return l == line.size();
}
