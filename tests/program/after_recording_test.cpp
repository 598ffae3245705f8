// The program run after each recording, in the real program: set in the
// settings file, run with the file the recording wrote once it has ended,
// and the setting kept through the exit.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/program/recording_fixture.h"

namespace {

class ProgramAfterRecording : public RecordingProgramTest {
protected:
    void TearDown() override {
        RecordingProgramTest::TearDown();
        SetEnvironmentVariableA("ARGS_RECORDER_OUT", nullptr);
    }
};

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Started 50 s ago, one minute long: recorded for the ten seconds left. The
// program gets its one file once it is done, and logs its exit code.
TEST_F(ProgramAfterRecording, TheProgramGetsTheRecordedFileOnceTheRecordingHasEnded) {
    std::string recorder = std::string("Z:") + ARGS_RECORDER_PATH;
    std::replace(recorder.begin(), recorder.end(), '/', '\\');
    const std::string program = run.Dir.File("録画後 (1).exe");
    ASSERT_TRUE(CopyFileA(recorder.c_str(), program.c_str(), FALSE));
    const std::string out = run.Dir.File("out.txt");
    // Tarvolin inherits it, and hands it on to the program.
    ASSERT_TRUE(SetEnvironmentVariableA("ARGS_RECORDER_OUT", out.c_str()));
    run.WriteIni(IniText({{"Program", {{"Log", "Yes"}, {"Serial", "Yes"}, {"AfterRecording", program}}},
                          {"Window", {{"UncheckDVCam", "Yes"}}}}));
    const std::string recording = run.Dir.File("rec_000.avi");
    run.WriteList(run.Dir.File("rec.avi") + "|" + ListTimeFromNow(-50) + "|0|1|1|7\r\n");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    const std::string ended = program + " が終了しました (終了コード 7)";
    auto logged = [&](const std::string& text) {
        const std::vector<std::string> log = run.LogTexts();
        return std::find(log.begin(), log.end(), text) != log.end();
    };
    ASSERT_TRUE(WaitFor([&] { return logged(ended); }, 120000)) << "the program was not run to its end";
    EXPECT_EQ((std::vector<std::string>{"arg:" + recording, "count:1", "env:" + recording, "next:(none)"}),
              Split(TempDir::ReadAll(out)));
    EXPECT_TRUE(logged(program + " を起動しました (1個のファイル)"));
    // The recording's final line comes at the tick after its stop, which
    // may be after the program has started.
    EXPECT_TRUE(WaitFor([&] { return logged(recording + " 録画終了"); }, 10000));
    ASSERT_EQ(0, run.Exit());
    EXPECT_NE(std::string::npos, run.Ini().find("AfterRecording=" + program + "\r\n")) << run.Ini();
}

}  // namespace
