// A recording that will not fit on its disk: the program says so at the
// launch lead, in the log, the title and the tray tip, before it starts.
#include <gtest/gtest.h>

#include "recorder/status_line.h"
#include "tests/program/recording_fixture.h"

namespace {

class ProgramRecordingSpace : public RecordingProgramTest {};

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
    ASSERT_TRUE(run.WaitTipOfTitle(&title, &tip)) << title << " / " << tip;
    EXPECT_EQ(0u, tip.find(std::string(ProgramTitle) + " / rec.avi 空き容量不足")) << tip;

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

}  // namespace
