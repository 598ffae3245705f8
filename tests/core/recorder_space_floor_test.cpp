// Keeping free space: with the option on, the oldest recordings the history
// lists with their bytes unchanged are deleted, oldest start first, on the
// output's disk, just enough to keep the floor until the recording ends;
// nothing else is ever touched, and running out of them is told once.
#include <string.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "recorder/dv_rate.h"
#include "recorder/history_file.h"
#include "recorder/output_naming.h"
#include "recorder/recorder_state.h"
#include "recorder/space_floor.h"
#include "recorder/user_notice.h"
#include "tests/core/recorder_test_fixture.h"

namespace {

const uint64_t GB = 1000000000ull;

FILETIME Day(WORD day, WORD hour, WORD minute = 0) { return LocalTime(2024, 5, day, hour, minute, 0); }

std::string HistoryTime(FILETIME time) {
    char text[24];
    FormatHistoryTime(Ticks(time), text, sizeof text);
    return text;
}

class SpaceFloor : public RecorderTest {
protected:
    SpaceFloor() {
        history = world.File("history.csv");
        CopyText(HistoryFilePath, sizeof HistoryFilePath, history.c_str());
        KeepFreeEnabled = 1;
        KeepFreeGB = 10;
        // A file of a few bytes stands for that many GB of recording.
        world.System.FreedPerByte = GB;
    }
    ~SpaceFloor() override {
        HistoryFilePath[0] = '\0';
        KeepFreeEnabled = 0;
        KeepFreeGB = KeepFreeGBDefault;
        PendingFileName[0] = RecordingFileName[0] = '\0';
    }

    // A recording on disk of onDisk bytes, and its line in the history,
    // begun at start, listing it with listed bytes ("" for none written).
    void Recording(const std::string& path, size_t onDisk, FILETIME start, const std::string& listed,
                   const char* outcome = "終了") {
        if (onDisk) TempDir::WriteAll(path, std::string(onDisk, 'x'));
        const std::string begun = HistoryTime(start), templ = Path("news.avi");
        const char* fields[HistoryFieldCount] = {templ.c_str(), "毎日", begun.c_str(), begun.c_str(),
                                                 begun.c_str(), begun.c_str(), outcome, "", path.c_str(),
                                                 listed.c_str(), "0", "0", "0", "0.0"};
        ASSERT_EQ(1, AppendHistoryRecord(history.c_str(), fields));
    }

    // CurrentReservation is an hour of templ due at due; the check made at now.
    int Check(FILETIME due, FILETIME now, const std::string& templ = "news.avi") {
        CurrentReservation = MakeRecord(Path(templ), due, 0, 60, Daily, 1);
        TickTime tick;
        FileTimeToSystemTime(&now, &tick.Local);
        tick.Now = Ticks(now);
        return KeepSpaceFloor(&world.Ports, &tick, Ticks(due));
    }

    std::vector<std::string> Lines(const char* word) const {
        std::vector<std::string> found;
        for (const std::string& text : world.LogTexts())
            if (text.find(word) != std::string::npos) found.push_back(text);
        return found;
    }

    std::string history;
};

// A week of daily hour-long recordings of 14 GB each with a 10 GB floor and
// 50 GB free at first: from the third day one recording is deleted before
// each, the oldest; the disk never goes below the floor; the user's own file
// beside them stays.
TEST_F(SpaceFloor, AWeekOfDailyRecordingsKeepsTheFloorDeletingTheOldestOneAtATime) {
    TempDir::WriteAll(Path("mine.avi"), std::string(14, 'u'));
    world.System.FreeBytes = 50 * GB;
    std::vector<std::string> made;
    for (WORD day = 1; day <= 7; ++day) {
        const size_t before = world.System.Deleted.size();
        Check(Day(day, 12), Day(day, 11, 55));
        EXPECT_EQ(day >= 3 ? 1u : 0u, world.System.Deleted.size() - before) << "day " << day;
        EXPECT_GE(world.System.FreeBytes, DvBytesForSeconds(3600) + 10 * GB) << "day " << day;
        made.push_back(Path("news_2024050" + std::to_string(day) + "-120000.avi"));
        world.System.FreeBytes -= 14 * GB;
        Recording(made.back(), 14, Day(day, 12), "14");
        EXPECT_GE(world.System.FreeBytes, 10 * GB) << "day " << day;
    }
    EXPECT_EQ(std::vector<std::string>(made.begin(), made.begin() + 5), world.System.Deleted);
    for (size_t i = 5; i < made.size(); ++i) EXPECT_TRUE(TempDir::Exists(made[i])) << made[i];
    EXPECT_EQ(std::string(14, 'u'), TempDir::ReadAll(Path("mine.avi")));
    EXPECT_TRUE(Lines("削除できる録画がありません").empty());

    // Each deletion is logged and added to the history, which reads back whole.
    const std::vector<std::string> logged = Lines("空き容量を保つため削除しました");
    ASSERT_EQ(5u, logged.size());
    EXPECT_EQ(made[0] + " 空き容量を保つため削除しました (録画 2024-05-01 12:00:00)", logged[0]);
    HistoryFile file = {};
    ASSERT_EQ(1, ReadHistoryFile(history.c_str(), &file));
    EXPECT_EQ(0, file.Unreadable);
    ASSERT_EQ(12, file.Count);
    std::vector<std::string> noted;
    for (int32_t e = 0; e < file.Count; ++e)
        if (std::string(HistoryText(&file, e, HistoryOutcome)) == "削除") {
            noted.push_back(HistoryText(&file, e, HistoryFiles));
            EXPECT_STREQ("14", HistoryText(&file, e, HistoryFileBytes));
            EXPECT_EQ(0u, file.Entries[e].TotalBytes);
        }
    FreeHistoryFile(&file);
    EXPECT_EQ(world.System.Deleted, noted);
}

// Oldest by the recorded start, not by the line's place; only a file's latest
// line counts (a name used again, or a deletion already noted); and only
// what is needed: with 20 GB short, two of 14 GB go.
TEST_F(SpaceFloor, OldestStartFirstByEachFilesLatestLineAndNoMoreThanNeeded) {
    Recording(Path("c.avi"), 14, Day(3, 12), "14");
    Recording(Path("a.avi"), 14, Day(1, 12), "14");
    Recording(Path("reused.avi"), 0, Day(1, 6), "14");  // its later line below is the one that counts
    Recording(Path("b.avi"), 14, Day(2, 12), "14");
    Recording(Path("gone.avi"), 0, Day(1, 1), "14");
    Recording(Path("gone.avi"), 0, Day(1, 1), "14", "削除");
    Recording(Path("reused.avi"), 14, Day(4, 12), "14");
    world.System.FreeBytes = DvBytesForSeconds(3600) + 10 * GB - 20 * GB;
    EXPECT_EQ(2, Check(Day(5, 12), Day(5, 11, 55)));
    EXPECT_EQ((std::vector<std::string>{Path("a.avi"), Path("b.avi")}), world.System.Deleted);
    EXPECT_EQ((std::vector<std::string>{Path("a.avi"), Path("b.avi")}), world.System.Asked);
    EXPECT_TRUE(TempDir::Exists(Path("c.avi")));
    EXPECT_TRUE(TempDir::Exists(Path("reused.avi")));
}

// Everything that must never be deleted, beside the one file that may be:
// with no end of space needed, only old.avi goes, and no other is even
// tried but the ones the history lists on this disk; then, with nothing
// left, that is said once for the occurrence and again for the next.
TEST_F(SpaceFloor, NothingButTheHistorysUnchangedUnheldRecordingsIsTouched) {
    const std::string held = Path("held.avi");
    const std::string otherDisk = std::string(1, Path("")[0] == 'Q' ? 'R' : 'Q') + ":\\rec\\other.avi";
    ASSERT_EQ(0, Add("next.avi", Day(2, 12), 0, 60, Once, 2));
    CopyText(PendingFileName, sizeof PendingFileName, Path("news_pending.avi").c_str());
    CopyText(RecordingFileName, sizeof RecordingFileName, Path("news_now.avi").c_str());
    TempDir::WriteAll(Path("mine.avi"), "user");
    const struct {
        std::string Path;
        size_t OnDisk;
        std::string Listed;
        bool Tried;
    } files[] = {
        {Path("old.avi"), 3, "3", true},
        {Path("edited.avi"), 4, "3", true},      // the user changed it
        {held, 3, "3", true},                     // another program has it open
        {Path("next.avi"), 3, "3", false},        // the next reservation's template
        {Path("NEWS.avi"), 3, "3", false},        // the current one's, in other case
        {Path("news_pending.avi"), 3, "3", false},
        {Path("news_now.avi"), 3, "3", false},
        {Path("news_now"), 3, "3", false},        // its short name
        {Path("nosize.avi"), 3, "", false},       // no bytes recorded
        {Path("*.avi"), 0, "3", false},
        {otherDisk, 0, "3", false},               // another disk
        {"rec\\relative.avi", 0, "3", false},
        {Path("sub\\..\\mine.avi"), 0, "4", false},
    };
    for (const auto& f : files) Recording(f.Path, f.OnDisk, Day(1, 1), f.Listed);
    world.System.InUse.push_back(held);
    world.System.FreeBytes = 0;

    EXPECT_EQ(1, Check(Day(1, 12), Day(1, 11, 55)));
    EXPECT_EQ(std::vector<std::string>{Path("old.avi")}, world.System.Deleted);
    std::vector<std::string> tried;
    for (const auto& f : files)
        if (f.Tried) tried.push_back(f.Path);
    EXPECT_EQ(tried, world.System.Asked);
    for (const auto& f : files)
        if (f.OnDisk && f.Path != Path("old.avi")) {
            EXPECT_EQ(f.OnDisk, TempDir::ReadAll(f.Path).size()) << f.Path;
        }
    EXPECT_EQ("user", TempDir::ReadAll(Path("mine.avi")));
    EXPECT_EQ(std::vector<std::string>{Path("old.avi") + " 空き容量を保つため削除しました (録画 2024-05-01 01:00:00)"},
              Lines("削除しました"));

    const std::string nothing = Path("news.avi") + " 空き容量を保つために削除できる録画がありません";
    EXPECT_EQ(std::vector<std::string>{nothing}, Lines("削除できる録画がありません"));
    ASSERT_EQ(1u, world.Ui.Notices.size());
    EXPECT_EQ(NoticeSpaceShort, world.Ui.Notices[0].Value);
    EXPECT_EQ("news.avi\n削除できる録画がありません", world.Ui.Notices[0].Text);

    // Looked at again a minute on in the recording, and later: not told again.
    Check(Day(1, 12), Day(1, 12, 1));
    Check(Day(1, 12), Day(1, 12, 30));
    EXPECT_EQ(1u, Lines("削除できる録画がありません").size());
    EXPECT_EQ(1u, world.Ui.Notices.size());
    EXPECT_EQ(1u, world.System.Deleted.size());
    // The next day's occurrence is told again.
    Check(Day(2, 12), Day(2, 11, 55));
    EXPECT_EQ(2u, Lines("削除できる録画がありません").size());
}

// Through the recorder: room is made at the launch lead, before the
// shortfall check (which then finds none), and again while recording as the
// disk fills, within a minute; the file being recorded is never tried.
TEST_F(SpaceFloor, TheRecorderMakesRoomAtTheLeadAndWhileRecording) {
    world.Ui.MainWindowVisible = FALSE;
    Recording(Path("first.avi"), 14, Day(1, 1), "14");
    Recording(Path("second.avi"), 14, Day(1, 2), "14");
    world.System.FreeBytes = DvBytesForSeconds(3600) + 10 * GB - 1;
    ASSERT_EQ(0, Add("news.avi", At(12, 0), 0, 60, Once));
    ASSERT_TRUE(world.RunUntil([&] { return !world.System.Deleted.empty(); }, 2000));
    EXPECT_EQ(std::vector<std::string>{Path("first.avi")}, world.System.Deleted);
    EXPECT_LT(Ticks(At(11, 55)) - 1, Ticks(world.Clock.Now()));
    EXPECT_EQ(Idle, CurrentRecorderState.load());
    ASSERT_TRUE(RunUntilState(Capturing, 2000));
    EXPECT_TRUE(Lines("空き容量不足").empty());

    const uint64_t filled = Ticks(world.Clock.Now());
    world.System.FreeBytes = 5 * GB;
    ASSERT_TRUE(world.RunUntil([&] { return world.System.Deleted.size() == 2; }, 2000));
    EXPECT_LE(Ticks(world.Clock.Now()), filled + 61 * TicksPerSecond);
    EXPECT_EQ(Path("second.avi"), world.System.Deleted[1]);
    for (const std::string& asked : world.System.Asked) EXPECT_NE(std::string(RecordingFileName), asked);
    world.RunTicks(200);
    EXPECT_EQ(1u, Lines("削除できる録画がありません").size());
    EXPECT_EQ(Capturing, CurrentRecorderState.load());
}

// Nothing to delete at the lead: besides its own line and notice, the
// countdown's shortfall warning counts only the space above the floor.
TEST_F(SpaceFloor, NothingLeftAtTheLeadLeadsTheCountdownWithTheSpaceAboveTheFloor) {
    world.Ui.MainWindowVisible = FALSE;
    Recording(Path("mine.avi"), 3, Day(1, 1), "4");  // changed since: not ours to delete
    world.System.FreeBytes = 59 * DvBytesPerMinute + 1000 + 10 * GB;
    ASSERT_EQ(0, Add("news.avi", At(12, 0), 0, 60, Once));
    ASSERT_TRUE(RunUntilState(Capturing, 2000));
    EXPECT_EQ(std::vector<std::string>{Path("news.avi") + " 空き容量を保つために削除できる録画がありません"},
              Lines("削除できる録画がありません"));
    EXPECT_EQ(std::vector<std::string>{Path("news.avi") + " 空き容量不足 (空き 59分 / 必要 60分)"}, Lines("空き容量不足"));
    bool warned = false;
    for (const std::string& title : world.Ui.Texts(UiSetTitle))
        warned |= title.find("空き容量不足 (空き 59分 / 必要 60分) 開始まで") != std::string::npos;
    EXPECT_TRUE(warned);
    EXPECT_EQ(3u, TempDir::ReadAll(Path("mine.avi")).size());
}

// Off (the default), or with room to spare to the byte, nothing is read
// or deleted: the recording counts from its due, or from now once under way.
TEST_F(SpaceFloor, OffOrWithRoomNothingIsTried) {
    Recording(Path("old.avi"), 3, Day(1, 1), "3");
    const struct {
        int32_t On;
        WORD Hour, Minute;
        uint64_t Free;
    } cases[] = {
        {0, 11, 55, 0},
        {1, 11, 55, DvBytesForSeconds(3600) + 10 * GB},
        {1, 12, 30, DvBytesForSeconds(1800) + 10 * GB},
    };
    for (const auto& c : cases) {
        ResetSpaceFloor();
        KeepFreeEnabled = c.On;
        world.System.FreeBytes = c.Free;
        EXPECT_EQ(0, Check(Day(1, 12), Day(1, c.Hour, c.Minute)));
        EXPECT_TRUE(world.System.Asked.empty()) << c.On << " " << c.Hour << ":" << c.Minute;
    }
    // One byte short: the file goes.
    ResetSpaceFloor();
    world.System.FreeBytes = DvBytesForSeconds(1800) + 10 * GB - 1;
    EXPECT_EQ(1, Check(Day(1, 12), Day(1, 12, 30)));
    EXPECT_TRUE(world.Ui.Notices.empty());
}

// The deletion itself, on real files: gone only when the bytes match.
TEST_F(SpaceFloor, DeleteRecordingFileDeletesOnlyAFileOfTheRecordedBytes) {
    TempDir::WriteAll(Path("same.avi"), "abc");
    TempDir::WriteAll(Path("other.avi"), "abcd");
    DWORD error = 0;
    ASSERT_EQ(TRUE, world.System.CreateFolder(Path("folder.avi").c_str(), &error));
    EXPECT_EQ(RecordingDeleted, DeleteRecordingFile(Path("same.avi").c_str(), 3));
    EXPECT_FALSE(TempDir::Exists(Path("same.avi")));
    EXPECT_EQ(RecordingChanged, DeleteRecordingFile(Path("other.avi").c_str(), 3));
    EXPECT_EQ("abcd", TempDir::ReadAll(Path("other.avi")));
    EXPECT_EQ(RecordingNotThere, DeleteRecordingFile(Path("missing.avi").c_str(), 3));
    EXPECT_EQ(RecordingNotThere, DeleteRecordingFile(Path("folder.avi").c_str(), 0));

    // Held open by another, even one that shares everything: left alone.
    TempDir::WriteAll(Path("held.avi"), "abc");
    HANDLE held = CreateFileA(Path("held.avi").c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_EQ(RecordingInUse, DeleteRecordingFile(Path("held.avi").c_str(), 3));
    CloseHandle(held);
    EXPECT_EQ("abc", TempDir::ReadAll(Path("held.avi")));
}

}  // namespace
