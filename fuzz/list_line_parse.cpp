// One line of the list file, as the loader hands it to ParseListLine: the
// name before the first '|' that is not the second byte of a double-byte
// character, cut to 259 bytes between characters; six numbers read like
// 32-bit strtoul/strtol, each starting one character after the previous one
// ended. The C library's own strtoull/strtoll are the reference. What
// FormatListLine writes for the record parses back to the same record.
//
// Input: the line's bytes (the first 339 are used).
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "platform/text.h"
#include "platform/win32.h"
#include "reservations/list_file.h"
#include "support/fuzz_support.h"

namespace {

const size_t LineLimit = 339;

// strtoul with a 32-bit unsigned long (base 16) or strtol with a 32-bit long
// (base 10), from the 64-bit library functions; returns where it ended.
const char* Reference(const char* text, int base, DWORD* value) {
    char* end;
    errno = 0;
    if (base == 16) {
        unsigned long long wide = strtoull(text, &end, 16);
        const char* p = text;
        while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
        bool negative = *p == '-';
        unsigned long long magnitude = negative ? 0 - wide : wide;
        if (errno == ERANGE || magnitude > 0xFFFFFFFFull) *value = 0xFFFFFFFFu;
        else *value = negative ? (DWORD)(0 - magnitude) : (DWORD)magnitude;
    } else {
        long long wide = strtoll(text, &end, 10);
        if (wide > INT32_MAX) wide = INT32_MAX;
        if (wide < INT32_MIN) wide = INT32_MIN;
        *value = (DWORD)(int32_t)wide;
    }
    return end;
}

const char* FindBar(const char* text) {
    for (const char* p = text; *p; p += IsDBCSLeadByte((BYTE)*p) && p[1] ? 2 : 1)
        if (*p == '|') return p;
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t length = size < LineLimit ? size : LineLimit;
    char line[LineLimit + 1];
    memcpy(line, data, length);
    char copy[LineLimit + 1];
    memcpy(copy, data, length);

    // The expected record, from the line as the parser is to see it.
    copy[length] = '\0';
    size_t textLength = strlen(copy);
    while (textLength > 0 && (unsigned char)copy[textLength - 1] < 0x20) copy[--textLength] = '\0';
    const char* bar = FindBar(copy);

    Reservation record;
    int parsed = ParseListLine(line, length, &record);
    FUZZ_CHECK(parsed == (bar != nullptr));
    if (!parsed) return 0;

    size_t nameLength = strnlen(record.FileName, sizeof record.FileName);
    FUZZ_CHECK(nameLength <= 259);
    size_t namePart = (size_t)(bar - copy);
    FUZZ_CHECK(nameLength == TextPrefixLength(copy, namePart, 259));
    FUZZ_CHECK(memcmp(record.FileName, copy, nameLength) == 0);
    FUZZ_CHECK(IsCharacterBoundary(copy, namePart, nameLength));

    DWORD fields[6];
    const char* p = bar + 1;
    static const int Bases[6] = {16, 16, 10, 10, 10, 16};
    for (int i = 0; i < 6; ++i) {
        const char* end = Reference(p, Bases[i], &fields[i]);
        if (end == p) fields[i] = 0;
        p = *end ? end + 1 : end;
    }
    FUZZ_CHECK(record.Start.dwHighDateTime == fields[0]);
    FUZZ_CHECK(record.Start.dwLowDateTime == fields[1]);
    FUZZ_CHECK(record.LeadSeconds == (WORD)fields[2]);
    FUZZ_CHECK(record.LengthMinutes == (WORD)fields[3]);
    FUZZ_CHECK(record.KindAndResult == fields[4]);
    FUZZ_CHECK(record.Id == fields[5]);

    // Written and read back: the same record, in a line the loader takes whole.
    char written[LineLimit + 1];
    size_t writtenLength = FormatListLine(&record, written, 313);
    FUZZ_CHECK(writtenLength <= 312 && written[writtenLength] == '\0');
    FUZZ_CHECK(writtenLength >= 2 && memcmp(written + writtenLength - 2, "\r\n", 2) == 0);
    Reservation again;
    FUZZ_CHECK(ParseListLine(written, writtenLength, &again));
    FUZZ_CHECK(memcmp(&again, &record, sizeof record) == 0);
    return 0;
}
