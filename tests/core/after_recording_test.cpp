// The program run after each recording: which files an occurrence hands
// over (every file it wrote, in order, and nothing for one that wrote none),
// and the rules that keep the file names from changing what runs.
#include <string>
#include <vector>

#include "recorder/after_recording.h"
#include "tests/support/temp_dir.h"
#include "tests/core/recorder_test_fixture.h"

namespace {

using Files = std::vector<std::vector<std::string>>;
using AfterRecording = RecorderTest;

TEST_F(AfterRecording, AFinishedRecordingHandsOverItsFileOnceItsOutcomeIsWritten) {
    BeginCapture(2);
    EXPECT_TRUE(world.Ui.HandedOver.empty()) << "handed over before the end";
    ASSERT_TRUE(RunThroughReport(300));
    EXPECT_EQ(Finished, Result());
    EXPECT_EQ((Files{{Path("news_000.avi")}}), world.Ui.HandedOver);
}

TEST_F(AfterRecording, AnInterruptedRecordingHandsOverEveryFileInOrder) {
    BeginCapture(3);
    world.RunTicks(4);
    FailRecording(&world.Model, "書き込みエラー");
    world.RunTicks(4);
    StopRecordingBySelf(&world.Model);
    ASSERT_TRUE(RunThroughReport(400));
    EXPECT_EQ(Interrupted, Result());
    EXPECT_EQ((Files{{Path("news_000.avi"), Path("news_001.avi"), Path("news_002.avi")}}), world.Ui.HandedOver);
}

TEST_F(AfterRecording, AStoppedRecordingHandsOverWhatItWrote) {
    BeginCapture(10);
    world.RunTicks(4);
    AbortRequested = 1;
    ASSERT_TRUE(RunThroughReport(20));
    EXPECT_EQ(Stopped, Result());
    EXPECT_EQ((Files{{Path("news_000.avi")}}), world.Ui.HandedOver);
}

// Each occurrence hands over its own files: the list does not carry the
// previous one's over.
TEST_F(AfterRecording, BackToBackOccurrencesHandOverTheirOwnFiles) {
    ASSERT_EQ(0, Add("news.avi", At(11, 50), 0, 1, Once, 1));
    ASSERT_EQ(1, Add("next.avi", At(11, 51), 0, 1, Once, 2));
    ASSERT_TRUE(world.RunUntil([&] { return Result(1) == Finished && CurrentRecorderState == Idle; }, 600))
        << world.Ui.Describe();
    EXPECT_EQ((Files{{Path("news_000.avi")}, {Path("next_000.avi")}}), world.Ui.HandedOver);
}

// No device for the whole slot: the presses get no data, nothing is
// claimed started, and the program is not run.
TEST_F(AfterRecording, AMissedReservationHandsOverNothing) {
    LoseDevice(&world.Model);
    ASSERT_EQ(0, Add("news.avi", At(11, 50), 0, 1, Once));
    ASSERT_TRUE(world.RunUntil([&] { return Result() == Missed; }, 600)) << world.Ui.Describe();
    world.RunTicks(2);
    EXPECT_TRUE(world.Ui.HandedOver.empty());
}

TEST(AfterRecordingFiles, PastTheLimitTheFirstFilesAreKeptAndTheRestCounted) {
    ForgetOccurrenceFiles();
    for (int i = 0; i < OccurrenceFileMax + 3; ++i) {
        NoteOccurrenceFile(("C:\\v\\f" + std::to_string(i) + ".avi").c_str());
        // The same file confirmed again (kept through a box) is not one more.
        if (i == 0 || i == OccurrenceFileMax - 1) NoteOccurrenceFile(("C:\\v\\f" + std::to_string(i) + ".avi").c_str());
    }
    EXPECT_EQ(OccurrenceFileMax, CurrentOccurrenceFiles.Count);
    EXPECT_EQ(3, CurrentOccurrenceFiles.Dropped);
    EXPECT_STREQ("C:\\v\\f99.avi", CurrentOccurrenceFiles.Names[OccurrenceFileMax - 1]);
    ForgetOccurrenceFiles();
    EXPECT_EQ(0, CurrentOccurrenceFiles.Count);
    EXPECT_EQ(0, CurrentOccurrenceFiles.Dropped);
}

// What CommandLineToArgvW and the C runtime read back as the argument.
struct QuotingCase {
    std::u16string Argument;
    std::u16string Quoted;
};

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? (char)c : '?';
    return out;
}

TEST(AfterRecordingQuoting, EachArgumentComesBackAsItIs) {
    const QuotingCase cases[] = {
        {u"", u"\"\""},
        {u"C:\\v\\news.avi", u"\"C:\\v\\news.avi\""},
        {u"a b", u"\"a b\""},
        {u"a\"b", u"\"a\\\"b\""},
        {u"\"", u"\"\\\"\""},
        {u"a\\\"b", u"\"a\\\\\\\"b\""},          // a\"b: the backslash before the quote doubled, the quote escaped
        {u"a\\\\\"b", u"\"a\\\\\\\\\\\"b\""},    // two backslashes before a quote: four, then \"
        {u"C:\\v\\", u"\"C:\\v\\\\\""},          // a trailing backslash would escape the closing quote
        {u"C:\\v\\\\", u"\"C:\\v\\\\\\\\\""},    // two trailing: four
        {u"a\\\\b", u"\"a\\\\b\""},              // backslashes before anything else stay as they are
        {u"\\\\server\\share", u"\"\\\\server\\share\""},
        {u"& % ^ ' ! ( ) \u9332\u753B", u"\"& % ^ ' ! ( ) \u9332\u753B\""},
        {u"a\tb", u"\"a\tb\""},
    };
    for (const QuotingCase& c : cases) {
        char16_t line[64] = u"x ";
        size_t length = 2;
        ASSERT_TRUE(AppendQuotedArgument(line, 64, &length, c.Argument.c_str())) << Narrow(c.Argument);
        EXPECT_EQ(u"x " + c.Quoted, std::u16string(line)) << Narrow(c.Argument);
        EXPECT_EQ(2 + c.Quoted.size(), length) << Narrow(c.Argument);
    }
}

// Every write stays inside the line: an argument that does not fit with its
// terminator leaves the line as it was, at every size up to the one it needs.
TEST(AfterRecordingQuoting, AnArgumentThatDoesNotFitLeavesTheLineAsItWas) {
    const std::u16string argument = u"a\\\"b c\\";  // quoted: "a\\\"b c\\" , 11 characters
    const std::u16string quoted = u"\"a\\\\\\\"b c\\\\\"";
    for (size_t size = 0; size <= 2 + quoted.size() + 1; ++size) {
        char16_t line[32];
        for (char16_t& c : line) c = u'#';
        line[0] = u'x';
        line[1] = u' ';
        line[2] = 0;
        size_t length = 2;
        const int fitted = AppendQuotedArgument(line, size, &length, argument.c_str());
        EXPECT_EQ(size >= 2 + quoted.size() + 1, fitted != 0) << size;
        if (fitted) {
            EXPECT_EQ(u"x " + quoted, std::u16string(line)) << size;
        } else {
            EXPECT_EQ(2u, length) << size;
            EXPECT_EQ(u"x ", std::u16string(line, 2)) << size;
            EXPECT_EQ(0, line[2]) << size;
        }
        for (size_t i = size > 3 ? size : 3; i < 32; ++i) EXPECT_EQ(u'#', line[i]) << size << " wrote at " << i;
    }
}

TEST(AfterRecordingProgram, KindsOfProgram) {
    struct Case {
        const char* Path;
        int Runnable;
        int Batch;
    } cases[] = {
        {"C:\\tools\\after.exe", 1, 0}, {"C:\\tools\\AFTER.EXE", 1, 0}, {"C:\\tools\\after.bat", 1, 1},
        {"C:\\tools\\after.Cmd", 1, 1}, {"C:\\tools\\after.com", 0, 0}, {"C:\\tools\\after.ps1", 0, 0},
        {"C:\\tools\\after", 0, 0},     {"C:\\tools.exe\\after", 0, 0}, {"C:\\tools\\after.exe.txt", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.Runnable, IsRunnableProgram(c.Path)) << c.Path;
        EXPECT_EQ(c.Batch, IsBatchProgram(c.Path)) << c.Path;
    }
}

TEST(AfterRecordingProgram, BatchPathsCmdWouldReadAgainAreRefused) {
    struct Case {
        const char* Path;
        int Safe;
    } cases[] = {
        {"C:\\tools\\after.bat", 1},
        {"C:\\Program Files (x86)\\after & more.bat", 1},  // inside its quotes these are plain
        {"C:\\録画\\表示.bat", 1},                          // 表 and 示: trail bytes 0x5C and 0xA6
        {"C:\\ソ\\after.bat", 1},                           // ソ: trail byte 0x5C
        {"C:\\100%\\after.bat", 0},
        {"C:\\%PATH%\\after.bat", 0},
        {"C:\\now!\\after.bat", 0},
        {"C:\\a^b\\after.bat", 0},
        {"C:\\a\"b\\after.bat", 0},
        {"C:\\a\tb\\after.bat", 0},
        {"C:\\a\nb\\after.bat", 0},
        {"%", 0},
        {"C:\\after.bat^", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.Safe, IsSafeForCmd(c.Path)) << c.Path;
    // A trail byte that reads as '^' (0x5E) or '|' is a character's half, not cmd's.
    const char trailCaret[] = {'C', ':', '\\', (char)0x83, 0x5E, '.', 'b', 'a', 't', 0};
    EXPECT_EQ(1, IsSafeForCmd(trailCaret));
}

// What the dialog says of a path before it takes it.
TEST(AfterRecordingProgram, PathsTheDialogRefuses) {
    const std::string relative = "プログラムはドライブ名から始まるフルパスで指定してください。";
    const std::string kind = "実行できるのは .exe, .bat, .cmd のファイルです。";
    const std::string cmd = "バッチファイルのパスに % ! ^ \" は使えません。\ncmd.exeがその部分を別の意味に読み替えるためです。";
    const std::string missing = "プログラムのファイルが見つかりません。";
    struct Case {
        const char* Path;
        const std::string* Problem;  // null: taken
    } cases[] = {
        {"", nullptr},
        {"after.exe", &relative},
        {"tools\\after.exe", &relative},
        {"\\tools\\after.exe", &relative},
        {"C:after.exe", &relative},
        {"C:\\tools\\after.txt", &kind},
        {"C:\\tools\\after", &kind},
        {"C:\\100%\\after.bat", &cmd},
        {"\\\\server\\a!b\\after.cmd", &cmd},
        {"C:\\100%\\after.exe", &missing},  // no cmd for an exe: % is only a name
        {"C:\\no such folder\\after.exe", &missing},
    };
    for (const Case& c : cases) {
        const char* problem = AfterRecordingPathProblem(c.Path);
        if (!c.Problem)
            EXPECT_EQ(nullptr, problem) << c.Path;
        else
            EXPECT_EQ(*c.Problem, problem ? std::string(problem) : std::string("(taken)")) << c.Path;
    }
    // Programs that are there are taken.
    TempDir dir;
    TempDir::WriteAll(dir.File("after.exe"), "MZ");
    TempDir::WriteAll(dir.File("after 録画.bat"), "@echo off\r\n");
    EXPECT_EQ(nullptr, AfterRecordingPathProblem(dir.File("after.exe").c_str()));
    EXPECT_EQ(nullptr, AfterRecordingPathProblem(dir.File("after 録画.bat").c_str()));
}

}  // namespace
