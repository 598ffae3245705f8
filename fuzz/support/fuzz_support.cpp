/*
 * Supplies a per-process scratch folder, a double-byte boundary test and renumbering of repeated
 * Ids. Both folder getters share one pair of strings built on first use, so they name the same
 * directory. The other functions keep no state.
 */
#include "support/fuzz_support.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "platform/win32.h"

namespace {

struct Folders {
    std::string Host;
    std::string Windows;
};

// Removes the folder when the process ends normally (a crash leaves it for a look).
struct Cleanup {
    std::string Host;
    ~Cleanup() {
        if (Host.empty()) return;
        std::string command = "rm -rf '" + Host + "'";
        if (system(command.c_str()) != 0) fprintf(stderr, "could not remove %s\n", Host.c_str());
    }
};

const Folders& Scratch() {
    // Declared before folders so that it exists when the lambda below stores the path in it.
    static Cleanup cleanup;
    static Folders folders = [] {
        struct stat info;
        const char* base = stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/tarvolin-fuzz-XXXXXX";
        std::vector<char> path(pattern.begin(), pattern.end());
        path.push_back('\0');
        if (!mkdtemp(path.data())) {
            perror("mkdtemp");
            abort();
        }
        Folders made;
        made.Host = std::string(path.data()) + "/";
        made.Windows = made.Host;
        for (char& c : made.Windows)
            if (c == '/') c = '\\';
        cleanup.Host = path.data();
        return made;
    }();
    return folders;
}

}  // namespace

const std::string& ScratchFolder() { return Scratch().Windows; }
const std::string& ScratchHostFolder() { return Scratch().Host; }

// Needs at <= length. With a lead byte first and length 2, at 1 is stepped over to 2 and gives
// false.
bool IsCharacterBoundary(const char* text, size_t length, size_t at) {
    size_t position = 0;
    while (position < at) position += IsDBCSLeadByte((BYTE)text[position]) && position + 1 < length ? 2 : 1;
    return position == at;
}

void ReplaceRepeatedIds(std::vector<Reservation>* records) {
    std::set<DWORD> all, seen;
    for (const Reservation& record : *records) all.insert(record.Id);
    // 64 bits keep one past 0xFFFFFFFF from wrapping to 0. Ids 5, 5, 2, 5 become 5, 6, 2, 7.
    uint64_t above = all.empty() ? 1 : (uint64_t)*all.rbegin() + 1;
    DWORD gap = 1;
    for (Reservation& record : *records) {
        if (seen.insert(record.Id).second) continue;
        if (above <= 0xFFFFFFFFull) {
            record.Id = (DWORD)above++;
            continue;
        }
        while (all.count(gap)) ++gap;
        // Steps past the value just given, since all holds only the original Ids.
        record.Id = gap++;
    }
}
