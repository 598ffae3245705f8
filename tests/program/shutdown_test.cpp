// Windows asks the running program whether the session may end while it
// records: a shutdown or a log-off the user chose is refused and logged, once
// per query, and the recording goes on; a forced end is let through, and its
// WM_ENDSESSION runs the ordered exit, which winds the recording up and saves.
#include <gtest/gtest.h>

#include "tests/program/recording_fixture.h"

namespace {

class ProgramShutdown : public RecordingProgramTest {};

const char HeldPrefix[] = "Windowsの終了を保留しました (録画中です: rec.avi 残り ";
const char LogOffHeldPrefix[] = "ログオフを保留しました (録画中です: rec.avi 残り ";

TEST_F(ProgramShutdown, UsersEndIsRefusedDuringARecordingAndAForcedOneExitsInOrder) {
    run.WriteList(run.Dir.File("rec.avi") + "|" + ListTimeFromNow(-50) + "|0|5|1|7\r\n");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    ASSERT_TRUE(WaitFor([&] { return Row(4) == "一回/録画中"; }, 60000)) << Row(4);
    HWND main = run.Main();

    struct Query {
        LPARAM Flags;
        LRESULT Answer;
    };
    const Query queries[] = {{0, FALSE}, {(LPARAM)ENDSESSION_LOGOFF, FALSE}, {ENDSESSION_CLOSEAPP, TRUE},
                             {(LPARAM)ENDSESSION_CRITICAL, TRUE}};
    for (const Query& q : queries) {
        DWORD_PTR answer = 2;
        ASSERT_NE(0, SendMessageTimeoutA(main, WM_QUERYENDSESSION, 0, q.Flags, SMTO_NORMAL, 10000, &answer));
        EXPECT_EQ((DWORD_PTR)q.Answer, answer) << "flags " << std::hex << q.Flags;
    }
    Sleep(1000);
    EXPECT_TRUE(run.Running());
    EXPECT_EQ("一回/録画中", Row(4)) << "the refusal touched the recording";

    std::vector<std::string> held;
    for (const std::string& text : run.LogTexts())
        if (text.find("保留しました") != std::string::npos) held.push_back(text);
    ASSERT_EQ(2u, held.size());
    EXPECT_EQ(0u, held[0].find(HeldPrefix)) << held[0];
    EXPECT_EQ(0u, held[1].find(LogOffHeldPrefix)) << held[1];
    EXPECT_EQ("分)", held[1].substr(held[1].size() - 3)) << held[1];

    DWORD_PTR answer = 0;
    ASSERT_NE(0, SendMessageTimeoutA(main, WM_ENDSESSION, 1, (LPARAM)ENDSESSION_CRITICAL, SMTO_NORMAL, 60000, &answer));
    ASSERT_EQ(0, run.WaitExit(30000));
    EXPECT_NE(std::string::npos, run.List().find("|0|5|4097|7\r\n")) << run.List();
    EXPECT_TRUE(TempDir::Exists(run.Dir.File("rec_000.avi")));
}

}  // namespace
