// Whole-program tests that record: the simulator registered as V-Osprin
// (its App Paths entry), its start-up file, the log and serial names on, and
// everything the test started ended afterwards.
#pragma once
#include <gtest/gtest.h>

#include "tests/program/program_fixture.h"

class RecordingProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveSimulator()) GTEST_SKIP() << "no simulator in this tree";
        ASSERT_TRUE(RegisterAppPath(SimulatorPath(3)));
        config_ = run.Dir.File("sim.ini");
        WriteSimConfig(config_, {{SimKeyBytesPerSecond, 20000}});
        UseSimConfig(config_);
        run.WriteIni(IniText({{"Program", {{"Log", "Yes"}, {"Serial", "Yes"}}}, {"Window", {{"UncheckDVCam", "Yes"}}}}));
    }
    void TearDown() override {
        if (run.Running()) run.Exit(60000);
        sims_.EndNew();
        RemoveAppPath();
        SetEnvironmentVariableA(SimConfigEnvVar, nullptr);
    }
    // The first row's cell.
    std::string Row(int column) { return ListCell(GetDlgItem(run.Main(), 1401), 0, column); }

    TarvolinRun run;
    SimulatorsOfTest sims_;
    std::string config_;
};
