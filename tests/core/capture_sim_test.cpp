#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "capturesim/capture_model.h"
#include "platform/win32.h"
#include "recorder/capture_app_state.h"
#include "tests/fakes/recorder_scenario.h"
#include "tests/fakes/sim_capture_app.h"
#include "tests/fakes/sim_clock.h"
#include "tests/support/temp_dir.h"

namespace {

// The model on its own, in a test folder, with time counted by the test.
class CaptureSim : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LaunchModel(&model, 0)); }
    void TearDown() override { VanishModel(&model); }

    // Names the file, clicks record and lets the click be handled at time at.
    void StartRecording(const std::string& name, uint64_t at = 0) {
        ASSERT_TRUE(ModelSetText(&model, SimFileNameBox, dir.File(name).c_str()));
        ASSERT_TRUE(PostModelClick(&model, SimRecordButton));
        AdvanceModel(&model, at);
    }
    size_t SizeOf(const std::string& name) const { return TempDir::ReadAll(dir.File(name)).size(); }

    TempDir dir;
    CaptureModel model;
};

// One launch in a folder of its own, for one row of a table.
struct OneRun {
    explicit OneRun(const CaptureModelConfig& config) {
        model.Config = config;
        EXPECT_TRUE(LaunchModel(&model, 0));
    }
    ~OneRun() { VanishModel(&model); }
    void Name(const char* file) { EXPECT_TRUE(ModelSetText(&model, SimFileNameBox, dir.File(file).c_str())); }
    void Click(SimControl control, uint64_t at) {
        EXPECT_TRUE(PostModelClick(&model, control));
        AdvanceModel(&model, at);
    }
    bool Recording() const { return !ModelControlEnabled(&model, SimRecordButton); }
    bool Has(const char* file) const { return TempDir::Exists(dir.File(file)); }
    size_t SizeOf(const char* file) const { return TempDir::ReadAll(dir.File(file)).size(); }

    TempDir dir;
    CaptureModel model;
};

CaptureModelConfig KindConfig() {
    CaptureModelConfig config;
    UseKindModel(&config);
    return config;
}

TEST(CaptureSimNames, ShortNameCutsAtTheLastDotOfTheFileName) {
    const struct {
        const char* path;
        const char* shortName;
    } cases[] = {
        {"D:\\rec\\news.avi", "D:\\rec\\news"},
        {"D:\\rec\\a.b.avi", "D:\\rec\\a.b"},
        {"D:\\rec\\end.", "D:\\rec\\end"},
        {"D:\\my.dir\\clip", "D:\\my.dir\\clip"},  // a folder's dot does not count
        {"C:clip.avi", "C:clip"},
        {"D:\\rec\\a.ソ", "D:\\rec\\a"},           // ソ ends in 0x5C: no separator
        {"D:\\rec.x\\表", "D:\\rec.x\\表"},
    };
    for (const auto& c : cases) {
        char out[64];
        int length = ShortRecordingName(c.path, out, sizeof out);
        EXPECT_EQ(std::string(c.shortName), out) << c.path;
        EXPECT_EQ((int)strlen(c.shortName), length) << c.path;
    }
    char small[5];
    EXPECT_EQ(4, ShortRecordingName("D:\\rec\\news.avi", small, sizeof small));
    EXPECT_STREQ("D:\\r", small);
}

// A hung model handles nothing until the hang ends: the stop waits in its
// queue, the file writes nothing meanwhile and then grows on from there.
TEST_F(CaptureSim, HangHoldsClicksAndWritingUntilItEnds) {
    model.Config.BytesPerSecond = 1000;
    StartRecording("news.avi", 0);
    AdvanceModel(&model, 2000);
    HangModel(&model, 3000, 5000);  // until 8000
    EXPECT_EQ(3000u, SizeOf("news"));  // written up to the hang's start
    EXPECT_TRUE(ModelHung(&model, 7999));
    EXPECT_FALSE(ModelHungLong(&model, 7999));  // never past the platform's five seconds
    ASSERT_TRUE(PostModelClick(&model, SimStopButton));
    AdvanceModel(&model, 7000);
    EXPECT_FALSE(ModelControlEnabled(&model, SimRecordButton));
    EXPECT_EQ(3000u, SizeOf("news"));
    AdvanceModel(&model, 8000);  // the stop is handled as the hang ends
    EXPECT_TRUE(ModelControlEnabled(&model, SimRecordButton));
    EXPECT_EQ(3000u, SizeOf("news.avi"));
    EXPECT_FALSE(ModelHung(&model, 8000));

    StartRecording("next.avi", 9000);
    HangModel(&model, 9000, 7000);
    EXPECT_FALSE(ModelHungLong(&model, 14000));
    EXPECT_TRUE(ModelHungLong(&model, 14001));
    AdvanceModel(&model, 17000);
    EXPECT_EQ(2000u, SizeOf("next"));  // a second before the hang and one after it, none for the hang
}

TEST_F(CaptureSim, RecordsUnderTheShortNameAndGrowsWithTime) {
    model.Config.BytesPerSecond = 4000;
    ASSERT_TRUE(ModelSetText(&model, SimFileNameBox, dir.File("news.avi").c_str()));
    ASSERT_TRUE(PostModelClick(&model, SimRecordButton));
    // Posted: nothing happens until the model next runs.
    EXPECT_TRUE(ModelControlEnabled(&model, SimRecordButton));
    EXPECT_FALSE(TempDir::Exists(dir.File("news")));

    AdvanceModel(&model, 1000);  // handled at the start of the span
    EXPECT_FALSE(ModelControlEnabled(&model, SimRecordButton));
    EXPECT_EQ(4000u, SizeOf("news"));
    EXPECT_FALSE(TempDir::Exists(dir.File("news.avi")));
    AdvanceModel(&model, 1500);
    EXPECT_EQ(6000u, SizeOf("news"));
    AdvanceModel(&model, 3750);
    EXPECT_EQ(15000u, SizeOf("news"));

    // The recorder's size watch reads it while it is being written.
    HANDLE watch = CreateFileA(dir.File("news").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, watch);
    EXPECT_EQ(15000u, GetFileSize(watch, nullptr));
    CloseHandle(watch);
}

// However the recording ends, the button comes back and growth stops; only a
// vanished CaptureApp leaves the file under its short name.
TEST_F(CaptureSim, EndOfARecordingNamesTheFileUnlessCaptureAppVanished) {
    enum Ending { StopClick, BySelf, Vanish, Failure };
    const struct {
        Ending how;
        const char* present;
        const char* absent;
    } cases[] = {
        {StopClick, "take.avi", "take"},
        {BySelf, "take.avi", "take"},
        {Vanish, "take", "take.avi"},
        {Failure, "take.avi", "take"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        TempDir folder;
        CaptureModel sim;
        ASSERT_TRUE(LaunchModel(&sim, 0));
        ASSERT_TRUE(ModelSetText(&sim, SimFileNameBox, folder.File("take.avi").c_str()));
        PostModelClick(&sim, SimRecordButton);
        AdvanceModel(&sim, 0);
        AdvanceModel(&sim, 2000);
        if (c.how == StopClick) {
            PostModelClick(&sim, SimStopButton);
            AdvanceModel(&sim, 3000);  // handled at 2000
        } else if (c.how == BySelf) {
            StopRecordingBySelf(&sim);
        } else if (c.how == Failure) {
            ASSERT_TRUE(FailRecording(&sim, "書き込みエラー"));
            HWND box = ModelFrontBox(&sim);
            ASSERT_NE(nullptr, box);
            EXPECT_TRUE(CloseModelBox(&sim, box));
        } else {
            VanishModel(&sim);
        }
        AdvanceModel(&sim, 9000);
        EXPECT_EQ(2000u, TempDir::ReadAll(folder.File(c.present)).size());
        EXPECT_FALSE(TempDir::Exists(folder.File(c.absent)));
        if (c.how != Vanish) {
            EXPECT_TRUE(ModelControlEnabled(&sim, SimRecordButton));
            EXPECT_EQ(1, sim.RecordingsStopped);
        }
        VanishModel(&sim);
    }
}

TEST_F(CaptureSim, ARecordClickStartsAfterTheConfiguredDelayOrNever) {
    const struct {
        int32_t delay;
        uint64_t probe;
        bool recording;
        size_t size;
    } cases[] = {
        {0, 0, true, 0},
        {3000, 2999, false, 0},
        {3000, 4000, true, 1000},
        {-1, 600000, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay);
        TempDir folder;
        CaptureModel sim;
        sim.Config.RecordDelayMs = c.delay;
        ASSERT_TRUE(LaunchModel(&sim, 0));
        ASSERT_TRUE(ModelSetText(&sim, SimFileNameBox, folder.File("late.avi").c_str()));
        PostModelClick(&sim, SimRecordButton);
        AdvanceModel(&sim, c.probe);
        EXPECT_EQ(c.recording, !ModelControlEnabled(&sim, SimRecordButton));
        EXPECT_EQ(c.recording, TempDir::Exists(folder.File("late")));
        if (c.recording) {
            EXPECT_EQ(c.size, TempDir::ReadAll(folder.File("late")).size());
        }
        VanishModel(&sim);
    }
}

TEST_F(CaptureSim, AFileThatCannotBeCreatedIsReportedInABox) {
    StartRecording("missing\\take.avi");
    EXPECT_TRUE(ModelControlEnabled(&model, SimRecordButton));
    const char* text = ModelBoxText(&model, ModelFrontBox(&model));
    ASSERT_NE(nullptr, text);
    EXPECT_NE(nullptr, strstr(text, "missing\\take"));
    // Nothing is recorded, and nothing made on its way.
    EXPECT_EQ(0, model.RecordingsStarted);
    EXPECT_TRUE(dir.Names().empty());
}

// A name ending in a dot or a space is written as Windows writes it, without
// them: a template "trail.avi." named "trail.avi._000." records into
// trail.avi._000, and after the stop that is all there is on disk.
TEST_F(CaptureSim, ANameEndingInADotOrASpaceIsWrittenWithoutThem) {
    const struct {
        const char* name;
        const char* recording;  // the short name, as written
    } cases[] = {{"trail.avi._000.", "trail.avi._000"}, {"trail.avi._000 ", "trail.avi"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        CaptureModel sim;
        ASSERT_TRUE(LaunchModel(&sim, 0));
        ASSERT_TRUE(ModelSetText(&sim, SimFileNameBox, folder.File(c.name).c_str()));
        PostModelClick(&sim, SimRecordButton);
        AdvanceModel(&sim, 0);
        AdvanceModel(&sim, 2000);
        EXPECT_EQ(std::vector<std::string>{c.recording}, folder.Names());
        PostModelClick(&sim, SimStopButton);
        AdvanceModel(&sim, 3000);
        EXPECT_TRUE(ModelControlEnabled(&sim, SimRecordButton));
        EXPECT_EQ(std::vector<std::string>{"trail.avi._000"}, folder.Names());
        EXPECT_EQ(2000u, TempDir::ReadAll(folder.File("trail.avi._000")).size());
        VanishModel(&sim);
    }
}

// A loss empties the status boxes of the mask, the others keep their text;
// the file stops growing, and either the recording runs on (to grow again in
// the same file when the device is back) or it ends as a stop.
TEST(CaptureSimDevice, LossEmptiesTheMaskedStatusBoxesAndEndsTheRecordingOnlyIfSet) {
    const struct {
        uint32_t mask;
        BOOL lossEnds;
    } cases[] = {{0xF, FALSE}, {0x4, FALSE}, {0x0, FALSE}, {0x9, TRUE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " ends " << c.lossEnds);
        CaptureModelConfig config;
        config.LostStatusBoxes = c.mask;
        config.LossEndsRecording = c.lossEnds;
        OneRun run(config);
        run.Name("live.avi");
        run.Click(SimRecordButton, 0);
        AdvanceModel(&run.model, 1000);

        LoseDevice(&run.model);
        for (int b = 0; b < 4; ++b) {
            char text[64];
            ModelGetText(&run.model, (SimControl)(SimStatusBox1 + b), text, sizeof text);
            EXPECT_EQ((c.mask & (1u << b)) != 0, text[0] == 0) << "status box " << b + 1;
        }
        AdvanceModel(&run.model, 5000);
        EXPECT_EQ(!c.lossEnds, run.Recording());
        EXPECT_EQ(1000u, run.SizeOf(c.lossEnds ? "live.avi" : "live"));

        RestoreDevice(&run.model);
        AdvanceModel(&run.model, 7000);
        if (c.lossEnds) {
            EXPECT_FALSE(run.Has("live"));
            EXPECT_EQ(1000u, run.SizeOf("live.avi"));
        } else {
            EXPECT_EQ(3000u, run.SizeOf("live"));  // a second before the loss, two after it
        }
    }
}

// Strict: a start without the device is a start all the same, the file
// empty until the device is back. Kind: the click, or the start falling due,
// does nothing.
TEST(CaptureSimDevice, ARecordingStartsWithoutTheDeviceUnlessKind) {
    const struct {
        const char* what;
        BOOL withoutDevice;
        int32_t delay;  // the device goes after the click, before the start falls due
    } cases[] = {
        {"click without it", TRUE, 0},
        {"start due without it", TRUE, 2000},
        {"click without it, kind", FALSE, 0},
        {"start due without it, kind", FALSE, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureModelConfig config = c.withoutDevice ? CaptureModelConfig() : KindConfig();
        config.RecordDelayMs = c.delay;
        OneRun run(config);
        run.Name("dark.avi");
        if (c.delay == 0) LoseDevice(&run.model);
        run.Click(SimRecordButton, 0);
        if (c.delay > 0) LoseDevice(&run.model);
        AdvanceModel(&run.model, 5000);
        EXPECT_EQ(c.withoutDevice != 0, run.Recording());
        EXPECT_EQ(c.withoutDevice != 0, run.Has("dark"));
        if (c.withoutDevice) {
            EXPECT_EQ(0u, run.SizeOf("dark"));
        }

        RestoreDevice(&run.model);
        AdvanceModel(&run.model, 6000);
        EXPECT_EQ(c.withoutDevice != 0, run.Has("dark"));
        if (c.withoutDevice) {
            EXPECT_EQ(1000u, run.SizeOf("dark"));  // from the device's return
        }
        EXPECT_EQ(c.withoutDevice ? 1 : 0, run.model.RecordingsStarted);
    }
}

TEST_F(CaptureSim, AVanishedLaunchLeavesNoWindowsBehind) {
    HWND main = ModelMainWindow(&model);
    HWND button = ModelControlHandle(&model, SimRecordButton);
    ASSERT_TRUE(ShowModelMessage(&model, "エラー"));
    HWND box = ModelFrontBox(&model);
    EXPECT_TRUE(ModelIsWindow(&model, main));
    EXPECT_TRUE(ModelIsWindow(&model, button));
    EXPECT_TRUE(ModelIsWindow(&model, box));

    VanishModel(&model);
    EXPECT_FALSE(ModelIsWindow(&model, main));
    EXPECT_FALSE(ModelIsWindow(&model, button));
    EXPECT_FALSE(ModelIsWindow(&model, box));
    EXPECT_EQ(nullptr, ModelFrontBox(&model));
    EXPECT_FALSE(PostModelClick(&model, SimRecordButton));

    ASSERT_TRUE(LaunchModel(&model, 100));
    HWND again = ModelMainWindow(&model);
    ASSERT_NE(nullptr, again);
    EXPECT_NE(main, again);
    EXPECT_FALSE(ModelIsWindow(&model, main));
    EXPECT_FALSE(ModelIsWindow(&model, button));
    EXPECT_EQ(-1, ModelControlOf(&model, button));
}

TEST_F(CaptureSim, MessageBoxesComeOneAtATime) {
    RecorderScenario world;
    SimCaptureApp& app = world.CaptureApp;
    CaptureModel& sim = world.Model;
    ASSERT_TRUE(LaunchModel(&sim, 0));
    EXPECT_EQ(nullptr, app.FindMessageBox());
    ASSERT_TRUE(ShowModelMessage(&sim, "テープがありません"));
    ASSERT_TRUE(ShowModelMessage(&sim, "second"));

    HWND first = app.FindMessageBox();
    ASSERT_NE(nullptr, first);
    char text[64];
    app.GetMessageBoxText(first, text, sizeof text);
    EXPECT_STREQ("テープがありません", text);
    app.GetMessageBoxText(first, text, 5);  // bytes, as GetWindowTextA cuts
    EXPECT_STREQ("テー", text);

    app.CloseMessageBox(first);
    EXPECT_FALSE(app.IsWindow(first));
    HWND second = app.FindMessageBox();
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);
    app.GetMessageBoxText(second, text, sizeof text);
    EXPECT_STREQ("second", text);
    app.CloseMessageBox(first);  // a stale handle closes nothing
    EXPECT_EQ(second, app.FindMessageBox());
    app.CloseMessageBox(second);
    EXPECT_EQ(nullptr, app.FindMessageBox());
    app.GetMessageBoxText(second, text, sizeof text);
    EXPECT_STREQ("", text);
    EXPECT_EQ(3, app.CloseRequests);

    VanishModel(&sim);
    EXPECT_FALSE(ShowModelMessage(&sim, "nobody shows this"));
}

// Strict: a failure is a stop at once (named, record enabled), its box
// following after the delay. Kind (-1): the box comes first, and the recording
// ends only as the box closes.
TEST(CaptureSimFailure, TheRecordingEndsAtOnceAndTheBoxFollowsUnlessKind) {
    for (int32_t delay : {0, 2000, -1}) {
        SCOPED_TRACE(delay);
        CaptureModelConfig config;
        config.FailureBoxDelayMs = delay;
        OneRun run(config);
        run.Name("fail.avi");
        run.Click(SimRecordButton, 0);
        AdvanceModel(&run.model, 1000);
        ASSERT_TRUE(FailRecording(&run.model, "書き込みエラー"));
        const bool endsAtOnce = delay >= 0;
        EXPECT_EQ(!endsAtOnce, run.Recording());
        EXPECT_EQ(endsAtOnce, run.Has("fail.avi"));
        EXPECT_EQ(delay <= 0, ModelFrontBox(&run.model) != nullptr);
        if (delay > 0) {
            AdvanceModel(&run.model, 1000 + delay - 1);
            EXPECT_EQ(nullptr, ModelFrontBox(&run.model));
            AdvanceModel(&run.model, 1000 + delay);
        }
        HWND box = ModelFrontBox(&run.model);
        ASSERT_NE(nullptr, box);
        EXPECT_STREQ("書き込みエラー", ModelBoxText(&run.model, box));
        EXPECT_TRUE(CloseModelBox(&run.model, box));
        EXPECT_FALSE(run.Recording());
        EXPECT_EQ(1000u, run.SizeOf("fail.avi"));
    }
    // A box still waiting does not show once the process has gone.
    CaptureModelConfig config;
    config.FailureBoxDelayMs = 2000;
    OneRun run(config);
    ASSERT_TRUE(FailRecording(&run.model, "late"));
    VanishModel(&run.model);
    ASSERT_TRUE(LaunchModel(&run.model, 100));
    AdvanceModel(&run.model, 5000);
    EXPECT_EQ(nullptr, ModelFrontBox(&run.model));
}

// The record button comes back at once however a recording ends normally;
// the full name comes after the rename delay, and never when the process
// goes first.
TEST(CaptureSimRename, TheFullNameComesAfterTheDelayAndNotAfterAVanish) {
    enum Ending { StopClick, BySelf, Failure, Loss, VanishBefore };
    for (Ending how : {StopClick, BySelf, Failure, Loss, VanishBefore}) {
        SCOPED_TRACE(how);
        CaptureModelConfig config;
        config.RenameDelayMs = 1500;
        config.LossEndsRecording = TRUE;
        OneRun run(config);
        run.Name("slow.avi");
        run.Click(SimRecordButton, 0);
        AdvanceModel(&run.model, 1000);
        if (how == StopClick || how == VanishBefore) run.Click(SimStopButton, 1000);
        if (how == BySelf) StopRecordingBySelf(&run.model);
        if (how == Failure) FailRecording(&run.model, "エラー");
        if (how == Loss) LoseDevice(&run.model);
        EXPECT_FALSE(run.Recording());
        AdvanceModel(&run.model, 2499);
        EXPECT_TRUE(run.Has("slow"));
        EXPECT_FALSE(run.Has("slow.avi"));
        EXPECT_FALSE(run.model.FileNamed);
        if (how == VanishBefore) VanishModel(&run.model);
        AdvanceModel(&run.model, 2500);
        EXPECT_EQ(how != VanishBefore, run.Has("slow.avi"));
        EXPECT_EQ(how == VanishBefore, run.Has("slow"));
        EXPECT_EQ(how != VanishBefore, run.model.FileNamed != 0);
        RestoreDevice(&run.model);
    }
}

// Each box takes its first BoxCloseIgnores SC_CLOSEs as heard and stays.
TEST(CaptureSimBoxes, ABoxIgnoresItsFirstCloseRequestsWhenSet) {
    for (int32_t ignores : {0, 1, 2}) {
        SCOPED_TRACE(ignores);
        RecorderScenario world;
        world.Model.Config.BoxCloseIgnores = ignores;
        ASSERT_TRUE(LaunchModel(&world.Model, 0));
        for (const char* text : {"一つ目", "二つ目"}) {
            ASSERT_TRUE(ShowModelMessage(&world.Model, text));
        }
        HWND first = world.CaptureApp.FindMessageBox();
        for (int32_t i = 0; i < ignores; ++i) {
            EXPECT_TRUE(CloseModelBox(&world.Model, first));
            EXPECT_EQ(first, ModelFrontBox(&world.Model));
        }
        EXPECT_TRUE(CloseModelBox(&world.Model, first));
        EXPECT_FALSE(ModelIsWindow(&world.Model, first));
        // The next box counts its own requests.
        HWND second = ModelFrontBox(&world.Model);
        ASSERT_NE(nullptr, second);
        for (int32_t i = 0; i < ignores; ++i) EXPECT_TRUE(CloseModelBox(&world.Model, second));
        EXPECT_EQ(second, ModelFrontBox(&world.Model));
        EXPECT_TRUE(CloseModelBox(&world.Model, second));
        EXPECT_EQ(nullptr, ModelFrontBox(&world.Model));
    }
}

// What a second record click, a stop click or a new name does to a start
// still pending (record delay 3000 ms, the first click at 0 naming a.avi,
// the second action at 1000 naming b.avi where it names one).
TEST(CaptureSimPendingStart, LaterClicksAndNamesBeforeTheStartFallsDue) {
    enum Action { RecordAgain, Stop, Rename };
    const struct {
        const char* what;
        Action action;
        BOOL retakes, stopCancels, nameAtStart;
        uint64_t startsAt;  // 0: never
        const char* file;   // the short name it records into
    } cases[] = {
        {"second click retakes the name", RecordAgain, TRUE, TRUE, FALSE, 4000, "b"},
        {"second click ignored, kind", RecordAgain, FALSE, TRUE, FALSE, 3000, "a"},
        {"stop cancels, kind", Stop, TRUE, TRUE, FALSE, 0, nullptr},
        {"stop ignored", Stop, TRUE, FALSE, FALSE, 3000, "a"},
        {"name read at start", Rename, TRUE, TRUE, TRUE, 3000, "b"},
        {"name read at the click, kind", Rename, TRUE, TRUE, FALSE, 3000, "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureModelConfig config;
        config.RecordDelayMs = 3000;
        config.PendingClickRetakesName = c.retakes;
        config.StopCancelsPendingStart = c.stopCancels;
        config.NameReadAtStart = c.nameAtStart;
        OneRun run(config);
        run.Name("a.avi");
        run.Click(SimRecordButton, 0);
        AdvanceModel(&run.model, 1000);
        if (c.action != Stop) run.Name("b.avi");
        if (c.action == RecordAgain) run.Click(SimRecordButton, 1000);
        if (c.action == Stop) run.Click(SimStopButton, 1000);
        const uint64_t probe = c.startsAt ? c.startsAt : 10000;
        AdvanceModel(&run.model, probe - 1);
        EXPECT_FALSE(run.Recording());
        EXPECT_FALSE(run.Has("a") || run.Has("b"));
        AdvanceModel(&run.model, probe);
        EXPECT_EQ(c.startsAt != 0, run.Recording());
        EXPECT_EQ(c.file && !strcmp(c.file, "a"), run.Has("a"));
        EXPECT_EQ(c.file && !strcmp(c.file, "b"), run.Has("b"));
    }
}

// Until the controls delay has passed, the main window is there but a
// search for visible controls finds none of them.
TEST(CaptureSimControls, ControlsBecomeVisibleAfterTheirDelay) {
    const struct {
        uint32_t startDelay, controlsDelay;
    } cases[] = {{0, 0}, {0, 2000}, {1000, 2000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startDelay << "+" << c.controlsDelay);
        RecorderScenario world;
        world.Model.Config.StartDelayMs = c.startDelay;
        world.Model.Config.ControlsDelayMs = c.controlsDelay;
        world.Model.Config.HiddenControls = 1u << SimStopButton;
        ASSERT_TRUE(LaunchModel(&world.Model, 0));
        const uint64_t visibleAt = c.startDelay + c.controlsDelay;
        AdvanceModel(&world.Model, c.startDelay);
        HWND main = ModelMainWindow(&world.Model);
        ASSERT_NE(nullptr, main);
        if (visibleAt > c.startDelay) {
            AdvanceModel(&world.Model, visibleAt - 1);
            EXPECT_EQ(nullptr, world.CaptureApp.FindControl(main, "ThunderRT6", 0));
        }
        AdvanceModel(&world.Model, visibleAt);
        EXPECT_EQ(ModelControlHandle(&world.Model, SimFileNameBox),
                  world.CaptureApp.FindControl(main, "ThunderRT6TextBox", 23));
        EXPECT_EQ(nullptr, world.CaptureApp.FindControl(main, "ThunderRT6CommandButton", 25));  // hidden still
    }
}

// The ids as the recorder knows them, written out independently of the
// model's own table.
struct LayoutCase {
    int32_t layout;
    int fileName, record, stop, camLink, status[4];
};

class CaptureSimLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(CaptureSimLayouts, ControlsCarryTheLayoutsIds) {
    const LayoutCase& c = GetParam();
    RecorderScenario world;
    world.Model.Config.Layout = c.layout;
    ASSERT_TRUE(LaunchModel(&world.Model, 0));
    SimCaptureApp& app = world.CaptureApp;
    HWND main = ModelMainWindow(&world.Model);
    const struct {
        SimControl control;
        const char* className;
        int id;
    } expected[] = {
        {SimFileNameBox, "ThunderRT6TextBox", c.fileName},
        {SimRecordButton, "ThunderRT6CommandButton", c.record},
        {SimStopButton, "ThunderRT6CommandButton", c.stop},
        {SimCamLinkCheckBox, "ThunderRT6CheckBox", c.camLink},
        {SimStatusBox1, "ThunderRT6TextBox", c.status[0]},
        {SimStatusBox2, "ThunderRT6TextBox", c.status[1]},
        {SimStatusBox3, "ThunderRT6TextBox", c.status[2]},
        {SimStatusBox4, "ThunderRT6TextBox", c.status[3]},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(ModelControlHandle(&world.Model, e.control), app.FindControl(main, e.className, e.id))
            << e.className << " " << e.id;
    }
    // The other layout's file-name box id names no text box here.
    EXPECT_EQ(nullptr, app.FindControl(main, "ThunderRT6TextBox", c.layout == 0 ? 23 : 22));
    EXPECT_EQ(nullptr, app.FindControl(main, "ThunderRT6FormDC", 0));  // the parent is never a candidate
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, CaptureSimLayouts,
                         ::testing::Values(LayoutCase{0, 22, 23, 24, 12, {15, 16, 17, 18}},
                                           LayoutCase{1, 23, 24, 25, 13, {16, 17, 18, 19}}));

TEST(CaptureSimControls, ClicksArePostedAndHiddenControlsAreNotFound) {
    RecorderScenario world;
    world.Model.Config.HiddenControls = 1u << SimStopButton;
    ASSERT_TRUE(LaunchModel(&world.Model, 0));
    SimCaptureApp& app = world.CaptureApp;
    HWND main = ModelMainWindow(&world.Model);
    HWND camLink = app.FindControl(main, "ThunderRT6CheckBox", 13);
    ASSERT_NE(nullptr, camLink);
    EXPECT_EQ(1, app.GetCheck(camLink));

    EXPECT_TRUE(app.ClickControl(main, "ThunderRT6CheckBox", "DVカム連動", 13, 1, 1));
    EXPECT_EQ(1, app.GetCheck(camLink));  // not yet handled
    world.Clock.Sleep(10);
    EXPECT_EQ(0, app.GetCheck(camLink));
    EXPECT_FALSE(app.ClickControl(main, "ThunderRT6CheckBox", "録画", 13, 1, 1));  // text does not match

    EXPECT_EQ(nullptr, app.FindControl(main, "ThunderRT6CommandButton", 25));
    EXPECT_FALSE(app.ClickControl(main, "ThunderRT6CommandButton", nullptr, 25, 1, 1));
    HideModelControl(&world.Model, SimStopButton, FALSE);
    EXPECT_TRUE(app.ClickControl(main, "ThunderRT6CommandButton", nullptr, 25, 1, 1));

    EXPECT_EQ(1, app.Clicks[SimCamLinkCheckBox]);
    EXPECT_EQ(1, app.Clicks[SimStopButton]);
    EXPECT_EQ(2, app.ClickMisses);
}

// Entering the output path: up to 1000 attempts 10 ms apart, as the real one.
TEST(CaptureSimFileName, RetriesUntilTheBoxHoldsThePath) {
    const struct {
        const char* what;
        int32_t refusals;
        bool hidden;
        int32_t layoutBelieved;
        BOOL result;
        int32_t attempts;
        uint64_t slept;
    } cases[] = {
        {"at once", 0, false, 1, TRUE, 1, 0},
        {"after five refusals", 5, false, 1, TRUE, 6, 50},
        {"on the last attempt", 999, false, 1, TRUE, 1000, 9990},
        {"one refusal too many", 1000, false, 1, FALSE, 1000, 9990},
        {"always refused", -1, false, 1, FALSE, 1000, 9990},
        {"no file-name box", 0, true, 1, FALSE, 0, 9990},
        {"the other layout", 0, false, 0, FALSE, 0, 9990},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecorderScenario world;
        world.Model.Config.FileNameRefusals = c.refusals;
        if (c.hidden) world.Model.Config.HiddenControls = 1u << SimFileNameBox;
        ASSERT_TRUE(LaunchModel(&world.Model, 0));
        CaptureAppWindow = ModelMainWindow(&world.Model);
        CaptureAppLayout = c.layoutBelieved;
        const std::string path = world.File("番組.avi");

        EXPECT_EQ(c.result, world.Ports.CaptureApp.SetCaptureFileName(world.Ports.CaptureApp.Context, path.c_str()));
        EXPECT_EQ(c.attempts, world.CaptureApp.SetTextAttempts);
        EXPECT_EQ(c.slept, world.Clock.SleptMs);
        char text[SimPathSize];
        ModelGetText(&world.Model, SimFileNameBox, text, sizeof text);
        EXPECT_EQ(c.result ? path : std::string(), text);
        ASSERT_EQ(1u, world.CaptureApp.TextsEntered.size());
        EXPECT_EQ(path, world.CaptureApp.TextsEntered[0]);
    }
}

// The launcher's wait: 100 ms steps, at most 300 searches, the advice box
// answered with No and logged, the layout from the file version.
TEST(CaptureSimLaunch, WaitsForTheMainWindowAndTakesTheLayoutFromTheVersion) {
    const struct {
        const char* what;
        uint32_t startDelay;
        int32_t versionMajor;
        int32_t launchFailures;
        bool found;
        int32_t layout;
        uint64_t elapsed;
    } cases[] = {
        {"version 3", 0, 3, 0, true, 1, 0},
        {"version 2", 0, 2, 0, true, 0, 0},
        {"no version information", 0, -1, 0, true, 1, 0},
        {"slow start", 2550, 2, 0, true, 0, 2600},
        {"window at the last search", 29900, 2, 0, true, 0, 29900},
        {"window too late", 29901, 2, 0, false, 1, 29900},
        {"launch fails", 0, 2, 1, false, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecorderScenario world;
        world.Model.Config.StartDelayMs = c.startDelay;
        world.Model.Config.FileVersionMajor = c.versionMajor;
        world.Model.Config.LaunchFailures = c.launchFailures;
        CaptureAppLayout = 7;

        HWND window = world.Ports.CaptureApp.LaunchCaptureApp(world.Ports.CaptureApp.Context, SimTitle, SimMainClass,
                                                              "V-Osprin.exe");
        EXPECT_EQ(c.found, window != nullptr);
        EXPECT_EQ(window, CaptureAppWindow);
        if (c.found) {
            EXPECT_EQ(ModelMainWindow(&world.Model), window);
            EXPECT_EQ(c.layout, world.Model.Layout);  // the controls carry the ids the recorder will use
        }
        EXPECT_EQ(c.layout, CaptureAppLayout);
        EXPECT_EQ(c.elapsed, world.Clock.ElapsedMs());
        EXPECT_EQ(1, world.CaptureApp.Launches);
        EXPECT_EQ("", world.LogBytes());
    }
}

TEST_F(CaptureSim, TheVersionAdviceHoldsBackTheMainWindowUntilAnswered) {
    // No lets the main window come at once; Yes runs the version check first,
    // whose box holds the main window back until it is closed too.
    for (int answer : {SimIdNo, SimIdYes}) {
        SCOPED_TRACE(answer == SimIdNo ? "No" : "Yes");
        VanishModel(&model);
        model.Config.VersionAdvice = TRUE;
        ASSERT_TRUE(LaunchModel(&model, 0));
        HWND advice = ModelFrontBox(&model);
        ASSERT_TRUE(ModelBoxIsAdvice(&model, advice));
        EXPECT_NE(nullptr, strstr(ModelBoxText(&model, advice), "最新バージョンチェックの実行をお勧めします"));
        EXPECT_FALSE(CloseModelBox(&model, advice));  // Yes/No only: SC_CLOSE does nothing
        EXPECT_FALSE(AnswerModelBox(&model, advice, SimIdOk));
        AdvanceModel(&model, 60000);
        EXPECT_EQ(nullptr, ModelMainWindow(&model));
        EXPECT_EQ(0, model.AdviceAnswer);

        EXPECT_TRUE(AnswerModelBox(&model, advice, answer));
        EXPECT_FALSE(ModelIsWindow(&model, advice));
        EXPECT_EQ(answer, model.AdviceAnswer);
        if (answer == SimIdYes) {
            HWND check = ModelFrontBox(&model);
            ASSERT_NE(nullptr, check);
            EXPECT_FALSE(ModelBoxIsAdvice(&model, check));
            EXPECT_STREQ(VersionCheckText, ModelBoxText(&model, check));
            AdvanceModel(&model, 120000);
            EXPECT_EQ(nullptr, ModelMainWindow(&model));
            EXPECT_TRUE(CloseModelBox(&model, check));
        }
        EXPECT_EQ(nullptr, ModelFrontBox(&model));
        EXPECT_NE(nullptr, ModelMainWindow(&model));
    }
}

// A full disk: the file takes no bytes while stalled, and nothing else shows
// it: the recording runs, the button stays disabled, the status boxes keep
// their text. Growth resumes from the end of the stall, nothing made up for,
// and a file created during the stall is there but empty.
TEST(CaptureSimStall, TheFileStopsGrowingWhileEverythingElseLooksNormal) {
    enum Step { Record, Stall, Unstall, Lose, Restore, Probe };
    struct At {
        uint64_t time;
        Step step;
        size_t size = 0;  // Probe: the short-named file's size
    };
    const struct {
        const char* what;
        std::vector<At> steps;
    } cases[] = {
        {"stalled while recording",
         {{0, Record}, {2000, Stall}, {2000, Probe, 2000}, {4500, Probe, 2000}, {5000, Unstall},
          {6000, Probe, 3000}}},
        {"started while stalled",
         {{0, Stall}, {1000, Record}, {1000, Probe, 0}, {3000, Probe, 0}, {4000, Unstall}, {5500, Probe, 1500}}},
        {"stall and device loss overlap",
         {{0, Record}, {1000, Stall}, {2000, Lose}, {3000, Unstall}, {3500, Probe, 1000}, {4000, Restore},
          {5000, Probe, 2000}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OneRun run{CaptureModelConfig()};
        run.Name("full.avi");
        for (const At& at : c.steps) {
            SCOPED_TRACE(at.time);
            AdvanceModel(&run.model, at.time);
            switch (at.step) {
            case Record: run.Click(SimRecordButton, at.time); break;
            case Stall: StallFile(&run.model, TRUE); break;
            case Unstall: StallFile(&run.model, FALSE); break;
            case Lose: LoseDevice(&run.model); break;
            case Restore: RestoreDevice(&run.model); break;
            case Probe:
                EXPECT_EQ(at.size, run.SizeOf("full"));
                EXPECT_EQ(SimRecording, run.model.RecordState);
                EXPECT_TRUE(run.Recording());
                for (int b = SimStatusBox1; b <= SimStatusBox4; ++b) {
                    char text[64];
                    EXPECT_EQ(run.model.DeviceConnected != 0, ModelGetText(&run.model, (SimControl)b, text, 64) > 0)
                        << "status box " << b;
                }
                break;
            }
        }
        run.Click(SimStopButton, c.steps.back().time);
        EXPECT_EQ(c.steps.back().size, run.SizeOf("full.avi"));
    }
}

// Slow answers through the native port: each send costs the clock its delay,
// and CaptureApp's one thread takes a posted click only after what was handed
// to it before, a later send only after the click.
TEST(CaptureSimSlowAnswers, SendsCostTheirDelayAndClicksQueueBehindThem) {
    RecorderScenario world;
    world.Model.Config.AnswerDelayMinMs = world.Model.Config.AnswerDelayMaxMs = 300;
    ASSERT_TRUE(LaunchModel(&world.Model, 0));
    SimCaptureApp& app = world.CaptureApp;
    HWND status = ModelControlHandle(&world.Model, SimStatusBox1);
    HWND camLink = ModelControlHandle(&world.Model, SimCamLinkCheckBox);
    HWND main = ModelMainWindow(&world.Model);
    char text[64];
    EXPECT_GT(app.GetControlText(status, text, sizeof text), 0);
    EXPECT_EQ(300u, world.Clock.ElapsedMs());
    ASSERT_TRUE(ModelSetText(&world.Model, SimFileNameBox, world.File("slow.avi").c_str()));

    // Posting costs the caller nothing; the click is taken a delay later.
    ASSERT_TRUE(app.ClickControl(main, "ThunderRT6CommandButton", nullptr, 24, 1, 1));
    EXPECT_EQ(300u, world.Clock.ElapsedMs());
    world.Clock.Advance(299);
    EXPECT_TRUE(ModelControlEnabled(&world.Model, SimRecordButton));
    world.Clock.Advance(1);
    EXPECT_FALSE(ModelControlEnabled(&world.Model, SimRecordButton));

    // Two clicks, then a read: the read waits for both.
    ASSERT_TRUE(app.ClickControl(main, "ThunderRT6CheckBox", nullptr, 13, 1, 1));   // taken at 900
    ASSERT_TRUE(app.ClickControl(main, "ThunderRT6CheckBox", nullptr, 13, 1, 1));   // at 1200
    ASSERT_TRUE(app.ClickControl(main, "ThunderRT6CheckBox", nullptr, 13, 1, 1));   // at 1500
    EXPECT_EQ(0, app.GetCheck(camLink));  // answered at 1800, after three toggles
    EXPECT_EQ(1800u, world.Clock.ElapsedMs());
    EXPECT_EQ(0, app.UnansweredSends);
}

// The delays are drawn in [min, max] from the seed, the same seed giving the
// same ones; no answer is ever slow enough to look hung, and one slower than
// the port's bound fails that send though CaptureApp is not hung.
TEST(CaptureSimSlowAnswers, DelaysStayWithinTheirBoundsAndFollowTheSeed) {
    auto costs = [](uint32_t min, uint32_t max, uint32_t seed, int sends) {
        RecorderScenario world;
        world.Model.Config.AnswerDelayMinMs = min;
        world.Model.Config.AnswerDelayMaxMs = max;
        world.Model.Config.AnswerDelaySeed = seed;
        EXPECT_TRUE(LaunchModel(&world.Model, 0));
        HWND main = ModelMainWindow(&world.Model);
        std::vector<uint64_t> spent;
        for (int i = 0; i < sends; ++i) {
            const uint64_t before = world.Clock.ElapsedMs();
            EXPECT_FALSE(ModelHungLong(&world.Model, before));
            world.CaptureApp.IsAnswering(main);
            spent.push_back(world.Clock.ElapsedMs() - before);
        }
        return spent;
    };
    const std::vector<uint64_t> first = costs(100, 400, 1, 200);
    uint64_t least = first[0], most = first[0];
    for (uint64_t cost : first) {
        EXPECT_GE(cost, 100u);
        EXPECT_LE(cost, 400u);
        least = std::min(least, cost);
        most = std::max(most, cost);
    }
    EXPECT_LT(least, 150u) << "drawn across the range";
    EXPECT_GT(most, 350u);
    EXPECT_EQ(first, costs(100, 400, 1, 200));
    EXPECT_NE(first, costs(100, 400, 2, 200));
    for (uint64_t cost : costs(0, 60000, 1, 100)) EXPECT_LE(cost, (uint64_t)SimAnswerDelayCapMs);

    // 3.5 s: the port gives up at its 3 s bound, and the thread is still busy.
    RecorderScenario world;
    world.Model.Config.AnswerDelayMinMs = world.Model.Config.AnswerDelayMaxMs = 3500;
    ASSERT_TRUE(LaunchModel(&world.Model, 0));
    EXPECT_FALSE(world.CaptureApp.IsAnswering(ModelMainWindow(&world.Model)));
    EXPECT_EQ(3000u, world.Clock.ElapsedMs());
    EXPECT_EQ(1, world.CaptureApp.UnansweredSends);
    EXPECT_FALSE(ModelHung(&world.Model, world.Clock.ElapsedMs()));
    EXPECT_EQ(3500u, world.Model.BusyUntil);
}

// A record press with a box: the box is there at once, the start waits for
// its close (however many requests that takes) and then for the record delay,
// recording into the name of the click, or of the start with NameReadAtStart.
// A stop meanwhile cancels the start, and the box's close then starts nothing.
TEST(CaptureSimRecordPressBox, TheStartWaitsForTheBoxToClose) {
    const struct {
        const char* what;
        int32_t delay;
        BOOL nameAtStart;
        int32_t closeIgnores;
        bool stopFirst;
        const char* file;  // the short name recorded into; null: none
    } cases[] = {
        {"no delay", 0, FALSE, 0, false, "a"},
        {"record delay after the close", 2000, FALSE, 0, false, "a"},
        {"name read at start", 0, TRUE, 0, false, "b"},
        {"box deaf to its first close", 0, FALSE, 1, false, "a"},
        {"stopped while the box is up", 0, FALSE, 0, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureModelConfig config;
        config.BoxesAtRecordPress = 1;
        config.RecordDelayMs = c.delay;
        config.NameReadAtStart = c.nameAtStart;
        config.BoxCloseIgnores = c.closeIgnores;
        OneRun run(config);
        run.Name("a.avi");
        run.Click(SimRecordButton, 0);
        HWND box = ModelFrontBox(&run.model);
        ASSERT_NE(nullptr, box);
        EXPECT_STREQ(CaptureModelConfig().RecordPressBoxText, ModelBoxText(&run.model, box));
        AdvanceModel(&run.model, 60000);
        EXPECT_FALSE(run.Recording());
        EXPECT_EQ(SimStartPending, run.model.RecordState);
        EXPECT_FALSE(run.Has("a"));

        run.Name("b.avi");
        if (c.stopFirst) run.Click(SimStopButton, 60000);
        for (int32_t i = 0; i <= c.closeIgnores; ++i) {
            EXPECT_EQ(box, ModelFrontBox(&run.model)) << "close " << i;
            EXPECT_FALSE(run.Recording());
            EXPECT_TRUE(CloseModelBox(&run.model, box));
        }
        EXPECT_EQ(nullptr, ModelFrontBox(&run.model));
        if (c.delay > 0) {
            AdvanceModel(&run.model, 60000 + c.delay - 1);
            EXPECT_FALSE(run.Recording());
        }
        AdvanceModel(&run.model, 60000 + c.delay);
        EXPECT_EQ(c.file != nullptr, run.Recording());
        EXPECT_EQ(c.file && !strcmp(c.file, "a"), run.Has("a"));
        EXPECT_EQ(c.file && !strcmp(c.file, "b"), run.Has("b"));

        // Only so many presses show a box: the next one starts as usual.
        run.Click(SimStopButton, 70000);
        run.Click(SimRecordButton, 70000);
        AdvanceModel(&run.model, 70000 + c.delay);
        EXPECT_EQ(nullptr, ModelFrontBox(&run.model));
        EXPECT_TRUE(run.Recording());
    }
}

// Flapping: lost at once, back after a period, lost again after another, to
// the end of the span, then connected for good; the file grows only while
// connected, and by the same bytes however the time is stepped.
TEST(CaptureSimDevice, AFlappingDeviceGoesAndComesBackUntilTheSpanEnds) {
    const struct {
        uint64_t time;
        bool connected;
    } states[] = {{0, false},    {999, false}, {1000, true}, {1999, true},  {2000, false},
                  {3000, true},  {4000, false}, {4499, false}, {4500, true}, {20000, true}};
    for (bool stepwise : {true, false}) {
        SCOPED_TRACE(stepwise ? "step by step" : "in one step");
        OneRun run{CaptureModelConfig()};
        run.Name("flap.avi");
        run.Click(SimRecordButton, 0);
        FlapDevice(&run.model, 1000, 4500);
        for (const auto& s : states) {
            if (!stepwise && s.time < 20000) continue;
            AdvanceModel(&run.model, s.time);
            EXPECT_EQ(s.connected, run.model.DeviceConnected != 0) << s.time;
            char text[64];
            EXPECT_EQ(s.connected, ModelGetText(&run.model, SimStatusBox1, text, sizeof text) > 0) << s.time;
        }
        EXPECT_FALSE(run.model.Flapping);
        EXPECT_TRUE(run.Recording());
        EXPECT_EQ(2000u + 15500u, run.SizeOf("flap"));  // [1000,2000) [3000,4000) [4500,20000)
    }
}

TEST(CaptureSimLaunch, AnswersTheVersionAdviceWithNoAndLogsIt) {
    RecorderScenario world(LocalFields(2024, 5, 1, 11, 54, 30, 250));
    world.Model.Config.VersionAdvice = TRUE;
    world.Model.Config.StartDelayMs = 50;

    HWND window = world.Ports.CaptureApp.LaunchCaptureApp(world.Ports.CaptureApp.Context, SimTitle, SimMainClass,
                                                          "V-Osprin.exe");
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(1, world.CaptureApp.AdviceAnswers);
    EXPECT_EQ(nullptr, ModelFrontBox(&world.Model));
    EXPECT_EQ(200u, world.Clock.ElapsedMs());  // one answer's wait, then one cycle's
    EXPECT_EQ("[2024-05-01 11:54:30] メッセージ / 新しいバージョンが公開されているかもしれません。  "
              "最新バージョンチェックの実行をお勧めします。  今すぐチェックしますか?\r\n",
              world.LogBytes());
}

}  // namespace

namespace {

// The scenario's ports drive the model through the clock, as the recorder
// will: a toy tick that launches, names, records and stops.
TEST(CaptureSimScenario, TicksDriveTheModelThroughThePortsWithinTheirBound) {
    RecorderScenario world;
    const RecorderPorts& ports = world.Ports;
    const std::string path = world.File("toy.avi");
    int ticks = 0;
    world.Tick = [&] {
        const CaptureAppPort& app = ports.CaptureApp;
        if (++ticks == 1) {
            app.LaunchCaptureApp(app.Context, SimTitle, SimMainClass, "V-Osprin.exe");
            app.SetCaptureFileName(app.Context, path.c_str());
            app.ClickControl(app.Context, CaptureAppWindow, "ThunderRT6CommandButton", nullptr, 24, 1, 1);
        }
        if (ticks == 5) app.ClickControl(app.Context, CaptureAppWindow, "ThunderRT6CommandButton", nullptr, 25, 1, 1);
        ports.Clock.Sleep(ports.Clock.Context, 500);
    };

    EXPECT_FALSE(world.RunUntil([&] { return TempDir::Exists(path); }, 3));
    EXPECT_EQ(1500u, TempDir::ReadAll(world.File("toy")).size());
    EXPECT_TRUE(world.RunUntil([&] { return TempDir::Exists(path); }, 10));
    EXPECT_EQ(2000u, TempDir::ReadAll(path).size());
    EXPECT_EQ(5, world.TicksRun);
    EXPECT_TRUE(world.RunTicks(1));
    EXPECT_EQ(6, world.TicksRun);
    EXPECT_EQ(1, world.CaptureApp.Clicks[SimRecordButton]);
    EXPECT_EQ(1, world.CaptureApp.Clicks[SimStopButton]);
    EXPECT_EQ(3000u, world.Clock.ElapsedMs());
}

}  // namespace
