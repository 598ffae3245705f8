#include <gtest/gtest.h>

#include <string.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "reservations/list_file.h"
#include "tests/support/block_device.h"
#include "tests/support/list_file_fixture.h"
#include "tests/support/records.h"

namespace {

using ListFileTest = ListFileFixture;

const char ExampleLine[] = "D:\\rec\\news.avi|1C891DF|D9ED4800|30|60|8194|91150D9B\r\n";

TEST_F(ListFileTest, ExampleLineIsWrittenByteForByteAndReadBack) {
    // made on 2008-03-20 at 12:34:56, recording at 2008-03-29 21:00
    EXPECT_EQ(0x91150D9Bu, (DWORD)(FileTimeTicks(LocalTime(2008, 3, 20, 12, 34, 56)) >> 23));
    Reservation record = MakeRecord("D:\\rec\\news.avi", LocalTime(2008, 3, 29, 21, 0), 30, 60,
                                    Daily | Finished, 0x91150D9B);
    ASSERT_EQ(1, LoadText(""));
    ASSERT_EQ(1, AppendRecord(&Reservations, &record));
    ASSERT_EQ(1, SaveReservationList());
    EXPECT_EQ(std::string(ExampleLine), ClosedFileText());

    ASSERT_EQ(1, LoadReservationList());
    std::vector<Reservation> records = TableRecords();
    ASSERT_EQ(1u, records.size());
    EXPECT_TRUE(SameRecord(record, records[0]));
    EXPECT_EQ(1, view.Rows);
}

struct ParseCase {
    const char* why;
    std::string text;
    std::string name;
    DWORD high, low, lead, length, kindAndResult, id;
};

std::string Repeat(char c, size_t n) { return std::string(n, c); }

TEST_F(ListFileTest, FieldsAreReadAsWrittenOrByHand) {
    const ParseCase cases[] = {
        {"bare separator", "a.avi|", "a.avi", 0, 0, 0, 0, 0, 0},
        {"lower case and 0x", "a.avi|1c891df|d9ed4800|30|60|2|0x1A\r\n", "a.avi",
         0x1C891DF, 0xD9ED4800, 30, 60, 2, 0x1A},
        {"stray character", "a.avi|1C891DF|D9ED4800|30x|60|2|1A\r\n", "a.avi",
         0x1C891DF, 0xD9ED4800, 30, 0, 60, 2},
        {"negative word", "a.avi|0|0|0|0|-2147483647|0\r\n", "a.avi", 0, 0, 0, 0, 0x80000001u, 0},
        {"cut to 16 bits", "a.avi|0|0|70000|-1|1|0\r\n", "a.avi", 0, 0, 4464, 0xFFFF, 1, 0},
        {"second byte is '|'", "\x83\x7C.avi|1|2|3|4|5|6\r\n", "\x83\x7C.avi", 1, 2, 3, 4, 5, 6},
        {"no line end", "b.avi|1|2|3|4|5|6", "b.avi", 1, 2, 3, 4, 5, 6},
        {"space, sign, trailing controls", "c d |  +A|-1| 7|+8|-0|0x\t \r\r\n", "c d ",
         0xA, 0xFFFFFFFFu, 7, 8, 0, 0},
        {"out of range", "e|123456789|-123456789A|99999999999|0|-99999999999|0|\r\n", "e",
         0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFF, 0, 0x80000000u, 0},
        {"fields missing", "f|1|2\r\n", "f", 1, 2, 0, 0, 0, 0},
        {"name of 259 bytes", Repeat('n', 259) + "|1\r\n", Repeat('n', 259), 1, 0, 0, 0, 0, 0},
        {"name cut to 259", Repeat('n', 300) + "|1\r\n", Repeat('n', 259), 1, 0, 0, 0, 0, 0},
        {"cut before a double-byte character", Repeat('n', 258) + "\x83\x7C|1\r\n",
         Repeat('n', 258), 1, 0, 0, 0, 0, 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_EQ(1, LoadText(c.text));
        std::vector<Reservation> records = TableRecords();
        ASSERT_EQ(1u, records.size());
        const Reservation& r = records[0];
        EXPECT_EQ(c.name, std::string(r.FileName));
        EXPECT_EQ(c.high, r.Start.dwHighDateTime);
        EXPECT_EQ(c.low, r.Start.dwLowDateTime);
        EXPECT_EQ(c.lead, r.LeadSeconds);
        EXPECT_EQ(c.length, r.LengthMinutes);
        EXPECT_EQ(c.kindAndResult, r.KindAndResult);
        EXPECT_EQ(c.id, r.Id);
    }
}

std::vector<std::string> Names(const std::vector<Reservation>& records) {
    std::vector<std::string> names;
    for (const Reservation& r : records) names.push_back(r.FileName);
    return names;
}

TEST_F(ListFileTest, LinesWithoutSeparatorAreSkipped) {
    ASSERT_EQ(1, LoadText("\r\n"
                          "a.avi|1\r\n"
                          "no separator\r\n"
                          "\t\x01\r\n"
                          "\x83\x7C.avi\r\n"  // its only '|' is half of a character
                          "\n"
                          "b.avi|2\n"
                          "|3\r\n"));
    EXPECT_EQ((std::vector<std::string>{"a.avi", "b.avi", ""}), Names(TableRecords()));
    EXPECT_EQ(3, view.Rows);
}

TEST_F(ListFileTest, LongLinesAreReadIn339BytePieces) {
    // 339 bytes end the first piece; the rest is a line of its own.
    std::string first = "a.avi|1|2|3|4|5|6";
    first += Repeat(' ', 339 - first.size());
    ASSERT_EQ(1, LoadText(first + "b.avi|7\r\n" + Repeat('x', 339) + "|8\r\n"));
    std::vector<Reservation> records = TableRecords();
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ((std::vector<std::string>{"a.avi", "b.avi", ""}), Names(records));
    EXPECT_EQ(6u, records[0].Id);
    EXPECT_EQ(7u, records[1].Start.dwHighDateTime);
    EXPECT_EQ(8u, records[2].Start.dwHighDateTime);
}

// The reader the loader replaces: one ReadFile per byte.
std::vector<Reservation> ReadByteAtATime(const std::string& path) {
    std::vector<Reservation> records;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return records;
    for (;;) {
        char line[340];
        size_t n = 0;
        while (n < 339) {
            DWORD got = 0;
            if (!ReadFile(file, line + n, 1, &got, nullptr) || got == 0) break;
            if (line[n++] == '\n') break;
        }
        if (n == 0) break;
        Reservation record;
        if (ParseListLine(line, n, &record)) records.push_back(record);
    }
    CloseHandle(file);
    return records;
}

std::string RandomFile(unsigned seed, size_t size) {
    static const char alphabet[] = "||||\r\n\n\n0123456789abcdefxX- \t\x83\x7C\x81\x81\xFF\x01";
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1);  // includes the NUL
    std::string text;
    while (text.size() < size) {
        if (random() % 50 == 0) {
            text += Repeat('n', random() % 400) + "|";  // long pieces
        } else {
            text += alphabet[pick(random)];
        }
    }
    return text;
}

TEST_F(ListFileTest, BufferedReadingMatchesByteAtATimeReading) {
    std::string chunkEdge = Repeat('x', 65534) + "\x83\x7C|1|2\r\n" + "y|3";
    std::vector<std::string> files = {
        "",
        "\r\n\r\n",
        "a|1\rb|2\rc|3",  // CR alone ends nothing
        Repeat('|', 1000),
        std::string("a|1\0b|2\r\nc\0|3\r\n", 15),
        Repeat('a', 338) + "\n" + Repeat('b', 339) + "\n" + Repeat('c', 340) + "\n|9",
        Repeat('n', 338) + "\x83\x7C|1\r\n",  // a character across the 339-byte cut
        chunkEdge,
        RandomFile(1, 1000),
        RandomFile(2, 70000),
        RandomFile(3, 140000),
    };
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "file " << i);
        LoadText(files[i]);
        std::vector<Reservation> loaded = TableRecords();
        CloseReservationList();
        std::vector<Reservation> expected = ReadByteAtATime(path);
        ASSERT_EQ(expected.size(), loaded.size());
        std::set<DWORD> ids;
        for (size_t j = 0; j < expected.size(); ++j) {
            // A repeated Id is replaced at the load (tested on its own below).
            if (!ids.insert(expected[j].Id).second) expected[j].Id = loaded[j].Id;
            ASSERT_TRUE(SameRecord(expected[j], loaded[j])) << "record " << j;
        }
    }
}

TEST_F(ListFileTest, ExtremeRecordsRoundTrip) {
    std::vector<Reservation> records = {
        MakeRecord(Repeat('n', 257) + "\x83\x7C", TicksFileTime(~0ull), 65535, 65535, 0xFFFFFFFFu, ~0u),
        MakeRecord("\x95\x5C\x83\x7C.avi", TicksFileTime(0), 0, 0, 0x80000001u, 0),
        MakeRecord("", LocalTime(2008, 3, 29, 21, 0), 30, 60, Weekend | Missed, 0x1A),
    };
    ASSERT_EQ(1, LoadText(""));
    for (const Reservation& r : records) ASSERT_EQ(1, AppendRecord(&Reservations, &r));
    ASSERT_EQ(1, SaveReservationList());
    EXPECT_EQ(Repeat('n', 257) + "\x83\x7C|FFFFFFFF|FFFFFFFF|65535|65535|-1|FFFFFFFF\r\n"
              "\x95\x5C\x83\x7C.avi|0|0|0|0|-2147483647|0\r\n"
              "|1C891DF|D9ED4800|30|60|32781|1A\r\n",
              ClosedFileText());

    ASSERT_EQ(1, LoadReservationList());
    std::vector<Reservation> back = TableRecords();
    ASSERT_EQ(records.size(), back.size());
    for (size_t i = 0; i < records.size(); ++i) EXPECT_TRUE(SameRecord(records[i], back[i])) << i;
}

// A lead byte at the end of a name would take the '|' after it for its second
// byte on the next load and shift every field. The saver leaves half a
// character out; a whole one that ends in a lead-byte value stays.
TEST_F(ListFileTest, NameEndingInHalfACharacterIsSavedWithoutIt) {
    struct Case {
        std::string name;
        std::string saved;
    } cases[] = {
        {"D:\\rec\\a\x83", "D:\\rec\\a"},
        {Repeat('n', 258) + "\x83", Repeat('n', 258)},
        {"D:\\rec\\\x83\x83", "D:\\rec\\\x83\x83"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        Reservation record = MakeRecord(c.name, LocalTime(2008, 3, 29, 21, 0), 30, 60, Daily | Finished, 0x1A);
        ASSERT_EQ(1, LoadText(""));
        ASSERT_EQ(1, AppendRecord(&Reservations, &record));
        ASSERT_EQ(1, SaveReservationList());
        EXPECT_EQ(c.saved + "|1C891DF|D9ED4800|30|60|8194|1A\r\n", ClosedFileText());

        ASSERT_EQ(1, LoadReservationList());
        std::vector<Reservation> back = TableRecords();
        ASSERT_EQ(1u, back.size());
        EXPECT_TRUE(SameRecord(MakeRecord(c.saved, record.Start, 30, 60, Daily | Finished, 0x1A), back[0]));
    }
}

TEST_F(ListFileTest, MissingFileIsCreatedEmpty) {
    ASSERT_FALSE(TempDir::Exists(path));
    EXPECT_EQ(1, LoadReservationList());
    EXPECT_NE(INVALID_HANDLE_VALUE, ListFileHandle);
    EXPECT_EQ(0, Reservations.Count);
    EXPECT_EQ(1, view.DeleteCalls);
    EXPECT_EQ(1, SaveReservationList());  // an empty table saves as an empty file
    EXPECT_EQ("", ClosedFileText());
    EXPECT_TRUE(TempDir::Exists(path));
    EXPECT_EQ(0, ListFileAwaited);
}

// A list the command line named that is not there is not made by the load:
// an empty table saves nothing, the first save with a record makes the file,
// which then stays open and unshared as a loaded one does.
TEST_F(ListFileTest, AwaitedListIsMadeOnlyBySavingARecord) {
    ListCreatedBySave = 1;
    EXPECT_EQ(1, LoadReservationList());
    EXPECT_EQ(1, ListFileAwaited);
    EXPECT_EQ(INVALID_HANDLE_VALUE, ListFileHandle);
    EXPECT_EQ(1, view.DeleteCalls);
    EXPECT_EQ(1, SaveReservationList());  // the exit's save of an untouched list
    EXPECT_FALSE(TempDir::Exists(path));

    Reservation a = MakeRecord("a.avi", TicksFileTime(1), 0, 1, Once, 1);
    ASSERT_EQ(1, AppendRecord(&Reservations, &a));
    EXPECT_EQ(1, SaveReservationList());
    EXPECT_EQ(0, ListFileAwaited);
    ASSERT_NE(INVALID_HANDLE_VALUE, ListFileHandle);
    HANDLE second = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(INVALID_HANDLE_VALUE, second);
    if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
    // Made once: the next save writes through the same handle.
    Reservation b = MakeRecord("b.avi", TicksFileTime(2), 0, 1, Once, 2);
    ASSERT_EQ(1, AppendRecord(&Reservations, &b));
    EXPECT_EQ(1, SaveReservationList());
    EXPECT_EQ(Line(a) + Line(b), ClosedFileText());
    EXPECT_EQ(0, ListFileAwaited);  // and the close forgets it
}

// What the flag changes and what it does not: a list that is there loads as
// ever, and a folder that is not there is a list that did not open (never
// awaited, never made). A file that appears after the load is somebody's
// list: the first save leaves it as it is and fails.
TEST_F(ListFileTest, OnlyAMissingFileIsAwaitedAndNothingIsWrittenOverOneThatAppears) {
    ListCreatedBySave = 1;
    const std::string theirs = "theirs.avi|1|2|3|4|1|7\r\n";
    ASSERT_EQ(1, LoadText(theirs));
    EXPECT_EQ(0, ListFileAwaited);
    EXPECT_EQ((std::vector<std::string>{"theirs.avi"}), Names(TableRecords()));
    CloseReservationList();

    const std::string inMissingFolder = dir.File("no such folder\\Tarvolin.lst");
    CopyText(ReservationListPath, sizeof ReservationListPath, inMissingFolder.c_str());
    EXPECT_EQ(0, LoadReservationList());
    EXPECT_EQ(0, ListFileAwaited);
    Reservation r = MakeRecord("a.avi", TicksFileTime(1), 0, 1, Once, 1);
    ASSERT_EQ(1, AppendRecord(&Reservations, &r));
    EXPECT_EQ(0, SaveReservationList());
    EXPECT_FALSE(TempDir::Exists(dir.File("no such folder")));

    CopyText(ReservationListPath, sizeof ReservationListPath, path.c_str());
    DeleteFileA(path.c_str());
    ASSERT_EQ(1, LoadReservationList());
    ASSERT_EQ(1, ListFileAwaited);
    TempDir::WriteAll(path, theirs);
    ASSERT_EQ(1, AppendRecord(&Reservations, &r));
    EXPECT_EQ(0, SaveReservationList());
    EXPECT_EQ(1, ListFileAwaited);
    EXPECT_EQ(INVALID_HANDLE_VALUE, ListFileHandle);
    EXPECT_EQ(theirs, TempDir::ReadAll(path));
}

// A device, whatever it is called, is a list that did not open: it is never
// read (a serial port's read waits for ever) nor written, and no file is made
// in its place; nor when the command line named it and the load only awaits
// a file (a device that is not there reads as no file), once a save has a
// record to write.
TEST_F(ListFileTest, DevicesAreListsThatDidNotOpen) {
    const std::string paths[] = {
        "NUL", "nul.txt", "NUL:", "CON", "CONOUT$", "COM1", "COM1 ", "AUX", "LPT1.lst",
        dir.File("nul.lst"), dir.File("COM1 .lst"), dir.File("con"), "Z:\\dev\\null",
        "\\\\.\\C:", "//./C:", "\\\\./C:", "//?/C:", "/\\?\\C:", "\\\\.\\PhysicalDrive0", "//./PhysicalDrive0",
        "\\\\.\\pipe\\tarvolin", "\\\\?\\GLOBALROOT\\Device\\Null", "\\??\\NUL", "\\\\?\\Z:", "",
    };
    for (const std::string& device : paths) {
        SCOPED_TRACE(device);
        CopyText(ReservationListPath, sizeof ReservationListPath, device.c_str());
        ListCreatedBySave = 0;
        EXPECT_EQ(0, LoadReservationList());
        EXPECT_EQ(INVALID_HANDLE_VALUE, ListFileHandle);
        EXPECT_EQ(0, SaveReservationList());
        EXPECT_TRUE(dir.Names().empty());

        ListCreatedBySave = 1;
        LoadReservationList();
        EXPECT_EQ(INVALID_HANDLE_VALUE, ListFileHandle);
        Reservation r = MakeRecord("a.avi", TicksFileTime(1), 0, 1, Once, 1);
        ASSERT_EQ(1, AppendRecord(&Reservations, &r));
        EXPECT_EQ(0, SaveReservationList());
        EXPECT_EQ(INVALID_HANDLE_VALUE, ListFileHandle);
        EXPECT_TRUE(dir.Names().empty());
    }
}

// A disk device opens as a disk file; it is refused all the same.
TEST_F(ListFileTest, BlockDeviceIsAListThatDidNotOpen) {
    const std::string device = FindBlockDevice();
    if (device.empty()) GTEST_SKIP() << "no loop device to open here";
    CopyText(ReservationListPath, sizeof ReservationListPath, device.c_str());
    EXPECT_EQ(0, LoadReservationList());
    EXPECT_EQ(INVALID_HANDLE_VALUE, ListFileHandle);
    EXPECT_EQ(0, SaveReservationList());
}

// A drive path in the "\\?\" or "\\.\" form is the file; but for the literal
// "\\?\" prefix, whose path is taken as it stands, either separator will do.
TEST_F(ListFileTest, LongFormsOfTheListPathAreTheFile) {
    const std::string list = "a.avi|1|2|3|4|1|A\r\n";
    std::string slashed = path;
    for (char& c : slashed)
        if (c == '\\') c = '/';
    for (const std::string& form : {"\\\\?\\" + path, "\\\\.\\" + path, "//?/" + slashed, "\\\\./" + slashed}) {
        SCOPED_TRACE(form);
        CloseReservationList();
        TempDir::WriteAll(path, list);
        CopyText(ReservationListPath, sizeof ReservationListPath, form.c_str());
        EXPECT_EQ(1, LoadReservationList());
        EXPECT_EQ((std::vector<std::string>{"a.avi"}), Names(TableRecords()));
        EXPECT_EQ(1, SaveReservationList());
        EXPECT_EQ(list, ClosedFileText());
    }
}

TEST(ReservationListPath, DeviceNamespacesAreNoFileInAnySpelling) {
    struct Case {
        const char* path;
        int file;
    } cases[] = {
        {"C:\\rec\\list.lst", 1}, {"list.lst", 1}, {"\\rec\\list.lst", 1}, {"/rec/list.lst", 1},
        {"\\\\server\\share\\list.lst", 1}, {"//server/share/list.lst", 1},
        {"\\\\?\\C:\\list.lst", 1}, {"//?/C:/list.lst", 1}, {"\\\\.\\C:\\list.lst", 1}, {"//./c:/list.lst", 1},
        {"\\\\?\\UNC\\server\\share\\list.lst", 1}, {"//?/unc/server/share/list.lst", 1},
        {"", 0},
        {"\\\\.\\C:", 0}, {"//./C:", 0}, {"\\\\./C:", 0}, {"/\\.\\C:", 0}, {"\\/./C:", 0},
        {"\\\\?\\C:", 0}, {"//?/C:", 0}, {"\\\\.\\C:\\", 0}, {"//./C:/", 0}, {"\\\\.\\C:x", 0},
        {"\\??\\C:", 0}, {"\\??\\C:\\list.lst", 1},
        {"\\\\.\\PhysicalDrive0", 0}, {"//./PhysicalDrive0", 0}, {"//?/Volume{0}", 0},
        {"\\\\.\\UNC\\server\\share\\list.lst", 0}, {"//./pipe/list", 0}, {"//?/GLOBALROOT/Device/Null", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.file, ListPathMayNameAFile(c.path)) << c.path;
}

TEST_F(ListFileTest, FileThatDoesNotOpenIsNeverWritten) {
    std::string missing = dir.File("no such folder\\Tarvolin.lst");
    CopyText(ReservationListPath, sizeof ReservationListPath, missing.c_str());
    EXPECT_EQ(0, LoadReservationList());
    EXPECT_EQ(INVALID_HANDLE_VALUE, ListFileHandle);
    Reservation r = MakeRecord("a.avi", TicksFileTime(1), 0, 1, Once, 1);
    ASSERT_EQ(1, AppendRecord(&Reservations, &r));
    EXPECT_EQ(0, SaveReservationList());
}

TEST_F(ListFileTest, FileStaysOpenAndUnshared) {
    ASSERT_EQ(1, LoadText("a.avi|1\r\n"));
    HANDLE second = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(INVALID_HANDLE_VALUE, second);
    if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
}

TEST_F(ListFileTest, SavingAShrunkTableLeavesOnlyItsLines) {
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += "file" + std::to_string(i) + ".avi|1C891DF|D9ED4800|30|60|8194|" + std::to_string(i) + "\r\n";
    ASSERT_EQ(1, LoadText(text));
    while (Reservations.Count > 2) ASSERT_EQ(1, RemoveRecord(&Reservations, 1, nullptr));
    ASSERT_EQ(1, SaveReservationList());
    EXPECT_EQ("file0.avi|1C891DF|D9ED4800|30|60|8194|0\r\n"
              "file9.avi|1C891DF|D9ED4800|30|60|8194|9\r\n",
              ClosedFileText());
}

TEST_F(ListFileTest, ReloadStartsFromAnEmptyTableAndList) {
    ASSERT_EQ(1, LoadText("a|1\r\nb|2\r\n"));
    ASSERT_EQ(1, LoadText("c|3\r\n"));
    EXPECT_EQ((std::vector<std::string>{"c"}), Names(TableRecords()));
    EXPECT_EQ(1, view.Rows);
    EXPECT_EQ(2, view.DeleteCalls);
}

// A load that stops early keeps the lines it did not take, and every save
// writes them back, so no reservation of the user's file is lost.
TEST_F(ListFileTest, LinesAfterARefusedRowSurviveEverySave) {
    const std::string lines[] = {
        "a.avi|1|2|3|4|1|A\r\n",
        "b.avi|1|2|3|4|2|B\r\n",
        "garbage without separator\r\n",
        "c.avi|1|2|3|4|2|C\r\n",
        "d.avi|0x1|2|3|4|2|D\r\n",  // not in the saver's own form: kept raw
        "\r\n",
        "e.avi|1|2|3|4|2|E",
    };
    std::string original;
    for (const std::string& line : lines) original += line;
    view.RefuseIndex = 2;  // the row for c.avi
    EXPECT_EQ(0, LoadText(original));
    EXPECT_EQ((std::vector<std::string>{"a.avi", "b.avi"}), Names(TableRecords()));
    EXPECT_EQ(2, view.Rows);

    ASSERT_EQ(1, SaveReservationList());
    Reservation added = MakeRecord("new.avi", TicksFileTime(5), 0, 1, Once, 0x99);
    ASSERT_EQ(1, AppendRecord(&Reservations, &added));
    ASSERT_EQ(1, SaveReservationList());
    std::string tail = lines[3] + lines[4] + lines[5] + lines[6];
    EXPECT_EQ(lines[0] + lines[1] + Line(added) + lines[2] + tail, ClosedFileText());

    view.RefuseIndex = -1;
    ASSERT_EQ(1, LoadReservationList());
    EXPECT_EQ((std::vector<std::string>{"a.avi", "b.avi", "new.avi", "c.avi", "d.avi", "e.avi"}),
              Names(TableRecords()));
}

struct IdCase {
    const char* Name;
    std::vector<DWORD> Read;    // the Ids in file order
    std::vector<DWORD> Loaded;  // the table's Ids after the load
};

// The first record with an Id keeps it; each later one gets the next value
// above every Id of the file (later lines included), in table order, and
// once those run out the lowest free value other than 0. The save writes them.
TEST_F(ListFileTest, RepeatedIdsAreReplacedAtTheLoad) {
    const IdCase cases[] = {
        {"AllDifferent", {3, 9, 4, 0}, {3, 9, 4, 0}},
        {"Twice", {5, 5}, {5, 6}},
        {"AboveALaterId", {5, 5, 6}, {5, 7, 6}},
        {"InTableOrder", {7, 2, 7, 7, 2}, {7, 2, 8, 9, 10}},
        {"ZeroIsAnIdLikeAnyOther", {0, 0, 3}, {0, 4, 3}},
        {"AfterTheLargestTheLowestFree", {0xFFFFFFFF, 1, 0xFFFFFFFF, 0, 0xFFFFFFFF}, {0xFFFFFFFF, 1, 2, 0, 3}},
        {"JustBelowTheTop", {0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFE}, {0xFFFFFFFE, 0xFFFFFFFF, 1}},
    };
    for (const IdCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<Reservation> read;
        std::string text;
        for (size_t i = 0; i < c.Read.size(); ++i) {
            read.push_back(MakeRecord("r" + std::to_string(i) + ".avi", TicksFileTime(1000 + i), 0, 30, Once, c.Read[i]));
            text += Line(read.back());
        }
        ASSERT_EQ(1, LoadText(text));
        std::vector<Reservation> loaded = TableRecords();
        ASSERT_EQ(read.size(), loaded.size());
        std::string saved;
        int replaced = 0;
        for (size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(c.Loaded[i], loaded[i].Id) << "record " << i;
            if (c.Loaded[i] != c.Read[i]) ++replaced;
            read[i].Id = c.Loaded[i];
            EXPECT_TRUE(SameRecord(read[i], loaded[i])) << "record " << i;  // nothing else changes
            saved += Line(read[i]);
        }
        EXPECT_EQ(replaced, ListIdsReplaced);
        ASSERT_EQ(1, SaveReservationList());
        EXPECT_EQ(saved, ClosedFileText());
    }
}

// A load that stops early keeps the rest of the file for the save: the new
// Ids keep clear of the Ids in that rest too, and its lines stay as they were.
TEST_F(ListFileTest, ReplacedIdsKeepClearOfTheLinesNotRead) {
    const std::string a = "a.avi|1|2|3|4|1|5\r\n", b = "b.avi|1|2|3|4|1|5\r\n", c = "c.avi|1|2|3|4|1|6\r\n";
    view.RefuseIndex = 2;  // the row for c.avi
    EXPECT_EQ(0, LoadText(a + b + c));
    std::vector<Reservation> loaded = TableRecords();
    ASSERT_EQ(2u, loaded.size());
    EXPECT_EQ(5u, loaded[0].Id);
    EXPECT_EQ(7u, loaded[1].Id);
    EXPECT_EQ(1, ListIdsReplaced);
    ASSERT_EQ(1, SaveReservationList());
    EXPECT_EQ(a + "b.avi|1|2|3|4|1|7\r\n" + c, ClosedFileText());
}

// A line the load did not take comes after every record of the table: one
// that shares an Id with records makes none of them a repeat, and a repeat
// among them is replaced once, clear of that line's Id.
TEST_F(ListFileTest, LineNotReadWithTheIdOfRecordsMakesNoRepeat) {
    struct Case {
        const char* Name;
        std::vector<DWORD> Read;  // the last one is not read
        std::vector<DWORD> Loaded;
    };
    const Case cases[] = {
        {"OfTheLastRecord", {5, 6, 6}, {5, 6}},
        {"OfTheFirstRecord", {6, 5, 6}, {6, 5}},
        {"OfARepeatedOne", {5, 5, 5}, {5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string text;
        for (size_t i = 0; i < c.Read.size(); ++i)
            text += Line(MakeRecord("r" + std::to_string(i) + ".avi", TicksFileTime(1000 + i), 0, 30, Once, c.Read[i]));
        view.RefuseIndex = (int)c.Loaded.size();
        EXPECT_EQ(0, LoadText(text));
        std::vector<Reservation> loaded = TableRecords();
        ASSERT_EQ(c.Loaded.size(), loaded.size());
        for (size_t i = 0; i < loaded.size(); ++i) EXPECT_EQ(c.Loaded[i], loaded[i].Id) << "record " << i;
    }
}

// Lines that hold no record are skipped by the load but kept: every save
// writes them after the records, in their order, so a list saved in another
// encoding or notes written into it survive; runs of blank lines do not.
TEST_F(ListFileTest, SkippedLinesAreWrittenBackAfterTheRecords) {
    const std::string note = "# notes by hand\r\n";
    const std::string nulName = std::string("x\0y.avi|1|2|3|4|2|5\r\n", 21);  // its '|' lies after the NUL
    const std::string piece = Repeat('n', 339);  // a long line's pieces: no '|' in either
    ASSERT_EQ(1, LoadText(note + "a.avi|1|2|3|4|2|A\r\n\r\n\t\r\nb.avi|1|2|3|4|2|B\r\n" + nulName + "\r\n" + piece +
                          "tail\r\n\r\n \r\n" + piece + "b.avi|9|2|3|4|2|C\r\n# end"));
    EXPECT_EQ((std::vector<std::string>{"a.avi", "b.avi", "b.avi"}), Names(TableRecords()));
    ASSERT_EQ(1, SaveReservationList());
    // Blank lines go with the run they stand in; the run of blanks between
    // two records goes. A run that ended without a line feed (the piece cut
    // off the record after it) is ended with one before the next.
    const std::string saved = "a.avi|1|2|3|4|2|A\r\nb.avi|1|2|3|4|2|B\r\nb.avi|9|2|3|4|2|C\r\n" + note + nulName +
                              "\r\n" + piece + "tail\r\n\r\n \r\n" + piece + "\r\n# end";
    EXPECT_EQ(saved, ClosedFileText());

    // Read again they are skipped again and written back the same.
    ASSERT_EQ(1, LoadReservationList());
    EXPECT_EQ(3, Reservations.Count);
    ASSERT_EQ(1, SaveReservationList());
    EXPECT_EQ(saved, ClosedFileText());
}

// A run is kept for any byte above a space in it, its first included, and
// given up when it holds only spaces and control bytes, also at the file's end.
TEST_F(ListFileTest, OnlySkippedRunsWithTextAreKept) {
    const std::string a = "a.avi|1|2|3|4|2|A\r\n", b = "b.avi|1|2|3|4|2|B\r\n";
    const struct {
        const char* Name;
        std::string File;
        std::string Saved;
    } cases[] = {
        {"spaces alone", a + "   \r\n \r\n" + b, a + b},
        {"one mark alone", a + "!\r\n" + b, a + b + "!\r\n"},
        {"blanks ending the file", a + "\r\n \r\n\t", a},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(1, LoadText(c.File));
        ASSERT_EQ(1, SaveReservationList());
        EXPECT_EQ(c.Saved, ClosedFileText());
    }
}

TEST_F(ListFileTest, AListInAnotherEncodingIsSavedBackByteForByte) {
    // As Notepad saves it "as Unicode": no line has a '|' before its first NUL.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("a.avi|1C891DF|D9ED4800|30|60|2|1A\r\nb.avi|1|2|3|4|2|1B\r\n")) utf16 += std::string(1, c) + '\0';
    ASSERT_EQ(1, LoadText(utf16));
    EXPECT_EQ(0, Reservations.Count);
    ASSERT_EQ(1, SaveReservationList());
    EXPECT_EQ(utf16, ClosedFileText());
}

struct PathCase {
    const char* arguments;
    std::string path;  // empty: the default path
    int tooLong = 0;   // the arguments named a path too long to take
};

// The rule alone, for a path read from elsewhere (a Run value): nothing
// written past the room given, and the list path itself left as it is.
TEST(ReservationListPath, RuleAloneWritesOnlyIntoTheRoomGiven) {
    CopyText(ReservationListPath, sizeof ReservationListPath, "C:\\kept.lst");
    struct Case {
        const char* arguments;
        size_t room;
        int named;
        const char* path;
    } cases[] = {
        {nullptr, 8, 0, ""}, {"   ", 8, 0, ""}, {"\"\"", 8, 0, ""},
        {"C:\\a.lst x", 9, 1, "C:\\a.lst"}, {"C:\\ab.lst", 9, -1, ""},
        {"\"C:\\a b\"", 7, 1, "C:\\a b"}, {"\"C:\\a bc\"", 7, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments ? c.arguments : "(null)");
        char room[16];
        memset(room, '#', sizeof room);
        EXPECT_EQ(c.named, ListPathInArguments(c.arguments, room, c.room));
        EXPECT_EQ(std::string(c.path), std::string(room));
        EXPECT_EQ(std::string(sizeof room - c.room, '#'), std::string(room + c.room, sizeof room - c.room));
    }
    EXPECT_STREQ("C:\\kept.lst", ReservationListPath);
}

TEST(ReservationListPath, ComesFromTheCommandLineOrDefaults) {
    char windows[MAX_PATH];
    UINT n = GetWindowsDirectoryA(windows, sizeof windows);
    ASSERT_GT(n, 0u);
    std::string fallback = std::string(windows) + "\\Tarvolin.lst";
    std::string longest = "C:\\" + Repeat('p', 288);  // 291 bytes
    std::string quotedLongest = "\"" + longest + "\" -x";
    std::string tooLong = longest + "p";
    std::string quotedTooLong = "\"" + tooLong + "\"";
    std::string quotedPairsLongest = "\"C:\\" + Repeat('p', 287) + "\"\"\"";  // 291 with the quote
    const PathCase cases[] = {
        {nullptr, ""},
        {"", ""},
        {"   ", ""},
        {"C:\\a.lst -x", "C:\\a.lst"},
        {"  C:\\a.lst", "C:\\a.lst"},
        {"\"C:\\my lists\\a.lst\" -x", "C:\\my lists\\a.lst"},
        {"\"C:\\a\"\"b\"\".lst\"", "C:\\a\"b\".lst"},
        {"\"C:\\no end.lst", "C:\\no end.lst"},
        {"\"\"", ""},
        {"\"\"\"\"", "\""},
        {"C:\\\x83\x7C\x95\x5C.lst x", "C:\\\x83\x7C\x95\x5C.lst"},
        {longest.c_str(), longest},
        {tooLong.c_str(), "", 1},
        {quotedLongest.c_str(), longest},
        {quotedTooLong.c_str(), "", 1},
        {quotedPairsLongest.c_str(), "C:\\" + Repeat('p', 287) + "\""},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(c.tooLong, SetReservationListPath(c.arguments)) << (c.arguments ? c.arguments : "(null)");
        EXPECT_EQ(c.path.empty() ? fallback : c.path, std::string(ReservationListPath))
            << (c.arguments ? c.arguments : "(null)");
    }
}

}  // namespace
