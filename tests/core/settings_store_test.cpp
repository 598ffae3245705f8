/*
 * Runs setting rows through ReadSetting and WriteSetting against profile files on disk, checking
 * the file's text, the memory behind the row and the returned number. The table-driven tests point
 * a row at a local cell, plant or write a value, and check it by another route such as
 * ProfileValue. The fixture tests use the shared SettingsTable and its global variables, so they
 * redirect the program folder first and reset that state afterwards. The remaining tests cover the
 * rules that choose the file and the program's folder.
 */
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "settings/options.h"
#include "settings/settings_store.h"
#include "tests/support/temp_dir.h"
#ifndef _WIN32
#include "platform/native_hooks.h"
#endif

namespace {

// The read tests spell the section as a literal [S] in their file text, so a new name here has to
// be changed there too.
const char Section[] = "S";
const char Key[] = "K";

// A cell of up to 8 bytes; every case checks all 8, so a narrow row that
// touches its neighbours shows.
struct Cell {
    // Rows treat these bytes as integers of several widths or as a double, so the array carries
    // the strictest alignment among them.
    alignas(8) unsigned char bytes[8];
    // The cases count on little-endian order: the low digits of the constant land at the address
    // the row points to, so 0x123400AB read as 16 bits gives 00AB.
    explicit Cell(uint64_t bits) { memcpy(bytes, &bits, sizeof bytes); }
    uint64_t Bits() const {
        uint64_t bits;
        memcpy(&bits, bytes, sizeof bits);
        return bits;
    }
};

// Default and value share one cell, so whatever the cell holds before a read is also the default.
// The row borrows the pointer from file, which must outlive it.
SettingDescriptor Row(const std::string& file, void* cell, uint32_t flags) {
    return SettingDescriptor{Section, Key, cell, cell, file.c_str(), flags};
}

// The value as the profile functions see it, independent of the store.
std::string ProfileValue(const std::string& file, const char* section, const char* key) {
    char buffer[1024];
    // The marker default tells a missing key from an empty value, which comes back as "". The
    // returned count leaves out the terminator.
    DWORD n = GetPrivateProfileStringA(section, key, "<absent>", buffer, sizeof buffer, file.c_str());
    return std::string(buffer, n);
}

const uint64_t TwoAndAHalf = 0x4004000000000000ull;    // 2.5
const uint64_t OneAndAQuarter = 0x3FF4000000000000ull; // 1.25

// The cell value serves twice: it is the input to format and also what all 8 bytes must still hold
// after the write.
struct WriteCase {
    const char* name;
    uint32_t flags;
    uint64_t cell;
    const char* text;
};

// Rows with two width bits pin the order of the checks: 0x1234 prints as 1234 when SettingInt wins
// over SettingByte, but as 34 when SettingByte wins over SettingShort. Signed 0xF8 is 248 - 256 =
// -8, while the unsigned row prints 248. The last row sets only bit 32, so its low 32 bits are
// zero and it prints No.
const WriteCase WriteCases[] = {
    {"16-bit hex", SettingHex | SettingShort, 0x00AB, "00AB"},
    {"16-bit hex reads only its cell", SettingHex | SettingShort, 0x123400AB, "00AB"},
    {"8-bit hex", SettingHex | SettingByte, 0x0F, "0F"},
    {"SettingInt hex", SettingHex | SettingInt, 0xAB, "AB"},
    {"SettingLong hex", SettingHex | SettingLong, 0xAB, "000000AB"},
    {"hex without a width bit", SettingHex, 0xAB, "000000AB"},
    {"SettingInt decides the width before SettingByte", SettingHex | SettingInt | SettingByte, 0x1234, "1234"},
    {"SettingByte decides the width before SettingShort", SettingHex | SettingByte | SettingShort, 0x1234, "34"},
    {"hex before signed", SettingHex | SettingSigned | SettingLong, 0xFFFFFFF8, "FFFFFFF8"},
    {"signed 8-bit is sign-extended", SettingSigned | SettingByte, 0xF8, "-8"},
    {"signed 16-bit is sign-extended", SettingSigned | SettingShort, 0xFFF8, "-8"},
    {"signed 32-bit", SettingSigned | SettingLong, 0xFFFFFFF8, "-8"},
    {"unsigned 8-bit is zero-extended", SettingByte, 0xF8, "248"},
    {"unsigned 16-bit is zero-extended", SettingShort, 0xFFF8, "65528"},
    {"unsigned 32-bit", SettingLong, 0xFFFFFFF8, "4294967288"},
    {"real", SettingReal, TwoAndAHalf, "2.500000"},
    {"yes", SettingYesNo, 5, "Yes"},
    {"no: only the 32-bit cell counts", SettingYesNo, 0x100000000ull, "No"},
};

TEST(SettingsWrite, FormatsEachTypeAndWidth) {
    TempDir dir;
    std::string file = dir.File("t.ini");
    for (const WriteCase& c : WriteCases) {
        SCOPED_TRACE(c.name);
        Cell cell(c.cell);
        SettingDescriptor row = Row(file, cell.bytes, c.flags);
        // Every case writes the same key, so a failed write would leave the previous case's text
        // to be compared. The assertion stops the loop instead.
        ASSERT_TRUE(WriteSetting(&row));
        EXPECT_EQ(c.text, ProfileValue(file, Section, Key));
        EXPECT_EQ(c.cell, cell.Bits());
    }
}

// The result and the cell are checked apart because they can differ: a narrow cell keeps only the
// low bits of the number that is returned.
struct ReadCase {
    const char* name;
    uint32_t flags;
    const char* value;  // null: the key is absent
    uint64_t before;
    int32_t result;
    uint64_t after;
};

// For yes/no rows the old cell picks the word that matters: from 0 only Yes gives 1, from nonzero
// only No gives 0, so the text 1 reads as 0 or 1. The A5 bytes mark memory that must survive.
// 4294967304 - 4294967296 leaves 8. 300 is 0x12C, so the byte stores 2C while 300 is returned. A
// kept narrow default is returned zero-extended even with SettingSigned: 0xFFF8 gives 65528. A
// real's number is found only in the cell, not in the result.
const ReadCase ReadCases[] = {
    {"yes in any case", SettingYesNo, "yes", 0, 1, 1},
    {"YES", SettingYesNo, "YES", 0, 1, 1},
    {"a number is not Yes", SettingYesNo, "1", 0, 0, 0},
    {"missing key keeps No", SettingYesNo, nullptr, 0, 0, 0},
    {"missing key keeps Yes", SettingYesNo, nullptr, 1, 1, 1},
    {"Yes default: anything but No is Yes", SettingYesNo, "1", 7, 1, 1},
    {"Yes default: no in any case", SettingYesNo, "nO", 7, 0, 0},
    {"Yes default: an empty value is Yes", SettingYesNo, "", 1, 1, 1},
    {"yes/no stores 32 bits only", SettingYesNo, "Yes", 0xA5A5A5A500000000ull, 1, 0xA5A5A5A500000001ull},

    {"signed", SettingSigned | SettingLong, "-8", 0xA5A5A5A500000000ull, -8, 0xA5A5A5A5FFFFFFF8ull},
    {"signed with plus sign", SettingSigned | SettingLong, "+7", 0, 7, 7},
    {"digits up to other text", SettingSigned | SettingLong, "12abc", 0, 12, 12},
    {"missing key keeps the default", SettingSigned | SettingLong, nullptr, 120, 120, 120},
    {"not a number keeps the default", SettingSigned | SettingLong, "abc", 120, 120, 120},
    {"unsigned: letters keep the default", SettingLong, "abc", 5, 5, 5},
    {"unsigned reads a minus sign like sscanf", SettingLong, "-8", 0, -8, 0xFFFFFFF8ull},
    {"unsigned wraps at 32 bits", SettingLong, "4294967304", 0, 8, 8},
    {"hex", SettingHex | SettingLong, "ff", 0, 255, 255},
    {"hex with 0x", SettingHex | SettingLong, "0x1F", 0, 31, 31},
    {"hex 32-bit", SettingHex | SettingLong, "FFFFFFF8", 0, -8, 0xFFFFFFF8ull},
    {"hex: no hex digit keeps the default", SettingHex | SettingLong, "xyz", 0x10, 0x10, 0x10},

    {"16-bit stores its low bits only", SettingSigned | SettingShort, "-8", 0xA5A5A5A5A5A50000ull, -8,
     0xA5A5A5A5A5A5FFF8ull},
    {"8-bit stores its low bits only", SettingByte, "300", 0xA5A5A5A5A5A5A500ull, 300, 0xA5A5A5A5A5A5A52Cull},
    {"16-bit default is not sign-extended", SettingSigned | SettingShort, nullptr, 0xFFF8, 65528, 0xFFF8},
    {"8-bit default is not sign-extended", SettingSigned | SettingByte, nullptr, 0xF8, 248, 0xF8},

    {"real", SettingReal, "1.25", 0, 4, OneAndAQuarter},
    {"real: missing key keeps the default", SettingReal, nullptr, TwoAndAHalf, 0, TwoAndAHalf},
};

TEST(SettingsRead, ConvertsEachTypeAndWidth) {
    TempDir dir;
    std::string file = dir.File("t.ini");
    for (const ReadCase& c : ReadCases) {
        SCOPED_TRACE(c.name);
        // The other key keeps section S present, so a null value tests a missing key and not a
        // missing section.
        std::string text = "[S]\r\nOther=1\r\n";
        if (c.value) text += std::string(Key) + "=" + c.value + "\r\n";
        TempDir::WriteAll(file, text);
        // A fresh cell for each case, because the previous read may have changed the default along
        // with the value.
        Cell cell(c.before);
        SettingDescriptor row = Row(file, cell.bytes, c.flags);
        EXPECT_EQ(c.result, ReadSetting(&row));
        EXPECT_EQ(c.after, cell.Bits()) << std::hex << cell.Bits();
    }
}

TEST(SettingsRead, WindowEdgeRoundTrip) {
    TempDir dir;
    std::string file = dir.File("t.ini");
    TempDir::WriteAll(file, "[Window]\r\nLeft=-8\r\n");
    // Starts at a value other than the file's, so -8 can only have come from the file. A window
    // partly off the left edge has such a coordinate, and its sign must survive both directions.
    int32_t left = 120;
    SettingDescriptor row = {"Window", "Left", &left, &left, file.c_str(), SettingSigned | SettingLong};
    EXPECT_EQ(-8, ReadSetting(&row));
    EXPECT_EQ(-8, left);
    ASSERT_TRUE(WriteSetting(&row));
    EXPECT_EQ("-8", ProfileValue(file, "Window", "Left"));
}

TEST(SettingsRead, RowsWithoutCells) {
    TempDir dir;
    std::string file = dir.File("t.ini");
    TempDir::WriteAll(file, "[S]\r\nK=42\r\n");
    // With null cells a read can still return the number but has nowhere to store it and no
    // default to fall back on, so a missing key gives 0. A write has no source and must refuse.
    SettingDescriptor row = {Section, Key, nullptr, nullptr, file.c_str(), SettingLong};
    EXPECT_EQ(42, ReadSetting(&row));
    EXPECT_FALSE(WriteSetting(&row));
    row.Key = "Missing";
    EXPECT_EQ(0, ReadSetting(&row));
    row.Flags = SettingYesNo;
    EXPECT_EQ(0, ReadSetting(&row));
    // For text rows the low bits of the flags carry the buffer size, here 8. The size must not
    // lead the read to touch the null buffer.
    row.Flags = SettingText | 8;
    EXPECT_EQ(0, ReadSetting(&row));
    EXPECT_EQ("42", ProfileValue(file, Section, Key));
}

// A text buffer with guard bytes behind it.
struct GuardedText {
    char text[CaptureAppPathSize];
    // Char arrays need no padding between them, so the first byte written past text lands in
    // guard.
    char guard[16];
    GuardedText() {
        memset(text, 0, sizeof text);
        memset(guard, 'G', sizeof guard);
    }
    // Both strings are built with an explicit length, so all 16 bytes are compared even if one was
    // overwritten with a zero.
    bool GuardIntact() const { return std::string(guard, sizeof guard) == std::string(sizeof guard, 'G'); }
};

TEST(SettingsText, LongValuesAreCutInsideTheBuffer) {
    struct Case {
        const char* name;
        std::string value;
        std::string expected;
    };
    const std::string a519(519, 'a');
    // The Japanese character takes two bytes here. After 519 letters it would end at byte 521,
    // past the limit of 520, so it is dropped whole and 519 remain. After 518 letters the first
    // one ends exactly at 520 and stays, and the second is dropped.
    const Case cases[] = {
        {"520 bytes fit", std::string(520, 'p'), std::string(520, 'p')},
        {"longer is cut to 520", std::string(600, 'p'), std::string(520, 'p')},
        {"never between the bytes of a character", a519 + "表表", a519},
        {"a character that fits is kept", std::string(518, 'a') + "表表", std::string(518, 'a') + "表"},
    };
    TempDir dir;
    std::string file = dir.File("t.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir::WriteAll(file, "[Path]\r\nV-Osprin.exe=" + c.value + "\r\n");
        GuardedText cell;
        SettingDescriptor row = {"Path", "V-Osprin.exe", cell.text, cell.text, file.c_str(),
                                 SettingText | CaptureAppPathSize};
        // The result is the length of the text after the cut, without its terminator.
        EXPECT_EQ((int32_t)c.expected.size(), ReadSetting(&row));
        EXPECT_EQ(c.expected, std::string(cell.text));
        EXPECT_TRUE(cell.GuardIntact());
    }
}

TEST(SettingsText, OtherRowsReadThroughA256ByteScratch) {
    TempDir dir;
    std::string file = dir.File("t.ini");
    // The value is 302 characters long, more than the scratch holds, but the number stands at its
    // start and still reads as 12.
    TempDir::WriteAll(file, "[S]\r\nK=12" + std::string(300, 'x') + "\r\n");
    int32_t value = 0;
    SettingDescriptor row = Row(file, &value, SettingSigned | SettingLong);
    EXPECT_EQ(12, ReadSetting(&row));
    row = {Section, Key, nullptr, nullptr, file.c_str(), SettingText | 600};
    // The flags ask for 600 bytes, yet without a cell the text goes to the scratch: 256 bytes less
    // the terminator leaves 255.
    EXPECT_EQ(255, ReadSetting(&row));
}

TEST(SettingsText, BytesPassThroughBothWays) {
    TempDir dir;
    std::string file = dir.File("t.ini");
    // In the Japanese code page the second byte of the last character before the dot equals a
    // backslash, so code that handled the path byte by byte as separators could damage it.
    char path[64] = "D:\\録画\\表.avi";
    SettingDescriptor row = {"Path", "V-Osprin.exe", path, path, file.c_str(), SettingText | sizeof path};
    ASSERT_TRUE(WriteSetting(&row));
    char readBack[64] = "";
    // The same row now points at an empty buffer, so the text found there must come from the file.
    row.DefaultCell = row.ValueCell = readBack;
    EXPECT_EQ((int32_t)strlen(path), ReadSetting(&row));
    EXPECT_STREQ(path, readBack);
}

TEST(SettingsText, RefusesWhatWouldDamageTheFile) {
    TempDir dir;
    std::string file = dir.File("t.ini");
    TempDir::WriteAll(file, "[Path]\r\nA=1\r\n");
    char path[8] = "C:\\x";
    // The path row before the launcher has named its key: a null key would
    // list or delete the whole section.
    SettingDescriptor row = {"Path", nullptr, path, path, file.c_str(), SettingText | sizeof path};
    EXPECT_EQ(0, ReadSetting(&row));
    EXPECT_STREQ("C:\\x", path);
    EXPECT_FALSE(WriteSetting(&row));
    // A text not terminated inside its buffer.
    memset(path, 'x', sizeof path);
    // With a valid key the missing terminator is the only reason left to refuse, and the buffer's
    // 8 bytes are all x.
    row.Key = "B";
    EXPECT_FALSE(WriteSetting(&row));
    // The older key must still be there, which shows that the write with the null key did not
    // remove the section.
    EXPECT_EQ("1", ProfileValue(file, "Path", "A"));
    EXPECT_EQ("<absent>", ProfileValue(file, "Path", "B"));
}

// The real table over the default file, with the program's folder moved to a
// test folder.
class SettingsFile : public ::testing::Test {
protected:
    // The folder is used as a plain prefix for the file name, so it has to end in a backslash.
    void SetUp() override { OverrideProgramFolder((dir.Path() + "\\").c_str()); }
    void TearDown() override {
        OverrideProgramFolder(nullptr);
        // These variables are global and outlive the fixture, so values left here would become the
        // defaults of a later test.
        LogEnabled = SequenceNaming = TrackFileSize = AlwaysOnTop = UncheckCamLink = WakeForReservations = 0;
        WindowRect = ScreenRect{};
        CaptureAppPath[0] = '\0';
        AfterRecordingPath[0] = '\0';
        SettingsTable[PathRow].Key = nullptr;
    }
    // Members are destroyed after TearDown, so the override is gone before the folder object is.
    TempDir dir;
};

// Drops line ends and blank lines, so the comparison covers the order and text of the entries but
// not the spacing between sections.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

TEST_F(SettingsFile, WritesTheSettingsFileAndReadsItBack) {
    LogEnabled = 1;
    UncheckCamLink = 1;
    WakeForReservations = 1;
    NotifyUserEnabled = 0;  // on by default: the one that must read back as off
    WindowRect = ScreenRect{120, 80, 760, 410};
    snprintf(CaptureAppPath, sizeof CaptureAppPath, "%s", "C:\\Osprin\\V-Osprin.exe");
    // The path row has no key until one is named, and a write with a null key is refused, so this
    // must come before the loop.
    SettingsTable[PathRow].Key = "V-Osprin.exe";
    snprintf(AfterRecordingPath, sizeof AfterRecordingPath, "%s", "C:\\録画 後\\変換.bat");
    KeepFreeEnabled = 1;
    KeepFreeGB = 150;
    for (const SettingDescriptor& row : SettingsTable) EXPECT_TRUE(WriteSetting(&row)) << row.Key;
    // Profile writes may be held in a cache, so they are flushed before the file is read directly.
    FlushSettingsFile();

    const std::vector<std::string> expected = {
        // WakeUp, Notify, AfterRecording and KeepFree*, later keys of [Program], join its section.
        "[Program]", "Log=Yes", "Serial=No", "TrackSize=No", "WakeUp=Yes", "Notify=No", "AfterRecording=C:\\録画 後\\変換.bat",
        "KeepFree=Yes", "KeepFreeGB=150", "[Window]", "AlwaysTop=No", "UncheckDVCam=Yes",
        "Left=120", "Top=80", "Right=760", "Bottom=410", "[Path]", "V-Osprin.exe=C:\\Osprin\\V-Osprin.exe",
    };
    EXPECT_EQ(expected, Lines(TempDir::ReadAll(dir.File("Tarvolin.ini"))));

    // Moves the variables away from the saved values, since a read that did nothing would
    // otherwise pass.
    LogEnabled = UncheckCamLink = WakeForReservations = 0;
    NotifyUserEnabled = 1;
    WindowRect = ScreenRect{1, 2, 3, 4};
    CaptureAppPath[0] = '\0';
    AfterRecordingPath[0] = '\0';
    KeepFreeEnabled = 0;
    KeepFreeGB = KeepFreeGBDefault;
    for (const SettingDescriptor& row : SettingsTable) ReadSetting(&row);
    EXPECT_EQ(1, LogEnabled.load());
    EXPECT_EQ(0, SequenceNaming.load());
    EXPECT_EQ(1, UncheckCamLink.load());
    EXPECT_EQ(1, WakeForReservations.load());
    EXPECT_EQ(0, NotifyUserEnabled.load());
    // TearDown does not reset this flag or the two KeepFree variables, so the test puts them back
    // itself.
    NotifyUserEnabled = 1;
    EXPECT_EQ(120, WindowRect.left);
    EXPECT_EQ(80, WindowRect.top);
    EXPECT_EQ(760, WindowRect.right);
    EXPECT_EQ(410, WindowRect.bottom);
    EXPECT_STREQ("C:\\Osprin\\V-Osprin.exe", CaptureAppPath);
    EXPECT_STREQ("C:\\録画 後\\変換.bat", AfterRecordingPath);
    EXPECT_EQ(1, KeepFreeEnabled.load());
    EXPECT_EQ(150, KeepFreeGB.load());
    KeepFreeEnabled = 0;
    KeepFreeGB = KeepFreeGBDefault;
}

TEST_F(SettingsFile, MissingFileKeepsEveryVariable) {
    AlwaysOnTop = 1;
    WindowRect = ScreenRect{-8, 20, 300, 400};
    for (int row = LogRow; row <= BottomRow; ++row) ReadSetting(&SettingsTable[row]);
    EXPECT_EQ(0, LogEnabled.load());
    EXPECT_EQ(1, AlwaysOnTop.load());
    EXPECT_EQ(-8, WindowRect.left);
    EXPECT_EQ(400, WindowRect.bottom);
    // Reading defaults must not create the file as a side effect.
    EXPECT_FALSE(TempDir::Exists(dir.File("Tarvolin.ini")));
}

TEST_F(SettingsFile, PathRowWithoutPathSectionKeepsTheBuffer) {
    TempDir::WriteAll(dir.File("Tarvolin.ini"), "[Program]\r\nLog=Yes\r\n");
    snprintf(CaptureAppPath, sizeof CaptureAppPath, "%s", "C:\\x\\V-Osprin.exe");
    SettingsTable[PathRow].Key = "V-Osprin.exe";
    // The kept default counts as the result: 5 characters of folder and 12 of file name make 17.
    EXPECT_EQ(17, ReadSetting(&SettingsTable[PathRow]));
    EXPECT_STREQ("C:\\x\\V-Osprin.exe", CaptureAppPath);
}

std::string WindowsDirectory() {
    char folder[MAX_PATH];
    UINT n = GetWindowsDirectoryA(folder, sizeof folder);
    // When the buffer is too small the call returns the size it needs, not a length, so such a
    // count yields an empty string, as a failure does.
    return std::string(folder, n < sizeof folder ? n : 0);
}

TEST_F(SettingsFile, FilePathRule) {
    const std::string windows = WindowsDirectory();
    // A bare drive root already ends in a backslash, and the expected paths below add one, so the
    // directory must be longer than that.
    ASSERT_GT(windows.size(), 3u);
    const std::string longName(300, 'n');
    struct Case {
        const char* folder;
        const char* iniFile;
        const char* expected;  // null: the path cannot be formed
    };
    const std::string inWindows = windows + "\\x.ini";
    const std::string driveLess = windows + "\\C:x.ini";
    // A null name means the default file in the program's folder. A share path or a drive followed
    // by a backslash is taken as it is, and other names go under the Windows directory. That
    // includes C:x.ini, which has a drive but no backslash after it.
    const Case cases[] = {
        {"C:\\App\\", nullptr, "C:\\App\\Tarvolin.ini"},
        {"", nullptr, "Tarvolin.ini"},
        {"C:\\App\\", "\\\\server\\x.ini", "\\\\server\\x.ini"},
        {"C:\\App\\", "C:\\x.ini", "C:\\x.ini"},
        {"C:\\App\\", "z:\\x.ini", "z:\\x.ini"},
        {"C:\\App\\", "x.ini", inWindows.c_str()},
        {"C:\\App\\", "C:x.ini", driveLess.c_str()},
        {"C:\\App\\", longName.c_str(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iniFile ? c.iniFile : "(null)");
        OverrideProgramFolder(c.folder);
        char buffer[SettingsPathSize];
        const char* path = SettingsFilePath(c.iniFile, buffer, sizeof buffer);
        if (c.expected) EXPECT_STREQ(c.expected, path);
        else EXPECT_EQ(nullptr, path);
    }
}

TEST(SettingsPath, JoinsTheWindowsDirectory) {
    struct Case {
        const char* directory;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\WINDOWS", "C:\\WINDOWS\\x.ini"},
        {"C:\\W", "C:\\W\\x.ini"},
        {"C:\\", "C:\\x.ini"},
        {"C:", "C:x.ini"},
    };
    for (const Case& c : cases) {
        char path[SettingsPathSize];
        EXPECT_TRUE(JoinWindowsDirectory(c.directory, "x.ini", path, sizeof path));
        EXPECT_STREQ(c.expected, path);
    }
    const std::string longest = "C:\\" + std::string(256, 'w');  // 259 bytes, the longest a 260-byte buffer holds
    char path[SettingsPathSize];
    // The result has 259 + 1 + 12 = 272 characters, so SettingsPathSize must be at least 273 and
    // MAX_PATH would not do.
    EXPECT_TRUE(JoinWindowsDirectory(longest.c_str(), "Tarvolin.ini", path, sizeof path));
    EXPECT_EQ(longest + "\\Tarvolin.ini", path);
    char small[16];
    // The joined path needs 23 characters and a terminator, more than the 16 bytes given, so the
    // join must report failure.
    EXPECT_FALSE(JoinWindowsDirectory("C:\\WINDOWS", "Tarvolin.ini", small, sizeof small));
}

TEST(SettingsPath, UnformablePathTouchesNothing) {
    const std::string longName(300, 'n');
    int32_t value = 120;
    SettingDescriptor row = {"Window", "Left", &value, &value, longName.c_str(), SettingSigned | SettingLong};
    // A path that cannot be formed returns 0 and not the default of 120, unlike a missing key,
    // while the cell keeps its value.
    EXPECT_EQ(0, ReadSetting(&row));
    EXPECT_EQ(120, value);
    EXPECT_FALSE(WriteSetting(&row));
}

// A bare IniFile is a file in the Windows directory. Under Wine that is the
// prefix's own folder, so the test removes its file; natively it is moved to a
// test folder.
TEST(SettingsPath, BareNameLivesInTheWindowsDirectory) {
    TempDir dir;
#ifndef _WIN32
    const std::string previous = WindowsDirectory();
    SetNativeWindowsDirectory(dir.Path().c_str());
#endif
    char name[64];
    // The tick count makes a clash with a file already in the real Windows directory unlikely.
    snprintf(name, sizeof name, "tarvolin-settings-test-%lu.ini", (unsigned long)GetTickCount());
    const std::string file = WindowsDirectory() + "\\" + name;
    int32_t value = 42;
    SettingDescriptor row = {Section, Key, &value, &value, name, SettingLong};
    // Results are kept in variables and checked only after the file is deleted and the directory
    // restored, so a failure cannot skip the cleanup.
    bool written = WriteSetting(&row);
    // Three null arguments flush the cached profile, so the file can be seen on disk.
    WritePrivateProfileStringA(NULL, NULL, NULL, file.c_str());
    bool present = TempDir::Exists(file);
    value = 0;
    int32_t read = ReadSetting(&row);
    DeleteFileA(file.c_str());
#ifndef _WIN32
    SetNativeWindowsDirectory(previous.c_str());
#endif
    EXPECT_TRUE(written);
    EXPECT_TRUE(present) << file;
    EXPECT_EQ(42, read);
}

TEST(ProgramFolder, FolderRule) {
    // The path of the 260-byte buffer's whole size: GetModuleFileNameA cut it.
    const std::string cut = "C:\\" + std::string(MAX_PATH - 15, 'd') + "Tarvolin.exe";
    const struct {
        std::string path;
        const char* folder;
    } cases[] = {
        {"C:\\App\\Tarvolin.exe", "C:\\App\\"},
        {"C:\\App\\TARVOLIN.EXE", "C:\\App\\"},
        {"C:\\録画\\tarvolin.exe", "C:\\録画\\"},
        {"Tarvolin.exe", ""},
        {"C:\\App\\rec.exe", ""},
        {"C:\\App\\Tarvolin.exe.bak", ""},
        {"", ""},  // the call failed
        {cut, ""},
        {"C:\\App\\サarvolin.exe", ""},  // its 'T' is the second byte of a character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        char folder[MAX_PATH];
        // The filler shows that an empty folder is really written as a terminator and not just
        // left over.
        memset(folder, 'x', sizeof folder);
        ProgramFolderFromPath(c.path.c_str(), c.path.size(), folder, sizeof folder);
        EXPECT_STREQ(c.folder, folder);
    }
}

TEST(ProgramFolder, FollowsTheExecutablesName) {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, path, sizeof path);
    char expected[MAX_PATH];
    ProgramFolderFromPath(path, n, expected, sizeof expected);
    // Dropping the override makes ProgramFolder follow the module's name again. Below it is
    // repeated after each change of that name, and the last call leaves the real one in effect.
    OverrideProgramFolder(nullptr);
    EXPECT_STREQ(expected, ProgramFolder());
#ifndef _WIN32
    const std::string own(path, n);
    SetNativeModuleFileName("C:\\App\\Tarvolin.exe");
    OverrideProgramFolder(nullptr);
    EXPECT_STREQ("C:\\App\\", ProgramFolder());
    SetNativeModuleFileName(own.c_str());
    OverrideProgramFolder(nullptr);
#endif
}

}  // namespace
