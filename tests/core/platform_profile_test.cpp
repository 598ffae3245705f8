// Private-profile (INI) files: lookups, writes and deletions over real files.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "platform/win32.h"
#include "tests/support/temp_dir.h"
#ifndef _WIN32
#include "platform/native_hooks.h"
#endif

namespace {

// Reads, writes and deletes INI entries through the Win32 profile calls and compares the values
// returned, and in the writing tests the exact bytes of the file. The fixture's tests share one
// path in a temporary directory: a test seeds it with WriteAll or Put, or leaves it absent, then
// looks at it through Get and File. Line ends, blank lines and key order therefore count as
// results. The last test works without the fixture, since it needs a name that has no directory
// part.
class PlatformProfile : public ::testing::Test {
protected:
    // Filling the buffer with 'X' first makes a missing terminator or a wrong count show up
    // against strlen. The size may be smaller than the buffer, to test cutting, but must lie
    // between 1 and 256: with 0 the call writes nothing and strlen would run on through the 'X'
    // bytes.
    std::string Get(const char* section, const char* key, const char* fallback, DWORD size = 256) {
        char buffer[256];
        memset(buffer, 'X', sizeof buffer);
        DWORD n = GetPrivateProfileStringA(section, key, fallback, buffer, size, path_.c_str());
        EXPECT_EQ(strlen(buffer), n) << section << "/" << key;
        return std::string(buffer, n);
    }
    // A null value deletes the key, and a null key deletes the whole section. The result is only
    // the call's success flag, so the effect has to be checked with File or Get.
    bool Put(const char* section, const char* key, const char* value) {
        return WritePrivateProfileStringA(section, key, value, path_.c_str()) != 0;
    }
    std::string File() const { return TempDir::ReadAll(path_); }

    TempDir dir_;
    // Must stay below dir_: members are initialised in the order declared, and this one calls
    // dir_.File.
    std::string path_ = dir_.File("Tarvolin.ini");
};

TEST_F(PlatformProfile, WritesSectionsAndKeysInTheOrderFirstWritten) {
    EXPECT_TRUE(Put("Program", "Log", "Yes"));
    EXPECT_TRUE(Put("Program", "Serial", "No"));
    EXPECT_TRUE(Put("Window", "Left", "-8"));
    // Window has been started by now, yet this key must join the existing Program section, not
    // open a second one.
    EXPECT_TRUE(Put("Program", "TrackSize", "No"));
    EXPECT_TRUE(Put("Path", "V-Osprin.exe", "C:\\Osprin\\V-Osprin.exe"));
    EXPECT_TRUE(Put("window", "LEFT", "120"));  // same key, other case
    // The last Put replaced -8 with 120, but section and key keep the spelling of their first
    // write.
    EXPECT_EQ(
        "[Program]\r\nLog=Yes\r\nSerial=No\r\nTrackSize=No\r\n"
        "[Window]\r\nLeft=120\r\n"
        "[Path]\r\nV-Osprin.exe=C:\\Osprin\\V-Osprin.exe\r\n",
        File());
    EXPECT_EQ("120", Get("WINDOW", "left", "d"));
    EXPECT_EQ("C:\\Osprin\\V-Osprin.exe", Get("Path", "V-Osprin.exe", ""));
}

TEST_F(PlatformProfile, LooksUpKeysAsWindowsDoes) {
    // Log stands in both sections with different values, so a lookup that ran past its section or
    // ignored it would return the wrong one.
    TempDir::WriteAll(path_,
                      "; settings\r\n"
                      "[Program]\r\n"
                      "  Log = Yes  \r\n"
                      "Quoted=\"a b \"\r\n"
                      "Single='x'\r\n"
                      "Half=\"open\r\n"
                      "Empty=\r\n"
                      "Name=予約表\r\n"
                      "comment line\r\n"
                      "\r\n"
                      "  [ Window ]  \r\n"
                      "\tLeft\t=\t-8\t\n"
                      "Log=window's\n");
    struct Case {
        const char* section;
        const char* key;
        // Where this is "d", getting "d" back means the key was not found, which tells an absent
        // key from an empty one.
        const char* fallback;
        const char* expected;
    } cases[] = {
        {"Program", "Log", "d", "Yes"},          // spaces around key and value go
        {"PROGRAM", "log", "d", "Yes"},          // case does not matter
        {"Program", "Quoted", "d", "a b "},      // matching quotes go, what they hold stays
        {"Program", "Single", "d", "x"},
        {"Program", "Half", "d", "\"open"},
        {"Program", "Empty", "d", ""},           // present but empty: no default
        {"Program", "Name", "d", "予約表"},      // bytes pass through
        {"Program", "comment line", "d", "d"},   // a line without '=' is no key
        {"Window", "Left", "d", "-8"},           // tabs go too; LF alone ends a line
        {"Window", "Log", "d", "window's"},
        {"Program", "Absent", "def  ", "def"},   // the default loses trailing spaces
        {"Program", "Absent", "  def", "  def"},
        {"Program", "Absent", NULL, ""},
        {"Absent", "Log", "none", "none"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, Get(c.section, c.key, c.fallback)) << c.section << "/" << c.key;
}

TEST_F(PlatformProfile, AbsentFileGivesTheDefault) {
    EXPECT_EQ("No", Get("Program", "Log", "No"));
    // Reading alone must not create the file.
    EXPECT_FALSE(TempDir::Exists(path_));
}

TEST_F(PlatformProfile, CutsToTheBuffer) {
    ASSERT_TRUE(Put("S", "k", "abcdef"));
    // The size includes the terminator: 4 leaves room for "abc", 1 for nothing but the terminator.
    // A default is cut the same way.
    EXPECT_EQ("abc", Get("S", "k", "", 4));
    EXPECT_EQ("", Get("S", "k", "", 1));
    EXPECT_EQ("xyz", Get("S", "absent", "xyzuvw", 4));

    char buffer[4] = {'X', 'X', 'X', 'X'};
    // Calls the API directly, because size 0 leaves no room even for a terminator and Get needs
    // one. The buffer must stay untouched.
    EXPECT_EQ(0u, GetPrivateProfileStringA("S", "k", "", buffer, 0, path_.c_str()));
    EXPECT_EQ('X', buffer[0]);
}

TEST_F(PlatformProfile, DefaultMayBeTheBufferItself) {
    // The settings store reads the CaptureApp path with its own text as default.
    char buffer[521];
    snprintf(buffer, sizeof buffer, "%s", "C:\\x\\V-Osprin.exe");
    ASSERT_TRUE(Put("Program", "Log", "Yes"));
    // Default and output are the same memory, so clearing the buffer before copying the default
    // would lose the text. The path has 17 characters, the terminator not counted.
    EXPECT_EQ(17u, GetPrivateProfileStringA("Path", "V-Osprin.exe", buffer, buffer, sizeof buffer, path_.c_str()));
    EXPECT_STREQ("C:\\x\\V-Osprin.exe", buffer);
}

TEST_F(PlatformProfile, ChangesKeepEveryOtherLine) {
    TempDir::WriteAll(path_,
                      "; made by hand\r\n"
                      "[Program]\r\n"
                      "Log=No\r\n"
                      "; about the window\r\n"
                      "[Window]\r\n"
                      "Top=80\r\n");
    EXPECT_TRUE(Put("program", "LOG", "Yes"));
    EXPECT_TRUE(Put("Program", "Serial", "No"));  // a new key goes at the end of its section
    // A section runs up to the next header, so the comment about the window belongs to Program and
    // Serial lands below it.
    EXPECT_EQ(
        "; made by hand\r\n[Program]\r\nLog=Yes\r\n; about the window\r\nSerial=No\r\n[Window]\r\nTop=80\r\n",
        File());

    EXPECT_TRUE(Put("Program", "Log", NULL));
    // Deleting a key that is not there succeeds and changes nothing.
    EXPECT_TRUE(Put("Program", "Absent", NULL));
    EXPECT_EQ("; made by hand\r\n[Program]\r\n; about the window\r\nSerial=No\r\n[Window]\r\nTop=80\r\n", File());
    EXPECT_EQ("gone", Get("Program", "Log", "gone"));

    // Removes everything from the header up to the next one, the comment inside included. The
    // first comment stays because it stands above the header.
    EXPECT_TRUE(Put("PROGRAM", NULL, NULL));
    EXPECT_EQ("; made by hand\r\n[Window]\r\nTop=80\r\n", File());
    EXPECT_EQ("none", Get("Program", "Serial", "none"));
    EXPECT_EQ("80", Get("Window", "Top", ""));
}

// Wine rewrites the whole file in its own form on every change (no blank
// lines, no blanks around '=', no "[]" line); Windows keeps every line but the
// one it changes, and so does the native build.
bool RewritesTheWholeFile() {
#ifdef _WIN32
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    // Wine's ntdll exports this function and Windows' own does not.
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

// Replaces the first match only, in a copy of the text. If there is no match the test fails but
// the text comes back unchanged, as replace would throw on npos.
std::string With(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST_F(PlatformProfile, ChangesLeaveEveryOtherLineByteForByte) {
    if (RewritesTheWholeFile()) GTEST_SKIP() << "this profile implementation rewrites the whole file";
    // Holds forms that a rewrite would normalise: blank lines, an indented header, blanks around
    // '=', one line ending in LF alone and a header with no name.
    const std::string file =
        "; Tarvolin\r\n"
        "\r\n"
        "[Program]\r\n"
        "Log = No\r\n"
        "Serial=No\r\n"
        "\r\n"
        "  [Window]  \r\n"
        "Top=80\n"
        "\tLeft\t=\t-8\r\n"
        "\r\n"
        "\r\n"
        "[]\r\n"
        "Orphan=1\r\n";
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        std::string expected;
    } cases[] = {
        {"Program", "Serial", "Yes", With(file, "Serial=No\r\n", "Serial=Yes\r\n")},
        // a new key goes after the section's last line, before the blank ones
        {"Program", "TrackSize", "No", With(file, "Serial=No\r\n", "Serial=No\r\nTrackSize=No\r\n")},
        {"Window", "Right", "760", With(file, "-8\r\n", "-8\r\nRight=760\r\n")},
        {"Path", "V-Osprin.exe", "C:\\x", file + "[Path]\r\nV-Osprin.exe=C:\\x\r\n"},
        {"Program", "Log", NULL, With(file, "Log = No\r\n", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        // Puts the original text back, so that no case sees the change made by the one before.
        TempDir::WriteAll(path_, file);
        EXPECT_TRUE(Put(c.section, c.key, c.value));
        EXPECT_EQ(c.expected, File());
        EXPECT_EQ("d", Get("Window", "Orphan", "d"));  // "[]" still ends [Window]
        EXPECT_EQ("-8", Get("Window", "Left", "d"));
    }
}

// Without the added line end, the new key would run on from the old last line as "x=yNew=1".
TEST_F(PlatformProfile, AddingAfterALastLineWithoutLineEndEndsItFirst) {
    const std::string file = "[Program]\r\nLog=No\r\n[Path]\r\nx=y";
    struct Case {
        const char* section;
        const char* key;
        std::string expected;
    } cases[] = {
        {"Path", "New", file + "\r\nNew=1\r\n"},
        {"Fresh", "New", file + "\r\n[Fresh]\r\nNew=1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        TempDir::WriteAll(path_, file);
        EXPECT_TRUE(Put(c.section, c.key, "1"));
        EXPECT_EQ(c.expected, File());
        EXPECT_EQ("y", Get("Path", "x", "d"));
    }
}

// Having nothing to delete counts as success, and no empty file may be left behind.
TEST_F(PlatformProfile, DeletingFromAnAbsentFileCreatesNothing) {
    EXPECT_TRUE(Put("Program", "Log", NULL));
    EXPECT_TRUE(Put("Program", NULL, NULL));
    EXPECT_FALSE(TempDir::Exists(path_));
}

TEST_F(PlatformProfile, FlushLeavesTheContentInTheFile) {
    ASSERT_TRUE(Put("Program", "Log", "Yes"));
    // All three names null asks Windows to flush its cached copy of the file. Windows returns zero
    // for this form, so the result says nothing about success.
    WritePrivateProfileStringA(NULL, NULL, NULL, path_.c_str());
    EXPECT_EQ("[Program]\r\nLog=Yes\r\n", File());
    EXPECT_EQ("Yes", Get("Program", "Log", ""));
}

TEST_F(PlatformProfile, WriteFailsWhereNoFileCanBe) {
    // The folder "none" does not exist, and a write creates the file but not the folders leading
    // to it.
    path_ = dir_.File("none\\Tarvolin.ini");
    EXPECT_FALSE(Put("Program", "Log", "Yes"));
    EXPECT_EQ("d", Get("Program", "Log", "d"));
}

TEST(PlatformProfileBareName, LivesInTheWindowsDirectory) {
#ifndef _WIN32
    TempDir windows;
    // The native build gets a temporary folder as its Windows directory, so the file below is not
    // written anywhere else.
    SetNativeWindowsDirectory(windows.Path().c_str());
#endif
    char folder[MAX_PATH];
    UINT n = GetWindowsDirectoryA(folder, sizeof folder);
    ASSERT_GT(n, 0u);
    ASSERT_LT(n, sizeof folder);
    std::string name = "tarvolin-profile-test.ini";
    std::string full = std::string(folder) + (folder[n - 1] == '\\' ? "" : "\\") + name;

    EXPECT_TRUE(WritePrivateProfileStringA("Program", "Log", "Yes", name.c_str()));
    // Written by bare name but read by full path, which proves where the file went.
    EXPECT_EQ("[Program]\r\nLog=Yes\r\n", TempDir::ReadAll(full));
    char buffer[16];
    EXPECT_EQ(3u, GetPrivateProfileStringA("Program", "Log", "", buffer, sizeof buffer, name.c_str()));
    EXPECT_STREQ("Yes", buffer);
    // The folder may be the machine's real Windows directory, so the test removes its own file.
    EXPECT_TRUE(DeleteFileA(full.c_str()));
#ifndef _WIN32
    // Drops the temporary path before the folder behind it is destroyed.
    SetNativeWindowsDirectory(NULL);
#endif
}

}  // namespace
