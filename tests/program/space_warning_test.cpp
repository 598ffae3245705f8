// A recording that will not fit on its disk: the program says so at the
// launch lead, in the log, the title and the tray tip, before it starts.
#include <gtest/gtest.h>

#include "platform/text.h"
#include "recorder/status_line.h"
#include "tests/program/recording_fixture.h"

namespace {

class ProgramRecordingSpace : public RecordingProgramTest {
protected:
    // Waits for the tip to be the warning, the file name and the countdown
    // of the title (in that order), as much of it as 63 bytes hold whole;
    // both as last seen.
    bool WaitWarnedTip(std::string* title, std::string* tip) {
        return WaitFor([&] {
            *title = WindowText(run.Main());
            const size_t name = strlen(ProgramTitle) + 3;
            const size_t warning = title->find(SpaceWarningHead);
            const size_t status = title->find(") 開始まで ");
            if (warning == std::string::npos || status == std::string::npos || warning < name) return false;
            const std::string whole = title->substr(warning, status + 1 - warning) + " " +
                                      title->substr(name, warning - name) + title->substr(status + 2);
            auto tips = TarvolinRun::ProgramTips();
            *tip = tips.empty() ? "" : tips[0];
            const size_t kept = TextPrefixLength(whole.c_str(), whole.size(), 63);
            return *tip == whole.substr(0, kept);
        }, 10000);
    }
};

// Due in two minutes and 60000 minutes long (over 13 TB of DV): the lead has
// opened at start-up.
TEST_F(ProgramRecordingSpace, ShortfallLeadsTheTitleAndTheTipBeforeTheRecording) {
    const std::string file = run.Dir.File("rec.avi");
    run.WriteList(file + "|" + ListTimeFromNow(120) + "|0|60000|1|7\r\n");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    const std::string head = std::string(ProgramTitle) + " / rec.avi 空き容量不足 (空き ";
    std::string title, tip;
    ASSERT_TRUE(WaitFor([&] {
        title = WindowText(run.Main());
        return title.compare(0, head.size(), head) == 0;
    }, 30000)) << title;
    EXPECT_NE(std::string::npos, title.find("分 / 必要 60000分) 開始まで 0時間 ")) << title;
    ASSERT_TRUE(WaitWarnedTip(&title, &tip)) << title << " / " << tip;

    ASSERT_EQ(0, run.Exit());
    int lines = 0;
    for (const std::string& text : run.LogTexts()) {
        if (text.find("空き容量不足") == std::string::npos) continue;
        ++lines;
        EXPECT_EQ(0u, text.find(file + " 空き容量不足 (空き ")) << text;
        EXPECT_NE(std::string::npos, text.find("分 / 必要 60000分)")) << text;
    }
    EXPECT_EQ(1, lines);
    EXPECT_NE(std::string::npos, run.List().find("|0|60000|1|7\r\n")) << "no outcome before its time: " << run.List();
}

// Names of double-byte characters after a one-byte or no lead-in: whatever
// the free minutes' digits, in one of the two a character lies across the
// tip's 63rd and 64th bytes and is left out whole; in both the warning
// leads.
TEST_F(ProgramRecordingSpace, TipBeginsWithTheWarningAndIsCutOnACharacterBoundary) {
    std::string doubleBytes;
    for (int i = 0; i < 12; ++i) doubleBytes += "番組";
    size_t sizes[2] = {};
    for (int lead = 0; lead < 2; ++lead) {
        SCOPED_TRACE(lead);
        const std::string name = std::string(lead ? "x" : "") + doubleBytes + ".avi";
        run.WriteList(run.Dir.File(name) + "|" + ListTimeFromNow(120) + "|0|60000|1|7\r\n");
        ASSERT_TRUE(run.Start());
        ASSERT_TRUE(run.WaitInTray());
        std::string tip;
        ASSERT_TRUE(WaitFor([&] {
            auto tips = TarvolinRun::ProgramTips();
            tip = tips.empty() ? "" : tips[0];
            return tip.compare(0, strlen(SpaceWarningHead), SpaceWarningHead) == 0;
        }, 30000)) << tip;
        const size_t named = tip.find("分) ");
        ASSERT_NE(std::string::npos, named) << tip;
        const std::string shown = tip.substr(named + 4);
        EXPECT_EQ(name.substr(0, shown.size()), shown) << tip;
        EXPECT_EQ(shown.size(), TextPrefixLength(name.c_str(), name.size(), shown.size())) << "half a character";
        sizes[lead] = tip.size();
        ASSERT_EQ(0, run.Exit());
        sims_.EndNew();
    }
    EXPECT_EQ(125u, sizes[0] + sizes[1]) << sizes[0] << " and " << sizes[1];
}

}  // namespace
