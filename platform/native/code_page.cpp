// Code page 932 (Shift-JIS), the only code page this program runs in.
//
// CharLowerA works as the platform's does: each character goes to Unicode,
// is lowered there and comes back. So besides A-Z and the double-byte
// capitals, characters with two codes come back under the preferred one, and
// a pair that is no character at all (an unassigned code, or a lead byte
// with an impossible second byte) comes back as the middle dot 0x8145.
#include <stdint.h>

#include "platform/win32.h"

namespace {

struct LowerRun {
    WORD first, last;  // double-byte codes, lead byte high
    WORD target;       // what first becomes; each run keeps one offset
};

const LowerRun kLowerRuns[] = {
    // full-width Latin capitals
    {0x8260, 0x8279, 0x8281},
    // Greek capitals
    {0x839F, 0x83B6, 0x83BF},
    // Cyrillic capitals
    {0x8440, 0x844E, 0x8470},
    {0x844F, 0x8460, 0x8480},
    // NEC Roman numerals: their small forms exist only as IBM codes
    {0x8754, 0x875D, 0xFA40},
    // NEC symbols that are also JIS symbols come back as the JIS codes
    {0x8790, 0x8790, 0x81E0},
    {0x8791, 0x8791, 0x81DF},
    {0x8792, 0x8792, 0x81E7},
    {0x8795, 0x8795, 0x81E3},
    {0x8796, 0x8796, 0x81DB},
    {0x8797, 0x8797, 0x81DA},
    {0x879A, 0x879A, 0x81E6},
    {0x879B, 0x879B, 0x81BF},
    {0x879C, 0x879C, 0x81BE},
    // NEC-selected IBM characters come back as the IBM codes
    {0xED40, 0xED62, 0xFA5C},
    {0xED63, 0xED7E, 0xFA80},
    {0xED80, 0xEDE0, 0xFA9C},
    {0xEDE1, 0xEDFC, 0xFB40},
    {0xEE40, 0xEE62, 0xFB5C},
    {0xEE63, 0xEE7E, 0xFB80},
    {0xEE80, 0xEEE0, 0xFB9C},
    {0xEEE1, 0xEEEC, 0xFC40},
    {0xEEEF, 0xEEF8, 0xFA40},
    {0xEEF9, 0xEEF9, 0x81CA},
    {0xEEFA, 0xEEFC, 0xFA55},
    // IBM Roman numerals and symbols that also have JIS or NEC codes
    {0xFA4A, 0xFA53, 0xFA40},
    {0xFA54, 0xFA54, 0x81CA},
    {0xFA58, 0xFA58, 0x878A},
    {0xFA59, 0xFA59, 0x8782},
    {0xFA5A, 0xFA5A, 0x8784},
    {0xFA5B, 0xFA5B, 0x81E6},
};

struct CodeRange {
    WORD first, last;
};

// Assigned nowhere in the code page (impossible second bytes inside a range
// are no characters either).
const CodeRange kUnassigned[] = {
    {0x81AD, 0x81B7},
    {0x81C0, 0x81C7},
    {0x81CF, 0x81D9},
    {0x81E9, 0x81EF},
    {0x81F8, 0x81FB},
    {0x8240, 0x824E},
    {0x8259, 0x825F},
    {0x827A, 0x8280},
    {0x829B, 0x829E},
    {0x82F2, 0x82FC},
    {0x8397, 0x839E},
    {0x83B7, 0x83BE},
    {0x83D7, 0x83FC},
    {0x8461, 0x846F},
    {0x8492, 0x849E},
    {0x84BF, 0x86FC},
    {0x875E, 0x875E},
    {0x8776, 0x877D},
    {0x879D, 0x889E},
    {0x9873, 0x989E},
    {0xEAA5, 0xECFC},
    {0xEEED, 0xEEEE},
    {0xEF40, 0xEFFC},
    {0xFC4C, 0xFCFC},
};

const WORD kMiddleDot = 0x8145;

bool IsTrailByte(BYTE byte) { return byte >= 0x40 && byte <= 0xFC && byte != 0x7F; }

WORD LowerDoubleByte(WORD code) {
    if (!IsTrailByte((BYTE)code)) return kMiddleDot;
    for (const CodeRange& range : kUnassigned)
        if (code >= range.first && code <= range.last) return kMiddleDot;
    for (const LowerRun& run : kLowerRuns)
        if (code >= run.first && code <= run.last) return (WORD)(run.target + (code - run.first));
    return code;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? (char)(c + 0x20) : c; }

}  // namespace

BOOL IsDBCSLeadByte(BYTE byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

LPSTR CharNextA(LPCSTR text) {
    if (!*text) return (LPSTR)text;
    if (IsDBCSLeadByte((BYTE)text[0]) && text[1]) return (LPSTR)text + 2;
    return (LPSTR)text + 1;
}

LPSTR CharLowerA(LPSTR text) {
    // A value below 0x10000 is one character in the low byte, not an address.
    if ((uintptr_t)text < 0x10000) return (LPSTR)(uintptr_t)(BYTE)LowerAscii((char)(uintptr_t)text);
    for (char* at = text; *at; ++at) {
        if (IsDBCSLeadByte((BYTE)at[0]) && at[1]) {
            WORD lower = LowerDoubleByte((WORD)((BYTE)at[0] << 8 | (BYTE)at[1]));
            at[0] = (char)(lower >> 8);
            at[1] = (char)lower;
            ++at;
            continue;
        }
        *at = LowerAscii(*at);
    }
    return text;
}
