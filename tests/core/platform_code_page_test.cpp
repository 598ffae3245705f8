// Code page 932: lead bytes, stepping through characters, lower case.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "platform/win32.h"

namespace {

bool ExpectedLead(int byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

TEST(PlatformCodePage, LeadBytes) {
    for (int byte = 0; byte < 256; ++byte) EXPECT_EQ(ExpectedLead(byte), IsDBCSLeadByte((BYTE)byte) != 0) << byte;
}

TEST(PlatformCodePage, CharNextStepsOverDoubleByteCharacters) {
    const char text[] = "表a\x82";  // 表 is 0x95 0x5C; a lead byte last, before the terminator
    EXPECT_EQ(text + 2, CharNextA(text));
    EXPECT_EQ(text + 3, CharNextA(text + 2));
    EXPECT_EQ(text + 4, CharNextA(text + 3));  // a lone lead byte is one step
    EXPECT_EQ(text + 4, CharNextA(text + 4));  // the terminator stays
}

std::string Lower(const std::string& text) {
    std::string copy = text;
    EXPECT_EQ(&copy[0], CharLowerA(&copy[0]));
    return copy;
}

TEST(PlatformCodePage, CharLowerLowersAsciiAndDoubleByteCapitals) {
    struct Case {
        const char* text;
        const char* lower;
    } cases[] = {
        {"TARVOLIN.EXE", "tarvolin.exe"},
        {"@[`{", "@[`{"},                 // the neighbours of A-Z and a-z
        {"ＡＺ", "ａｚ"},                 // full-width Latin
        {"ΑΩ", "αω"},                     // Greek
        {"АЯЁ", "аяё"},                   // Cyrillic
        {"アイ", "アイ"},                 // 0x83 0x41, 0x83 0x43: second bytes that look like A and C stay
        {"ﾀﾙﾎﾞ", "ﾀﾙﾎﾞ"},                 // half-width katakana are single bytes
        {"予約表.AVI", "予約表.avi"},
        {"\x87\x54", "\xFA\x40"},         // NEC Ⅰ lowers to the IBM code of ⅰ
        {"\xFA\x4A", "\xFA\x40"},         // IBM Ⅰ to ⅰ
        {"\xED\x40", "\xFA\x5C"},         // an NEC-selected IBM character takes its IBM code
        {"\x87\x90", "\x81\xE0"},         // NEC ≒ takes its JIS code
        {"\x85\x40", "\x81\x45"},         // an unassigned code becomes the middle dot
        {"\x81\x20" "A", "\x81\x45" "a"}, // so does a lead byte with an impossible second byte
        {"\xF0\x40", "\xF0\x40"},         // user-defined characters stay
        {"A\x82", "a\x82"},               // a lone lead byte at the end stays
    };
    for (const Case& c : cases) EXPECT_EQ(c.lower, Lower(c.text)) << c.text;
}

TEST(PlatformCodePage, CharLowerOfOneCharacterValue) {
    EXPECT_EQ((LPSTR)(uintptr_t)'a', CharLowerA((LPSTR)(uintptr_t)'A'));
    EXPECT_EQ((LPSTR)(uintptr_t)'z', CharLowerA((LPSTR)(uintptr_t)'z'));
}

TEST(PlatformCodePage, CharLowerOverEveryDoubleBytePairMatchesThePlatform) {
    // Every lead byte with every second byte, then an 'A': a fingerprint of
    // all results, taken from the platform, so both builds must agree on each.
    uint64_t hash = 0xcbf29ce484222325ull;
    unsigned changed = 0, middleDots = 0;
    std::string firstChanges;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!ExpectedLead(lead)) continue;
        for (int trail = 0x01; trail <= 0xFF; ++trail) {
            char text[4] = {(char)lead, (char)trail, 'A', '\0'};
            CharLowerA(text);
            unsigned code = (unsigned)(lead << 8 | trail);
            unsigned lower = (unsigned)((BYTE)text[0] << 8 | (BYTE)text[1]);
            ASSERT_EQ('a', text[2]) << std::hex << code;
            if (lower != code) ++changed;
            if (lower == 0x8145 && code != 0x8145) ++middleDots;
            for (int i = 0; i < 3; ++i) {
                hash ^= (BYTE)text[i];
                hash *= 0x100000001b3ull;
            }
        }
    }
    EXPECT_EQ(6187u, changed);
    EXPECT_EQ(5696u, middleDots);
    EXPECT_EQ(0x3b0572e91831f0f8ull, hash);
}

TEST(PlatformCodePage, CharLowerOfSingleBytes) {
    for (int byte = 1; byte < 256; ++byte) {
        if (ExpectedLead(byte)) continue;
        char text[2] = {(char)byte, '\0'};
        CharLowerA(text);
        int expected = byte >= 'A' && byte <= 'Z' ? byte + 0x20 : byte;
        EXPECT_EQ(expected, (BYTE)text[0]) << byte;
    }
}

}  // namespace
