// Damaged and hand-edited list files at start-up: the program loads what the
// format gives, says nothing unless the file does not open, stays alive, and
// its save at the exit keeps every record that loaded and every line it
// could not read (a file it did not open is left byte for byte).
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "reservations/list_file.h"
#include "tests/program/program_fixture.h"
#include "tests/program/start_outcome.h"

namespace {

// A record the recorder leaves alone: kind Disabled, or Once far ahead.
std::string Disabled(const std::string& name, const std::string& id) {
    return name + "|1C891DF|D9ED4800|30|60|0|" + id + "\r\n";
}
std::string Ahead(const std::string& name, const std::string& id) {
    return name + "|" + ListTime(2031, 1, 1, 0, 0) + "|0|30|1|" + id + "\r\n";
}
std::string Repeat(const std::string& piece, size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) text += piece;
    return text;
}
// Bytes of every value but '|', so that no line of them holds a record.
std::string Binary(size_t size) {
    std::string bytes;
    unsigned seed = 12345;
    while (bytes.size() < size) {
        seed = seed * 1103515245u + 12345u;
        char c = (char)(seed >> 16);
        if (c != '|') bytes += c;
    }
    return bytes;
}
std::string Utf16(const std::string& ascii) {
    std::string text = "\xFF\xFE";
    for (char c : ascii) text += std::string(1, c) + '\0';
    return text;
}

struct ListCase {
    const char* Name;
    std::string File;
    std::vector<std::string> Names;  // the list's rows, column 0
    std::string Saved;               // the file after the exit
};

std::vector<ListCase> DamagedLists() {
    const std::string a = Ahead("C:\\rec\\a.avi", "1");
    const std::string b = Disabled("C:\\rec\\b.avi", "2");
    const std::string aName = "C:\\rec\\a.avi", bName = "C:\\rec\\b.avi";
    const std::string longName = "C:\\" + std::string(296, 'n');  // 299 bytes
    // 3000 pieces of 339 bytes of "x|x|...": pieces at even offsets begin
    // with the name x, the others with the separator.
    const std::string bars = Repeat("x|", 339 * 3000 / 2) + "\r\n";
    std::string barsSaved;
    std::vector<std::string> barsNames;
    for (int piece = 0; piece < 3000; ++piece) {
        // Every piece reads Id 0: each after the first gets the next one up.
        char id[16];
        snprintf(id, sizeof id, "%X", piece);
        barsSaved += std::string(piece % 2 ? "" : "x") + "|0|0|0|0|0|" + id + "\r\n";
        barsNames.push_back(piece % 2 ? "" : "x");
    }
    const std::string tenMegabytes(10 * 1024 * 1024, 'x');
    const std::string binary = Binary(4096);
    const std::string nulName = std::string("C:\\rec\\c\0.avi|1C891DF|D9ED4800|30|60|0|3\r\n", 42);
    return {
        {"Empty", "", {}, ""},
        {"OnlyLineEnds", "\r\n\r\n\n\r\n", {}, ""},
        {"LastLineWithoutLineEnd", a + b.substr(0, b.size() - 2), {aName, bName}, a + b},
        {"UnixLineEnds", "C:\\rec\\a.avi|1C891DF|D9ED4800|30|60|0|1\nC:\\rec\\b.avi|1C891DF|D9ED4800|30|60|0|2\n",
         {aName, bName}, Disabled(aName, "1") + b},
        {"TruncatedInAField", a + "C:\\rec\\b.avi|1C891DF|D9", {aName, bName}, a + "C:\\rec\\b.avi|1C891DF|D9|0|0|0|0\r\n"},
        {"TruncatedInTheName", a + "C:\\rec\\b.a", {aName}, a + "C:\\rec\\b.a"},
        {"TruncatedInADoubleByteCharacter", a + "D:\\\x93", {aName}, a + "D:\\\x93"},
        {"LeadByteBeforeTheSeparator", "C:\\rec\\\x83|1C891DF|D9ED4800|30|60|0|0|7\r\n", {"C:\\rec\\ポ1C891DF"},
         "C:\\rec\\\x83|1C891DF|D9ED4800|30|60|0|0|7\r\n"},
        {"LeadByteAtTheLineEnd", "C:\\rec\\d.avi|1C891DF|D9ED4800|30|60|0|1A\x83\r\n", {"C:\\rec\\d.avi"},
         Disabled("C:\\rec\\d.avi", "1A")},
        {"SecondByteIsTheSeparator", Disabled("D:\\\x83\x7C.avi", "8"), {"D:\\ポ.avi"}, Disabled("D:\\\x83\x7C.avi", "8")},
        {"Binary", binary, {}, binary},
        {"BinaryWithASeparator", "\x01\x02\xFF|\xFF\xFE\r\n", {"\x01\x02\xFF"}, "\x01\x02\xFF|0|0|0|0|0|0\r\n"},
        {"NulInTheName", nulName + a, {aName}, a + nulName},
        {"NulInAField", std::string("C:\\rec\\c.avi|1C891DF|D9ED\0" "4800|30|60|0|5\r\n", 42) + a,
         {"C:\\rec\\c.avi", aName}, "C:\\rec\\c.avi|1C891DF|D9ED|0|0|0|0\r\n" + a},
        {"OnlyNuls", std::string(1000, '\0'), {}, ""},
        {"Utf8ByteOrderMark", "\xEF\xBB\xBF" + a, {"\xEF\xBB\xBF" + aName}, "\xEF\xBB\xBF" + a},
        {"Utf16", Utf16(a + b), {}, Utf16(a + b)},
        {"BlanksAroundNumbers", "C:\\rec\\b.avi| 1C891DF|\tD9ED4800| 30|  60| 0| 2\r\n", {bName}, b},
        {"LowerCaseAndPrefixedHex", "C:\\rec\\b.avi|0x1c891df|d9ed4800|30|60|0|0x2\r\n", {bName}, b},
        {"NumbersOutOfRange", "C:\\rec\\e.avi|-1|1FFFFFFFF|-1|70000|-0|FFFFFFFFF\r\n", {"C:\\rec\\e.avi"},
         "C:\\rec\\e.avi|FFFFFFFF|FFFFFFFF|65535|4464|0|FFFFFFFF\r\n"},
        {"NumbersOfLetters", "C:\\rec\\f.avi|zz|yy|xx|ww|vv|uu\r\n", {"C:\\rec\\f.avi"}, "C:\\rec\\f.avi|0|0|0|0|0|0\r\n"},
        {"OnlyASeparator", "|\r\n", {""}, "|0|0|0|0|0|0\r\n"},
        {"EmptyFields", "C:\\rec\\g.avi||||||||||\r\n", {"C:\\rec\\g.avi"}, "C:\\rec\\g.avi|0|0|0|0|0|0\r\n"},
        {"NotesByHand", "# recorded on Fridays\r\n" + a + "\r\n" + "old entry, see below\r\n" + b,
         {aName, bName}, a + b + "# recorded on Fridays\r\n" + "\r\nold entry, see below\r\n"},
        // The later of two records with one Id gets a new one.
        {"SameIdTwice", a + Ahead("C:\\rec\\a2.avi", "1"), {aName, "C:\\rec\\a2.avi"}, a + Ahead("C:\\rec\\a2.avi", "2")},
        {"ControlBytesInTheName", Disabled("C:\\rec\\\x01\x02.avi", "9"), {"C:\\rec\\\x01\x02.avi"},
         Disabled("C:\\rec\\\x01\x02.avi", "9")},
        {"SpacesEndingTheName", Disabled("C:\\rec\\h.avi   ", "9"), {"C:\\rec\\h.avi   "}, Disabled("C:\\rec\\h.avi   ", "9")},
        // The name is cut to the 259 bytes a record holds.
        {"NameLongerThanARecordHolds", Disabled(longName, "A"), {longName.substr(0, 259)},
         Disabled(longName.substr(0, 259), "A")},
        {"RecordPaddedBeyondALine", a.substr(0, a.size() - 2) + std::string(500, ' ') + "\r\n" + b, {aName, bName},
         a + b},
        {"TenMegabyteLine", tenMegabytes + "\r\n" + a, {aName}, a + tenMegabytes + "\r\n"},
        {"MegabyteLineOfSeparators", bars, barsNames, barsSaved},
    };
}

TEST(ProgramBadList, DamagedFilesLoadWhatTheyHoldAndLoseNothingAtTheExit) {
    for (const ListCase& c : DamagedLists()) {
        SCOPED_TRACE(c.Name);
        TarvolinRun run;
        run.WriteList(c.File);
        StartOutcome start = StartAndSettle(run);
        ASSERT_TRUE(start.Started);
        EXPECT_EQ("", start.Box);
        ASSERT_TRUE(start.InTray);
        EXPECT_TRUE(start.Answers);
        EXPECT_EQ(c.Names, start.Names);
        ASSERT_EQ(0, run.Exit());
        const std::string saved = run.List();
        EXPECT_TRUE(c.Saved == saved) << "saved " << saved.size() << " bytes, expected " << c.Saved.size() << ":\n"
                                      << saved.substr(0, 400);
    }
}

// A list the program cannot open for writing is reported, shows nothing, and
// is left exactly as it was. (Wine run by root lets a writer into a
// read-only file: then it loads, and its save writes it back the same.)
TEST(ProgramBadList, ListThatDoesNotOpenIsReportedAndLeftAsItWas) {
    const std::string list = Ahead("C:\\rec\\a.avi", "1") + Disabled("C:\\rec\\b.avi", "2");
    for (const char* how : {"ReadOnly", "HeldByAnotherProgram"}) {
        SCOPED_TRACE(how);
        TarvolinRun run;
        run.WriteList(list);
        HANDLE held = INVALID_HANDLE_VALUE;
        if (how[0] == 'R') {
            ASSERT_TRUE(SetFileAttributesA(run.ListPath().c_str(), FILE_ATTRIBUTE_READONLY));
        } else {
            held = CreateFileA(run.ListPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, held);
        }
        bool opens = false;
        if (held == INVALID_HANDLE_VALUE) {
            HANDLE writer = CreateFileA(run.ListPath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
            opens = writer != INVALID_HANDLE_VALUE;
            if (opens) CloseHandle(writer);
        }
        StartOutcome start = StartAndSettle(run);
        EXPECT_EQ(opens ? std::string() : std::string(ListOpenFailedText), start.Box);
        ASSERT_TRUE(start.InTray);
        EXPECT_TRUE(start.Answers);
        EXPECT_EQ(opens ? std::vector<std::string>({"C:\\rec\\a.avi", "C:\\rec\\b.avi"}) : std::vector<std::string>(),
                  start.Names);
        // An empty table: no warning at the exit either.
        ASSERT_EQ(0, run.Exit());
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        SetFileAttributesA(run.ListPath().c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(list, run.List());
    }
}

}  // namespace

// A session end, or "終了", served inside the box about a list that did not
// open comes before the settings are read: the exit writes none of them, so
// the user's settings stay as they were, and the program ends without a box
// of its own.
TEST(ProgramBadList, ExitInsideTheStartUpBoxKeepsTheSettings) {
    const std::string ini = IniText({{"Program", {{"Log", "Yes"}, {"Serial", "Yes"}, {"TrackSize", "Yes"}, {"Notify", "No"}}},
                                     {"Window",
                                      {{"AlwaysTop", "Yes"}, {"Left", "100"}, {"Top", "120"}, {"Right", "740"},
                                       {"Bottom", "470"}}}});
    for (const char* how : {"SessionEnd", "ExitCommand"}) {
        SCOPED_TRACE(how);
        TarvolinRun run;
        run.WriteList(Ahead("C:\\rec\\a.avi", "1"));
        run.WriteIni(ini);
        HANDLE held = CreateFileA(run.ListPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
        ASSERT_TRUE(run.Start());
        HWND box = run.WaitBox();
        ASSERT_NE(nullptr, box);
        EXPECT_TRUE(WaitFor([&] { return TarvolinRun::BoxText(box) == ListOpenFailedText; }, 5000));
        HWND main = run.Main();
        ASSERT_NE(nullptr, main);
        if (how[0] == 'S') {
            DWORD_PTR answer = 0;
            ASSERT_NE(0, SendMessageTimeoutA(main, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 10000, &answer));
            EXPECT_EQ(TRUE, (BOOL)answer);
            SendMessageTimeoutA(main, WM_ENDSESSION, 1, 0, SMTO_NORMAL, 30000, &answer);
        } else {
            run.Command(30001);
        }
        EXPECT_EQ(0, run.WaitExit(30000)) << "no end, or a box of its own at the end";
        CloseHandle(held);
        EXPECT_EQ(ini, run.Ini());
        EXPECT_EQ(Ahead("C:\\rec\\a.avi", "1"), run.List());
    }
}
