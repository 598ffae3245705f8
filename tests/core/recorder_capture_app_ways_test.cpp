// The recorder against every way a CaptureApp may differ from our own while
// doing all that the recorder relies on: late renames, a failure's box after
// the recording ended, a loss that ends the recording, a partial loss of the
// status boxes, a name read only as recording begins, a stop that does not
// cancel a pending start, controls that come late. Each fault a recording
// meets must leave the same truth: the outcome written, CaptureApp not left
// recording, and a log that names only files on disk with data.
#include <functional>
#include <string>
#include <vector>

#include "tests/core/recorder_test_fixture.h"

namespace {

struct Way {
    const char* Name;
    std::function<void(CaptureModelConfig*)> Set;
};

struct Fault {
    const char* Name;
    std::function<void(CaptureModel*)> Inject;
    std::function<void(CaptureModel*)> Undo;  // 10 s later; may be null
    int32_t Result;
};

const Way Ways[] = {
    {"Strict", [](CaptureModelConfig*) {}},
    {"Kind", [](CaptureModelConfig* c) { UseKindModel(c); }},
    {"LateRename", [](CaptureModelConfig* c) { c->RenameDelayMs = 700; }},
    {"FailureBoxLate", [](CaptureModelConfig* c) { c->FailureBoxDelayMs = 800; }},
    {"LossEndsRecording", [](CaptureModelConfig* c) { c->LossEndsRecording = TRUE; }},
    {"OneStatusBoxEmpties", [](CaptureModelConfig* c) { c->LostStatusBoxes = 1u << 3; }},
    {"NameReadAtStart", [](CaptureModelConfig* c) {
         c->NameReadAtStart = TRUE;
         c->RecordDelayMs = 300;
     }},
    {"StopLeavesPendingStart", [](CaptureModelConfig* c) {
         c->StopCancelsPendingStart = FALSE;
         c->RecordDelayMs = 300;
     }},
    {"ControlsLate", [](CaptureModelConfig* c) { c->ControlsDelayMs = 1500; }},
};

const Fault Faults[] = {
    {"Box", [](CaptureModel* m) { ShowModelMessage(m, "ドロップフレーム"); }, nullptr, Interrupted},
    {"Failure", [](CaptureModel* m) { FailRecording(m, "書き込みエラー"); }, nullptr, Interrupted},
    {"SelfStop", [](CaptureModel* m) { StopRecordingBySelf(m); }, nullptr, Interrupted},
    {"DeviceAway", [](CaptureModel* m) { LoseDevice(m); }, [](CaptureModel* m) { RestoreDevice(m); }, Interrupted},
    {"DeviceGone", [](CaptureModel* m) { LoseDevice(m); }, nullptr, Interrupted},
    {"Vanish", [](CaptureModel* m) { VanishModel(m); }, nullptr, Interrupted},
    {"Abort", [](CaptureModel*) { AbortRequested = 1; }, nullptr, Stopped},
    {"None", [](CaptureModel*) {}, nullptr, Finished},
};

class RecorderCaptureAppWays : public RecorderTest,
                               public ::testing::WithParamInterface<std::tuple<size_t, size_t>> {};

TEST_P(RecorderCaptureAppWays, EveryFaultEndsInTheTruth) {
    const Way& way = Ways[std::get<0>(GetParam())];
    const Fault& fault = Faults[std::get<1>(GetParam())];
    way.Set(&world.Model.Config);
    ASSERT_EQ(0, Add("news.avi", At(11, 50, 10), 0, 2, Once));
    ASSERT_TRUE(RunUntilState(Capturing, 100)) << world.Ui.Describe();
    world.RunTicks(20);
    fault.Inject(&world.Model);
    if (fault.Undo) {
        world.RunTicks(20);
        fault.Undo(&world.Model);
    }
    ASSERT_TRUE(world.RunUntil([&] { return Result() != Recording && CurrentRecorderState == Idle; }, 1000))
        << world.Ui.Describe();
    world.RunTicks(4);  // late renames and boxes after the end have their say

    EXPECT_EQ(fault.Result, Result());
    EXPECT_NE(SimRecording, world.Model.RecordState) << "CaptureApp was left recording";
    EXPECT_NE(SimStartPending, world.Model.RecordState) << "CaptureApp was left starting";
    int starts = 0;
    for (const std::string& text : world.LogTexts())
        starts += text.find(" 録画開始") != std::string::npos || text.find(" 録画再開") != std::string::npos;
    std::vector<std::string> recordings;
    for (const std::string& name : world.Dir.Names())
        if (name != "Tarvolin.log") recordings.push_back(name);
    EXPECT_EQ((size_t)starts, recordings.size()) << "one file for every start the log claims";
    ExpectLogTellsTheTruth();
}

INSTANTIATE_TEST_SUITE_P(Cases, RecorderCaptureAppWays,
                         ::testing::Combine(::testing::Range<size_t>(0, sizeof Ways / sizeof Ways[0]),
                                            ::testing::Range<size_t>(0, sizeof Faults / sizeof Faults[0])),
                         [](const ::testing::TestParamInfo<std::tuple<size_t, size_t>>& info) {
                             return std::string(Ways[std::get<0>(info.param)].Name) + "_" +
                                    Faults[std::get<1>(info.param)].Name;
                         });

}  // namespace
