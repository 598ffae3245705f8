// The recording history: the line each kind of occurrence adds (what the
// recorder knew of it, the files on disk and their bytes), and a reader that
// keeps every good line of a torn or hand-damaged file.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "recorder/dv_rate.h"
#include "recorder/history_file.h"
#include "recorder/miss_reason.h"
#include "recorder/occurrence_history.h"
#include "settings/settings_store.h"
#include "tests/core/recorder_test_fixture.h"

namespace {

// Reads the file once, at construction, and frees the result when it leaves scope, so a failed
// ASSERT that returns early from the test still frees it. Build it after the ticks whose lines are
// wanted, since later appends do not show in it. Pass it by pointer or reference: a copy would
// call FreeHistoryFile a second time.
struct ReadBack {
    HistoryFile File = {};
    int Ok = 0;
    explicit ReadBack(const std::string& path) { Ok = ReadHistoryFile(path.c_str(), &File); }
    ~ReadBack() { FreeHistoryFile(&File); }
    std::string Field(int32_t entry, int field) const { return HistoryText(&File, entry, field); }
};

// Points the global HistoryFilePath into the scenario's own folder before a tick runs, so the
// lines the recorder adds land beside its recordings. The tests then drive the recorder by ticks
// and judge it by what ReadBack finds.
class RecordingHistory : public RecorderTest {
protected:
    RecordingHistory() {
        history = world.File("history.csv");
        CopyText(HistoryFilePath, sizeof HistoryFilePath, history.c_str());
    }
    // Runs before the base destructor and before world is destroyed, so the path is cleared while
    // its folder still exists and does not carry over into the next test through the global.
    ~RecordingHistory() override { HistoryFilePath[0] = '\0'; }

    // The one line the file holds, after its header.
    void ExpectOneLine(ReadBack* back) {
        // A failed ASSERT here leaves only this helper; the calling test goes on with its own
        // checks.
        ASSERT_EQ(1, back->Ok);
        ASSERT_EQ(1, back->File.Count) << TempDir::ReadAll(history);
        EXPECT_EQ(0, back->File.Unreadable) << TempDir::ReadAll(history);
        const std::string bytes = TempDir::ReadAll(history);
        EXPECT_EQ(0u, bytes.find(std::string(HistoryFieldNames[0]) + ","));
        // The count asserted above means the file is not empty, so size() - 2 cannot wrap around.
        // A line without its end would be taken for a torn one by the next append.
        EXPECT_EQ("\r\n", bytes.substr(bytes.size() - 2));
    }

    // Every file the line lists is on disk with the bytes it gives, and
    // they add up to its total.
    void ExpectFilesAsOnDisk(const ReadBack& back, size_t files) {
        // The two lists run in parallel: item n of the sizes belongs to item n of the files.
        const std::string list = back.Field(0, HistoryFiles);
        const std::string sizes = back.Field(0, HistoryFileBytes);
        uint64_t sum = 0;
        size_t n = 0;
        char path[300], number[32];
        // Walks the list until HistoryFileAt finds no item n, which leaves n as the number of
        // files. A list that broke off early would pass each check in the loop, so the count is
        // compared with the expected one afterwards.
        for (; HistoryFileAt(list.c_str(), (int)n, path, sizeof path); ++n) {
            ASSERT_TRUE(HistoryFileAt(sizes.c_str(), (int)n, number, sizeof number)) << sizes;
            ASSERT_TRUE(TempDir::Exists(path)) << path;
            EXPECT_EQ(std::to_string(TempDir::ReadAll(path).size()), number) << path;
            sum += strtoull(number, nullptr, 10);
        }
        EXPECT_EQ(files, n) << list;
        EXPECT_EQ(std::to_string(sum), back.Field(0, HistoryTotalBytes));
        // Files of no bytes would agree with a total of 0, so the sum must also show that
        // something was recorded.
        EXPECT_GT(sum, 0u);
    }

    std::string history;
};

TEST_F(RecordingHistory, FinishedOccurrenceListsItsFileAndNoLoss) {
    ASSERT_EQ(0, Add("news.avi", At(11, 50), 0, 2, Daily));  // 11:50 to 11:52
    ASSERT_TRUE(RunThroughReport(1000)) << world.Ui.Describe();
    ASSERT_EQ(Finished, Result());
    ReadBack back(history);
    ExpectOneLine(&back);
    EXPECT_EQ(Path("news.avi"), back.Field(0, HistoryTemplate));
    EXPECT_EQ("毎日", back.Field(0, HistoryKind));
    EXPECT_EQ("2024-05-01 11:50:00", back.Field(0, HistoryDueStart));
    EXPECT_EQ("2024-05-01 11:52:00", back.Field(0, HistoryDueEnd));
    // The first 16 characters reach to the minute. The seconds of the actual start and end depend
    // on when the ticks fall, while the due times above are exact.
    EXPECT_EQ("2024-05-01 11:50", back.Field(0, HistoryStart).substr(0, 16));
    EXPECT_EQ("2024-05-01 11:52", back.Field(0, HistoryEnd).substr(0, 16));
    EXPECT_EQ("終了", back.Field(0, HistoryOutcome));
    EXPECT_EQ("", back.Field(0, HistoryReason));
    EXPECT_EQ(Path("news_000.avi"), back.Field(0, HistoryFiles));
    ExpectFilesAsOnDisk(back, 1);
    // Derived from the length of the slot, 2 minutes or 120 s, and not from the 100 bytes per
    // second the simulated CaptureApp writes.
    EXPECT_EQ(std::to_string(DvBytesForSeconds(120)), back.Field(0, HistoryDvBytes));
    // A recording without loss gives explicit zeros here; a missed one leaves these two fields
    // blank.
    EXPECT_EQ("0", back.Field(0, HistoryInterruptions));
    EXPECT_EQ("0.0", back.Field(0, HistoryLostSeconds));
}

TEST_F(RecordingHistory, RestartListsBothFilesAndCountsTheGap) {
    BeginCapture(4);  // 11:49 to 11:53
    // Lets the capture run on before the fault, so that the gap falls inside the recording and not
    // at its start.
    world.RunTicks(20);
    ASSERT_TRUE(FailRecording(&world.Model, "書き込みエラー"));
    ASSERT_TRUE(RunThroughReport(2000)) << world.Ui.Describe();
    ASSERT_EQ(Interrupted, Result());
    ReadBack back(history);
    ExpectOneLine(&back);
    EXPECT_EQ("中断", back.Field(0, HistoryOutcome));
    // One occurrence stays one line however many files it took: they are joined by '|' in the
    // order they were recorded.
    EXPECT_EQ(Path("news_000.avi") + "|" + Path("news_001.avi"), back.Field(0, HistoryFiles));
    ExpectFilesAsOnDisk(back, 2);
    EXPECT_EQ("1", back.Field(0, HistoryInterruptions));
    // The restart took a tick or a few, not nothing and not minutes.
    const uint64_t lost = back.File.Entries[0].LostTenths;
    // Counted in tenths of a second, so the upper bound of 300 is 30 s. A range is used because
    // the exact gap depends on how many ticks the restart needs.
    EXPECT_GT(lost, 0u);
    EXPECT_LT(lost, 300u);
}

TEST_F(RecordingHistory, StoppedOccurrenceSaysSoAndIsShortOfItsDvBytes) {
    // BeginCapture adds a slot of 10 - 1 = 9 minutes from 11:50, which is where the 540 s below
    // come from.
    BeginCapture(10);
    world.RunTicks(30);
    AbortRequested = 1;
    ASSERT_TRUE(RunThroughReport(200)) << world.Ui.Describe();
    AbortRequested = 0;
    ASSERT_EQ(Stopped, Result());
    ReadBack back(history);
    ExpectOneLine(&back);
    EXPECT_EQ("中止", back.Field(0, HistoryOutcome));
    EXPECT_EQ("一回", back.Field(0, HistoryKind));
    ExpectFilesAsOnDisk(back, 1);
    // The stop does not shorten this figure: it covers the whole slot of 9 * 60 = 540 s, so that a
    // reader can set the bytes recorded against it.
    EXPECT_EQ(std::to_string(DvBytesForSeconds(540)), back.Field(0, HistoryDvBytes));  // 11:50 to 11:59
    // Compared through the parsed numbers, since the field texts would compare digit by digit.
    EXPECT_LT(back.File.Entries[0].TotalBytes, back.File.Entries[0].DvBytes);
}

TEST_F(RecordingHistory, MissedOccurrenceGivesItsReasonAndNoFiles) {
    ASSERT_EQ(0, Add("old.avi", At(10, 0), 0, 30, Daily));  // ended at 10:30, before the first tick
    // Still more than an hour ahead of the 11:50 clock, so it adds no line of its own and the file
    // must hold exactly one.
    ASSERT_EQ(1, Add("later.avi", At(13, 0), 0, 30, Once, 2));
    world.RunTicks(2);
    ReadBack back(history);
    ExpectOneLine(&back);
    EXPECT_EQ(Path("old.avi"), back.Field(0, HistoryTemplate));
    EXPECT_EQ("未遂", back.Field(0, HistoryOutcome));
    EXPECT_EQ(MissReasonText(MissedBeforeStart), back.Field(0, HistoryReason));
    EXPECT_EQ("2024-05-01 10:00:00", back.Field(0, HistoryDueStart));
    // What was not measured stays blank and is not written as 0, which would read as a recording
    // that ran and lost nothing. The due times are known without a recording and are given.
    for (int field : {HistoryStart, HistoryEnd, HistoryFiles, HistoryFileBytes, HistoryTotalBytes, HistoryDvBytes,
                      HistoryInterruptions, HistoryLostSeconds})
        EXPECT_EQ("", back.Field(0, field)) << HistoryFieldNames[field];
}

TEST_F(RecordingHistory, ASleepHoleIsCountedWithItsSeconds) {
    TrackFileSize = 1;
    // Scheduled while the clock still stands at 11:50, so the 90 s hole opens about 11:53, well
    // inside the slot that ends at 11:59.
    world.Clock.ScheduleMachineSleep(3 * 60 * 1000, 90000, nullptr);
    BeginCapture(10);
    ASSERT_TRUE(RunThroughReport(3000)) << world.Ui.Describe();
    TrackFileSize = 0;
    ReadBack back(history);
    ExpectOneLine(&back);
    EXPECT_EQ("中断", back.Field(0, HistoryOutcome));
    EXPECT_EQ("1", back.Field(0, HistoryInterruptions));
    // 90 s are 900 tenths. The hole must be counted in full, and at most 1.5 s may be added around
    // it.
    EXPECT_GE(back.File.Entries[0].LostTenths, 900u);
    EXPECT_LE(back.File.Entries[0].LostTenths, 915u);
}

// Another program holding the file locked (Excel does, while it shows it)
// costs no line: they wait, in order, and go in once it lets go.
TEST_F(RecordingHistory, LinesTheLockedFileWouldNotTakeGoInOnceItIsFree) {
    // Share mode 0 refuses any other open of the file until this handle is closed, so the
    // recorder's appends fail. OPEN_ALWAYS creates the file, which is why it exists without a line
    // or a header when the appends are tried.
    HANDLE locked = CreateFileA(history.c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, locked);
    // Both slots, 10:00 to 10:30 and 11:00 to 11:30, are over before the clock's 11:50, so the
    // first ticks miss both and each owes a line.
    ASSERT_EQ(0, Add("first.avi", At(10, 0), 0, 30, Once));
    ASSERT_EQ(1, Add("second.avi", At(11, 0), 0, 30, Once, 2));
    world.RunTicks(2);
    EXPECT_EQ(2, HistoryLinesHeld());
    CloseHandle(locked);
    // Readable only now that the handle is closed. No tick has run since, so this also shows that
    // nothing was half written while the file was held.
    EXPECT_EQ("", TempDir::ReadAll(history));
    world.RunTicks(130);  // a minute on
    EXPECT_EQ(0, HistoryLinesHeld());
    ReadBack back(history);
    // Fatal, because entry 1 is read below and must exist.
    ASSERT_EQ(2, back.File.Count) << TempDir::ReadAll(history);
    EXPECT_EQ(Path("first.avi"), back.Field(0, HistoryTemplate));
    EXPECT_EQ(Path("second.avi"), back.Field(1, HistoryTemplate));
    EXPECT_EQ(0, back.File.Unreadable);
}

TEST_F(RecordingHistory, HeldLinesAreTriedOnceMoreAsTheRecorderEnds) {
    HANDLE locked = CreateFileA(history.c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_EQ(0, Add("first.avi", At(10, 0), 0, 30, Once));
    world.RunTicks(2);
    ASSERT_EQ(1, HistoryLinesHeld());
    CloseHandle(locked);
    // Only one tick follows the release, unlike the 130 in the test above, so the line has to go
    // in through the recorder's ending and not through a later retry.
    StopRequested = 1;
    world.RunTicks(1);
    StopRequested = 0;
    EXPECT_EQ(0, HistoryLinesHeld());
    ReadBack back(history);
    EXPECT_EQ(1, back.File.Count);
}

// Lines written by hand or cut by a crash, each between two good ones.
struct DamageCase {
    const char* Name;
    std::string Line;  // without its line end
};

// One valid value for each column, in the order of HistoryFieldNames. No field may contain a comma
// or need quotes, since WithField splits this text at bare commas.
const char GoodLine[] =
    "a.avi,毎日,2024-05-01 11:50:00,2024-05-01 11:52:00,2024-05-01 11:50:00,2024-05-01 11:52:00,終了,,"
    "C:\\a_000.avi,100,100,200,0,0.0";

// Returns GoodLine with one column replaced. The text goes in raw, without CSV quoting, which is
// how the cases below plant stray quotes, a bare carriage return or an extra comma. GoodLine must
// have exactly HistoryFieldCount columns: one more would write past the end of fields.
std::string WithField(int field, const std::string& text) {
    std::string fields[HistoryFieldCount];
    std::string line = GoodLine;
    int i = 0;
    for (size_t at = 0;; ++i) {
        const size_t comma = line.find(',', at);
        fields[i] = line.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    fields[field] = text;
    std::string out;
    for (int j = 0; j < HistoryFieldCount; ++j) out += (j ? "," : "") + fields[j];
    return out;
}

class HistoryDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(HistoryDamage, DamagedLineIsCountedAndTheGoodOnesKept) {
    TempDir dir;
    const std::string path = dir.File("h.csv");
    std::string head;
    for (int i = 0; i < HistoryFieldCount; ++i) head += (i ? "," : "") + std::string(HistoryFieldNames[i]);
    const std::string bytes =
        head + "\r\n" + GoodLine + "\r\n" + GetParam().Line + "\r\n" + WithField(0, "b.avi") + "\r\n";
    TempDir::WriteAll(path, bytes);
    HistoryFile file;
    ASSERT_EQ(1, ReadHistoryFile(path.c_str(), &file));
    EXPECT_EQ(2, file.Count);
    EXPECT_EQ(1, file.Unreadable);
    EXPECT_EQ(3, file.FirstUnreadable);
    // A plain if and not an ASSERT, so that a wrong count still reaches FreeHistoryFile and the
    // check that the file is unchanged.
    if (file.Count == 2) {
        EXPECT_STREQ("a.avi", HistoryText(&file, 0, HistoryTemplate));
        EXPECT_STREQ("b.avi", HistoryText(&file, 1, HistoryTemplate));
        EXPECT_EQ(4, file.Entries[1].Line);
    }
    FreeHistoryFile(&file);
    EXPECT_TRUE(bytes == TempDir::ReadAll(path)) << "the reader changed the file";
}

// Each case breaks one rule. FieldMissing cuts at the last comma and so drops the final column.
// BadDay has numbers that look plausible, but February 2024 ends on the 29th. The 20 digits of
// BytesOver19Digits would still fit in 64 bits, so it is the digit limit that refuses them.
// QuoteNeverClosed must not run on into the next line in search of its quote, LoneCarriageReturn
// must not split its line, and OverLongLine must be skipped as a single line.
INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryDamage,
    ::testing::Values(
        DamageCase{"FieldMissing", std::string(GoodLine).substr(0, std::string(GoodLine).rfind(','))},
        DamageCase{"FieldTooMany", std::string(GoodLine) + ",x"},
        DamageCase{"NotCsv", "これは履歴ではありません"},
        DamageCase{"BadMonth", WithField(HistoryDueStart, "2024-13-01 11:50:00")},
        DamageCase{"BadDay", WithField(HistoryDueEnd, "2024-02-30 11:50:00")},
        DamageCase{"DateWithoutSeconds", WithField(HistoryStart, "2024-05-01 11:50")},
        DamageCase{"SlashDate", WithField(HistoryEnd, "2024/05/01 11:50:00")},
        DamageCase{"UnknownOutcome", WithField(HistoryOutcome, "成功")},
        DamageCase{"NegativeBytes", WithField(HistoryTotalBytes, "-5")},
        DamageCase{"BytesOver19Digits", WithField(HistoryDvBytes, "12345678901234567890")},
        DamageCase{"SecondsWithTwoDecimals", WithField(HistoryLostSeconds, "1.25")},
        DamageCase{"SecondsDotOnly", WithField(HistoryLostSeconds, ".5")},
        DamageCase{"StrayQuoteInField", WithField(HistoryTemplate, "a\"b.avi")},
        DamageCase{"TextAfterClosingQuote", WithField(HistoryTemplate, "\"a.avi\"x")},
        DamageCase{"QuoteNeverClosed", WithField(HistoryTemplate, "\"a.avi,毎日")},
        DamageCase{"OverLongLine", WithField(HistoryReason, std::string(HistoryLineSize, 'x'))},
        DamageCase{"LoneCarriageReturn", WithField(HistoryReason, "a\rb")}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.Name); });

TEST(HistoryFile, LongestLineThatFitsIsRead) {
    TempDir dir;
    const std::string path = dir.File("h.csv");
    // The first call only measures the line before padding; the second fills the reason up to the
    // limit. HistoryLineSize includes the two bytes of the line end, hence the - 2.
    std::string line = WithField(HistoryReason, "");
    line = WithField(HistoryReason, std::string(HistoryLineSize - 2 - line.size(), 'x'));
    ASSERT_EQ(HistoryLineSize - 2, line.size());
    // The second line is one byte longer than the first and must be refused. The file has no
    // header, which the reader accepts.
    TempDir::WriteAll(path, line + "\r\n" + line + "x\r\n");
    HistoryFile file;
    ASSERT_EQ(1, ReadHistoryFile(path.c_str(), &file));
    EXPECT_EQ(1, file.Count);
    EXPECT_EQ(1, file.Unreadable);
    FreeHistoryFile(&file);
}

// A record whose line the reader would refuse is not written at all; one
// just inside the limit is, and reads back.
TEST(HistoryFile, NoLineIsWrittenThatTheReaderWouldRefuse) {
    TempDir dir;
    const std::string path = dir.File("h.csv");
    std::string reason;
    const char* fields[HistoryFieldCount] = {"a.avi", "毎日", "2024-05-01 11:50:00", "2024-05-01 11:52:00", "", "",
                                             "未遂", "", "", "", "", "", "", ""};
    char line[HistoryLineSize + 1];
    // The length returned includes the line end, so adding HistoryLineSize - base characters lands
    // exactly on the reader's limit.
    const size_t base = FormatHistoryLine(fields, line, sizeof line);
    ASSERT_GT(base, 0u);
    reason.assign(HistoryLineSize - base, 'x');  // the line exactly at the limit
    fields[HistoryReason] = reason.c_str();
    EXPECT_EQ(HistoryLineSize, FormatHistoryLine(fields, line, sizeof line));
    ASSERT_EQ(1, AppendHistoryRecord(path.c_str(), fields));
    reason += "x";
    // Set again because growing the string may move its buffer and leave the old pointer dangling.
    fields[HistoryReason] = reason.c_str();
    EXPECT_EQ(0u, FormatHistoryLine(fields, line, sizeof line));
    const std::string before = TempDir::ReadAll(path);
    EXPECT_EQ(0, AppendHistoryRecord(path.c_str(), fields));
    EXPECT_TRUE(before == TempDir::ReadAll(path)) << "a refused record changed the file";
    HistoryFile file;
    ASSERT_EQ(1, ReadHistoryFile(path.c_str(), &file));
    EXPECT_EQ(1, file.Count);
    EXPECT_EQ(0, file.Unreadable);
    FreeHistoryFile(&file);
}

TEST(HistoryFile, TornLastLineIsSkippedAndTheNextAppendStartsALineOfItsOwn) {
    TempDir dir;
    const std::string path = dir.File("h.csv");
    const char* fields[HistoryFieldCount] = {"a.avi", "毎日", "2024-05-01 11:50:00", "2024-05-01 11:52:00", "", "",
                                             "未遂", "理由", "", "", "", "", "", ""};
    ASSERT_EQ(1, AppendHistoryRecord(path.c_str(), fields));
    const std::string whole = TempDir::ReadAll(path);
    // A crash in the middle of the next line's write.
    TempDir::WriteAll(path, whole + std::string(GoodLine).substr(0, 40));
    {
        HistoryFile file;
        ASSERT_EQ(1, ReadHistoryFile(path.c_str(), &file));
        EXPECT_EQ(1, file.Count);
        EXPECT_EQ(1, file.Unreadable);
        EXPECT_EQ(3, file.FirstUnreadable);
        FreeHistoryFile(&file);
    }
    fields[0] = "b.avi";
    ASSERT_EQ(1, AppendHistoryRecord(path.c_str(), fields));
    HistoryFile file;
    ASSERT_EQ(1, ReadHistoryFile(path.c_str(), &file));
    ASSERT_EQ(2, file.Count);
    EXPECT_STREQ("b.avi", HistoryText(&file, 1, HistoryTemplate));
    EXPECT_EQ(4, file.Entries[1].Line) << "glued onto the torn line";
    EXPECT_EQ(1, file.Unreadable);
    FreeHistoryFile(&file);
    // Only the torn line's end was added before the new one; the header once.
    const std::string after = TempDir::ReadAll(path);
    // 42 is the 40 torn bytes plus the two of the line end added after them.
    EXPECT_EQ(whole + std::string(GoodLine).substr(0, 40) + "\r\n", after.substr(0, whole.size() + 42));
    // Searching from offset 1 passes over the header at the start of the file, so a hit would be a
    // second one.
    EXPECT_EQ(std::string::npos, after.find(HistoryFieldNames[0], 1));
}

TEST(HistoryFile, FieldsWithCommasQuotesAndDoubleByteBarsComeBackWhole) {
    TempDir dir;
    const std::string path = dir.File("h.csv");
    // "ポ" is 0x83 0x7C in code page 932: its second byte is a '|'.
    const std::string templ = "C:\\録画\\\"ニュース\",朝.avi";
    const std::string files = "C:\\ポ,1.avi|C:\\b\"2\".avi|C:\\ポ";
    const char* fields[HistoryFieldCount] = {templ.c_str(),         "月-金", "2024-05-01 11:50:00",
                                             "2024-05-01 11:52:00", "",      "",
                                             "中止",                "",      files.c_str(),
                                             "1|2|3",               "6",     "9",
                                             "0",                   "0.0"};
    // Commas and quotes inside a field only survive if the writer quotes the field and the reader
    // undoes it.
    ASSERT_EQ(1, AppendHistoryRecord(path.c_str(), fields));
    HistoryFile file;
    ASSERT_EQ(1, ReadHistoryFile(path.c_str(), &file));
    ASSERT_EQ(1, file.Count);
    EXPECT_EQ(0, file.Unreadable);
    EXPECT_EQ(templ, HistoryText(&file, 0, HistoryTemplate));
    EXPECT_EQ(files, HistoryText(&file, 0, HistoryFiles));
    const char* expected[] = {"C:\\ポ,1.avi", "C:\\b\"2\".avi", "C:\\ポ"};
    char one[300];
    for (int i = 0; i < 3; ++i) {
        // The split has to step by whole characters. Going byte by byte, it would cut the first
        // path in the middle of "ポ" and find more than three items.
        ASSERT_TRUE(HistoryFileAt(HistoryText(&file, 0, HistoryFiles), i, one, sizeof one)) << i;
        EXPECT_STREQ(expected[i], one);
    }
    EXPECT_FALSE(HistoryFileAt(HistoryText(&file, 0, HistoryFiles), 3, one, sizeof one));
    // The first path needs more than 5 bytes. The call must fail, since a shortened path could
    // name a different file.
    EXPECT_FALSE(HistoryFileAt(HistoryText(&file, 0, HistoryFiles), 0, one, 5)) << "a path cut to fit";
    EXPECT_FALSE(HistoryFileAt("", 0, one, sizeof one));
    FreeHistoryFile(&file);
}

TEST(HistoryFile, MissingFileReadsAsEmptyAndIsNotCreated) {
    TempDir dir;
    const std::string path = dir.File("none.csv");
    HistoryFile file;
    // A missing file counts as a successful read with Missing set, so a caller can tell a history
    // not yet begun from one that cannot be read.
    ASSERT_EQ(1, ReadHistoryFile(path.c_str(), &file));
    EXPECT_EQ(1, file.Missing);
    EXPECT_EQ(0, file.Count);
    FreeHistoryFile(&file);
    EXPECT_FALSE(TempDir::Exists(path));
}

TEST(HistoryFile, ColumnsSortByValueOrByTextThenByPlace) {
    TempDir dir;
    const std::string path = dir.File("h.csv");
    TempDir::WriteAll(path, WithField(HistoryTotalBytes, "900") + "\r\n" + WithField(HistoryTotalBytes, "10000") +
                                "\r\n" + WithField(HistoryTotalBytes, "900") + "\r\n");
    HistoryFile file;
    ASSERT_EQ(1, ReadHistoryFile(path.c_str(), &file));
    ASSERT_EQ(3, file.Count);
    // As text "10000" would sort before "900", so the byte columns have to be compared as numbers.
    EXPECT_LT(CompareHistoryEntries(&file, 0, 1, HistoryTotalBytes), 0) << "900 before 10000, not as text";
    EXPECT_LT(CompareHistoryEntries(&file, 0, 2, HistoryTotalBytes), 0) << "a tie goes by place";
    EXPECT_GT(CompareHistoryEntries(&file, 2, 0, HistoryTotalBytes), 0);
    EXPECT_LT(CompareHistoryEntries(&file, 1, 2, HistoryFiles), 0) << "equal texts, by place";
    // Only an entry compared with itself gives 0 here. Ties between different entries are settled
    // by place, so the order does not depend on the sort being stable.
    EXPECT_EQ(0, CompareHistoryEntries(&file, 1, 1, HistoryDueStart));
    FreeHistoryFile(&file);
}

TEST(HistoryFile, NameComesFromTheListAndItsFolder) {
    TempDir dir;
    OverrideProgramFolder((dir.Path() + "\\").c_str());
    char a[292], b[292], c[292], d[292];
    ASSERT_EQ(1, MakeHistoryFilePath("C:\\Rec\\Tarvolin.lst", a, sizeof a));
    ASSERT_EQ(1, MakeHistoryFilePath("D:\\Other\\Tarvolin.lst", b, sizeof b));
    ASSERT_EQ(1, MakeHistoryFilePath("c:\\rec\\TARVOLIN.LST", c, sizeof c));
    ASSERT_EQ(1, MakeHistoryFilePath("C:\\Rec\\夜.番組.lst", d, sizeof d));
    const std::string folder = dir.Path() + "\\Tarvolin_history_";
    // The history goes into the program folder, not into the folder of the list it belongs to.
    EXPECT_EQ(folder, std::string(a).substr(0, folder.size()));
    // Only the last extension is dropped from the list's name; the dot inside it stays.
    EXPECT_EQ(folder + "夜.番組_", std::string(d).substr(0, folder.size() + strlen("夜.番組_")));
    EXPECT_EQ(".csv", std::string(a).substr(strlen(a) - 4));
    EXPECT_STRNE(a, b) << "two lists of one name in different folders";
    // Only the last 13 characters are compared, since the name in front of them may keep the case
    // it was written in. This part must ignore case and yet depend on the folder, as a and b show.
    EXPECT_EQ(std::string(a).substr(strlen(a) - 13), std::string(c).substr(strlen(c) - 13))
        << "the same list, written in another case";
    // No room for the name: no path, and nothing written past the buffer.
    char small[40];
    // Filled first, so that the terminator found at the start below must have been written by the
    // failing call.
    memset(small, 'z', sizeof small);
    EXPECT_EQ(0, MakeHistoryFilePath("C:\\Rec\\Tarvolin.lst", small, sizeof small));
    EXPECT_EQ('\0', small[0]);
    OverrideProgramFolder(nullptr);
}

}  // namespace
