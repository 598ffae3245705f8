// Keeping free space in the real program, on a real folder: with a floor no
// disk can keep, the one recording the history lists unchanged is deleted
// at the launch lead; the user's file and an edited recording beside it stay,
// and that nothing is left to delete is logged once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recorder/history_file.h"
#include "settings/settings_store.h"
#include "tests/program/recording_fixture.h"

namespace {

// Seeds the history that a run reads, by calling the program's own path and record functions
// inside the test process, so path and format cannot drift from the program's.
class ProgramKeepFree : public RecordingProgramTest {
protected:
    // Where the program keeps its list's history (its own rule).
    std::string HistoryPath() {
        // The history path depends on the program folder, which in this process would be the
        // test's own, so the run's folder stands in for it during the call.
        OverrideProgramFolder((run.Dir.Path() + "\\").c_str());
        char full[MAX_PATH], path[292];
        // GetFullPathNameA works on the text alone, so the list need not have been written yet.
        const bool named = GetFullPathNameA(run.ListPath().c_str(), sizeof full, full, nullptr) &&
                           MakeHistoryFilePath(full, path, sizeof path);
        // Put back before the check, so a failure cannot leave the override to later tests.
        OverrideProgramFolder(nullptr);
        EXPECT_TRUE(named);
        return named ? path : "";
    }
    // Appends one finished recording; bytes is the size as decimal text and fills two neighbouring
    // fields.
    void Listed(const std::string& history, const std::string& file, const char* bytes) {
        const char* fields[HistoryFieldCount] = {run.Dir.File("rec.avi").c_str(), "毎日", "2024-05-01 12:00:00",
                                                 "2024-05-01 13:00:00", "2024-05-01 12:00:00", "2024-05-01 13:00:00",
                                                 "終了", "", file.c_str(), bytes, bytes, "0", "0", "0.0"};
        ASSERT_EQ(1, AppendHistoryRecord(history.c_str(), fields));
    }
};

TEST_F(ProgramKeepFree, DeletesOnlyTheHistorysUnchangedRecordingAtTheLead) {
    run.WriteIni(IniText({{"Program", {{"Log", "Yes"}, {"Serial", "Yes"}, {"KeepFree", "Yes"}, {"KeepFreeGB", "100000"}}},
                          {"Window", {{"UncheckDVCam", "Yes"}}}}));
    const std::string old = run.Dir.File("rec_001.avi"), edited = run.Dir.File("rec_002.avi"),
                      mine = run.Dir.File("mine.avi");
    TempDir::WriteAll(old, "12345");
    TempDir::WriteAll(edited, "123456");
    TempDir::WriteAll(mine, "12345");
    const std::string history = HistoryPath();
    Listed(history, old, "5");
    // Listed with 5 bytes while the file holds 6, which is what makes it count as edited.
    Listed(history, edited, "5");
    // The start lies ahead, with a lead of 0 and a length of 1 minute.
    run.WriteList(run.Dir.File("rec.avi") + "|" + ListTimeFromNow(120) + "|0|1|1|7\r\n");

    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    ASSERT_TRUE(WaitFor([&] { return !TempDir::Exists(old); }, 30000));
    // Deleting the one candidate leaves the floor unmet, so this line must follow; waiting for it
    // keeps the exit from coming first.
    ASSERT_TRUE(WaitFor([&] {
        for (const std::string& text : run.LogTexts())
            if (text.find("削除できる録画がありません") != std::string::npos) return true;
        return false;
    }, 10000));
    ASSERT_EQ(0, run.Exit());

    EXPECT_EQ("123456", TempDir::ReadAll(edited));
    // Same size as the deleted file but in no history record, so size alone must not condemn a
    // file.
    EXPECT_EQ("12345", TempDir::ReadAll(mine));
    std::vector<std::string> deleted, nothing;
    for (const std::string& text : run.LogTexts()) {
        if (text.find("空き容量を保つため削除しました") != std::string::npos) deleted.push_back(text);
        if (text.find("削除できる録画がありません") != std::string::npos) nothing.push_back(text);
    }
    // Comparing whole vectors checks the text and that it was logged exactly once.
    EXPECT_EQ(std::vector<std::string>{old + " 空き容量を保つため削除しました (録画 2024-05-01 12:00:00)"}, deleted);
    EXPECT_EQ(std::vector<std::string>{run.Dir.File("rec.avi") + " 空き容量を保つために削除できる録画がありません"},
              nothing);

    HistoryFile file;
    ASSERT_EQ(1, ReadHistoryFile(history.c_str(), &file));
    EXPECT_EQ(0, file.Unreadable);
    // The two seeded records stay, and the deletion is appended as a third, at index 2.
    ASSERT_EQ(3, file.Count);
    EXPECT_STREQ("削除", HistoryText(&file, 2, HistoryOutcome));
    EXPECT_EQ(old, HistoryText(&file, 2, HistoryFiles));
    FreeHistoryFile(&file);
    EXPECT_NE(std::string::npos, TempDir::ReadAll(run.IniPath()).find("KeepFree=Yes\r\nKeepFreeGB=100000"));
}

}  // namespace
