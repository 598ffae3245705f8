// The capture simulator's real windows, driven from outside as the recorder
// and the launcher drive CaptureApp: both builds, started as separate
// processes, each ended by its own handle.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "captureapp/control_actions.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"
#include "tests/win32/sim_client.h"

namespace {

const DWORD StartBound = 15000;  // a first Wine start can be slow
const DWORD EffectBound = 10000;

bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        if (done()) return true;
        if (GetTickCount() - start >= timeoutMs) return false;
        Sleep(20);
    }
}

long long FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return ((long long)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}

std::string ClassOf(HWND window) {
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string TextOf(HWND window) {
    char text[2048] = {};
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, (LPARAM)text, SMTO_NORMAL, 5000, nullptr);
    return text;
}

int32_t ExeFileVersionMajor(const std::string& exe) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(exe.c_str(), &ignored);
    if (size == 0) return -1;
    std::string block(size, '\0');
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfoA(exe.c_str(), 0, size, &block[0]) ||
        !VerQueryValueA(&block[0], "\\", (void**)&fixed, &length) || !fixed)
        return -1;
    return HIWORD(fixed->dwFileVersionMS);
}

// Presses a control as the recorder does: its own ClickControl, at 1,1.
void Click(HWND control) {
    char className[64] = {};
    GetClassNameA(control, className, sizeof className);
    EXPECT_TRUE(ClickControl(GetParent(control), className, nullptr, (uint32_t)GetDlgCtrlID(control), 1, 1));
}

struct Build {
    const char* Name;
    const char* Path;
    int32_t Major;
    int32_t Layout;
};
const Build Builds[] = {{"V2", TARVOLIN_SIM_V2, 2, 0}, {"V3", TARVOLIN_SIM_V3, 3, 1}};

class SimulatorTest : public ::testing::Test {
protected:
    void TearDown() override {
        EndSim(&sim_);
        if (!exe_.empty()) RemoveSimConfig(exe_);
    }

    // Starts the build with config; returns its main window, null when the
    // window did not come.
    HWND Start(const Build& build, const CaptureModelConfig& config) {
        exe_ = SimExePath(build.Path);
        EXPECT_TRUE(WriteSimConfig(exe_, config));
        if (!clickLog_.empty()) {
            const std::string path = SimConfigPath(exe_);
            EXPECT_TRUE(WritePrivateProfileStringA(SimConfigSection, SimKeyClickLog, clickLog_.c_str(), path.c_str()));
            WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
        }
        return Launch(build);
    }

    // The same with only these keys in the start-up file: the rest is the
    // simulator's own defaults.
    HWND StartWithKeys(const Build& build, const std::vector<std::pair<const char*, const char*>>& keys) {
        exe_ = SimExePath(build.Path);
        RemoveSimConfig(exe_);
        const std::string path = SimConfigPath(exe_);
        for (auto& key : keys)
            EXPECT_TRUE(WritePrivateProfileStringA(SimConfigSection, key.first, key.second, path.c_str()));
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
        return Launch(build);
    }

    HWND Launch(const Build& build) {
        layout_ = build.Layout;
        EXPECT_TRUE(StartSim(exe_, &sim_)) << exe_;
        return WaitSimMainWindow(sim_, StartBound);
    }

    // Closes the front box by SC_CLOSE as the recorder does; TRUE when it went.
    bool CloseBoxOnce(HWND box) {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(box, WM_SYSCOMMAND, SC_CLOSE, 0, SMTO_NORMAL, 5000, &ignored);
        return WaitUntil([&] { return !IsWindow(box); }, 1000);
    }

    HWND Control(HWND main, SimControl control) {
        return GetDlgItem(main, SimControls[control].Id[layout_]);
    }

    SimProcess sim_;
    std::string exe_;
    std::string clickLog_;  // SimKeyClickLog for the next Start, when set
    int32_t layout_ = 1;
    TempDir dir_;
};

class CaptureSimWindowByBuild : public SimulatorTest, public ::testing::WithParamInterface<Build> {};

TEST_P(CaptureSimWindowByBuild, ShowsTheControlsOfTheLayoutItsFileVersionSelects) {
    const Build& build = GetParam();
    HWND main = Start(build, CaptureModelConfig());
    ASSERT_TRUE(main);
    EXPECT_EQ(build.Major, ExeFileVersionMajor(exe_));
    EXPECT_EQ(build.Layout, SimQuery(main, SimQueryLayout));
    EXPECT_EQ("ThunderRT6FormDC", ClassOf(main));
    EXPECT_NE(std::string::npos, TextOf(main).find(SimTitle));

    // The ids overlap between layouts (23 is the record button in one, the
    // file-name box in the other), so the class behind each id tells them apart.
    for (int c = 0; c < SimControlCount; ++c) {
        HWND control = Control(main, (SimControl)c);
        ASSERT_TRUE(control) << "control " << c << " id " << SimControls[c].Id[build.Layout];
        EXPECT_EQ(SimControls[c].ClassName, ClassOf(control)) << c;
        EXPECT_EQ(main, GetParent(control)) << c;
        EXPECT_TRUE(IsWindowVisible(control)) << c;
        if (SimControls[c].Caption) {
            EXPECT_EQ(SimControls[c].Caption, TextOf(control)) << c;
        }
        if (c >= SimStatusBox1) {
            EXPECT_NE("", TextOf(control)) << c;
        }
    }
    EXPECT_TRUE(IsWindowEnabled(Control(main, SimRecordButton)));
    EXPECT_EQ(BST_CHECKED, SendMessageA(Control(main, SimCamLinkCheckBox), BM_GETCHECK, 0, 0));
}

TEST_P(CaptureSimWindowByBuild, RecordsIntoTheShortNameAndRenamesAtStop) {
    CaptureModelConfig config;
    config.BytesPerSecond = 200000;
    HWND main = Start(GetParam(), config);
    ASSERT_TRUE(main);
    HWND nameBox = Control(main, SimFileNameBox);
    HWND record = Control(main, SimRecordButton);
    HWND camLink = Control(main, SimCamLinkCheckBox);
    const std::string full = dir_.File("take 1.avi");
    const std::string shortName = dir_.File("take 1");

    Click(camLink);
    EXPECT_TRUE(WaitUntil([&] { return SendMessageA(camLink, BM_GETCHECK, 0, 0) == BST_UNCHECKED; }, EffectBound));

    ASSERT_TRUE(SendMessageA(nameBox, WM_SETTEXT, 0, (LPARAM)full.c_str()));
    EXPECT_EQ(full, TextOf(nameBox));
    Click(record);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowEnabled(record); }, EffectBound));
    long long first = 0;
    ASSERT_TRUE(WaitUntil([&] { return (first = FileSize(shortName)) > 0; }, EffectBound));
    EXPECT_TRUE(WaitUntil([&] { return FileSize(shortName) > first; }, EffectBound)) << "the file does not grow";
    EXPECT_FALSE(TempDir::Exists(full));

    Click(Control(main, SimStopButton));
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(record) != 0; }, EffectBound));
    EXPECT_FALSE(TempDir::Exists(shortName));
    EXPECT_GT(FileSize(full), first);
    EXPECT_EQ(SimNotRecording, SimQuery(main, SimQueryRecordState));
}

INSTANTIATE_TEST_SUITE_P(, CaptureSimWindowByBuild, ::testing::ValuesIn(Builds),
                         [](const ::testing::TestParamInfo<Build>& info) { return std::string(info.param.Name); });

class CaptureSimWindow : public SimulatorTest {};

TEST_F(CaptureSimWindow, MessageBoxesComeOneAtATimeAndCloseOnScClose) {
    HWND main = Start(Builds[1], CaptureModelConfig());
    ASSERT_TRUE(main);
    const char* texts[] = {"ディスクの空き容量が不足しています。", "DV機器が見つかりません。"};
    for (const char* text : texts) EXPECT_EQ(1, SimCommand(main, SimCmdShowMessage, text));

    for (const char* text : texts) {
        HWND box = WaitSimBox(sim_, EffectBound);
        ASSERT_TRUE(box) << text;
        EXPECT_EQ(box, FindWindowA(SimBoxClass, SimTitle));  // as the recorder finds it
        char shown[SimBoxTextSize] = {};
        GetWindowTextA(GetDlgItem(box, SimBoxTextId), shown, sizeof shown);
        EXPECT_STREQ(text, shown);
        PostMessageA(box, WM_SYSCOMMAND, SC_CLOSE, 0);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }, EffectBound)) << text;
    }
    EXPECT_TRUE(WaitUntil([&] { return SimQuery(main, SimQueryBoxCount) == 0; }, EffectBound));
    EXPECT_FALSE(FindSimBox(sim_.ProcessId));
}

// The advice box comes first and has no close. No lets the main window come
// after the start delay; Yes runs the version check, whose box holds the main
// window back until it is closed. The answer can be asked for afterwards.
TEST_F(CaptureSimWindow, VersionAdviceAndStartDelayComeFromTheFileBesideTheExe) {
    struct Case {
        int Answer;
        uint32_t StartDelayMs;  // none for Yes: only the check's box can keep the main window away
    } cases[] = {{SimIdNo, 2000}, {SimIdYes, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Answer == SimIdNo ? "No" : "Yes");
        EndSim(&sim_);
        CaptureModelConfig config;
        config.VersionAdvice = TRUE;
        config.StartDelayMs = c.StartDelayMs;
        layout_ = 1;
        exe_ = SimExePath(Builds[1].Path);
        ASSERT_TRUE(WriteSimConfig(exe_, config));
        DWORD started = GetTickCount();
        ASSERT_TRUE(StartSim(exe_, &sim_));

        HWND box = WaitSimBox(sim_, StartBound);
        ASSERT_TRUE(box);
        EXPECT_FALSE(FindSimMainWindow(sim_.ProcessId)) << "the main window waits for the answer";
        EXPECT_EQ(TextOf(GetDlgItem(box, SimBoxTextId)), VersionAdviceText);
        // How the launcher recognises it: a static control holding the advice.
        HWND text = FindWindowExA(box, nullptr, "Static", nullptr);
        ASSERT_TRUE(text);
        EXPECT_NE(std::string::npos, TextOf(text).find("最新バージョンチェックの実行をお勧めします"));

        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(box, WM_SYSCOMMAND, SC_CLOSE, 0, SMTO_NORMAL, 5000, &ignored);
        EXPECT_TRUE(IsWindow(box)) << "the advice box has no close";
        // Handled in full before the reply: a main window that the answer lets
        // come exists by then.
        SendMessageTimeoutA(box, WM_COMMAND, c.Answer, 0, SMTO_NORMAL, 5000, &ignored);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }, EffectBound));
        if (c.Answer == SimIdYes) {
            EXPECT_FALSE(FindSimMainWindow(sim_.ProcessId)) << "the version check lets the main window come";
            HWND check = WaitSimBox(sim_, EffectBound);
            ASSERT_TRUE(check);
            EXPECT_EQ(VersionCheckText, TextOf(GetDlgItem(check, SimBoxTextId)));
            SendMessageTimeoutA(check, WM_SYSCOMMAND, SC_CLOSE, 0, SMTO_NORMAL, 5000, &ignored);
        }

        HWND main = WaitSimMainWindow(sim_, StartBound);
        ASSERT_TRUE(main);
        EXPECT_GE(GetTickCount() - started, c.StartDelayMs);
        EXPECT_EQ(c.Answer, SimQuery(main, SimQueryAdviceAnswer));
    }
}

// The buttons click as real ones do, on a button-down and a button-up both
// inside the control: a recorder that posted only the up, or let go outside,
// would not have clicked.
TEST_F(CaptureSimWindow, ButtonsClickOnlyOnDownAndUpInside) {
    HWND main = Start(Builds[1], CaptureModelConfig());
    ASSERT_TRUE(main);
    HWND record = Control(main, SimRecordButton);
    HWND camLink = Control(main, SimCamLinkCheckBox);
    const std::string file = dir_.File("click.avi");
    ASSERT_TRUE(SendMessageA(Control(main, SimFileNameBox), WM_SETTEXT, 0, (LPARAM)file.c_str()));
    const LPARAM inside = MAKELPARAM(1, 1);
    const LPARAM outside = MAKELPARAM(200, 5);  // right of the 90-pixel button
    struct Case {
        const char* What;
        bool Down;
        LPARAM Up;
    } cases[] = {{"a lone button-up", false, inside}, {"let go outside", true, outside}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        LRESULT check = SendMessageA(camLink, BM_GETCHECK, 0, 0);
        if (c.Down) PostMessageA(record, WM_LBUTTONDOWN, MK_LBUTTON, inside);
        PostMessageA(record, WM_LBUTTONUP, 0, c.Up);
        // Posted messages are handled in order: once this click has toggled
        // the box, the messages before it have been handled too.
        Click(camLink);
        ASSERT_TRUE(WaitUntil([&] { return SendMessageA(camLink, BM_GETCHECK, 0, 0) != check; }, EffectBound));
        EXPECT_TRUE(IsWindowEnabled(record));
        EXPECT_EQ(SimNotRecording, SimQuery(main, SimQueryRecordState));
    }
    Click(record);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowEnabled(record); }, EffectBound));
}

// The click log names every button clicked, in order, each at the local time
// it arrived: after the click was posted and by the time its effect shows.
TEST_F(CaptureSimWindow, ClickLogNotesEachButtonAsItArrives) {
    clickLog_ = dir_.File("clicks.txt");
    HWND main = Start(Builds[1], CaptureModelConfig());
    ASSERT_TRUE(main);
    HWND record = Control(main, SimRecordButton);
    HWND camLink = Control(main, SimCamLinkCheckBox);
    ASSERT_TRUE(SendMessageA(Control(main, SimFileNameBox), WM_SETTEXT, 0, (LPARAM)dir_.File("log.avi").c_str()));
    struct Step {
        HWND Control;
        std::function<bool()> Done;
    } steps[] = {
        {camLink, [&] { return SendMessageA(camLink, BM_GETCHECK, 0, 0) == BST_UNCHECKED; }},
        {record, [&] { return !IsWindowEnabled(record); }},
        {Control(main, SimStopButton), [&] { return IsWindowEnabled(record) != 0; }},
    };
    std::vector<std::pair<uint64_t, uint64_t>> bounds;
    for (auto& step : steps) {
        const uint64_t before = LocalNowTicks();
        Click(step.Control);
        ASSERT_TRUE(WaitUntil(step.Done, EffectBound));
        bounds.push_back({before, LocalNowTicks()});
    }

    const std::string log = TempDir::ReadAll(clickLog_);
    const char* const names[] = {"camlink", "record", "stop"};
    size_t at = 0;
    for (size_t i = 0; i < bounds.size(); ++i) {
        SCOPED_TRACE(names[i]);
        size_t end = log.find("\r\n", at);
        ASSERT_NE(std::string::npos, end) << log;
        const std::string line = log.substr(at, end - at);
        at = end + 2;
        const size_t space = line.find(' ');
        ASSERT_NE(std::string::npos, space) << line;
        EXPECT_EQ(names[i], line.substr(0, space));
        const uint64_t time = strtoull(line.c_str() + space + 1, nullptr, 10);
        // GetLocalTime counts whole milliseconds.
        EXPECT_GE(time + 10000, bounds[i].first) << line;
        EXPECT_LE(time, bounds[i].second) << line;
    }
    EXPECT_EQ(log.size(), at) << log;
}

TEST_F(CaptureSimWindow, VanishingEndsTheProcessAndLeavesTheShortName) {
    HWND main = Start(Builds[0], CaptureModelConfig());
    ASSERT_TRUE(main);
    const std::string full = dir_.File("vanish.avi");
    const std::string shortName = dir_.File("vanish");
    ASSERT_TRUE(SendMessageA(Control(main, SimFileNameBox), WM_SETTEXT, 0, (LPARAM)full.c_str()));
    Click(Control(main, SimRecordButton));
    ASSERT_TRUE(WaitUntil([&] { return TempDir::Exists(shortName); }, EffectBound));

    EXPECT_EQ(1, SimCommand(main, SimCmdVanish));
    ASSERT_TRUE(WaitSimExit(sim_, EffectBound));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(main); }, EffectBound));
    EXPECT_TRUE(TempDir::Exists(shortName));
    EXPECT_FALSE(TempDir::Exists(full));
}

TEST_F(CaptureSimWindow, FaultsOnCommandShowInTheControls) {
    HWND main = Start(Builds[1], CaptureModelConfig());
    ASSERT_TRUE(main);
    HWND nameBox = Control(main, SimFileNameBox);
    HWND status = Control(main, SimStatusBox3);
    HWND stop = Control(main, SimStopButton);

    // Losing the device empties every status box; restoring fills them again.
    EXPECT_EQ(1, SimCommand(main, SimCmdLoseDevice));
    for (int c = SimStatusBox1; c <= SimStatusBox4; ++c) EXPECT_EQ("", TextOf(Control(main, (SimControl)c))) << c;
    EXPECT_EQ(1, SimCommand(main, SimCmdRestoreDevice));
    EXPECT_NE("", TextOf(status));

    // A refused WM_SETTEXT fails and leaves the box as it was.
    ASSERT_TRUE(SendMessageA(nameBox, WM_SETTEXT, 0, (LPARAM) "C:\\a.avi"));
    EXPECT_EQ(1, SimCommand(main, SimCmdRefuseFileName, "1"));
    EXPECT_FALSE(SendMessageA(nameBox, WM_SETTEXT, 0, (LPARAM) "C:\\b.avi"));
    EXPECT_EQ("C:\\a.avi", TextOf(nameBox));
    EXPECT_TRUE(SendMessageA(nameBox, WM_SETTEXT, 0, (LPARAM) "C:\\b.avi"));

    EXPECT_EQ(1, SimCommand(main, SimCmdHideControl, "2"));
    EXPECT_FALSE(IsWindowVisible(stop));
    EXPECT_EQ(1, SimCommand(main, SimCmdShowControl, "2"));
    EXPECT_TRUE(IsWindowVisible(stop));
    EXPECT_EQ(0, SimCommand(main, SimCmdHideControl, "99"));

    // Stopping by itself renames the file and enables the record button.
    const std::string full = dir_.File("self.avi");
    ASSERT_TRUE(SendMessageA(nameBox, WM_SETTEXT, 0, (LPARAM)full.c_str()));
    HWND record = Control(main, SimRecordButton);
    Click(record);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowEnabled(record); }, EffectBound));
    EXPECT_EQ(1, SimCommand(main, SimCmdStopBySelf));
    EXPECT_TRUE(IsWindowEnabled(record));
    EXPECT_TRUE(TempDir::Exists(full));

    // A hung simulator: the command itself returns, then the window stays deaf.
    EXPECT_EQ(1, SimCommand(main, SimCmdHang, "3000"));
    char text[64];
    DWORD_PTR result = 0;
    EXPECT_FALSE(SendMessageTimeoutA(status, WM_GETTEXT, sizeof text, (LPARAM)text, SMTO_NORMAL, 300, &result));
    EXPECT_TRUE(SendMessageTimeoutA(status, WM_GETTEXT, sizeof text, (LPARAM)text, SMTO_NORMAL, 10000, &result));
}

// The strict switches of the start-up file: controls that come late, a loss
// that empties only some status boxes, a box deaf to its first close.
TEST_F(CaptureSimWindow, StrictSwitchesComeFromTheStartUpFile) {
    CaptureModelConfig config;
    config.ControlsDelayMs = 1500;
    config.LostStatusBoxes = 1u << 1;
    config.BoxCloseIgnores = 1;
    HWND main = Start(Builds[1], config);
    ASSERT_TRUE(main);
    HWND record = Control(main, SimRecordButton);
    EXPECT_FALSE(IsWindowVisible(record)) << "the controls come after their delay";
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(record) != 0; }, EffectBound));

    EXPECT_EQ(1, SimCommand(main, SimCmdLoseDevice));
    for (int c = SimStatusBox1; c <= SimStatusBox4; ++c)
        EXPECT_EQ(c == SimStatusBox2, TextOf(Control(main, (SimControl)c)).empty()) << c;

    EXPECT_EQ(1, SimCommand(main, SimCmdShowMessage, "エラー"));
    HWND box = WaitSimBox(sim_, EffectBound);
    ASSERT_TRUE(box);
    EXPECT_FALSE(CloseBoxOnce(box)) << "the first close is ignored";
    EXPECT_TRUE(CloseBoxOnce(box));
}

// KindModel=1 turns every switch to the kind way (a click without the device
// does nothing), and a switch also given overrides it.
TEST_F(CaptureSimWindow, KindModelKeyIsAppliedFirstAndOtherKeysOverrideIt) {
    HWND main = StartWithKeys(Builds[1], {{SimKeyKindModel, "1"}, {SimKeyBoxCloseIgnores, "1"}});
    ASSERT_TRUE(main);
    HWND record = Control(main, SimRecordButton);
    HWND camLink = Control(main, SimCamLinkCheckBox);
    ASSERT_TRUE(SendMessageA(Control(main, SimFileNameBox), WM_SETTEXT, 0, (LPARAM)dir_.File("kind.avi").c_str()));
    EXPECT_EQ(1, SimCommand(main, SimCmdLoseDevice));
    Click(record);
    Click(camLink);  // handled after the record click: by its toggle, that one has been handled too
    ASSERT_TRUE(WaitUntil([&] { return SendMessageA(camLink, BM_GETCHECK, 0, 0) == BST_UNCHECKED; }, EffectBound));
    EXPECT_TRUE(IsWindowEnabled(record));
    EXPECT_EQ(SimNotRecording, SimQuery(main, SimQueryRecordState));
    EXPECT_FALSE(TempDir::Exists(dir_.File("kind")));

    EXPECT_EQ(1, SimCommand(main, SimCmdShowMessage, "エラー"));
    HWND box = WaitSimBox(sim_, EffectBound);
    ASSERT_TRUE(box);
    EXPECT_FALSE(CloseBoxOnce(box));
    EXPECT_TRUE(CloseBoxOnce(box));
}

// Switches flipped by command count from the next thing they govern: the
// failure ends the recording at once, its box and the file's full name
// coming later.
TEST_F(CaptureSimWindow, SwitchesSetAtRunTimeTakeEffect) {
    HWND main = Start(Builds[1], CaptureModelConfig());
    ASSERT_TRUE(main);
    EXPECT_EQ(1, SimCommand(main, SimCmdSetRenameDelay, "1500"));
    EXPECT_EQ(1, SimCommand(main, SimCmdSetFailureBoxDelay, "1000"));
    EXPECT_EQ(0, SimCommand(main, SimCmdSetRenameDelay, "soon"));
    const std::string full = dir_.File("fail.avi");
    ASSERT_TRUE(SendMessageA(Control(main, SimFileNameBox), WM_SETTEXT, 0, (LPARAM)full.c_str()));
    HWND record = Control(main, SimRecordButton);
    Click(record);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowEnabled(record); }, EffectBound));

    EXPECT_EQ(1, SimCommand(main, SimCmdFail, "書き込みエラー"));
    EXPECT_TRUE(IsWindowEnabled(record));
    EXPECT_FALSE(FindSimBox(sim_.ProcessId));
    EXPECT_TRUE(TempDir::Exists(dir_.File("fail")));
    EXPECT_EQ(0, SimQuery(main, SimQueryFileNamed));
    EXPECT_TRUE(WaitSimBox(sim_, EffectBound));
    EXPECT_TRUE(WaitUntil([&] { return SimQuery(main, SimQueryFileNamed) == 1; }, EffectBound));
    EXPECT_TRUE(TempDir::Exists(full));
    EXPECT_FALSE(TempDir::Exists(dir_.File("fail")));
}

// Slow answers: a read of the box's text or a status box, sent from here,
// takes the delay; the window never looks hung, and the tests' own commands
// are not slowed.
TEST_F(CaptureSimWindow, SlowAnswersTakeTheirDelayAndNeverLookHung) {
    HWND main = StartWithKeys(Builds[1], {{SimKeyAnswerDelayMinMs, "1000"}, {SimKeyAnswerDelayMaxMs, "1000"}});
    ASSERT_TRUE(main);
    ASSERT_EQ(1, SimCommand(main, SimCmdShowMessage, "遅い"));
    HWND box = WaitSimBox(sim_, EffectBound);
    ASSERT_TRUE(box);
    for (HWND window : {GetDlgItem(box, SimBoxTextId), Control(main, SimStatusBox1)}) {
        char text[64] = {};
        DWORD_PTR length = 0;
        const DWORD before = GetTickCount();
        ASSERT_TRUE(SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, (LPARAM)text, SMTO_NORMAL, 5000, &length));
        const DWORD spent = GetTickCount() - before;
        EXPECT_GE(spent + 16, 1000u) << "GetTickCount may lag a tick";
        EXPECT_LT(spent, 5000u);
        EXPECT_GT(length, 0u);
        EXPECT_FALSE(IsHungAppWindow(main));
    }
    const DWORD before = GetTickCount();
    EXPECT_EQ(1, SimQuery(main, SimQueryBoxCount));
    EXPECT_LT(GetTickCount() - before, 500u) << "a command is not an answer to be slowed";
    EXPECT_TRUE(CloseBoxOnce(box));
}

// A full disk: the file keeps its size while the status boxes stay full and
// the recording runs on; with space again it grows. Full from the start, the
// file of a new recording is there and empty.
TEST_F(CaptureSimWindow, AStalledFileKeepsItsSizeWhileAllElseLooksNormal) {
    HWND main = StartWithKeys(Builds[1], {{SimKeyBytesPerSecond, "200000"}, {SimKeyStallFile, "1"}});
    ASSERT_TRUE(main);
    EXPECT_EQ(1, SimQuery(main, SimQueryFileStalled));
    const std::string shortName = dir_.File("full");
    ASSERT_TRUE(SendMessageA(Control(main, SimFileNameBox), WM_SETTEXT, 0, (LPARAM)dir_.File("full.avi").c_str()));
    HWND record = Control(main, SimRecordButton);
    Click(record);
    ASSERT_TRUE(WaitUntil([&] { return TempDir::Exists(shortName); }, EffectBound));
    Sleep(300);
    EXPECT_EQ(0, FileSize(shortName));
    EXPECT_FALSE(IsWindowEnabled(record));
    ASSERT_EQ(1, SimCommand(main, SimCmdStallFile, "0"));
    ASSERT_TRUE(WaitUntil([&] { return FileSize(shortName) > 0; }, EffectBound));

    ASSERT_EQ(1, SimCommand(main, SimCmdStallFile, "1"));
    EXPECT_EQ(1, SimQuery(main, SimQueryFileStalled));
    const long long stalled = FileSize(shortName);
    Sleep(600);  // several of its 100 ms ticks
    EXPECT_EQ(stalled, FileSize(shortName));
    EXPECT_EQ(stalled, SimQuery(main, SimQueryBytesWritten));
    EXPECT_FALSE(IsWindowEnabled(record));
    EXPECT_EQ(SimRecording, SimQuery(main, SimQueryRecordState));
    for (int c = SimStatusBox1; c <= SimStatusBox4; ++c) EXPECT_NE("", TextOf(Control(main, (SimControl)c))) << c;

    ASSERT_EQ(1, SimCommand(main, SimCmdStallFile, "0"));
    EXPECT_EQ(0, SimQuery(main, SimQueryFileStalled));
    EXPECT_TRUE(WaitUntil([&] { return FileSize(shortName) > stalled; }, EffectBound));
}

// A stop posted while CaptureApp hangs waits in its queue and is taken once it
// answers again: the recording stops and the file gets its full name.
TEST_F(CaptureSimWindow, AStopPostedDuringAHangIsTakenAfterIt) {
    HWND main = Start(Builds[1], CaptureModelConfig());
    ASSERT_TRUE(main);
    const std::string full = dir_.File("hang.avi");
    const std::string shortName = dir_.File("hang");
    ASSERT_TRUE(SendMessageA(Control(main, SimFileNameBox), WM_SETTEXT, 0, (LPARAM)full.c_str()));
    HWND record = Control(main, SimRecordButton);
    Click(record);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowEnabled(record); }, EffectBound));

    ASSERT_EQ(1, SimCommand(main, SimCmdHang, "3000"));
    Click(Control(main, SimStopButton));
    Sleep(500);
    EXPECT_FALSE(IsWindowEnabled(record)) << "taken during the hang";
    EXPECT_TRUE(TempDir::Exists(shortName));
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(record) != 0; }, EffectBound));
    EXPECT_TRUE(WaitUntil([&] { return SimQuery(main, SimQueryFileNamed) == 1; }, EffectBound));
    EXPECT_TRUE(TempDir::Exists(full));
    EXPECT_FALSE(TempDir::Exists(shortName));
}

// The other faults by command: a box at the record press holds the start
// until it closes; a flapping device empties the status boxes and fills them
// again, then stays; a loss set to end the recording ends it as a stop does.
TEST_F(CaptureSimWindow, PressBoxFlapAndLossByCommand) {
    HWND main = Start(Builds[1], CaptureModelConfig());
    ASSERT_TRUE(main);
    HWND record = Control(main, SimRecordButton);
    HWND status = Control(main, SimStatusBox1);
    const std::string full = dir_.File("press.avi");
    ASSERT_TRUE(SendMessageA(Control(main, SimFileNameBox), WM_SETTEXT, 0, (LPARAM)full.c_str()));

    ASSERT_EQ(1, SimCommand(main, SimCmdBoxAtRecordPress, "1 テープがありません。"));
    Click(record);
    HWND box = WaitSimBox(sim_, EffectBound);
    ASSERT_TRUE(box);
    EXPECT_EQ("テープがありません。", TextOf(GetDlgItem(box, SimBoxTextId)));
    Sleep(300);
    EXPECT_TRUE(IsWindowEnabled(record));
    EXPECT_FALSE(TempDir::Exists(dir_.File("press")));
    EXPECT_TRUE(CloseBoxOnce(box));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowEnabled(record); }, EffectBound));
    EXPECT_TRUE(TempDir::Exists(dir_.File("press")));

    ASSERT_EQ(1, SimCommand(main, SimCmdFlapDevice, "400 2000"));
    EXPECT_EQ("", TextOf(status));
    EXPECT_TRUE(WaitUntil([&] { return TextOf(status) != ""; }, EffectBound));
    EXPECT_TRUE(WaitUntil([&] { return TextOf(status) == ""; }, EffectBound));
    EXPECT_TRUE(WaitUntil([&] { return SimQuery(main, SimQueryDeviceConnected) == 1 && TextOf(status) != ""; },
                          EffectBound));
    Sleep(2000);  // past the span: it stays
    EXPECT_EQ(1, SimQuery(main, SimQueryDeviceConnected));
    EXPECT_NE("", TextOf(status));
    EXPECT_FALSE(IsWindowEnabled(record)) << "the loss alone does not end it";

    ASSERT_EQ(1, SimCommand(main, SimCmdSetLossEndsRecording, "1"));
    ASSERT_EQ(1, SimCommand(main, SimCmdLoseDevice));
    EXPECT_TRUE(IsWindowEnabled(record));
    EXPECT_TRUE(TempDir::Exists(full));
}

}  // namespace
