// The executable's and the Windows directory's names, ticks and sleeping.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "platform/win32.h"

namespace {

TEST(PlatformSystem, ModuleFileNameIsAFullWindowsPath) {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, path, sizeof path);
    ASSERT_GT(n, 3u);
    ASSERT_LT(n, sizeof path);
    EXPECT_EQ(n, strlen(path));
    EXPECT_EQ(':', path[1]);
    EXPECT_EQ('\\', path[2]);
    EXPECT_NE(nullptr, strstr(path, "core_tests"));
}

TEST(PlatformSystem, ModuleFileNameTooLongForTheBuffer) {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, path, sizeof path);
    ASSERT_GT(n, 6u);
    for (DWORD size : {(DWORD)5, n}) {
        char small[MAX_PATH];
        memset(small, 'X', sizeof small);
        SetLastError(0);
        // The result is the buffer's size: the name did not fit, and the
        // buffer is full with no terminator.
        EXPECT_EQ(size, GetModuleFileNameA(NULL, small, size));
        EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
        EXPECT_EQ(0, memcmp(small, path, size));
        EXPECT_EQ('X', small[size]);
    }
    char fits[MAX_PATH];
    EXPECT_EQ(n, GetModuleFileNameA(NULL, fits, n + 1));
    EXPECT_STREQ(path, fits);
}

TEST(PlatformSystem, WindowsDirectoryReportsTheSizeItNeeds) {
    char folder[MAX_PATH];
    UINT n = GetWindowsDirectoryA(folder, sizeof folder);
    ASSERT_GT(n, 2u);
    ASSERT_LT(n, sizeof folder);
    EXPECT_EQ(n, strlen(folder));
    DWORD attributes = GetFileAttributesA(folder);
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
    EXPECT_NE(0u, attributes & FILE_ATTRIBUTE_DIRECTORY);

    char small[MAX_PATH];
    memset(small, 'X', sizeof small);
    EXPECT_EQ(n + 1, GetWindowsDirectoryA(small, n));  // no room for the terminator
    EXPECT_EQ(n + 1, GetWindowsDirectoryA(NULL, 0));
    EXPECT_EQ(n, GetWindowsDirectoryA(small, n + 1));
    EXPECT_STREQ(folder, small);
}

TEST(PlatformSystem, TickCountMovesOnWhileSleeping) {
    DWORD before = GetTickCount();
    Sleep(50);
    DWORD elapsed = GetTickCount() - before;  // unsigned: right across a wrap too
    EXPECT_GE(elapsed, 30u);
    EXPECT_LT(elapsed, 30000u);
}

}  // namespace
