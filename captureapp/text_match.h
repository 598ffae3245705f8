// Text tests shared by the window search and the control actions. Texts are
// code page 932 byte strings; needles and candidates live in 512-byte buffers.
#pragma once

// Size of every needle and candidate buffer: at most 511 bytes of text.
const int SearchTextSize = 512;

// Copies text into out (SearchTextSize bytes) and lower-cases the copy. Returns
// 0 when the text does not fit: a needle longer than 511 bytes could only be
// compared cut short, and a cut needle may match a window that does not hold
// the whole text, so such needles match nothing.
int CopyLoweredNeedle(char* out, const char* text);

// Whether haystack contains needle as a plain byte substring.
int ContainsBytes(const char* haystack, const char* needle);

// Whether haystack contains needle at a position that begins a code page 932
// character, so that a needle never matches across a double-byte character.
int ContainsAtCharBoundary(const char* haystack, const char* needle);

// Lower-cases candidate in place and compares it whole with the lower-cased
// needle. CharLowerA works on whole code page 932 characters, so a trail byte
// that looks like an ASCII letter is never folded.
int LowerAndEquals(char* candidate, const char* loweredNeedle);
