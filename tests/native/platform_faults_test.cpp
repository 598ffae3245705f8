// Faults only the native stand-ins can bring about: a full disk, short memory.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "platform/native_hooks.h"
#include "platform/win32.h"
#include "tests/support/temp_dir.h"

namespace {

// Checks how writes, file growth and global memory blocks fail once a native hook caps them, and
// that what was stored before the failure survives. The fixture opens a new file, then caps file
// size at 10 bytes; its teardown lifts the cap and closes the handle if a test has not. The memory
// test sets and lifts a cap of its own.
class PlatformFaultsDiskFull : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                            NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, file_);
        SetNativeFileSizeLimit(10);
    }
    void TearDown() override {
        SetNativeFileSizeLimit(-1);
        if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    }
    TempDir dir_;
    // Initialized from dir_, so it must stay declared after it.
    std::string path_ = dir_.File("f.lst");
    HANDLE file_ = INVALID_HANDLE_VALUE;
};

TEST_F(PlatformFaultsDiskFull, AWriteStoresWhatFitsThenFails) {
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file_, "0123456", 7, &written, NULL));
    SetLastError(0);
    // Seven bytes are already stored, so 3 of these 6 fit under the cap of 10: the call fails, yet
    // written is 3.
    EXPECT_FALSE(WriteFile(file_, "789abc", 6, &written, NULL));
    EXPECT_EQ((DWORD)ERROR_DISK_FULL, GetLastError());
    EXPECT_EQ(3u, written);
    EXPECT_EQ(10u, GetFileSize(file_, NULL));
    // Rewriting within the limit still works.
    SetFilePointer(file_, 0, NULL, FILE_BEGIN);
    EXPECT_TRUE(WriteFile(file_, "ABCDEFGHIJ", 10, &written, NULL));
    CloseHandle(file_);
    // Keeps TearDown from closing the handle a second time.
    file_ = INVALID_HANDLE_VALUE;
    EXPECT_EQ("ABCDEFGHIJ", TempDir::ReadAll(path_));
}

TEST_F(PlatformFaultsDiskFull, ExtendingPastTheLimitFails) {
    // Moving the pointer past the end leaves the size at 0; SetEndOfFile is what extends the file,
    // and 11 is one byte over the cap.
    EXPECT_EQ(11u, SetFilePointer(file_, 11, NULL, FILE_BEGIN));
    SetLastError(0);
    EXPECT_FALSE(SetEndOfFile(file_));
    EXPECT_EQ((DWORD)ERROR_DISK_FULL, GetLastError());
    EXPECT_EQ(0u, GetFileSize(file_, NULL));
    SetFilePointer(file_, 10, NULL, FILE_BEGIN);
    EXPECT_TRUE(SetEndOfFile(file_));
    EXPECT_EQ(10u, GetFileSize(file_, NULL));
}

TEST(PlatformFaultsMemory, BlocksAboveTheLimitAreRefusedAndTheOldOneStays) {
    SetNativeGlobalMemoryLimit(50000);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 28000);
    ASSERT_NE(nullptr, block);
    char* p = (char*)GlobalLock(block);
    ASSERT_NE(nullptr, p);
    memset(p, 'r', 28000);
    GlobalUnlock(block);

    SetLastError(0);
    // 56000 bytes exceed the cap of 50000 even alone. A failed GlobalReAlloc returns null and
    // leaves the old block valid, so the result must not overwrite block.
    EXPECT_EQ(nullptr, GlobalReAlloc(block, 56000, GMEM_MOVEABLE));
    EXPECT_EQ((DWORD)ERROR_NOT_ENOUGH_MEMORY, GetLastError());
    EXPECT_EQ(nullptr, GlobalAlloc(GMEM_MOVEABLE, 56000));
    EXPECT_EQ(28000u, GlobalSize(block));
    p = (char*)GlobalLock(block);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ('r', p[0]);
    EXPECT_EQ('r', p[27999]);
    GlobalUnlock(block);

    SetNativeGlobalMemoryLimit(-1);
    HGLOBAL grown = GlobalReAlloc(block, 56000, GMEM_MOVEABLE);
    EXPECT_NE(nullptr, grown);
    // Frees whichever handle is live: block still is if the growth failed.
    GlobalFree(grown ? grown : block);
}

}  // namespace
