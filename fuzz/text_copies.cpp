// The bounded text copies (platform/text.h) over any bytes, buffer size and
// limit: they never write outside the buffer, always terminate it, and cut
// only between characters, never between the two bytes of a double-byte
// character, keeping the longest prefix that fits.
//
// Input: the buffer size (1 byte), the limit (1 byte), the length of a text
// already in the buffer for AppendText (1 byte), then the text.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "platform/text.h"
#include "platform/win32.h"
#include "support/fuzz_support.h"

namespace {

// The longest prefix of text[0..length) of at most limit bytes that ends
// between characters, found by walking the characters.
size_t ExpectedPrefix(const char* text, size_t length, size_t limit) {
    if (length <= limit) return length;
    size_t at = 0;
    for (;;) {
        size_t step = IsDBCSLeadByte((BYTE)text[at]) && at + 1 < length ? 2 : 1;
        if (at + step > limit) return at;
        at += step;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    size_t bufferSize = data[0];
    size_t limit = data[1];
    size_t existing = data[2];
    const char* text = (const char*)data + 3;
    size_t length = size - 3;

    size_t prefix = TextPrefixLength(text, length, limit);
    FUZZ_CHECK(prefix == ExpectedPrefix(text, length, limit));
    FUZZ_CHECK(prefix <= length && (length <= limit ? prefix == length : prefix <= limit));
    FUZZ_CHECK(IsCharacterBoundary(text, length, prefix));

    // Exactly bufferSize bytes, so that AddressSanitizer sees any byte beyond.
    std::vector<char> storage(bufferSize ? bufferSize : 1);
    char* buffer = bufferSize ? storage.data() : nullptr;
    size_t copied = CopyTextN(buffer ? buffer : storage.data(), bufferSize, text, length);
    if (bufferSize == 0) {
        FUZZ_CHECK(copied == 0);
    } else {
        FUZZ_CHECK(copied == ExpectedPrefix(text, length, bufferSize - 1));
        FUZZ_CHECK(memcmp(buffer, text, copied) == 0 && buffer[copied] == '\0');
    }

    // The same text as a terminated string, for the helpers that take one.
    std::string terminated(text, strnlen(text, length));
    if (bufferSize > 0) {
        copied = CopyText(buffer, bufferSize, terminated.c_str());
        FUZZ_CHECK(copied == ExpectedPrefix(terminated.data(), terminated.size(), bufferSize - 1));
        FUZZ_CHECK(buffer[copied] == '\0' && memcmp(buffer, terminated.data(), copied) == 0);

        // A buffer holding the first bytes of the input (terminated or not
        // within the buffer), then the text appended.
        std::vector<char> before(bufferSize);
        for (size_t i = 0; i < bufferSize; ++i) before[i] = i < existing ? (char)(data[i % size] | 1) : '\0';
        memcpy(buffer, before.data(), bufferSize);
        size_t used = strnlen(before.data(), bufferSize - 1);
        size_t total = AppendText(buffer, bufferSize, terminated.c_str());
        FUZZ_CHECK(total < bufferSize && buffer[total] == '\0');
        FUZZ_CHECK(memcmp(buffer, before.data(), used) == 0);
        FUZZ_CHECK(total - used == ExpectedPrefix(terminated.data(), terminated.size(), bufferSize - 1 - used));
        FUZZ_CHECK(memcmp(buffer + used, terminated.data(), total - used) == 0);
    }

    std::string cut = terminated;
    CutText(&cut[0], limit);
    FUZZ_CHECK(strlen(cut.c_str()) == ExpectedPrefix(terminated.data(), terminated.size(), limit));
    return 0;
}
