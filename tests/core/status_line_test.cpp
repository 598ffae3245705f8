/*
 * Drives ShowStatus and ShowWarnedStatus with a fake window and tray and checks the line built
 * from the template's file name, a format and its numbers. The same line must reach the title and
 * the shared status text that ReadStatusText copies out, while the tray tip is set only when the
 * window is hidden. The template comes from the global CurrentReservation, so the fixture clears
 * it before and after each test. One test writes from a second thread to show that a reader gets
 * whole lines.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "recorder/ports.h"
#include "recorder/recorder_state.h"
#include "recorder/status_line.h"

namespace {

// Records what ShowStatus does to the main window and the tray.
struct FakeUi {
    BOOL visible = TRUE;
    std::vector<std::string> titles;
    std::vector<std::string> tips;
    // Callbacks not set here stay null, so ShowStatus may use only these three. The lambdas
    // capture nothing, as they must convert to plain function pointers, and find the object
    // through Context.
    UiPort Port() {
        UiPort port = {};
        port.Context = this;
        port.SetTitle = [](void* context, const char* text) { ((FakeUi*)context)->titles.push_back(text); };
        port.IsMainWindowVisible = [](void* context) { return ((FakeUi*)context)->visible; };
        port.SetTrayTip = [](void* context, const char* text) { ((FakeUi*)context)->tips.push_back(text); };
        return port;
    }
};

class StatusLine : public ::testing::Test {
protected:
    void SetUp() override { SetTemplate(""); }
    void TearDown() override { SetTemplate(""); }
    static void SetTemplate(const char* path) {
        CopyText(CurrentReservation.FileName, sizeof CurrentReservation.FileName, path);
    }
    static std::string Read() {
        char text[StatusTextSize];
        ReadStatusText(text, sizeof text);
        return text;
    }
    // Declared before port, whose initializer takes the address of ui.
    FakeUi ui;
    UiPort port = ui.Port();
};

// The name starts after the last backslash or, as in "C:clip", after the drive's colon. 表 has a
// backslash as its second byte, so the search has to go by characters or the title would lose it.
TEST_F(StatusLine, TitleNamesTheTemplateAndTheStatus) {
    struct Case {
        const char* templ;
        const char* format;
        std::vector<long> args;
        const char* expected;
    } cases[] = {
        {"", NoReservationStatus, {}, "Velmor Osprin Recorder /  予約なし"},
        {"D:\\rec\\news.avi", CountdownStatus, {1, 2, 3}, "Velmor Osprin Recorder / news.avi 開始まで 1時間 2分 3秒"},
        {"D:\\rec\\news.avi", CountdownPastStatus, {0, 5, 7},
         "Velmor Osprin Recorder / news.avi 開始まで - 0時間 5分 7秒"},
        {"D:\\rec\\news.avi", DeviceMissingStatus, {0, 59, 59},
         "Velmor Osprin Recorder / news.avi DV機器未接続 / 残り 0時間 59分 59秒"},
        {"D:\\rec\\news.avi", CapturingStatus, {30, 0, 1, 596523, 14, 7},
         "Velmor Osprin Recorder / news.avi 録画中 30時間 0分 1秒 / 残り 596523時間 14分 7秒"},
        {"D:\\rec\\news.avi", RecordingEndedStatus, {}, "Velmor Osprin Recorder / news.avi 録画終了"},
        {"D:\\rec\\news.avi", RecordingAbortedStatus, {}, "Velmor Osprin Recorder / news.avi 録画中止"},
        {"D:\\録画\\表.avi", CountdownStatus, {-1, 0, 0}, "Velmor Osprin Recorder / 表.avi 開始まで -1時間 0分 0秒"},
        {"C:clip", "%ld %ld %ld %ld %ld %ld %ld %ld", {1, 2, 3, 4, 5, 6, 7, -2147483647L - 1},
         "Velmor Osprin Recorder / clip 1 2 3 4 5 6 7 -2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        SetTemplate(c.templ);
        // Arguments a case leaves out are passed as 0; its format has no place for them and
        // ignores them.
        long a[8] = {};
        for (size_t i = 0; i < c.args.size(); ++i) a[i] = c.args[i];
        ui.titles.clear();
        ShowStatus(&port, c.format, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
        EXPECT_STREQ(c.expected, StatusText);
        EXPECT_EQ(c.expected, Read());
        EXPECT_EQ(std::vector<std::string>{c.expected}, ui.titles);
    }
}

// The longest path is "D:" and 257 characters, 259 in all.
TEST_F(StatusLine, LongestTemplateAndCaptureStatusFitWhole) {
    std::string name(257, 'n');
    SetTemplate(("D:" + name).c_str());
    // A length of 65535 minutes is 1092 hours 15 minutes.
    ShowStatus(&port, CapturingStatus, 1092, 14, 59, 1092, 14, 59);
    std::string expected = "Velmor Osprin Recorder / " + name + " 録画中 1092時間 14分 59秒 / 残り 1092時間 14分 59秒";
    ASSERT_LT(expected.size(), StatusTextSize);
    EXPECT_EQ(expected, Read());
}

TEST_F(StatusLine, StaysBoundedWhateverItIsGiven) {
    // A template without its terminator, and a status far over the line's size.
    memset(CurrentReservation.FileName, 'n', sizeof CurrentReservation.FileName);
    // 200 characters of two bytes each, 400 bytes, so the line has to be cut somewhere inside
    // them.
    std::string status;
    for (int i = 0; i < 200; ++i) status += "表";
    ShowStatus(&port, status.c_str());
    std::string line = Read();
    ASSERT_LT(line.size(), StatusTextSize);
    // Allowing one byte less than the line has makes TextPrefixLength drop the last character
    // whole. That shortens the line by 2 only if it ends on a complete two-byte character.
    EXPECT_EQ(line.size(), TextPrefixLength(line.c_str(), line.size(), line.size() - 1) + 2);  // ends on a whole 表
    EXPECT_EQ(line, ui.titles.at(0));
}

TEST_F(StatusLine, HiddenWindowGetsEveryLineAsTrayTip) {
    SetTemplate("D:\\rec\\news.avi");
    ShowStatus(&port, CountdownStatus, 0, 0, 2);  // visible: the tray is not touched
    ui.visible = FALSE;
    ShowStatus(&port, CountdownStatus, 0, 0, 1);
    ShowStatus(&port, CapturingStatus, 0, 0, 0, 1, 0, 0);  // longer than a tip; cutting is the tray's job
    ui.visible = TRUE;
    ShowStatus(&port, RecordingEndedStatus);
    ASSERT_EQ(4u, ui.titles.size());
    // Exactly the two lines shown while the window was hidden, in order and uncut.
    EXPECT_EQ((std::vector<std::string>{ui.titles[1], ui.titles[2]}), ui.tips);
}

// A warning keeps its place in the title, but leads the tip (of which the
// tray shows 63 bytes) ahead of the file, without the program's name; the
// next plain line is its own tip again.
TEST_F(StatusLine, WarningLeadsTheTipAndFollowsTheFileInTheTitle) {
    const char warning[] = "空き容量不足 (空き 59分 / 必要 60分)";
    SetTemplate("D:\\録画\\ニュース番組.avi");
    ui.visible = FALSE;
    ShowWarnedStatus(&port, warning, CountdownStatus, 0, 4, 59);
    const std::string title = "Velmor Osprin Recorder / ニュース番組.avi 空き容量不足 (空き 59分 / 必要 60分) 開始まで 0時間 4分 59秒";
    const std::string tip = "空き容量不足 (空き 59分 / 必要 60分) ニュース番組.avi 開始まで 0時間 4分 59秒";
    EXPECT_EQ(std::vector<std::string>{title}, ui.titles);
    EXPECT_EQ(std::vector<std::string>{tip}, ui.tips);
    EXPECT_EQ(title, Read());
    char read[StatusTextSize];
    ReadTrayTip(read, sizeof read);
    EXPECT_EQ(tip, read);

    // A plain status must also replace the stored tip, or the old warning would stay in the tray.
    ShowStatus(&port, CountdownStatus, 0, 4, 58);
    ReadTrayTip(read, sizeof read);
    EXPECT_EQ("Velmor Osprin Recorder / ニュース番組.avi 開始まで 0時間 4分 58秒", ui.tips.back());
    EXPECT_EQ(ui.tips.back(), read);

    // The longest template and warning still give bounded lines.
    SetTemplate(("D:" + std::string(257, 'n')).c_str());
    ShowWarnedStatus(&port, std::string(300, 'w').c_str(), CapturingStatus, 1092, 14, 59, 1092, 14, 59);
    ReadTrayTip(read, sizeof read);
    // The warning and a space take 301 bytes; the file name gets what is left before the
    // terminator and is cut there.
    EXPECT_EQ(std::string(300, 'w') + " " + std::string(StatusTextSize - 1 - 301, 'n'), read);
    EXPECT_EQ(StatusTextSize - 1, Read().size());
}

TEST_F(StatusLine, ReaderSeesOnlyWholeLines) {
    SetTemplate("D:\\rec\\news.avi");
    // Both texts have the same length, so a mixture of two writes shows as mixed letters.
    const std::string a(300, 'a'), b(300, 'b');
    const std::string prefix = "Velmor Osprin Recorder / news.avi ";
    // The port keeps no record of the 20000 lines. SetTrayTip may stay null because the window
    // always reports itself visible.
    UiPort quiet = {};
    quiet.SetTitle = [](void*, const char*) {};
    quiet.IsMainWindowVisible = [](void*) { return (BOOL)TRUE; };
    // Puts a valid line in place before the reader starts, so the first read cannot find older
    // text.
    ShowStatus(&quiet, a.c_str());

    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) ShowStatus(&quiet, (i % 2 ? a : b).c_str());
        done = true;
    });
    long torn = 0, reads = 0;
    while (!done) {
        std::string line = Read();
        ++reads;
        if (line != prefix + a && line != prefix + b) ++torn;
    }
    // The writer uses locals by reference, so it has to finish before they go out of scope.
    writer.join();
    EXPECT_EQ(0, torn) << "of " << reads << " reads";
}

}  // namespace
