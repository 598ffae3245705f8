// Bounded copies of code-page-932 texts into fixed buffers. A text that does
// not fit is cut at a character boundary, never between the two bytes of a
// double-byte character, and the result is always terminated.
#pragma once
#include <stddef.h>

// The length of the longest prefix of text[0..length) that is at most limit
// bytes and ends on a character boundary.
size_t TextPrefixLength(const char* text, size_t length, size_t limit);

// Copies src into dst (size bytes, terminator included); returns the length
// copied. size 0 writes nothing.
size_t CopyText(char* dst, size_t size, const char* src);

// Copies the first length bytes of src (cut as above) into dst.
size_t CopyTextN(char* dst, size_t size, const char* src, size_t length);

// Appends src to the terminated text in dst; returns the new length.
size_t AppendText(char* dst, size_t size, const char* src);

// Cuts the terminated text in dst to at most limit bytes on a character boundary.
void CutText(char* dst, size_t limit);
