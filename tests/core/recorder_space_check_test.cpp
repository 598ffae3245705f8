// Will it fit: at the launch lead the output disk's free space is compared
// with the DV the recording will take (the drive panel's rate); a shortfall
// is logged once per occurrence and leads the countdown in the title and the
// tray tip until the recording starts, and never hides the recording's own
// status.
#include "recorder/dv_rate.h"
#include "recorder/space_check.h"
#include "tests/core/recorder_test_fixture.h"

namespace {

TEST(DvRate, MinutesInBytesAndBytesForSeconds) {
    const struct {
        uint64_t Bytes;
        int32_t Minutes;
    } minutes[] = {{0, 0},
                   {22741514200ull, 100},
                   {22741514199ull, 99},
                   {DvBytesPerMinute - 1, 0},
                   {~0ull, 0x7FFFFFFF}};
    for (const auto& c : minutes) EXPECT_EQ(c.Minutes, DvMinutesInBytes(c.Bytes)) << c.Bytes;

    const struct {
        uint64_t Seconds;
        uint64_t Bytes;
    } bytes[] = {{0, 0}, {1, 3790253}, {60, DvBytesPerMinute}, {3630, 60 * DvBytesPerMinute + 113707571}};
    for (const auto& c : bytes) EXPECT_EQ(c.Bytes, DvBytesForSeconds(c.Seconds)) << c.Seconds;
}

class RecorderSpaceCheck : public RecorderTest {
protected:
    RecorderSpaceCheck() { world.Ui.MainWindowVisible = FALSE; }

    std::vector<std::string> Warnings() const {
        std::vector<std::string> found;
        for (const std::string& text : world.LogTexts())
            if (text.find("空き容量不足") != std::string::npos) found.push_back(text);
        return found;
    }
    static bool Warns(const std::string& title) { return title.find("空き容量不足") != std::string::npos; }
};

// 12:00 for an hour, with 59 minutes and a bit free: nothing is asked before
// the lead; at the lead one line, and every countdown after it, in the title
// and in the tip, leads with the shortfall; the capture's status does not.
TEST_F(RecorderSpaceCheck, ShortfallIsLoggedOnceAndShownUntilTheRecordingStarts) {
    world.System.FreeBytes = 59 * DvBytesPerMinute + 1000;
    ASSERT_EQ(0, Add("news.avi", At(12, 0), 0, 60, Once));
    ASSERT_TRUE(world.RunUntil([&] { return world.CaptureApp.Launches > 0; }, 2000));
    EXPECT_GT(Last(Trace).At, Ticks(At(11, 55)));
    EXPECT_LT(Last(Trace, 1).At, Ticks(At(11, 55)) + 1);
    ASSERT_EQ(1u, Warnings().size());
    EXPECT_EQ(Path("news.avi") + " 空き容量不足 (空き 59分 / 必要 60分)", Warnings()[0]);
    EXPECT_EQ(std::vector<std::string>{Path("")}, world.System.FoldersAsked);
    EXPECT_EQ(Title("空き容量不足 (空き 59分 / 必要 60分) 開始まで 0時間 4分 59秒"), world.Ui.LastTitle());
    // The tip, of which the tray shows 63 bytes, begins with the warning.
    EXPECT_EQ("空き容量不足 (空き 59分 / 必要 60分) news.avi 開始まで 0時間 4分 59秒", Last(world.Ui.Texts(UiSetTrayTip)));

    ASSERT_TRUE(RunUntilState(Capturing, 2000));
    world.RunTicks(2);
    EXPECT_EQ(1u, Warnings().size());
    EXPECT_EQ(1u, world.System.FoldersAsked.size());
    // The countdowns from 11:50:00.0 to 11:55:00.0 do not warn, nor does
    // the lead tick's first (the check follows the launch); it is shown
    // again with the shortfall, and so is every countdown after it.
    int countdowns = 0;
    for (const std::string& title : world.Ui.Texts(UiSetTitle)) {
        const bool countdown = title.find("開始まで") != std::string::npos;
        EXPECT_EQ(countdown && countdowns >= 602, Warns(title)) << countdowns << ": " << title;
        countdowns += countdown;
    }
    EXPECT_GT(countdowns, 602 + 500);
    EXPECT_EQ(0u, world.Ui.LastTitle().find(Title("録画中 ")));
    EXPECT_EQ(world.Ui.LastTitle(), Last(world.Ui.Texts(UiSetTrayTip)));
}

// The figures: the lead is recorded too, a recording due already covers
// only the time left, and a disk whose space cannot be told says nothing.
struct FitCase {
    const char* Name;
    WORD Hour, Minute, LeadSeconds, LengthMinutes;
    uint64_t FreeBytes;
    BOOL Known;
    const char* Warning;  // the log text after the path, or null
};

class RecorderSpaceFit : public RecorderSpaceCheck, public ::testing::WithParamInterface<FitCase> {};

TEST_P(RecorderSpaceFit, ComparesWithWhatTheRecordingWillTake) {
    const FitCase& c = GetParam();
    world.System.FreeBytes = c.FreeBytes;
    world.System.FreeBytesKnown = c.Known;
    ASSERT_EQ(0, Add("news.avi", At(c.Hour, c.Minute), c.LeadSeconds, c.LengthMinutes, Once));
    world.RunTicks(1);
    // The first tick's last line, also when it found the reservation due.
    EXPECT_EQ(c.Warning != nullptr, Warns(world.Ui.LastTitle())) << world.Ui.LastTitle();
    world.RunTicks(1);
    if (c.Warning) {
        EXPECT_EQ(std::vector<std::string>{Path("news.avi") + " " + c.Warning}, Warnings());
    } else {
        EXPECT_TRUE(Warnings().empty()) << Warnings()[0];
    }
}

const uint64_t Lead90 = DvBytesForSeconds(90);  // a 30 s lead and a minute

INSTANTIATE_TEST_SUITE_P(
    Cases, RecorderSpaceFit,
    ::testing::Values(FitCase{"FitsExactly", 11, 52, 30, 1, Lead90, TRUE, nullptr},
                      FitCase{"OneByteShortOfTheLead", 11, 52, 30, 1, Lead90 - 1, TRUE,
                              "空き容量不足 (空き 1分 / 必要 2分)"},
                      FitCase{"NothingFree", 11, 52, 0, 90, 0, TRUE, "空き容量不足 (空き 0分 / 必要 90分)"},
                      // Due at 11:40, ending 11:55: five minutes are left to record.
                      FitCase{"DueAlreadyTakesWhatIsLeft", 11, 40, 0, 15, 5 * DvBytesPerMinute, TRUE, nullptr},
                      FitCase{"DueAlreadyShort", 11, 40, 0, 15, 5 * DvBytesPerMinute - 1, TRUE,
                              "空き容量不足 (空き 4分 / 必要 5分)"},
                      FitCase{"SpaceUnknown", 11, 52, 0, 60, 0, FALSE, nullptr}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.Name); });

// A folder whose disk cannot be told is asked again at its drive's root.
TEST_F(RecorderSpaceCheck, UnknownFolderIsAskedAtItsDrivesRoot) {
    world.System.FreeBytesKnown = FALSE;
    ASSERT_EQ(0, Add("news.avi", At(11, 52), 0, 1, Once));
    world.RunTicks(3);
    const std::string folder = Path("");
    ASSERT_GE(folder.size(), 2u);
    ASSERT_EQ(':', folder[1]);
    EXPECT_EQ((std::vector<std::string>{folder, folder.substr(0, 2) + "\\"}), world.System.FoldersAsked);
}

// Once per occurrence: each reservation is checked at its own lead; the
// same one again when its length is changed, and not when it stays.
TEST_F(RecorderSpaceCheck, EachOccurrenceIsCheckedAtItsLeadAndAgainWhenItsLengthChanges) {
    world.System.FreeBytes = 0;
    ASSERT_EQ(0, Add("news.avi", At(11, 52), 0, 1, Once, 1));
    ASSERT_EQ(1, Add("later.avi", At(11, 54), 0, 1, Once, 2));
    world.RunTicks(4);
    ASSERT_EQ(1u, Warnings().size());
    Reservation* records = (Reservation*)LockTable(&Reservations);
    SetRecordLength(&records[0], 2);
    UnlockTable(&Reservations);
    world.RunTicks(4);
    ASSERT_EQ(2u, Warnings().size());
    EXPECT_EQ(Path("news.avi") + " 空き容量不足 (空き 0分 / 必要 2分)", Warnings()[1]);

    ASSERT_TRUE(world.RunUntil([&] { return CurrentReservation.Id == 2; }, 2000));
    world.RunTicks(2);
    ASSERT_EQ(3u, Warnings().size());
    EXPECT_EQ(Path("later.avi") + " 空き容量不足 (空き 0分 / 必要 1分)", Warnings()[2]);
    EXPECT_EQ(3u, world.System.FoldersAsked.size());
    int warned = 0;
    for (const std::string& title : world.Ui.Texts(UiSetTitle))
        warned += title.find(Title("空き容量不足 (空き 0分 / 必要 1分) 開始まで", "later.avi")) == 0;
    EXPECT_GE(warned, 1);
}

}  // namespace
