/*
 * Lower-cases needles into bounded buffers and compares byte strings exactly; the two Contains
 * functions fold nothing themselves, so both of their arguments must already be lower-cased.
 */
#include "captureapp/text_match.h"

#include <string.h>
#include <windows.h>

namespace {
const UINT TextCodePage = 932;
}

int CopyLoweredNeedle(char* out, const char* text) {
    size_t length = strlen(text);
    // 511 bytes still fit beside the terminator; 512 do not.
    if (length >= (size_t)SearchTextSize) {
        out[0] = '\0';
        return 0;
    }
    memcpy(out, text, length + 1);
    CharLowerA(out);
    return 1;
}

int ContainsBytes(const char* haystack, const char* needle) {
    return strstr(haystack, needle) != nullptr;
}

int ContainsAtCharBoundary(const char* haystack, const char* needle) {
    size_t needleLength = strlen(needle);
    size_t i = 0;
    for (;;) {
        // Tested before the end check, so an empty needle is found even in an empty haystack.
        if (strncmp(haystack + i, needle, needleLength) == 0) return 1;
        if (haystack[i] == '\0') return 0;
        // A lead byte at the very end stands alone.
        if (IsDBCSLeadByteEx(TextCodePage, (BYTE)haystack[i]) && haystack[i + 1] != '\0') {
            i += 2;
        } else {
            i += 1;
        }
    }
}

int LowerAndEquals(char* candidate, const char* loweredNeedle) {
    CharLowerA(candidate);
    return strcmp(candidate, loweredNeedle) == 0;
}
