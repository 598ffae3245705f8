// Windows-form paths on the native build: drive Z: is the Unix root.
#include <gtest/gtest.h>

#include <string>

#include "platform/native_hooks.h"
#include "platform/win32.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(PlatformNativePath, MapsWindowsFormsToUnixOnes) {
    struct Case {
        const char* windows;
        const char* host;
    } cases[] = {
        {"Z:\\tmp\\a.ini", "/tmp/a.ini"},
        {"z:\\tmp\\a.ini", "/tmp/a.ini"},
        {"\\tmp\\a.ini", "/tmp/a.ini"},
        {"/tmp/a.ini", "/tmp/a.ini"},
        {"Z:/tmp\\mixed/a", "/tmp/mixed/a"},
        {"Tarvolin.ini", "Tarvolin.ini"},
        {"rec\\a.avi", "rec/a.avi"},
        {"Z:\\", "/"},
        {"Z:", "."},
        {"Z:\\rec\\表\\予約.avi", "/rec/表/予約.avi"},       // 0x5C as second byte stays
        {"Z:\\rec\\表", "/rec/表"},
        {"\\a\\\x95", "/a/\x95"},                      // a lone lead byte at the end
        {"C:\\Windows", ""},                           // no other drive here
        {"\\\\server\\share\\a", ""},                  // nor a network
        {"\\\\?\\Z:\\tmp\\a.ini", "/tmp/a.ini"},       // the long form of a drive path
        {"//./z:/tmp/a.ini", "/tmp/a.ini"},
        {"\\\\?\\UNC\\server\\share\\a", ""},
        {"Z:\\tmp\\nul.txt", "/dev/null"},             // a DOS device name in any folder
        {"COM1 ", ""},                                 // no port here
        {"\\\\.\\Z:", ""},                             // the volume is no file
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.host, NativePath(c.windows)) << c.windows;
    EXPECT_EQ("", NativePath(NULL));
}

TEST(PlatformNativePath, OtherDrivesAreNotFound) {
    SetLastError(0);
    EXPECT_EQ(INVALID_HANDLE_VALUE,
              CreateFileA("C:\\a.txt", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL));
    EXPECT_EQ((DWORD)ERROR_PATH_NOT_FOUND, GetLastError());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("D:\\"));
    EXPECT_EQ((DWORD)ERROR_PATH_NOT_FOUND, GetLastError());
    EXPECT_FALSE(DeleteFileA("C:\\a.txt"));
    EXPECT_EQ((DWORD)ERROR_PATH_NOT_FOUND, GetLastError());
}

TEST(PlatformNativePath, FilesAreReachedInEveryForm) {
    TempDir dir;
    std::string windows = dir.File("a.txt");
    std::string host = NativePath(windows.c_str());
    ASSERT_EQ('/', host[0]);
    TempDir::WriteAll(windows, "x");
    std::string rooted = windows.substr(2);  // "\tmp\..." without the drive
    for (const std::string& path : {windows, rooted, host}) {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, NULL);
        EXPECT_NE(INVALID_HANDLE_VALUE, file) << path;
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    std::string moved = host + ".moved";
    EXPECT_TRUE(MoveFileA(rooted.c_str(), moved.c_str()));
    EXPECT_TRUE(TempDir::Exists(windows + ".moved"));
}

}  // namespace
