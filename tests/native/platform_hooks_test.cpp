// What the native build takes from its hooks instead of the machine, and the
// few rules where the stand-ins follow Windows rather than Wine.
#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "platform/native_hooks.h"
#include "platform/win32.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(PlatformHooks, ModuleFileNameIsTheRealExecutableUntilSet) {
    char real[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", real, sizeof real - 1);
    ASSERT_GT(length, 0);
    real[length] = '\0';
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(NULL, path, sizeof path), 0u);
    EXPECT_EQ(std::string(real), NativePath(path));
    EXPECT_EQ(0, strncmp(path, "Z:\\", 3));

    SetNativeModuleFileName("C:\\App\\Tarvolin.exe");
    EXPECT_EQ(19u, GetModuleFileNameA(NULL, path, sizeof path));
    EXPECT_STREQ("C:\\App\\Tarvolin.exe", path);
    SetNativeModuleFileName(NULL);
    GetModuleFileNameA(NULL, path, sizeof path);
    EXPECT_EQ(std::string(real), NativePath(path));
}

TEST(PlatformHooks, WindowsDirectoryIsTheTemporaryFolderUntilSet) {
    const char* tmp = getenv("TMPDIR");
    std::string expected = tmp && *tmp == '/' ? tmp : "/tmp";
    while (expected.size() > 1 && expected.back() == '/') expected.pop_back();
    char folder[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryA(folder, sizeof folder), 0u);
    EXPECT_EQ(expected, NativePath(folder));

    SetNativeWindowsDirectory("C:\\WINDOWS");
    EXPECT_EQ(10u, GetWindowsDirectoryA(folder, sizeof folder));
    EXPECT_STREQ("C:\\WINDOWS", folder);
    SetNativeWindowsDirectory(NULL);
    GetWindowsDirectoryA(folder, sizeof folder);
    EXPECT_EQ(expected, NativePath(folder));
}

TEST(PlatformStandInRules, TwentyNinthOfFebruaryOnlyInLeapYears) {
    // Wine takes 29 February in any year (and makes it 1 March); Windows refuses.
    for (WORD year : {1900, 2001, 2100}) {
        SYSTEMTIME st = {year, 2, 0, 29, 0, 0, 0, 0};
        FILETIME ft;
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << year;
    }
}

TEST(PlatformStandInRules, YearsEndWith30827) {
    SYSTEMTIME st = {30828, 1, 0, 1, 0, 0, 0, 0};
    FILETIME ft;
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
}

TEST(PlatformStandInRules, FlushSucceeds) {
    // Wine reports 0 for the flush even when there was nothing to do.
    TempDir dir;
    EXPECT_TRUE(WritePrivateProfileStringA(NULL, NULL, NULL, dir.File("a.ini").c_str()));
}

TEST(PlatformStandInRules, ProfileValuesAreCutBetweenCharacters) {
    // Wine cuts inside the character and leaves a stray byte before the
    // terminator; the stand-in keeps whole characters only.
    TempDir dir;
    std::string path = dir.File("a.ini");
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "あいう", path.c_str()));
    char buffer[8];
    EXPECT_EQ(2u, GetPrivateProfileStringA("S", "k", "", buffer, 4, path.c_str()));
    EXPECT_STREQ("あ", buffer);
    EXPECT_EQ(4u, GetPrivateProfileStringA("S", "k", "", buffer, 5, path.c_str()));
    EXPECT_STREQ("あい", buffer);
}

}  // namespace
