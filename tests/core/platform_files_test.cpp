// Files: creation rules and their errors, reading and writing, the file
// pointer and end of file, share modes (also against another process),
// moving, deleting and attributes, and what opens for device names, the
// "\\.\" and "\\?\" forms and Unix devices.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/support/block_device.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

// Sharing of reading and writing, but not of deletion. An opener that passes this denies no other
// reader or writer, so when its open still ends in a sharing violation, the cause is the share
// mode of a handle that was there before.
const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Gives INVALID_HANDLE_VALUE on failure, not NULL, and leaves the last error for the caller to
// read. The caller owns the handle: with share 0, one left open blocks later opens of the same
// path.
HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD creation) {
    return CreateFileA(path.c_str(), access, share, NULL, creation, FILE_ATTRIBUTE_NORMAL, NULL);
}

// A short write counts as a failure too, so true means that all the bytes went out and the file
// pointer moved on by their number.
bool Write(HANDLE file, const std::string& bytes) {
    DWORD written = 0;
    return WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, NULL) && written == bytes.size();
}

// Makes a single ReadFile call from the current file pointer and cuts the buffer to the count it
// reports. End of file gives an empty string, while a failed call gives the marker "<failed>", so
// tests can tell the two apart.
std::string Read(HANDLE file, DWORD most) {
    std::string bytes(most, '\0');
    DWORD read = 0;
    if (!ReadFile(file, &bytes[0], most, &read, NULL)) return "<failed>";
    bytes.resize(read);
    return bytes;
}

// The whole file, through the calls under test.
std::string Contents(const std::string& path) {
    // Any failed open ends up as "<absent>", not just a missing file. A test that holds the file
    // without sharing must therefore close its handle before it asks for the contents.
    HANDLE file = Open(path, GENERIC_READ, kShareAll, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) return "<absent>";
    // One read of at most 65536 bytes; the files written by these tests are a few bytes long, so
    // nothing is cut.
    std::string bytes = Read(file, 1 << 16);
    CloseHandle(file);
    return bytes;
}

// One row of the creation table. The error column matters for successful opens as well:
// CREATE_ALWAYS and OPEN_ALWAYS succeed on a present file and still report ERROR_ALREADY_EXISTS.
struct Creation {
    const char* name;
    DWORD creation;
    bool present;           // the file exists beforehand with "old"
    bool opens;
    DWORD error;            // GetLastError after the call
    const char* contents;   // afterwards
};

// Holds no state; it only ties the rows to the test body, which makes a fresh folder for each row.
class PlatformFilesCreation : public ::testing::TestWithParam<Creation> {};

TEST_P(PlatformFilesCreation, FollowsTheRule) {
    const Creation& c = GetParam();
    TempDir dir;
    std::string path = dir.File("f.txt");
    if (c.present) TempDir::WriteAll(path, "old");
    // A value that no row expects. Rows with ERROR_SUCCESS thus prove that a successful open sets
    // the last error to 0 and does not just leave it alone.
    SetLastError(12345);
    HANDLE file = Open(path, GENERIC_READ | GENERIC_WRITE, 0, c.creation);
    // Taken at once, before the checks and CloseHandle can change the last error.
    DWORD error = GetLastError();
    EXPECT_EQ(c.opens, file != INVALID_HANDLE_VALUE);
    EXPECT_EQ(c.error, error);
    // The handle shares nothing, so it has to be closed first; otherwise Contents could not open
    // the file and would report "<absent>".
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    EXPECT_EQ(c.contents, Contents(path));
}

// Five creation rules, each with the file absent and present. CreateAlwaysPresent, for example,
// starts with "old", opens, reports ERROR_ALREADY_EXISTS and leaves an empty file, while
// OpenAlwaysPresent reports the same error but keeps "old". The lambda turns the row's name into
// the test's suffix, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Rules, PlatformFilesCreation,
    ::testing::Values(Creation{"CreateNewAbsent", CREATE_NEW, false, true, ERROR_SUCCESS, ""},
                      Creation{"CreateNewPresent", CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
                      Creation{"CreateAlwaysAbsent", CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
                      Creation{"CreateAlwaysPresent", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
                      Creation{"OpenExistingAbsent", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<absent>"},
                      Creation{"OpenExistingPresent", OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
                      Creation{"OpenAlwaysAbsent", OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
                      Creation{"OpenAlwaysPresent", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
                      Creation{"TruncateAbsent", TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<absent>"},
                      Creation{"TruncatePresent", TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""}),
    [](const ::testing::TestParamInfo<Creation>& info) { return std::string(info.param.name); });

TEST(PlatformFiles, MissingFoldersAndFoldersAreRefused) {
    TempDir dir;
    SetLastError(0);
    // CREATE_ALWAYS creates the file but never its folder. Each of the three refusals here expects
    // a different error from the one before it, so a stale value left by the previous call would
    // show.
    EXPECT_EQ(INVALID_HANDLE_VALUE, Open(dir.File("none\\f.txt"), GENERIC_WRITE, 0, CREATE_ALWAYS));
    EXPECT_EQ((DWORD)ERROR_PATH_NOT_FOUND, GetLastError());
    // CreateFileA opens a folder only with FILE_FLAG_BACKUP_SEMANTICS, which Open does not pass;
    // the refusal is an access error, not a missing file.
    EXPECT_EQ(INVALID_HANDLE_VALUE, Open(dir.Path(), GENERIC_READ, kShareAll, OPEN_EXISTING));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    EXPECT_EQ(INVALID_HANDLE_VALUE, Open("", GENERIC_READ, kShareAll, OPEN_EXISTING));
    EXPECT_EQ((DWORD)ERROR_PATH_NOT_FOUND, GetLastError());
}

TEST(PlatformFiles, ReadsWritesAndMovesThePointer) {
    TempDir dir;
    HANDLE file = Open(dir.File("f.txt"), GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    ASSERT_TRUE(Write(file, "hello world"));
    EXPECT_EQ(11u, GetFileSize(file, NULL));
    // The write left the pointer at 11, the end of the file.
    EXPECT_EQ("", Read(file, 10));  // at the end: success, nothing read

    EXPECT_EQ(6u, SetFilePointer(file, 6, NULL, FILE_BEGIN));
    EXPECT_EQ("world", Read(file, 10));
    // Reading "world" stopped at 11 although 10 bytes were asked for, so 11 - 7 = 4, and the next
    // three bytes are "o w".
    EXPECT_EQ(4u, SetFilePointer(file, -7, NULL, FILE_CURRENT));
    EXPECT_EQ("o w", Read(file, 3));
    // Counted from the end: 11 - 5 = 6, the place of the 'w' that the next write replaces without
    // changing the file's length.
    EXPECT_EQ(6u, SetFilePointer(file, -5, NULL, FILE_END));
    ASSERT_TRUE(Write(file, "W"));
    EXPECT_EQ(0u, SetFilePointer(file, 0, NULL, FILE_BEGIN));
    EXPECT_EQ("hello World", Read(file, 100));

    SetLastError(0);
    EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(file, -1, NULL, FILE_BEGIN));
    EXPECT_EQ((DWORD)ERROR_NEGATIVE_SEEK, GetLastError());
    EXPECT_EQ(11u, SetFilePointer(file, 0, NULL, FILE_CURRENT));  // unchanged by the failure

    // Positions past 4 GiB use the high part.
    LONG high = 1;
    // The position is 1 * 4 GiB + 2. The low part is the return value and the high part comes back
    // through the pointer.
    EXPECT_EQ(2u, SetFilePointer(file, 2, &high, FILE_BEGIN));
    EXPECT_EQ(1, high);
    // Cleared first, both because it is half of the distance to move, here 0, and so that the 1
    // found afterwards must come from the call.
    high = 0;
    EXPECT_EQ(2u, SetFilePointer(file, 0, &high, FILE_CURRENT));
    EXPECT_EQ(1, high);
    // Starts at a wrong value to show that GetFileSize writes the high part even when it is 0. The
    // size is still 11: moving the pointer past the end does not extend the file.
    DWORD sizeHigh = 7;
    EXPECT_EQ(11u, GetFileSize(file, &sizeHigh));
    EXPECT_EQ(0u, sizeHigh);
    EXPECT_TRUE(FlushFileBuffers(file));
    EXPECT_TRUE(CloseHandle(file));
    SetLastError(0);
    // No handle was opened since the first close, so the old value cannot have been given to
    // another object in this test.
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());
}

TEST(PlatformFiles, SetEndOfFileCutsAndExtendsAtThePointer) {
    TempDir dir;
    std::string path = dir.File("f.txt");
    HANDLE file = Open(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    ASSERT_TRUE(Write(file, "0123456789"));
    SetFilePointer(file, 4, NULL, FILE_BEGIN);
    ASSERT_TRUE(SetEndOfFile(file));
    EXPECT_EQ(4u, GetFileSize(file, NULL));
    // Moving to 8, past the new end at 4, changes nothing yet; it is SetEndOfFile that extends the
    // file there.
    SetFilePointer(file, 8, NULL, FILE_BEGIN);
    ASSERT_TRUE(SetEndOfFile(file));
    EXPECT_EQ(8u, GetFileSize(file, NULL));
    CloseHandle(file);
    // The length is given because the text holds zero bytes and would otherwise end after "0123".
    // The four bytes gained by extending read as zeros.
    EXPECT_EQ(std::string("0123\0\0\0\0", 8), Contents(path));
}

TEST(PlatformFiles, AHandleDoesOnlyWhatItsAccessAllows) {
    TempDir dir;
    std::string path = dir.File("f.txt");
    TempDir::WriteAll(path, "abc");
    HANDLE reader = Open(path, GENERIC_READ, kShareAll, OPEN_EXISTING);
    ASSERT_NE(INVALID_HANDLE_VALUE, reader);
    // Not 0, so that the check below shows the refused write resetting the count.
    DWORD written = 99;
    SetLastError(0);
    EXPECT_FALSE(WriteFile(reader, "x", 1, &written, NULL));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    EXPECT_EQ(0u, written);
    CloseHandle(reader);

    HANDLE writer = Open(path, GENERIC_WRITE, kShareAll, OPEN_EXISTING);
    ASSERT_NE(INVALID_HANDLE_VALUE, writer);
    char byte;
    DWORD read = 99;
    SetLastError(0);
    EXPECT_FALSE(ReadFile(writer, &byte, 1, &read, NULL));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    CloseHandle(writer);
    // The refused write must not have touched the file.
    EXPECT_EQ("abc", Contents(path));
}

TEST(PlatformFiles, DoubleByteNamesKeepTheirSecondByte) {
    // 表 and 予 end in 0x5C, the byte of '\'.
    TempDir dir;
    // If the 0x5C bytes were taken for separators, the name would split into folders that do not
    // exist and CREATE_NEW would fail.
    std::string path = dir.File("表予.txt");
    HANDLE file = Open(path, GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << GetLastError();
    ASSERT_TRUE(Write(file, "x"));
    CloseHandle(file);
    EXPECT_EQ("x", Contents(path));
    // This also catches a missing file, since INVALID_FILE_ATTRIBUTES has every bit set, the
    // directory bit among them.
    EXPECT_EQ(0u, GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(DeleteFileA(path.c_str()));
}

TEST(PlatformFilesSharing, AnUnsharedOpenExcludesEveryOtherOpenerHere) {
    TempDir dir;
    std::string path = dir.File("list.lst");
    std::string other = dir.File("other.lst");
    TempDir::WriteAll(path, "kept");
    // Share 0 is what shuts out the others; the opens below share reading and writing themselves,
    // so only this handle can refuse them.
    HANDLE held = Open(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);

    const DWORD accesses[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
    for (DWORD access : accesses) {
        // CREATE_ALWAYS and TRUNCATE_EXISTING would empty the file, so the refusal has to come
        // before any truncation. The read through the held handle further down checks that.
        for (DWORD creation : {(DWORD)OPEN_EXISTING, (DWORD)CREATE_ALWAYS, (DWORD)TRUNCATE_EXISTING}) {
            SetLastError(0);
            HANDLE second = Open(path, access, kShareAll, creation);
            EXPECT_EQ(INVALID_HANDLE_VALUE, second) << access << " " << creation;
            EXPECT_EQ((DWORD)ERROR_SHARING_VIOLATION, GetLastError());
            if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
        }
    }
    SetLastError(0);
    // Deleting and moving need delete access to the file, which the held handle does not share.
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_EQ((DWORD)ERROR_SHARING_VIOLATION, GetLastError());
    EXPECT_FALSE(MoveFileA(path.c_str(), other.c_str()));
    EXPECT_EQ((DWORD)ERROR_SHARING_VIOLATION, GetLastError());
    // Attributes need no access to the data.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str()));

    // The first read through this handle, so it starts at 0; "kept" shows that no refused call
    // emptied the file.
    EXPECT_EQ("kept", Read(held, 10));
    CloseHandle(held);
    EXPECT_EQ("kept", Contents(path));
    // Closing the holder ends the exclusion: even an open that itself shares nothing works now.
    HANDLE again = Open(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
    EXPECT_NE(INVALID_HANDLE_VALUE, again);
    CloseHandle(again);
}

TEST(PlatformFilesSharing, SharedOpensMeetTheOthersShareModes) {
    TempDir dir;
    std::string path = dir.File("f.txt");
    TempDir::WriteAll(path, "x");
    // Sharing is checked in both directions: the access a new open asks for against the share
    // modes of the open handles, and its own share mode against the access they already have.
    HANDLE reader = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(INVALID_HANDLE_VALUE, reader);
    HANDLE secondReader = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(INVALID_HANDLE_VALUE, secondReader);
    // Neither reader shares writing.
    SetLastError(0);
    // The new open shares everything, but both readers share only reading, and one of them would
    // be enough to refuse it.
    EXPECT_EQ(INVALID_HANDLE_VALUE, Open(path, GENERIC_WRITE, kShareAll, OPEN_EXISTING));
    EXPECT_EQ((DWORD)ERROR_SHARING_VIOLATION, GetLastError());
    // Both readers must be gone before the writer below can open.
    CloseHandle(secondReader);
    CloseHandle(reader);

    HANDLE writer = Open(path, GENERIC_WRITE, kShareAll, OPEN_EXISTING);
    ASSERT_NE(INVALID_HANDLE_VALUE, writer);
    // This reader would deny the writing that already goes on.
    EXPECT_EQ(INVALID_HANDLE_VALUE, Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    // Differs from the refused reader only in sharing writing, which lets it stand beside the
    // writer.
    HANDLE sharingReader = Open(path, GENERIC_READ, kShareAll, OPEN_EXISTING);
    EXPECT_NE(INVALID_HANDLE_VALUE, sharingReader);
    CloseHandle(sharingReader);
    CloseHandle(writer);
}

// Carries the request to the second process. In an ordinary run it is not set, and the child test
// skips itself.
const char kHeldFileVariable[] = "TARVOLIN_TEST_HELD_FILE";
const char kExpectedErrorVariable[] = "TARVOLIN_TEST_EXPECTED_ERROR";

// Runs only in the second process that the test below starts: opens the
// file it names and compares the outcome (0, or the error) with the expected one.
TEST(PlatformFilesChild, OpensTheFileOfTheFirstProcess) {
    const char* path = getenv(kHeldFileVariable);
    if (!path) GTEST_SKIP() << "runs as the second process of OtherProcessesAreExcludedToo";
    // The expected error rides after the path: "path|error".
    std::string request = path;
    // The last bar separates the error, and '|' cannot occur in a Windows file name: "list.lst|32"
    // gives the path list.lst and the number 32.
    size_t bar = request.rfind('|');
    ASSERT_NE(std::string::npos, bar);
    DWORD expected = (DWORD)strtoul(request.c_str() + bar + 1, NULL, 10);
    request.resize(bar);
    HANDLE file = Open(request, GENERIC_READ, kShareAll, OPEN_EXISTING);
    // An open that works counts as 0, so a single number covers both outcomes; the error is read
    // before any other call.
    DWORD outcome = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    EXPECT_EQ(expected, outcome);
}

TEST(PlatformFilesSharing, OtherProcessesAreExcludedToo) {
    TempDir dir;
    std::string path = dir.File("list.lst");
    HANDLE held = Open(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    const unsigned kBound = 60000;
    // 32 is ERROR_SHARING_VIOLATION. The filter has to match the suite name of the child test
    // above, so rename them together.
    EXPECT_EQ(0, RunTestInChild("PlatformFilesChild.*", kHeldFileVariable, path + "|32", kBound));
    CloseHandle(held);
    // The same request after the close now expects success, which shows that the refusal came from
    // the held handle and not from the path or the child.
    EXPECT_EQ(0, RunTestInChild("PlatformFilesChild.*", kHeldFileVariable, path + "|0", kBound));
}

TEST(PlatformFiles, MoveNeverReplacesAnExistingFile) {
    TempDir dir;
    std::string from = dir.File("a.avi"), to = dir.File("b.avi");
    TempDir::WriteAll(from, "new");
    TempDir::WriteAll(to, "old");
    SetLastError(0);
    EXPECT_FALSE(MoveFileA(from.c_str(), to.c_str()));
    EXPECT_EQ((DWORD)ERROR_ALREADY_EXISTS, GetLastError());
    EXPECT_EQ("new", Contents(from));
    EXPECT_EQ("old", Contents(to));

    // With the target out of the way the same move succeeds, so the existing file was the only
    // obstacle.
    ASSERT_TRUE(DeleteFileA(to.c_str()));
    EXPECT_TRUE(MoveFileA(from.c_str(), to.c_str()));
    EXPECT_EQ("<absent>", Contents(from));
    EXPECT_EQ("new", Contents(to));

    // The source went away with the move above, hence a missing file; in the next call the source
    // exists and the target's folder does not, hence a missing path.
    EXPECT_FALSE(MoveFileA(from.c_str(), dir.File("c.avi").c_str()));
    EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
    EXPECT_FALSE(MoveFileA(to.c_str(), dir.File("none\\c.avi").c_str()));
    EXPECT_EQ((DWORD)ERROR_PATH_NOT_FOUND, GetLastError());
}

TEST(PlatformFiles, DeleteAndAttributesTellFilesFoldersAndAbsence) {
    TempDir dir;
    std::string path = dir.File("f.txt");
    TempDir::WriteAll(path, "x");
    DWORD file = GetFileAttributesA(path.c_str());
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, file);
    EXPECT_EQ(0u, file & FILE_ATTRIBUTE_DIRECTORY);
    DWORD folder = GetFileAttributesA(dir.Path().c_str());
    // Needed before the directory check, because INVALID_FILE_ATTRIBUTES would pass that check
    // with all its bits set.
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, folder);
    EXPECT_NE(0u, folder & FILE_ATTRIBUTE_DIRECTORY);

    SetLastError(0);
    EXPECT_FALSE(DeleteFileA(dir.Path().c_str()));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    EXPECT_TRUE(DeleteFileA(path.c_str()));
    EXPECT_FALSE(TempDir::Exists(path));

    // A missing name in an existing folder gives ERROR_FILE_NOT_FOUND, a missing folder gives
    // ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str()));
    EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(dir.File("none\\f.txt").c_str()));
    EXPECT_EQ((DWORD)ERROR_PATH_NOT_FOUND, GetLastError());
}

// Windows drops the dots and spaces that end a name: a file created, moved or
// looked up under "clip.avi." or "clip.avi " is clip.avi, and nothing on disk
// keeps them.
TEST(PlatformFiles, TrailingDotsAndSpacesOfANameAreDropped) {
    TempDir dir;
    // The third name ends in a mixed run, dot, space, dot, which must go as a whole. The last has
    // nothing but the dot after its stem and becomes "clip".
    for (const char* name : {"clip.avi.", "clip.avi ", "clip.avi. .", "clip."}) {
        SCOPED_TRACE(name);
        HANDLE file = Open(dir.File(name), GENERIC_WRITE, kShareAll, CREATE_NEW);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        ASSERT_TRUE(Write(file, "x"));
        CloseHandle(file);
        const std::string trimmed = strcmp(name, "clip.") == 0 ? "clip" : "clip.avi";
        // The folder's listing shows the name as stored, which opening the file again under the
        // same untrimmed name could not prove.
        EXPECT_EQ(std::vector<std::string>{trimmed}, dir.Names());
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(dir.File(trimmed + ".").c_str()));
        // Both ends are trimmed: the source is found under its untrimmed name, and "moved. " is
        // stored as "moved".
        EXPECT_TRUE(MoveFileA(dir.File(name).c_str(), dir.File("moved. ").c_str()));
        EXPECT_EQ(std::vector<std::string>{"moved"}, dir.Names());
        // Empties the folder for the next name; several of them trim to clip.avi, and CREATE_NEW
        // would fail on a leftover.
        EXPECT_TRUE(DeleteFileA(dir.File("moved").c_str()));
    }
}

// What a path opens as, with the list file's access and creation rule.
struct DevicePath {
    const char* Name;
    std::string Path;  // <dir> stands for the test's folder, </> for it with '/'
    // 0 marks a row that must not open; only then is Error compared.
    DWORD Type;        // FILE_TYPE_* when it opens
    bool HasInfo;      // GetFileInformationByHandle succeeds
    DWORD Error;       // when it does not open
};

// Fills in the placeholders, as the folder is known only at run time. With the folder C:\t,
// "\\?\<dir>\f.txt" becomes "\\?\C:\t\f.txt", and "//?/</>/f.txt" becomes "//?/C:/t/f.txt".
std::string InDir(std::string path, const TempDir& dir) {
    std::string slashed = dir.Path();
    for (char& c : slashed)
        if (c == '\\') c = '/';
    // Searches from the start after each replacement, so it ends only because the folder's path
    // cannot contain the placeholder: '<' and '>' are not allowed in Windows names.
    for (size_t at; (at = path.find("<dir>")) != std::string::npos;) path.replace(at, 5, dir.Path());
    for (size_t at; (at = path.find("</>")) != std::string::npos;) path.replace(at, 3, slashed);
    return path;
}

// Device names in any folder and with any extension, the device namespaces
// in either separator, and Unix devices: the same in both builds.
TEST(PlatformFilesDevices, PathsOpenAsWindowsResolvesThem) {
    const DWORD none = 0;
    // The rows come in contrasting pairs. "nul.txt" is the device as a plain name but is taken
    // literally after "\\.\", where it is not found; and NUL inside a folder is the device only if
    // that folder exists. The Z: rows need a drive Z: that is the root of a Unix file system, and
    // Q: must not be in use.
    const DevicePath cases[] = {
        {"Nul", "NUL", FILE_TYPE_CHAR, false, none},
        {"NulWithExtension", "nul.txt", FILE_TYPE_CHAR, false, none},
        {"NulWithColon", "NUL:", FILE_TYPE_CHAR, false, none},
        {"NulWithSpaceBeforeTheExtension", "nul .txt", FILE_TYPE_CHAR, false, none},
        {"NulWithTrailingDots", "Nul..", FILE_TYPE_CHAR, false, none},
        {"NulInAFolder", "<dir>\\nul.lst", FILE_TYPE_CHAR, false, none},
        {"NulInAMissingFolder", "<dir>\\none\\nul.lst", 0, false, ERROR_PATH_NOT_FOUND},
        {"NulInTheDeviceNamespace", "\\\\.\\NUL", FILE_TYPE_CHAR, false, none},
        {"NulAsAnNtPath", "\\??\\NUL", FILE_TYPE_CHAR, false, none},
        {"ExtensionInTheDeviceNamespace", "\\\\.\\nul.txt", 0, false, ERROR_FILE_NOT_FOUND},
        {"UnixNull", "Z:\\dev\\null", FILE_TYPE_CHAR, false, none},
        {"FileInTheLongForm", "\\\\?\\<dir>\\f.txt", FILE_TYPE_DISK, true, none},
        {"FileInTheLongFormWithSlashes", "//?/</>/f.txt", FILE_TYPE_DISK, true, none},
        {"FileInTheDeviceNamespace", "\\\\.\\<dir>\\f.txt", FILE_TYPE_DISK, true, none},
        {"RootVolume", "\\\\.\\Z:", 0, false, ERROR_ACCESS_DENIED},
        {"RootVolumeWithSlashes", "//?/Z:", 0, false, ERROR_ACCESS_DENIED},
        {"VolumeOfNoDrive", "\\\\.\\Q:", 0, false, ERROR_FILE_NOT_FOUND},
        {"MissingPipe", "\\\\.\\pipe\\tarvolin-none", 0, false, ERROR_FILE_NOT_FOUND},
        {"NetworkInTheLongForm", "\\\\?\\UNC\\server\\share\\a.lst", 0, false, ERROR_PATH_NOT_FOUND},
    };
    for (const DevicePath& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        // The file exists beforehand with one byte, so rows that reach it find a size of 1 and add
        // no name to the folder.
        TempDir::WriteAll(dir.File("f.txt"), "x");
        std::string path = InDir(c.Path, dir);
        SetLastError(0);
        // OPEN_ALWAYS would create an ordinary file for a device name that went unrecognised; the
        // listing at the end of the loop would then show it.
        HANDLE file = Open(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS);
        if (!c.Type) {
            EXPECT_EQ(INVALID_HANDLE_VALUE, file);
            EXPECT_EQ(c.Error, GetLastError());
        } else if (file == INVALID_HANDLE_VALUE) {
            ADD_FAILURE() << "did not open: " << GetLastError();
        }
        if (file != INVALID_HANDLE_VALUE) {
            EXPECT_EQ(c.Type, GetFileType(file));
            BY_HANDLE_FILE_INFORMATION info;
            SetLastError(0);
            // The comparison with FALSE turns the BOOL into a bool, so any nonzero result equals
            // true.
            EXPECT_EQ(c.HasInfo, GetFileInformationByHandle(file, &info) != FALSE);
            if (c.HasInfo) {
                EXPECT_EQ(1u, info.nFileSizeLow);
            } else {
                EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
            }
            CloseHandle(file);
        }
        // Checked for refused paths as well: a failed open must not leave a file behind either.
        EXPECT_EQ(std::vector<std::string>{"f.txt"}, dir.Names());  // no device made a file
    }
    // A device name shows as a file; a Unix device has no attributes.
    EXPECT_EQ((DWORD)FILE_ATTRIBUTE_ARCHIVE, GetFileAttributesA("nul.txt"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("Z:\\dev\\null"));
}

// A disk device reads and writes like a disk file, but has no file information.
TEST(PlatformFilesDevices, BlockDeviceIsADiskWithoutFileInformation) {
    const std::string device = FindBlockDevice();
    if (device.empty()) GTEST_SKIP() << "no loop device to open here";
    // Opened for reading only and with sharing, so the test neither changes the device nor shuts
    // out its other users.
    HANDLE file = Open(device, GENERIC_READ, kShareAll, OPEN_EXISTING);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_EQ((DWORD)FILE_TYPE_DISK, GetFileType(file));
    BY_HANDLE_FILE_INFORMATION info;
    // FILE_TYPE_DISK alone does not mean a regular file; this call is what tells the two apart,
    // failing with the same error as for the character devices above.
    EXPECT_FALSE(GetFileInformationByHandle(file, &info));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
    CloseHandle(file);
}

}  // namespace
