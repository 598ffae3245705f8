/*
 * Cuts double-byte text by walking it from its start, since what a byte means depends on those
 * before it. Copying, appending and cutting take their cut point from TextPrefixLength.
 */
#include "platform/text.h"

#include <string.h>

#include "platform/win32.h"

size_t TextPrefixLength(const char* text, size_t length, size_t limit) {
    if (length <= limit) return length;
    size_t at = 0;
    while (at < limit) {
        size_t step = (IsDBCSLeadByte((BYTE)text[at]) && at + 1 < length) ? 2 : 1;
        // For a single byte followed by a double-byte character, limit 2 gives 1, as the pair
        // would end at 3.
        if (at + step > limit) break;
        at += step;
    }
    return at;
}

size_t CopyTextN(char* dst, size_t size, const char* src, size_t length) {
    if (size == 0) return 0;
    size_t n = TextPrefixLength(src, length, size - 1);
    memmove(dst, src, n);
    dst[n] = '\0';
    return n;
}

size_t CopyText(char* dst, size_t size, const char* src) {
    return CopyTextN(dst, size, src, strlen(src));
}

size_t AppendText(char* dst, size_t size, const char* src) {
    if (size == 0) return 0;
    // Without a terminator in the first size - 1 bytes, used is size - 1 and only a terminator is
    // written.
    size_t used = strnlen(dst, size - 1);
    return used + CopyText(dst + used, size - used, src);
}

void CutText(char* dst, size_t limit) {
    size_t length = strlen(dst);
    dst[TextPrefixLength(dst, length, limit)] = '\0';
}
