/*
 * Checks the log writer by the bytes it leaves on disk: the time stamp, the CR LF ending,
 * appending, and the effect of the on/off option. The fixture points the program folder at a
 * temporary directory, and the tests pass in their own times, so the expected stamps are fixed
 * text. The option flag, the stream and the folder override are global and outlive a test, so the
 * fixture resets them after each one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/win32.h"
#include "settings/event_log.h"
#include "settings/options.h"
#include "settings/settings_store.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace {

SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
    return LocalFields(year, month, day, hour, minute, second);
}

// Takes a Windows-style path; elsewhere std::filesystem needs the host's form, so the drive prefix
// is dropped and backslashes become slashes.
void MakeFolder(const std::string& path) {
#ifdef _WIN32
    std::filesystem::create_directory(path);
#else
    std::string host = path.substr(2);  // "Z:\tmp\x" is /tmp/x
    for (char& c : host)
        if (c == '\\') c = '/';
    std::filesystem::create_directory(host);
#endif
}

// The log's folder is the program's folder, moved to a test folder.
class EventLog : public ::testing::Test {
protected:
    void SetUp() override { OverrideProgramFolder((dir.Path() + "\\").c_str()); }
    void TearDown() override {
        // Closed while dir still exists, since members are destroyed after TearDown; a stream left
        // open would also carry into the next test.
        CloseLog();
        LogEnabled = 0;
        OverrideProgramFolder(nullptr);
    }
    std::string LogText() const { return TempDir::ReadAll(logFile); }

    TempDir dir;
    const std::string logFile = dir.File("Tarvolin.log");
    const SYSTEMTIME morning = At(2024, 5, 1, 9, 5, 3);
};

TEST_F(EventLog, StampsEachLineAndFlushesIt) {
    LogEnabled = 1;
    WriteLogLine(&morning, CaptureAppLaunchedText);
    const SYSTEMTIME evening = At(2024, 12, 31, 23, 59, 59);
    WriteLogLine(&evening, "C:\\録画\\表.avi 録画開始");
    // Read while the stream is still open: each line has reached the file.
    EXPECT_EQ("[2024-05-01 09:05:03] V-Osprin.exe起動\r\n"
              "[2024-12-31 23:59:59] C:\\録画\\表.avi 録画開始\r\n",
              LogText());
}

TEST_F(EventLog, LongestWorkTextIsWrittenWhole) {
    LogEnabled = 1;
    // The stamp adds 22 bytes and the line end 2, so 1047 bytes must arrive; a 1024-byte buffer
    // for the whole line would cut it.
    const std::string text(1023, 'm');
    WriteLogLine(&morning, text.c_str());
    EXPECT_EQ("[2024-05-01 09:05:03] " + text + "\r\n", LogText());
}

TEST_F(EventLog, AppendsToAnEarlierLog) {
    TempDir::WriteAll(logFile, "[2024-04-30 22:00:00] earlier\r\n");
    LogEnabled = 1;
    WriteLogLine(&morning, DeviceLostText);
    EXPECT_EQ("[2024-04-30 22:00:00] earlier\r\n[2024-05-01 09:05:03] DV機器が切断されました\r\n", LogText());
}

TEST_F(EventLog, OffFromTheStartCreatesNoFile) {
    WriteLogLine(&morning, CaptureAppLaunchedText);
    WriteLogLine(&morning, RecordingStoppedText);
    EXPECT_EQ(nullptr, LogStream);
    EXPECT_FALSE(TempDir::Exists(logFile));
}

TEST_F(EventLog, FollowsTheOptionDuringARun) {
    WriteLogLine(&morning, "before");
    EXPECT_FALSE(TempDir::Exists(logFile));

    LogEnabled = 1;
    WriteLogLine(&morning, "on");
    EXPECT_EQ("[2024-05-01 09:05:03] on\r\n", LogText());

    LogEnabled = 0;
    WriteLogLine(&morning, "off");
    EXPECT_NE(nullptr, LogStream);  // stays open until the exit sequence closes it
    EXPECT_EQ("[2024-05-01 09:05:03] on\r\n", LogText());

    LogEnabled = 1;
    WriteLogLine(&morning, "on again");
    CloseLog();
    EXPECT_EQ(nullptr, LogStream);
    EXPECT_EQ("[2024-05-01 09:05:03] on\r\n[2024-05-01 09:05:03] on again\r\n", LogText());
}

TEST_F(EventLog, FailedOpenIsTriedAgainWithTheNextLine) {
    const std::string folder = dir.File("later");
    OverrideProgramFolder((folder + "\\").c_str());
    LogEnabled = 1;
    // The folder does not exist yet, so the open fails and this line is dropped, not queued: the
    // file made later holds "kept" alone.
    WriteLogLine(&morning, "lost");
    EXPECT_EQ(nullptr, LogStream);

    MakeFolder(folder);
    WriteLogLine(&morning, "kept");
    EXPECT_EQ("[2024-05-01 09:05:03] kept\r\n", TempDir::ReadAll(folder + "\\Tarvolin.log"));
}

}  // namespace
