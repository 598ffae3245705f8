/*
 * Pins literals to two-byte characters: four make 8 bytes here, where UTF-8 would give 12.
 */
#include <gtest/gtest.h>
#include "platform/win32.h"

TEST(Smoke, LiteralsAreCodePage932) {
    const char* text = "予約なし";
    ASSERT_EQ(8u, strlen(text));
    EXPECT_EQ('\x97', text[0]);
    EXPECT_EQ('\x5C', "表"[1]);
}
