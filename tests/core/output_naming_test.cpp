#include <gtest/gtest.h>

#include <string.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/win32.h"
#include "recorder/output_naming.h"
#include "recorder/ports.h"
#include "settings/event_log.h"
#include "settings/options.h"
#include "settings/settings_store.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace {

SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
    return LocalFields(year, month, day, hour, minute, second);
}

// Through the platform's own calls, so double-byte names mean the same in both builds.
void Touch(const std::string& path, const char* bytes = "") {
    // CREATE_ALWAYS empties a file that is already there. The share mode of 0 keeps others out
    // while the handle is open, so it is closed before the code under test runs.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A failed ASSERT leaves only this helper; the calling test carries on, though it is marked as
    // failed.
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << path;
    DWORD written = 0;
    WriteFile(file, bytes, (DWORD)strlen(bytes), &written, nullptr);
    CloseHandle(file);
}

// True for a folder as well as for a file, since both have attributes.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void MakeFolder(const std::string& path) {
#ifdef _WIN32
    CreateDirectoryA(path.c_str(), nullptr);
#else
    // Only the drive letter and colon are dropped; the separators are turned one by one below,
    // because a blind replacement would also break characters whose second byte is 0x5C.
    std::string host = path.substr(2);  // "Z:\tmp\x" is /tmp/x
    for (size_t i = 0; i < host.size(); ++i) {
        if (IsDBCSLeadByte((BYTE)host[i]))
            ++i;  // its second byte may be 0x5C
        else if (host[i] == '\\')
            host[i] = '/';
    }
    // Creates one level only, so the parent folder has to exist already.
    std::filesystem::create_directory(host);
#endif
}

// Ticks only when slept, so a 5-second retry takes no time; starts just short
// of the counter's wrap.
struct FakeClock {
    // 0xFFFFF000 lies 4096 ms before the wrap. With sleeps of 100 ms the count passes zero during
    // the 41st, well inside a five-second wait.
    DWORD ticks = 0xFFFFF000u;
    std::vector<DWORD> sleeps;
    std::function<void()> onSleep;  // what the rest of the world does meanwhile
    // The port keeps a bare pointer to this clock, so the clock must outlive it. The lambdas
    // capture nothing, as they have to convert to plain function pointers, and reach their state
    // through Context.
    ClockPort Port() {
        ClockPort port = {};
        port.Context = this;
        port.GetLocalTime = [](void*, SYSTEMTIME* now) { *now = At(2024, 5, 1, 21, 0, 5); };
        port.Sleep = [](void* context, DWORD ms) {
            FakeClock* clock = (FakeClock*)context;
            clock->sleeps.push_back(ms);
            // The time moves on before onSleep runs, so the callback sees the clock as it stands
            // at the end of the sleep.
            clock->ticks += ms;
            if (clock->onSleep) clock->onSleep();
        };
        port.GetTickCount = [](void* context) { return ((FakeClock*)context)->ticks; };
        return port;
    }
};

// Naming and repair share global state, so SetUp and TearDown both clear the two file names.
// Within the class, dir has to stay declared before logFile, whose initializer calls dir.File.
class OutputNaming : public ::testing::Test {
protected:
    void SetUp() override {
        // Points the program folder at the temporary folder, which is where the tests then look
        // for Tarvolin.log.
        OverrideProgramFolder((dir.Path() + "\\").c_str());
        LogEnabled = 1;
        SequenceNaming = 1;
        PendingFileName[0] = '\0';
        RecordingFileName[0] = '\0';
    }
    void TearDown() override {
        // The log is closed first, while its folder is still there: dir is a member and is
        // destroyed only after TearDown.
        CloseLog();
        LogEnabled = 0;
        SequenceNaming = 0;
        OverrideProgramFolder(nullptr);
        PendingFileName[0] = '\0';
        RecordingFileName[0] = '\0';
    }
    // Returns a copy, so a later call that overwrites PendingFileName does not change a result
    // kept for comparison.
    std::string Choose(const std::string& templ) {
        ChooseOutputName(templ.c_str(), &tick);
        return PendingFileName;
    }
    // A log that was never written reads as an empty string, so "nothing was logged" can be tested
    // with a plain comparison.
    std::string Log() const { return Exists(logFile) ? TempDir::ReadAll(logFile) : std::string(); }
    void SetName(char* name, const std::string& path) { snprintf(name, OutputNameSize, "%s", path.c_str()); }

    TempDir dir;
    const std::string logFile = dir.File("Tarvolin.log");
    const SYSTEMTIME tick = At(2024, 5, 1, 21, 0, 5);
    FakeClock clock;
};

// Names Windows would change: trailing dots and spaces, which it drops, and
// a device's name before the first dot, which it opens in any folder. Only
// the file-name part counts, and a double-byte name is never taken for one.
TEST(PathHelpers, TellTheFileNamesWindowsChanges) {
    const struct {
        const char* path;
        FileNameFault fault;
    } cases[] = {
        {"D:\\rec\\news.avi", FileNameUsable},
        {"D:\\rec\\news", FileNameUsable},
        {"", FileNameUsable},
        {"D:\\rec\\news.avi.", FileNameEndsInDotOrSpace},
        {"D:\\rec\\news.avi ", FileNameEndsInDotOrSpace},
        {"D:\\rec\\news. .", FileNameEndsInDotOrSpace},
        {"D:\\rec\\表.", FileNameEndsInDotOrSpace},
        {"D:\\rec.\\news.avi", FileNameUsable},  // a folder's: not the file name
        {"D:\\rec\\ news.avi", FileNameUsable},
        {"D:\\rec\\CON.avi", FileNameIsDevice},
        {"D:\\rec\\con", FileNameIsDevice},
        {"D:\\rec\\Nul.x.avi", FileNameIsDevice},
        {"D:\\rec\\prn .avi", FileNameIsDevice},
        {"D:\\rec\\aux.avi", FileNameIsDevice},
        {"D:\\rec\\COM1.avi", FileNameIsDevice},
        {"D:\\rec\\lpt9.avi", FileNameIsDevice},
        {"D:\\rec\\com0.avi", FileNameIsDevice},
        {"D:\\rec\\LPT0.avi", FileNameIsDevice},
        {"D:\\rec\\conin$.avi", FileNameIsDevice},
        {"D:\\rec\\CONOUT$", FileNameIsDevice},
        {"C:nul.avi", FileNameIsDevice},
        {"D:\\nul\\news.avi", FileNameUsable},
        {"D:\\rec\\COM10.avi", FileNameUsable},
        {"D:\\rec\\COMA.avi", FileNameUsable},
        {"D:\\rec\\console.avi", FileNameUsable},
        {"D:\\rec\\nul_000.avi", FileNameUsable},
        {"D:\\rec\\x.nul", FileNameUsable},
        {"D:\\rec\\表.avi", FileNameUsable},
    };
    for (const auto& c : cases) EXPECT_EQ(c.fault, FileNamePartFault(c.path)) << c.path;
}

// 表 is 0x95 0x5C and ソ is 0x83 0x5C: their second byte is a backslash.
TEST(PathHelpers, FindTheFileNamePartAndExtensionInCodePage932) {
    struct Case {
        const char* path;
        const char* fileName;
        const char* extension;  // null: none
        const char* shortName;
    } cases[] = {
        {"D:\\rec\\news.avi", "news.avi", "avi", "D:\\rec\\news"},
        {"D:\\my.dir\\clip", "clip", nullptr, "D:\\my.dir\\clip"},
        {"D:\\rec\\news.", "news.", "", "D:\\rec\\news"},
        {"D:\\rec\\b.tar.gz", "b.tar.gz", "gz", "D:\\rec\\b.tar"},
        {"D:\\rec\\.avi", ".avi", "avi", "D:\\rec\\"},
        {"C:news.avi", "news.avi", "avi", "C:news"},
        {"a:b\\c:d\\e.f", "e.f", "f", "a:b\\c:d\\e"},
        {"D:\\rec\\x/y.avi", "x/y.avi", "avi", "D:\\rec\\x/y"},
        {"\\\\server\\share\\f.avi", "f.avi", "avi", "\\\\server\\share\\f"},
        {"news", "news", nullptr, "news"},
        {"", "", nullptr, ""},
        {"D:\\録画\\表", "表", nullptr, "D:\\録画\\表"},
        {"D:\\表\\ソ.avi", "ソ.avi", "avi", "D:\\表\\ソ"},
        {"D:\\rec\\表.ソ", "表.ソ", "ソ", "D:\\rec\\表"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const char* end = c.path + strlen(c.path);
        EXPECT_STREQ(c.fileName, PathFileName(c.path));
        // Compares addresses, not text: the result must point into the path that was passed in.
        // For "D:\\表\\ソ.avi" this also shows that the 0x5C inside ソ was not taken for a separator.
        EXPECT_EQ(end - strlen(c.fileName), PathFileName(c.path));
        const char* ext = PathExtension(c.path);
        if (c.extension) {
            ASSERT_NE(nullptr, ext);
            // For "news." the extension is empty but not null: ext points at the terminator. Only
            // a file name without a dot gives null, as "D:\\my.dir\\clip" does, whose only dot
            // belongs to the folder.
            EXPECT_EQ(end - strlen(c.extension), ext);
            EXPECT_EQ(ext, PathExtensionOrEnd(c.path));
        } else {
            EXPECT_EQ(nullptr, ext);
            EXPECT_EQ(end, PathExtensionOrEnd(c.path));
        }
        char shortName[OutputNameSize];
        // The returned length leaves out the terminator.
        EXPECT_EQ(strlen(c.shortName), ShortFileName(c.path, shortName, sizeof shortName));
        EXPECT_STREQ(c.shortName, shortName);
    }
}

TEST(PathHelpers, ShortNameIsCutToItsBufferOnACharacterBoundary) {
    char out[6];
    EXPECT_EQ(4u, ShortFileName("D:表表.avi", out, sizeof out));  // "D:表" + half a 表 would be 5
    EXPECT_STREQ("D:表", out);
}

// A dot counts as the place for the suffix only when something follows it. "b.tar.gz" is split
// before ".gz", while "news." is treated like a bare name: the suffix goes after its dot and a new
// dot closes the name, giving "news._20240501-210005.".
TEST_F(OutputNaming, DateAndTimeSuffixGoesAtTheLastDotOrTheEnd) {
    SequenceNaming = 0;
    struct Case {
        const char* templ;
        const char* expected;
    } cases[] = {
        {"D:\\rec\\news.avi", "D:\\rec\\news_20240501-210005.avi"},
        {"D:\\my.dir\\clip", "D:\\my.dir\\clip_20240501-210005."},
        {"D:\\rec\\news.", "D:\\rec\\news._20240501-210005."},
        {"D:\\rec\\b.tar.gz", "D:\\rec\\b.tar_20240501-210005.gz"},
        {"D:\\録画\\表", "D:\\録画\\表_20240501-210005."},
        {"D:\\表\\ソ.avi", "D:\\表\\ソ_20240501-210005.avi"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, Choose(c.templ)) << c.templ;

    const SYSTEMTIME nextSecond = At(2024, 5, 1, 21, 0, 6);
    ChooseOutputName("D:\\rec\\news.avi", &nextSecond);
    EXPECT_STREQ("D:\\rec\\news_20240501-210006.avi", PendingFileName);
}

// A restart within the second of the file it replaces, or a name taken on
// disk under either form: "_NN" after the time, the first number free.
TEST_F(OutputNaming, DateAndTimeNameTakenGetsANumberAfterTheTime) {
    SequenceNaming = 0;
    // A name counts as taken when its full form or its short form exists, or when
    // RecordingFileName matches it without regard to ASCII case. In the restart case the plain
    // time and _01 are on disk, and _02 is both there in short form and the last recording, so _03
    // is chosen. Where only _01 is taken, the plain time is still free and wins.
    struct Case {
        const char* label;
        std::vector<std::string> taken;  // files in the folder
        std::string recording;           // RecordingFileName, file name only
        const char* expected;
    } cases[] = {
        {"free", {}, "", "news_20240501-210005.avi"},
        {"full name on disk", {"news_20240501-210005.avi"}, "", "news_20240501-210005_01.avi"},
        {"short name on disk", {"news_20240501-210005"}, "", "news_20240501-210005_01.avi"},
        {"the recording just cut off, moved away", {}, "NEWS_20240501-210005.AVI", "news_20240501-210005_01.avi"},
        {"restarts in one second",
         {"news_20240501-210005.avi", "news_20240501-210005_01.avi", "news_20240501-210005_02"},
         "news_20240501-210005_02.avi", "news_20240501-210005_03.avi"},
        {"a number taken is skipped, not the time", {"news_20240501-210005_01.avi"}, "", "news_20240501-210005.avi"},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps the files of one case from counting as taken in the
        // next.
        TempDir folder;
        for (const std::string& name : c.taken) Touch(folder.File(name));
        // Set in every pass, also to empty, because the global would otherwise keep the name from
        // the case before.
        CopyText(RecordingFileName, OutputNameSize, c.recording.empty() ? "" : folder.File(c.recording).c_str());
        const SYSTEMTIME tick = At(2024, 5, 1, 21, 0, 5);
        ChooseOutputName(folder.File("news.avi").c_str(), &tick);
        EXPECT_EQ(folder.File(c.expected), PendingFileName) << c.label;
    }
    RecordingFileName[0] = '\0';
}

// The numbered form stays within a Windows path: a long template gives up
// the end of its file-name part, never the number or the extension.
TEST_F(OutputNaming, DateAndTimeNumberKeepsThePathWithinMaxPath) {
    SequenceNaming = 0;
    std::string folder = dir.File("");
    // The plain name just fits: the number has to take room from the name.
    std::string templ = folder + std::string(259 - 16 - folder.size() - 4, 'n') + ".avi";
    const SYSTEMTIME tick = At(2024, 5, 1, 21, 0, 5);
    ChooseOutputName(templ.c_str(), &tick);
    const std::string first = PendingFileName;
    // The stem was sized so that everything adds up to 259: the folder, the n's, 16 characters for
    // "_20240501-210005" and 4 for ".avi". That is the longest path MAX_PATH allows besides its
    // terminator.
    ASSERT_EQ(259u, first.size());
    // Takes the plain name, so the next call has to add a number. "_01" would make 262 characters,
    // and the stem must give up at least three.
    Touch(first);
    ChooseOutputName(templ.c_str(), &tick);
    const std::string second = PendingFileName;
    EXPECT_NE(first, second);
    EXPECT_LE(second.size(), 259u);
    EXPECT_EQ(0u, second.compare(0, folder.size(), folder));
    // 23 is 16 for the date and time, 3 for "_01" and 4 for ".avi".
    EXPECT_EQ("_20240501-210005_01.avi", second.substr(second.size() - 23));
}

// Numbers are tried from 000 upwards and the first free one is taken, so a file at 001 does not
// hold back 000. A folder under either form of the name blocks the number just as a file does, and
// the unnumbered "news.avi" blocks nothing.
TEST_F(OutputNaming, SequenceSkipsNamesTakenFullOrShort) {
    struct Case {
        std::vector<std::string> taken;  // files; a trailing "\\" makes a folder
        const char* templ;
        const char* expected;
    } cases[] = {
        {{}, "news.avi", "news_000.avi"},
        {{"news_000.avi"}, "news.avi", "news_001.avi"},
        {{"news_000"}, "news.avi", "news_001.avi"},
        {{"news_000\\"}, "news.avi", "news_001.avi"},
        {{"news_000.avi\\"}, "news.avi", "news_001.avi"},
        {{"news_000.avi", "news_001", "news_002.avi"}, "news.avi", "news_003.avi"},
        {{"news_001.avi", "news.avi", "news"}, "news.avi", "news_000.avi"},
        {{}, "clip", "clip_000."},
        {{"clip_000."}, "clip", "clip_001."},
        {{"clip_000"}, "clip", "clip_001."},
        {{}, "news.", "news._000."},
        {{"my.dir\\"}, "my.dir\\clip", "my.dir\\clip_000."},
        {{"表_000"}, "表.avi", "表_001.avi"},
        {{"ソ.dir\\", "ソ.dir\\表_000.avi"}, "ソ.dir\\表.avi", "ソ.dir\\表_001.avi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templ);
        TempDir folder;
        for (const std::string& name : c.taken) {
            // Looks at the last byte only. A listed file name must therefore not end in a
            // character such as 表, whose second byte is also a backslash, or it would be made as a
            // folder. A folder has to be listed before the files inside it.
            if (name.back() == '\\')
                MakeFolder(folder.File(name.substr(0, name.size() - 1)));
            else
                Touch(folder.File(name));
        }
        EXPECT_EQ(folder.File(c.expected), Choose(folder.File(c.templ)));
    }
}

TEST_F(OutputNaming, SequenceSkipsThePreviousRecordingIgnoringAsciiCase) {
    // news_000.avi was recorded and has since been moved away.
    SetName(RecordingFileName, dir.File("NEWS_000.Avi"));
    // The number 000 is refused although nothing of that name is on disk: the name in
    // RecordingFileName alone is enough.
    EXPECT_EQ(dir.File("news_001.avi"), Choose(dir.File("news.avi")));

    // Only ASCII letters fold: a different double-byte character is a different name.
    SetName(RecordingFileName, dir.File("表_000.avi"));
    EXPECT_EQ(dir.File("ソ_000.avi"), Choose(dir.File("ソ.avi")));
}

TEST_F(OutputNaming, SequenceGoesOnPastNineHundredNinetyNine) {
    // Odd numbers are taken by their full name and even ones by their short name, so the search
    // has to test both forms all the way. %03d sets a least width, not a greatest, which is why
    // 1000 follows 999 with four digits.
    for (int n = 0; n < 1000; ++n) {
        char name[32];
        snprintf(name, sizeof name, n % 2 ? "news_%03d.avi" : "news_%03d", n);
        Touch(dir.File(name));
    }
    EXPECT_EQ(dir.File("news_1000.avi"), Choose(dir.File("news.avi")));
    // Takes 1000 in its short form, to show that both forms still count beyond three digits.
    Touch(dir.File("news_1000"));
    EXPECT_EQ(dir.File("news_1001.avi"), Choose(dir.File("news.avi")));
}

TEST_F(OutputNaming, SequenceInAMissingFolderEndsAtOnce) {
    // Every existence test there fails, which reads as a free name.
    EXPECT_EQ(dir.File("missing\\news_000.avi"), Choose(dir.File("missing\\news.avi")));
}

// A name without a number is not held to 259 characters. The 259-character template grows to 275
// with its 16-character suffix, and the bare one to 276 with the added dot, and both must fit the
// name buffer whole.
TEST_F(OutputNaming, LongestTemplateKeepsItsWholeName) {
    SequenceNaming = 0;
    std::string templ = "D:\\rec\\" + std::string(259 - 11, 'n') + ".avi";
    ASSERT_EQ(259u, templ.size());
    EXPECT_EQ(templ.substr(0, 255) + "_20240501-210005.avi", Choose(templ));
    // A template that ends at its last byte without a dot gains a dot too.
    std::string bare = "D:\\rec\\" + std::string(259 - 7, 'n');
    EXPECT_EQ(bare + "_20240501-210005.", Choose(bare));
}

TEST_F(OutputNaming, OverlongTemplateLosesStemNotSuffixOrFolder) {
    SequenceNaming = 0;
    const std::string folder = "D:\\rec\\";
    // Each stem is too long for the buffer once folder and suffix are added. The single n before
    // the 145 double-byte characters moves them to odd offsets within the stem, so that the cut
    // can fall in the middle of one.
    struct Case {
        std::string stem;
        std::string ext;
    } cases[] = {
        {std::string(290, 'n'), ".avi"},
        {std::string(289, 'n'), ""},
        {"n" + [] { std::string s; for (int i = 0; i < 145; ++i) s += "表"; return s; }(), ".avi"},
    };
    for (const Case& c : cases) {
        std::string name = Choose(folder + c.stem + c.ext);
        std::string tail = "_20240501-210005" + (c.ext.empty() ? std::string(".") : c.ext);
        ASSERT_LE(name.size(), OutputNameSize - 1);
        // Something of the stem must be left between folder and suffix.
        ASSERT_GT(name.size(), folder.size() + tail.size());
        EXPECT_EQ(folder, name.substr(0, folder.size()));
        EXPECT_EQ(tail, name.substr(name.size() - tail.size()));
        std::string kept = name.substr(folder.size(), name.size() - folder.size() - tail.size());
        EXPECT_EQ(c.stem.substr(0, kept.size()), kept);  // a whole prefix: no half 表
        // At most one byte of the room may stay unused, namely where the next character takes two
        // bytes and only one is left.
        EXPECT_GE(kept.size() + 1, OutputNameSize - 1 - folder.size() - tail.size());
    }
    // Each number still makes its own name.
    SequenceNaming = 1;
    std::string first = Choose(folder + std::string(290, 'n') + ".avi");
    // With the first name as the previous recording, the search must move on to 001. That works
    // only if the stem is cut and the number kept whole; cutting the end would give the same name
    // again.
    SetName(RecordingFileName, first);
    std::string second = Choose(folder + std::string(290, 'n') + ".avi");
    EXPECT_NE(first, second);
    EXPECT_EQ("_001.avi", second.substr(second.size() - 8));
}

// A folder that leaves no room for a whole number: every number would give the
// same cut name, so the search must end by itself instead of skipping the
// previous recording for ever.
TEST_F(OutputNaming, SequenceEndsWhenNoWholeNumberFits) {
    for (size_t folderLength : {289u, 290u, 300u}) {
        SCOPED_TRACE(folderLength);
        std::string folder = dir.Path() + "\\";
        // Pads with f's so that the folder, closing backslash included, is exactly folderLength
        // long. The temporary path has to be shorter than that, since the subtraction is unsigned.
        // The folder is never created.
        folder += std::string(folderLength - folder.size() - 1, 'f') + "\\";
        ASSERT_EQ(folderLength, folder.size());
        // The expected name is the first candidate, cut where the buffer ends.
        const std::string expected = (folder + "_000.avi").substr(0, OutputNameSize - 1);
        RecordingFileName[0] = '\0';
        EXPECT_EQ(expected, Choose(folder + "news.avi"));
        // Now the only possible name is also the previous recording. The search has to give it
        // back rather than look for another.
        SetName(RecordingFileName, expected);
        EXPECT_EQ(expected, Choose(folder + "news.avi"));  // nothing else is left to choose
    }
}

// Moving keeps the content, so "frames" under the full name shows it is the same file and not a
// new one. The move succeeds at once, hence no sleep and no log line, and the repaired file then
// counts as taken, so the next choice is 001.
TEST_F(OutputNaming, RepairBeforeStartMovesTheLeftOverToItsFullName) {
    Touch(dir.File("news_000"), "frames");
    SetName(PendingFileName, dir.File("news_000.avi"));
    ClockPort port = clock.Port();
    RepairBeforeStart(&port, &tick);
    EXPECT_FALSE(Exists(dir.File("news_000")));
    EXPECT_EQ("frames", TempDir::ReadAll(dir.File("news_000.avi")));
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_EQ("", Log());
    EXPECT_EQ(dir.File("news_001.avi"), Choose(dir.File("news.avi")));
}

TEST_F(OutputNaming, RepairBeforeStartLeavesAloneWhatNeedsNoRepair) {
    struct Case {
        std::vector<std::string> files;
        const char* pending;  // null: empty
    } cases[] = {
        {{}, nullptr},
        {{"news_000"}, nullptr},
        {{}, "news_000.avi"},                      // neither name exists
        {{"news_000", "news_000.avi"}, "news_000.avi"},  // already has its full name
        {{"clip_000"}, "clip_000"},                // no extension: nothing to move to
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pending ? c.pending : "(empty)");
        TempDir folder;
        // Each file holds its own name as content, so a move or an overwrite would show up in the
        // comparison below.
        for (const std::string& name : c.files) Touch(folder.File(name), name.c_str());
        if (c.pending)
            SetName(PendingFileName, folder.File(c.pending));
        else
            PendingFileName[0] = '\0';
        ClockPort port = clock.Port();
        RepairBeforeStart(&port, &tick);
        for (const std::string& name : c.files) EXPECT_EQ(name, TempDir::ReadAll(folder.File(name)));
        // With neither form on disk, the repair must not create the pending file.
        if (c.pending && c.files.empty()) {
            EXPECT_FALSE(Exists(folder.File(c.pending)));
        }
    }
    // One check after the loop covers every case, because the sleeps and the log gather over all
    // of them.
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_EQ("", Log());
}

TEST_F(OutputNaming, RepairBeforeStartRetriesForFiveSecondsThenLogs) {
    const std::string shortName = dir.File("news_000");
    Touch(shortName);
    // Still held by its writer, without delete sharing: every move fails.
    HANDLE held = CreateFileA(shortName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The sharing flags leave out FILE_SHARE_DELETE, and as long as this handle is open the file
    // cannot be renamed.
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    SetName(PendingFileName, dir.File("news_000.avi"));
    ClockPort port = clock.Port();
    RepairBeforeStart(&port, &tick);  // the tick count wraps on the way

    // 50 waits of 100 ms make the five seconds. The count ends at 904 after the wrap, yet as an
    // unsigned difference from 0xFFFFF000 the elapsed time is still 5000.
    EXPECT_EQ(std::vector<DWORD>(50, 100), clock.sleeps);
    EXPECT_TRUE(Exists(shortName));
    EXPECT_FALSE(Exists(dir.File("news_000.avi")));
    // The time in the line is that of the tick passed to the repair, not a time after the waits.
    EXPECT_EQ("[2024-05-01 21:00:05] ファイル名変更に失敗(" + shortName + "->" + dir.File("news_000.avi") + ")\r\n",
              Log());
    // The search goes on past the short name that stayed.
    EXPECT_EQ(dir.File("news_001.avi"), Choose(dir.File("news.avi")));
    // Held until here so that the short name is still in place when the next name is chosen.
    CloseHandle(held);
}

// After a stop press the capture application may still be renaming the file
// while the repair looks at it: once it has, the repair is done.
TEST_F(OutputNaming, RepairBeforeStartStopsWhenTheNameWasGivenMeanwhile) {
    const std::string shortName = dir.File("news_000");
    const std::string fullName = dir.File("news_000.avi");
    Touch(shortName);
    HANDLE held = CreateFileA(shortName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    // Runs inside the repair's first wait and plays the part of the other program. It refers to
    // locals of this test, so nothing may sleep on the clock after the test body ends.
    clock.onSleep = [&] {
        // Makes any further sleep do nothing, since the handle can be closed and the file renamed
        // only once.
        if (held == INVALID_HANDLE_VALUE) return;
        // The handle has to go first, because it would block the rename below as it blocks the
        // repair.
        CloseHandle(held);
        held = INVALID_HANDLE_VALUE;
        ASSERT_TRUE(MoveFileA(shortName.c_str(), fullName.c_str()));
    };
    SetName(PendingFileName, fullName);
    ClockPort port = clock.Port();
    RepairBeforeStart(&port, &tick);

    // A single wait shows that the repair looks at the files again after sleeping and ends early
    // instead of using up its five seconds. The missing short name is then no failure, so the log
    // stays empty.
    EXPECT_EQ(std::vector<DWORD>(1, 100), clock.sleeps);
    EXPECT_TRUE(Exists(fullName));
    EXPECT_EQ("", Log());
}

// This repair takes its name from RecordingFileName, not PendingFileName, and gets no clock.
TEST_F(OutputNaming, RepairAfterVanishMovesTheRecording) {
    Touch(dir.File("news_000"), "frames");
    SetName(RecordingFileName, dir.File("news_000.avi"));
    RepairAfterVanish(&tick);
    EXPECT_FALSE(Exists(dir.File("news_000")));
    EXPECT_EQ("frames", TempDir::ReadAll(dir.File("news_000.avi")));
    EXPECT_EQ("", Log());
}

// Unlike RepairBeforeStart, which stays silent when there is nothing to move, this one writes a
// line each time the move fails, whether the file is missing or already has its full name.
TEST_F(OutputNaming, RepairAfterVanishLogsEvenWhenNothingWasLeftOver) {
    const std::string full = dir.File("news_000.avi"), shortName = dir.File("news_000");
    const std::string line = "[2024-05-01 21:00:05] " + shortName + "を" + full + "に変更できません\r\n";
    SetName(RecordingFileName, full);
    RepairAfterVanish(&tick);  // nothing on disk
    EXPECT_EQ(line, Log());
    Touch(full, "done");       // CaptureApp had named it itself
    RepairAfterVanish(&tick);
    // The log is appended to, so the second call adds the same line after the first. The finished
    // file must keep its content.
    EXPECT_EQ(line + line, Log());
    EXPECT_EQ("done", TempDir::ReadAll(full));
}

// Without an extension the short name equals the full name, so there is nothing to move and
// nothing to report.
TEST_F(OutputNaming, RepairAfterVanishIgnoresANameWithoutExtension) {
    Touch(dir.File("clip_000"), "frames");
    SetName(RecordingFileName, dir.File("clip_000"));
    RepairAfterVanish(&tick);
    EXPECT_EQ("frames", TempDir::ReadAll(dir.File("clip_000")));
    EXPECT_EQ("", Log());
}

}  // namespace
