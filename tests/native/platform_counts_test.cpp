// What the stand-ins count for the soak's leak checks: open file handles,
// live Global* blocks and the pins on them, each back where it was once the
// handle is closed, the pin released, the block freed. A failed open and a
// reallocation count nothing.
#include <gtest/gtest.h>

#include "platform/native_hooks.h"
#include "platform/win32.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(PlatformCounts, FilesBlocksAndPinsComeBackToWhereTheyWere) {
    TempDir dir;
    const long files = NativeOpenFileCount(), blocks = NativeGlobalBlockCount(), pins = NativeGlobalLockCount();

    HANDLE a = CreateFileA(dir.File("a").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE b = CreateFileA(dir.File("a").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE missing = CreateFileA(dir.File("none").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, a);
    EXPECT_EQ(INVALID_HANDLE_VALUE, b);  // the writer shares nothing
    EXPECT_EQ(INVALID_HANDLE_VALUE, missing);
    EXPECT_EQ(files + 1, NativeOpenFileCount());

    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 100);
    ASSERT_TRUE(block);
    EXPECT_EQ(blocks + 1, NativeGlobalBlockCount());
    ASSERT_TRUE(GlobalLock(block));
    ASSERT_TRUE(GlobalLock(block));
    EXPECT_EQ(pins + 2, NativeGlobalLockCount());
    GlobalUnlock(block);
    GlobalUnlock(block);
    EXPECT_EQ(pins, NativeGlobalLockCount());
    block = GlobalReAlloc(block, 5000, GMEM_MOVEABLE);
    ASSERT_TRUE(block);
    EXPECT_EQ(blocks + 1, NativeGlobalBlockCount());

    EXPECT_TRUE(CloseHandle(a));
    EXPECT_EQ(files, NativeOpenFileCount());
    EXPECT_EQ(nullptr, GlobalFree(block));
    EXPECT_EQ(blocks, NativeGlobalBlockCount());
}

}  // namespace
