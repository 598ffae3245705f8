// The program records against the capture simulator, found the way a user's
// installation is found (its App Paths entry), and its list shows how it went.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "recorder/history_file.h"
#include "settings/settings_store.h"

#include "tests/program/editor_support.h"
#include "tests/program/recording_fixture.h"

namespace {

class ProgramRecording : public RecordingProgramTest {
protected:
    std::string Recording(const char* name) const { return run.Dir.File(name); }
    // The program's history of its list, read as the window reads it: where
    // the program's own rule puts it (beside Tarvolin.ini, named for the
    // list's full path), one row of fields per readable line.
    std::vector<std::vector<std::string>> History(int32_t* unreadable = nullptr) {
        OverrideProgramFolder((run.Dir.Path() + "\\").c_str());
        char full[MAX_PATH], path[292];
        std::vector<std::vector<std::string>> rows;
        const bool named = GetFullPathNameA(run.ListPath().c_str(), sizeof full, full, nullptr) &&
                           MakeHistoryFilePath(full, path, sizeof path);
        OverrideProgramFolder(nullptr);
        EXPECT_TRUE(named);
        HistoryFile file;
        if (!named || !ReadHistoryFile(path, &file)) return rows;
        EXPECT_EQ(0, file.Missing) << path;
        for (int32_t i = 0; i < file.Count; ++i) {
            rows.emplace_back();
            for (int f = 0; f < HistoryFieldCount; ++f) rows.back().push_back(HistoryText(&file, i, f));
        }
        if (unreadable) *unreadable = file.Unreadable;
        FreeHistoryFile(&file);
        return rows;
    }
    HWND Simulator() {
        HWND sim = nullptr;
        WaitFor([&] { return (sim = FindWindowA(CaptureAppClass, nullptr)) != nullptr && IsWindowVisible(sim); }, 30000);
        return sim;
    }
};

// Started 50 s ago, one minute long: due inside its window at start-up. What
// it records is the time left; its first 50 s are lost, which the outcome
// (interrupted) and the log say.
TEST_F(ProgramRecording, DueAtStartIsRecordedAndTheRowShowsTheOutcome) {
    run.WriteList(Recording("rec.avi") + "|" + ListTimeFromNow(-50) + "|0|1|1|7\r\n");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    HWND sim = Simulator();
    ASSERT_NE(nullptr, sim) << "the program did not start the simulator";
    EXPECT_TRUE(WaitFor([&] { return Row(4) == "一回/録画中"; }, 30000)) << Row(4);
    // The camera-link box is cleared once CaptureApp has been started.
    HWND camLink = FindWindowExA(sim, nullptr, "ThunderRT6CheckBox", nullptr);
    ASSERT_NE(nullptr, camLink);
    EXPECT_TRUE(WaitFor([&] { return SendMessageA(camLink, BM_GETCHECK, 0, 0) == BST_UNCHECKED; }, 10000));

    EXPECT_TRUE(WaitFor([&] { return Row(4) == "一回/中断"; }, 60000)) << Row(4);
    EXPECT_TRUE(WaitFor([&] { return TempDir::Exists(Recording("rec_000.avi")); }, 10000));
    ASSERT_EQ(0, run.Exit());
    EXPECT_NE(std::string::npos, run.List().find("|0|1|16385|7\r\n")) << run.List();
    auto log = run.LogTexts();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("V-Osprin.exe起動", log.front());
    EXPECT_EQ(Recording("rec_000.avi") + " 録画終了", log.back());
    EXPECT_EQ(1, std::count_if(log.begin(), log.end(), [&](const std::string& line) {
                  return line.rfind(Recording("rec_000.avi") + " 録画開始が予定より", 0) == 0;
              }));
    // The history has its line: the file on disk with its bytes, the late
    // start counted as an interruption.
    int32_t unreadable = -1;
    const auto history = History(&unreadable);
    ASSERT_EQ(1u, history.size());
    EXPECT_EQ(0, unreadable);
    EXPECT_EQ(Recording("rec.avi"), history[0][HistoryTemplate]);
    EXPECT_EQ("一回", history[0][HistoryKind]);
    EXPECT_EQ("中断", history[0][HistoryOutcome]);
    EXPECT_EQ(Recording("rec_000.avi"), history[0][HistoryFiles]);
    EXPECT_EQ(std::to_string(TempDir::ReadAll(Recording("rec_000.avi")).size()), history[0][HistoryFileBytes]);
    EXPECT_EQ(history[0][HistoryFileBytes], history[0][HistoryTotalBytes]);
    EXPECT_EQ("1", history[0][HistoryInterruptions]);
}

// A reservation entered in the editor and added is recorded at its time: the
// file chosen with Browse, "現在時刻" making it due this minute; its row
// shows how it went.
TEST_F(ProgramRecording, ReservationAddedInTheEditorIsRecordedAtItsTime) {
    using namespace editor;
    run.WriteList("");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    ASSERT_TRUE(run.Open());
    HWND main = run.Main();
    // Well inside a minute, so that the minute does not turn over between
    // "現在時刻" and "追加" and some of it is left to record.
    ASSERT_TRUE(WaitFor([&] {
        SYSTEMTIME now;
        GetLocalTime(&now);
        return now.wSecond >= 1 && now.wSecond <= 40;
    }, 60000));
    ASSERT_TRUE(Click(main, Browse));
    HWND chooser = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (chooser = FindProcessWindow(run.Id(), "#32770", "録画ファイル名入力")) != nullptr; },
                        10000));
    ASSERT_EQ(TRUE, SendTo(GetDlgItem(chooser, 0x480), WM_SETTEXT, 0, (LPARAM)Recording("added.avi").c_str()));
    PostMessageA(chooser, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitFor([&] { return ControlText(main, FileName) == Recording("added.avi"); }, 10000));
    ASSERT_TRUE(Click(main, Now));
    ASSERT_TRUE(WaitFor([&] { return !ControlText(main, Minute).empty(); }, 5000));
    ASSERT_TRUE(Type(main, Lead, "0"));
    ASSERT_TRUE(Type(main, Length, "1"));
    ASSERT_TRUE(ChooseKind(main, 1));
    ASSERT_EQ("", PressAndTakeBox(run, Add, [&] { return ListRowCount(GetDlgItem(main, ListId)) == 1; }));
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(main); }, 5000));

    ASSERT_NE(nullptr, Simulator()) << "the added reservation did not start CaptureApp";
    EXPECT_TRUE(WaitFor([&] { return Row(4) == "一回/録画中"; }, 30000)) << Row(4);
    // Due at the start of this minute: begun more than 5 s after it, it has
    // lost its beginning, and says so in the log as in the row.
    EXPECT_TRUE(WaitFor([&] { return Row(4) == "一回/終了" || Row(4) == "一回/中断"; }, 90000)) << Row(4);
    const bool late = Row(4) == "一回/中断";
    EXPECT_TRUE(WaitFor([&] { return TempDir::Exists(Recording("added_000.avi")); }, 10000));
    ASSERT_EQ(0, run.Exit());
    EXPECT_NE(std::string::npos, run.List().find(late ? "|0|1|16385|" : "|0|1|8193|")) << run.List();
    auto log = run.LogTexts();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(Recording("added_000.avi") + " 録画終了", log.back());
    EXPECT_EQ(late ? 1 : 0, std::count_if(log.begin(), log.end(), [&](const std::string& line) {
                  return line.rfind(Recording("added_000.avi") + " 録画開始が予定より", 0) == 0;
              }));
}

// The program ended and started again: every reservation comes back with its
// outcome, the one recorded in the first run among them, and a second exit
// writes the same bytes.
TEST_F(ProgramRecording, RestartKeepsEveryReservationAndOutcome) {
    run.WriteList("C:\\tv\\stopped.avi|" + ListTime(2031, 1, 1, 0, 0) + "|0|30|4097|1\r\n" +
                  "C:\\tv\\weekly.avi|" + ListTime(2031, 1, 6, 21, 0) + "|60|45|16387|2\r\n" +
                  "C:\\tv\\missed.avi|" + ListTime(2020, 1, 1, 0, 0) + "|0|30|32769|3\r\n" +
                  "C:\\tv\\daily.avi|" + ListTime(2031, 1, 2, 6, 30) + "|0|30|8194|4\r\n" +
                  "C:\\tv\\off.avi|" + ListTime(2031, 1, 3, 0, 0) + "|0|30|0|5\r\n" +
                  Recording("rec.avi") + "|" + ListTimeFromNow(-50) + "|0|1|1|6\r\n");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    ASSERT_NE(nullptr, Simulator());
    HWND list = GetDlgItem(run.Main(), 1401);
    ASSERT_TRUE(WaitFor([&] { return ListCell(list, 5, 4) == "一回/中断"; }, 90000)) << ListCell(list, 5, 4);
    auto before = ListCells(list, 5);
    ASSERT_EQ(0, run.Exit());
    const std::string saved = run.List();
    EXPECT_NE(std::string::npos, saved.find("|0|1|16385|6\r\n")) << saved;

    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    list = GetDlgItem(run.Main(), 1401);
    ASSERT_TRUE(WaitFor([&] { return ListRowCount(list) == 6; }, 10000));
    EXPECT_EQ(before, ListCells(list, 5));
    ASSERT_EQ(0, run.Exit());
    EXPECT_EQ(saved, run.List());
}

// "終了" while recording: the stop is pressed and reported before the list
// is saved, so the list keeps the outcome.
TEST_F(ProgramRecording, ExitDuringARecordingSavesTheListAfterTheWindUp) {
    run.WriteList(Recording("rec.avi") + "|" + ListTimeFromNow(-5) + "|0|5|1|7\r\n");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    ASSERT_NE(nullptr, Simulator());
    ASSERT_TRUE(WaitFor([&] { return Row(4) == "一回/録画中"; }, 30000)) << Row(4);
    ASSERT_EQ(0, run.Exit());
    EXPECT_NE(std::string::npos, run.List().find("|0|5|4097|7\r\n")) << run.List();
    EXPECT_TRUE(TempDir::Exists(Recording("rec_000.avi")));
    EXPECT_FALSE(TempDir::Exists(Recording("rec_000")));
    auto log = run.LogTexts();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(0u, log.back().find(Recording("rec_000.avi"))) << log.back();
}

// "終了" while CaptureApp does not answer: the program does not wait for it,
// and the stop click it leaves in CaptureApp's queue ends the recording as
// soon as CaptureApp answers again, with the file fully named.
TEST_F(ProgramRecording, ExitWhileCaptureAppHangsEndsTheRecordingOnceItAnswers) {
    run.WriteList(Recording("rec.avi") + "|" + ListTimeFromNow(-5) + "|0|5|1|7\r\n");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    HWND sim = Simulator();
    ASSERT_NE(nullptr, sim);
    ASSERT_TRUE(WaitFor([&] { return Row(4) == "一回/録画中"; }, 30000)) << Row(4);
    ASSERT_GE(SimCommand(sim, SimCmdHang, "25000"), 0);
    const std::string silent = "V-Osprin.exeが応答しません";
    ASSERT_TRUE(WaitFor([&] {
        auto log = run.LogTexts();
        return std::find(log.begin(), log.end(), silent) != log.end();
    }, 15000)) << "the silence was not noticed";
    ASSERT_EQ(0, run.Exit(20000));
    EXPECT_NE(std::string::npos, run.List().find("|0|5|4097|7\r\n")) << run.List();
    auto log = run.LogTexts();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("V-Osprin.exeが応答しないまま終了します。停止ボタンを押しました (応答が戻ると録画が止まります)", log.back());

    // The hang ends: the stop it was left is taken, and the file named.
    EXPECT_TRUE(WaitFor([&] { return SimCommand(sim, SimCmdQuery, std::to_string(SimQueryRecordState), 1000) == 0; }, 40000))
        << "still recording once it answered";
    EXPECT_TRUE(WaitFor([&] { return TempDir::Exists(Recording("rec_000.avi")); }, 10000));
    EXPECT_FALSE(TempDir::Exists(Recording("rec_000")));
}

// The abort button, enabled while the reservation is due: the recording is
// stopped, its file gets its full name, and the row says so.
TEST_F(ProgramRecording, AbortStopsTheRecordingAndTheRowSaysSo) {
    run.WriteList(Recording("rec.avi") + "|" + ListTimeFromNow(-5) + "|0|5|1|7\r\n");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    ASSERT_NE(nullptr, Simulator());
    ASSERT_TRUE(WaitFor([&] { return Row(4) == "一回/録画中"; }, 30000)) << Row(4);
    HWND abort = GetDlgItem(run.Main(), 1007);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(abort) != FALSE; }, 5000));
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(abort, BM_CLICK, 0, 0, SMTO_NORMAL, 5000, &answer);
    EXPECT_TRUE(WaitFor([&] { return Row(4) == "一回/中止"; }, 30000)) << Row(4);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowEnabled(abort); }, 10000)) << "the abort button stayed enabled";
    EXPECT_TRUE(WaitFor([&] { return TempDir::Exists(Recording("rec_000.avi")); }, 10000));
    EXPECT_FALSE(TempDir::Exists(Recording("rec_000")));
    ASSERT_EQ(0, run.Exit());
    EXPECT_NE(std::string::npos, run.List().find("|0|5|4097|7\r\n")) << run.List();
}

// Header clicks while a recording runs: the outcome is written into the
// reservation wherever the sort has moved it, and the others keep theirs.
TEST_F(ProgramRecording, SortDuringARecordingKeepsTheOutcomeWithItsReservation) {
    run.WriteList("C:\\tv\\z.avi|" + ListTime(2031, 1, 1, 0, 0) + "|0|30|1|1\r\n" +
                  "C:\\tv\\m.avi|" + ListTime(2031, 1, 2, 0, 0) + "|0|30|8194|2\r\n" +
                  Recording("rec.avi") + "|" + ListTimeFromNow(-45) + "|0|1|1|3\r\n");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    ASSERT_NE(nullptr, Simulator());
    HWND list = GetDlgItem(run.Main(), 1401);
    ASSERT_TRUE(WaitFor([&] { return ListCell(list, 2, 4) == "一回/録画中"; }, 30000));
    for (int click = 0; click < 3; ++click) {
        ASSERT_TRUE(ClickListHeader(list, 0));
        Sleep(200);
    }
    // By name descending: the recording (its folder under "C:\\users"), z, m.
    auto rowOf = [&](const std::string& name) {
        for (int row = 0; row < ListRowCount(list); ++row)
            if (ListCell(list, row, 0) == name) return row;
        return -1;
    };
    ASSERT_TRUE(WaitFor([&] { return rowOf("C:\\tv\\z.avi") == 1; }, 5000));
    const int recorded = rowOf(Recording("rec.avi"));
    ASSERT_EQ(0, recorded);
    EXPECT_TRUE(WaitFor([&] { return ListCell(list, recorded, 4) == "一回/中断"; }, 60000))
        << ListCell(list, recorded, 4);
    EXPECT_EQ("一回", ListCell(list, rowOf("C:\\tv\\z.avi"), 4));
    EXPECT_EQ("毎日/終了", ListCell(list, rowOf("C:\\tv\\m.avi"), 4));
    ASSERT_EQ(0, run.Exit());
    EXPECT_NE(std::string::npos, run.List().find("|0|1|16385|3\r\n")) << run.List();
}

// A hand-written list that gives two reservations the same Id: the later
// one gets a new Id at the load (said once in the log), so the recording's
// outcome lands in its own row, and the other row and line stay as they were.
TEST_F(ProgramRecording, RepeatedIdInTheListKeepsEachOutcomeInItsOwnRow) {
    const std::string ahead = "C:\\tv\\ahead.avi|" + ListTime(2031, 1, 1, 0, 0) + "|0|30|1|7\r\n";
    const std::string due = Recording("rec.avi") + "|" + ListTimeFromNow(-50) + "|0|1|1|";
    run.WriteList(ahead + due + "7\r\n");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    ASSERT_NE(nullptr, Simulator());
    HWND list = GetDlgItem(run.Main(), 1401);
    EXPECT_TRUE(WaitFor([&] { return ListCell(list, 1, 4) == "一回/録画中"; }, 30000)) << ListCell(list, 1, 4);
    EXPECT_TRUE(WaitFor([&] { return ListCell(list, 1, 4) == "一回/中断"; }, 60000)) << ListCell(list, 1, 4);
    EXPECT_EQ("一回", ListCell(list, 0, 4));
    EXPECT_TRUE(WaitFor([&] { return TempDir::Exists(Recording("rec_000.avi")); }, 10000));
    ASSERT_EQ(0, run.Exit());
    const std::string saved = run.List();
    EXPECT_EQ(0u, saved.find(ahead)) << saved;
    EXPECT_NE(std::string::npos, saved.find("|0|1|16385|8\r\n")) << saved;
    const auto log = run.LogTexts();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(run.ListPath() + " 同じIDの予約1件に新しいIDを付けました", log.front());
    int renumbered = 0, missed = 0;
    for (const std::string& text : log) {
        renumbered += text.find("同じIDの予約") != std::string::npos;
        missed += text.find(" 録画未遂 ") != std::string::npos;
    }
    EXPECT_EQ(1, renumbered);
    EXPECT_EQ(0, missed);
    EXPECT_EQ(Recording("rec_000.avi") + " 録画終了", log.back());
}

// Reservations that go by unrecorded are marked in their rows, and the log
// says why: one was over before the program started, and V-Osprin never
// started recording the other (its presses are never taken).
TEST_F(ProgramRecording, MissedReservationsAreLoggedWithTheirReason) {
    WriteSimConfig(config_, {{SimKeyBytesPerSecond, 20000}, {SimKeyRecordDelayMs, -1}});
    run.WriteList("C:\\tv\\old.avi|" + ListTime(2020, 1, 1, 21, 0) + "|0|30|1|1\r\n" +
                  Recording("rec.avi") + "|" + ListTimeFromNow(-30) + "|0|1|1|2\r\n");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    ASSERT_NE(nullptr, Simulator());
    HWND list = GetDlgItem(run.Main(), 1401);
    EXPECT_TRUE(WaitFor([&] { return ListCell(list, 0, 4) == "一回/未遂"; }, 10000)) << ListCell(list, 0, 4);
    // About 30 s of presses that never take, then the end.
    EXPECT_TRUE(WaitFor([&] { return ListCell(list, 1, 4) == "一回/未遂"; }, 90000)) << ListCell(list, 1, 4);
    ASSERT_EQ(0, run.Exit());
    EXPECT_NE(std::string::npos, run.List().find("|0|1|32769|2\r\n")) << run.List();
    std::vector<std::string> missed;
    for (const std::string& text : run.LogTexts())
        if (text.find(" 録画未遂 ") != std::string::npos) missed.push_back(text);
    ASSERT_EQ(2u, missed.size());
    EXPECT_EQ("C:\\tv\\old.avi 録画未遂 2020-01-01 21:00 予約時刻にTarvolinが起動していませんでした", missed[0]);
    EXPECT_EQ(0u, missed[1].find(Recording("rec.avi") + " 録画未遂 ")) << missed[1];
    EXPECT_NE(std::string::npos, missed[1].find(" V-Osprin.exeが録画を開始しませんでした")) << missed[1];
    const auto history = History();
    ASSERT_EQ(2u, history.size());
    EXPECT_EQ("C:\\tv\\old.avi", history[0][HistoryTemplate]);
    EXPECT_EQ("一回", history[0][HistoryKind]);
    EXPECT_EQ("2020-01-01 21:00:00", history[0][HistoryDueStart]);
    EXPECT_EQ("予約時刻にTarvolinが起動していませんでした", history[0][HistoryReason]);
    EXPECT_EQ("V-Osprin.exeが録画を開始しませんでした", history[1][HistoryReason]);
    for (const auto& row : history) {
        EXPECT_EQ("未遂", row[HistoryOutcome]);
        EXPECT_EQ("", row[HistoryFiles]);
    }
}

// Where the recordings go: a name Windows would change is not pressed for
// and is missed for that reason, and a missing folder is made, logged and
// recorded into. V-Osprin never shows its "cannot create" box, and nothing
// blames the device.
TEST_F(ProgramRecording, AMissingFolderIsMadeAndANameWindowsChangesIsMissedForIt) {
    run.WriteList(Recording("trail.avi.") + "|" + ListTimeFromNow(-50) + "|0|1|1|1\r\n" +
                  Recording("new\\sub\\rec.avi") + "|" + ListTimeFromNow(-40) + "|0|1|1|2\r\n");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    HWND list = GetDlgItem(run.Main(), 1401);
    EXPECT_TRUE(WaitFor([&] { return ListCell(list, 0, 4) == "一回/未遂"; }, 60000)) << ListCell(list, 0, 4);
    EXPECT_TRUE(WaitFor([&] { return ListCell(list, 1, 4) == "一回/中断"; }, 60000)) << ListCell(list, 1, 4);
    ASSERT_EQ(0, run.Exit());

    const std::string recorded = Recording("new\\sub\\rec_000.avi");
    EXPECT_FALSE(TempDir::ReadAll(recorded).empty());
    for (const std::string& name : run.Dir.Names()) EXPECT_EQ(std::string::npos, name.find("trail")) << name;
    const std::vector<std::string> log = run.LogTexts();
    auto has = [&](const std::string& text) { return std::count(log.begin(), log.end(), text); };
    auto with = [&](const std::string& part) {
        return std::count_if(log.begin(), log.end(),
                             [&](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    EXPECT_EQ(1, has(Recording("trail.avi.") + " 録画ファイル名の末尾に.か空白があります"));
    EXPECT_EQ(1, with(" 録画未遂 "));
    EXPECT_EQ(1, with(Recording("trail.avi.") + " 録画未遂 "));
    EXPECT_EQ(1, with(" 録画ファイル名がWindowsで使えない名前でした"));
    EXPECT_EQ(1, has(Recording("new\\sub") + " 録画フォルダを作成しました"));
    EXPECT_EQ(recorded + " 録画終了", log.back());
    EXPECT_EQ(0, with("メッセージ"));
    EXPECT_EQ(0, with("DV機器"));
}

}  // namespace
