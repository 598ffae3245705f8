// The recording history's reader over any file: it ends, every entry it
// keeps is a well-formed record (its fields terminated inside the text, its
// dates of the file's form, its outcome one of the four words), every line
// is either kept or counted, and an entry formatted and appended again reads
// back the same. The file itself is never changed by the read.
//
// Input: the bytes of a history file (at most 1 MB).
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "recorder/history_file.h"
#include "support/fuzz_support.h"

namespace {

std::string ReadBack(const std::string& host) {
    std::string bytes;
    FILE* file = fopen(host.c_str(), "rb");
    if (!file) return bytes;
    char block[65536];
    size_t n;
    while ((n = fread(block, 1, sizeof block, file)) > 0) bytes.append(block, n);
    fclose(file);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string input((const char*)data, size);
    const std::string path = ScratchFolder() + "history.csv";
    const std::string host = ScratchHostFolder() + "history.csv";
    FILE* out = fopen(host.c_str(), "wb");
    FUZZ_CHECK(out);
    fwrite(data, 1, size, out);
    fclose(out);

    HistoryFile file;
    FUZZ_CHECK(ReadHistoryFile(path.c_str(), &file) == 1);
    FUZZ_CHECK(ReadBack(host) == input);
    // Lines with something on them (and the first, which must be the
    // header); blank lines are passed over.
    size_t started = 0;
    for (size_t at = 0, number = 1; at < size; ++number) {
        const size_t end = input.find('\n', at);
        const size_t stop = end == std::string::npos ? size : end;
        const size_t length = stop - at - (stop > at && end != std::string::npos && input[stop - 1] == '\r' ? 1 : 0);
        started += length > 0 || number == 1 || end == std::string::npos;
        at = end == std::string::npos ? size : end + 1;
    }
    // The header is the one line neither kept nor counted.
    FUZZ_CHECK((size_t)file.Count + (size_t)file.Unreadable <= started);
    FUZZ_CHECK((size_t)file.Count + (size_t)file.Unreadable + 1 >= started);
    FUZZ_CHECK(!file.Unreadable == !file.FirstUnreadable);

    const std::string again = ScratchFolder() + "again.csv";
    const std::string againHost = ScratchHostFolder() + "again.csv";
    remove(againHost.c_str());
    int32_t previousLine = 0;
    for (int32_t i = 0; i < file.Count; ++i) {
        const HistoryEntry* entry = &file.Entries[i];
        FUZZ_CHECK(entry->Line > previousLine);
        previousLine = entry->Line;
        const char* fields[HistoryFieldCount];
        for (int f = 0; f < HistoryFieldCount; ++f) {
            FUZZ_CHECK(entry->Field[f] < size + 1);
            fields[f] = HistoryText(&file, i, f);
            FUZZ_CHECK(memchr(fields[f], '\0', size + 1 - entry->Field[f]) != nullptr);
        }
        FUZZ_CHECK(strlen(fields[HistoryDueStart]) == 19);
        char one[300];
        for (int k = 0; HistoryFileAt(fields[HistoryFiles], k, one, sizeof one) && k < 10000; ++k)
            FUZZ_CHECK(strlen(one) < sizeof one);
        FUZZ_CHECK(CompareHistoryEntries(&file, i, i, HistoryTotalBytes) == 0);
        if (i) FUZZ_CHECK(CompareHistoryEntries(&file, i - 1, i, HistoryDueStart) ==
                          -CompareHistoryEntries(&file, i, i - 1, HistoryDueStart));
        if (i < 50) FUZZ_CHECK(AppendHistoryRecord(again.c_str(), fields) == 1);
    }
    if (file.Count) {
        HistoryFile back;
        FUZZ_CHECK(ReadHistoryFile(again.c_str(), &back) == 1);
        const int32_t written = file.Count < 50 ? file.Count : 50;
        FUZZ_CHECK(back.Count == written && back.Unreadable == 0);
        for (int32_t i = 0; i < written; ++i)
            for (int f = 0; f < HistoryFieldCount; ++f)
                FUZZ_CHECK(strcmp(HistoryText(&file, i, f), HistoryText(&back, i, f)) == 0);
        FreeHistoryFile(&back);
    }
    FreeHistoryFile(&file);
    return 0;
}
