// Where the recording goes: a missing folder is made at the launch lead and
// again at the due, and an output that cannot be written (no drive, a folder
// that cannot be made, a name Windows would change) is said for what it is,
// once, and the reservation missed for it: no record press, no CaptureApp
// box, no device blamed.
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include "platform/native_hooks.h"
#endif

#include "recorder/miss_reason.h"
#include "recorder/output_place.h"
#include "recorder/user_notice.h"
#include "tests/core/recorder_test_fixture.h"

namespace {

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void RemoveEmptyFolder(const std::string& path) {
#ifdef _WIN32
    ASSERT_TRUE(RemoveDirectoryA(path.c_str())) << path;
#else
    ASSERT_EQ(0, rmdir(NativePath(path.c_str()).c_str())) << path;
#endif
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class RecorderOutputPlace : public RecorderTest {
protected:
    int LinesWith(const std::string& part) const {
        int n = 0;
        for (const std::string& text : world.LogTexts()) n += text.find(part) != std::string::npos;
        return n;
    }
    std::vector<std::string> NoticesOf(int32_t kind) const {
        std::vector<std::string> texts;
        for (const UiEffect& effect : world.Ui.Notices)
            if (effect.Value == kind) texts.push_back(effect.Text);
        return texts;
    }
    int TitlesStartingWith(const std::string& head) const {
        int n = 0;
        for (const std::string& title : world.Ui.Texts(UiSetTitle)) n += title.compare(0, head.size(), head) == 0;
        return n;
    }
};

// Two missing levels: both made at the lead, after the launch, and logged in
// one line; gone again by the due, they are made again before the press, and
// the recording lands in them.
TEST_F(RecorderOutputPlace, AMissingFolderIsMadeAtTheLeadAndAgainAtTheDue) {
    const std::string folder = Path("new\\sub");
    const std::string made = folder + " 録画フォルダを作成しました";
    ASSERT_EQ(0, Add("new\\sub\\news.avi", At(11, 56), 0, 1, Once));
    ASSERT_TRUE(world.RunUntil([&] { return world.CaptureApp.Launches > 0; }, 2000));
    EXPECT_TRUE(IsFolder(folder));
    EXPECT_EQ((std::vector<std::string>{Path("new"), folder}), world.System.FoldersCreated);
    EXPECT_EQ(1, Count(world.LogTexts(), made));

    world.RunTicks(10);
    EXPECT_EQ(2u, world.System.FoldersCreated.size());  // checked once at the lead
    RemoveEmptyFolder(folder);
    RemoveEmptyFolder(Path("new"));
    ASSERT_TRUE(RunThroughReport(2000));
    EXPECT_EQ(2, Count(world.LogTexts(), made));
    EXPECT_EQ(Finished, Result());
    EXPECT_FALSE(TempDir::ReadAll(Path("new\\sub\\news_000.avi")).empty());
    EXPECT_EQ(1, Count(world.LogTexts(), Path("new\\sub\\news_000.avi") + " 録画開始"));
    EXPECT_TRUE(NoticesOf(NoticeOutputUnusable).empty());
    EXPECT_EQ(0, LinesWith("DV機器"));
}

// The recording before lost its device and ended without it, which leaves
// CaptureApp known idle: the next one, with nowhere to go and the device
// back, is shown for its own fault and never as waiting for the device.
TEST_F(RecorderOutputPlace, AFaultAfterARecordingThatLostItsDeviceIsNotShownAsTheDevice) {
    ASSERT_EQ(0, Add("news.avi", At(11, 50), 0, 1, Once, 1));
    ASSERT_EQ(1, world.AddReservation(MakeRecord("Q:\\rec\\next.avi", At(11, 51, 30), 0, 1, Once, 2)));
    ASSERT_TRUE(RunUntilState(Capturing, 10));
    LoseDevice(&world.Model);
    ASSERT_TRUE(world.RunUntil([&] { return Result(0) == Interrupted; }, 2000));
    RestoreDevice(&world.Model);
    ASSERT_TRUE(world.RunUntil([&] { return Result(1) == Missed; }, 2000));
    EXPECT_EQ(0, TitlesStartingWith(TitlePrefix + std::string("next.avi DV機器未接続")));
    EXPECT_GT(TitlesStartingWith(TitlePrefix + std::string("next.avi 録画先ドライブなし 残り ")), 0);
    EXPECT_EQ(1, Count(world.LogTexts(), "Q:\\rec\\next.avi 録画未遂 2024-05-01 11:51 録画先のドライブが見つかりませんでした"));
}

struct UnusableCase {
    const char* Name;
    const char* Template;  // in the test's folder, unless it has a drive
    const char* InTheWay;  // a file made first, or null
    DWORD FolderError;     // what making a folder fails with; 0: it works
    const char* Reason;    // after the template in the log, after its file name in the notice; <dir>: the folder
    const char* Warning;
    const char* Missed;
};

class RecorderUnusableOutput : public RecorderOutputPlace, public ::testing::WithParamInterface<UnusableCase> {};

// 11:52 for a minute, its lead running from the first tick. The fault is
// logged and told once, however many ticks the due tries again; the countdown
// and the slot's status lead with it; nothing is pressed, so CaptureApp shows
// no box; and the miss gives it as the reason.
TEST_P(RecorderUnusableOutput, IsSaidOnceAndIsTheMissReason) {
    const UnusableCase& c = GetParam();
    if (c.InTheWay) TempDir::WriteAll(Path(c.InTheWay), "x");
    world.System.FolderError = c.FolderError;
    const std::string templ = c.Template[1] == ':' ? c.Template : Path(c.Template);
    const std::string name = PathFileName(templ.c_str());
    const std::string reason = Replaced(c.Reason, "<dir>", world.Dir.Path());
    ASSERT_EQ(0, world.AddReservation(MakeRecord(templ, At(11, 52), 0, 1, Once, 1)));

    ASSERT_TRUE(world.RunUntil([&] { return Result() == Missed; }, 2000)) << world.Ui.Describe();
    const std::vector<std::string> texts = world.LogTexts();
    EXPECT_EQ(1, Count(texts, templ + " " + reason));
    EXPECT_EQ(1, Count(texts, templ + " 録画未遂 2024-05-01 11:52 " + c.Missed));
    EXPECT_EQ(std::vector<std::string>{name + "\n" + reason}, NoticesOf(NoticeOutputUnusable));
    EXPECT_EQ(1u, NoticesOf(NoticeMissed).size());
    EXPECT_GT(TitlesStartingWith(TitlePrefix + name + " " + c.Warning + " 開始まで 0時間 1分 "), 0);
    EXPECT_GT(TitlesStartingWith(TitlePrefix + name + " " + c.Warning + " 残り 0時間 0分 "), 0);

    EXPECT_EQ(0, world.Model.RecordingsStarted);
    EXPECT_EQ(0, LinesWith("メッセージ"));
    EXPECT_EQ(0, LinesWith("DV機器"));
    EXPECT_EQ(0, TitlesStartingWith(TitlePrefix + name + " DV機器未接続"));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RecorderUnusableOutput,
    ::testing::Values(
        UnusableCase{"NoDrive", "Q:\\rec\\news.avi", nullptr, 0, "録画先のドライブ Q:\\ が見つかりません",
                     "録画先ドライブなし", "録画先のドライブが見つかりませんでした"},
        UnusableCase{"FileInTheWay", "rec\\news.avi", "rec", 0,
                     "録画フォルダ <dir>\\rec を作成できません (同じ名前のファイルがあります)", "録画フォルダ作成不可",
                     "録画フォルダを作成できませんでした"},
        UnusableCase{"FolderRefused", "rec\\sub\\news.avi", nullptr, ERROR_ACCESS_DENIED,
                     "録画フォルダ <dir>\\rec を作成できません (アクセスが拒否されました)", "録画フォルダ作成不可",
                     "録画フォルダを作成できませんでした"},
        UnusableCase{"TrailingDot", "news.avi.", nullptr, 0, "録画ファイル名の末尾に.か空白があります",
                     "録画ファイル名不正", "録画ファイル名がWindowsで使えない名前でした"},
        UnusableCase{"TrailingSpace", "news.avi ", nullptr, 0, "録画ファイル名の末尾に.か空白があります",
                     "録画ファイル名不正", "録画ファイル名がWindowsで使えない名前でした"},
        UnusableCase{"DeviceName", "nul.avi", nullptr, 0, "録画ファイル名がデバイス名です (CON, NUL, COM1など)",
                     "録画ファイル名不正", "録画ファイル名がWindowsで使えない名前でした"}),
    [](const ::testing::TestParamInfo<UnusableCase>& info) { return std::string(info.param.Name); });

}  // namespace
