// Recordings under Wine: the real recorder loop in recorder_host.exe, the real
// clock, the real CaptureApp port and the real simulator, each checked by the
// files recorded, the log and the outcome in the list file.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "recorder/capture_app_controls.h"
#include "reservations/list_file.h"
#include "reservations/reservation.h"
#include "tests/support/records.h"
#include "tests/win32/live_support.h"
#include "tests/win32/test_windows.h"

namespace {

const DWORD LaunchBound = 30000;
const DWORD ExitBound = 60000;

FILETIME LocalNowPlus(int seconds) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    FILETIME time;
    SystemTimeToFileTime(&now, &time);
    ULARGE_INTEGER ticks;
    ticks.LowPart = time.dwLowDateTime;
    ticks.HighPart = time.dwHighDateTime;
    ticks.QuadPart += (LONGLONG)seconds * TicksPerSecond;
    time.dwLowDateTime = ticks.LowPart;
    time.dwHighDateTime = ticks.HighPart;
    return time;
}

uint64_t TicksOf(FILETIME time) { return ((uint64_t)time.dwHighDateTime << 32) | time.dwLowDateTime; }

bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    for (DWORD start = GetTickCount();; Sleep(100)) {
        if (done()) return true;
        if (GetTickCount() - start >= timeoutMs) return false;
    }
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// One run of recorder_host.exe in a folder of its own, with the simulator
// found through the settings row.
class Host {
public:
    struct Options {
        int Major = 3;
        bool TrackSize = false;
        bool UncheckCamLink = false;
        std::vector<std::pair<const char*, int>> Sim;
    };

    explicit Host(const Options& options) : options_(options), name_(UniqueName("TarvolinHost")) {
        TempDir::WriteAll(dir_.File("Tarvolin.ini"), "[Path]\r\nV-Osprin.exe=" + SimulatorPath(options.Major) + "\r\n");
        WriteSimConfig(dir_.File("sim.ini"), options.Sim);
    }
    ~Host() {
        process_.End();
        sims_.EndNew();
    }

    std::string File(const std::string& name) const { return dir_.File(name); }

    // A Once reservation of "rec.avi" in the host's folder.
    Reservation Record(FILETIME start, WORD lengthMinutes, DWORD id) const {
        return MakeRecord(File("rec.avi"), start, 0, lengthMinutes, Once, id);
    }

    bool Start(const std::vector<Reservation>& records) {
        std::string list;
        for (auto& r : records) {
            char line[320];
            size_t n = FormatListLine(&r, line, sizeof line);
            list.append(line, n);
        }
        TempDir::WriteAll(File("Tarvolin.lst"), list);
        std::string command = "recorder_host.exe --serial --list \"" + File("Tarvolin.lst") + "\" --effects \"" +
                              File("effects.txt") + "\" --folder \"" + dir_.Path() + "\\\\\" --name " + name_ +
                              " --max-seconds 300";
        if (options_.TrackSize) command += " --track-size";
        if (options_.UncheckCamLink) command += " --uncheck-camlink";
        UseSimConfig(File("sim.ini"));  // the host's simulators inherit it
        bool started = process_.Start(WindowsPath(RECORDER_HOST_PATH), command);
        SetEnvironmentVariableA(SimConfigEnvVar, nullptr);
        return started;
    }

    std::vector<std::string> Effects() const { return FileLines(File("effects.txt")); }
    std::vector<std::string> EffectsStarting(const std::string& prefix) const {
        std::vector<std::string> found;
        for (auto& line : Effects())
            if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line.substr(prefix.size()));
        return found;
    }
    // The click times (local FILETIME ticks) on the control id.
    std::vector<uint64_t> Clicks(int id) const {
        std::vector<uint64_t> times;
        for (auto& rest : EffectsStarting("click " + std::to_string(id) + " "))
            times.push_back(strtoull(rest.c_str(), nullptr, 10));
        return times;
    }
    // The simulator window of the n-th launch (0 first), waiting for it.
    HWND Simulator(size_t n = 0, DWORD timeoutMs = LaunchBound) {
        HWND window = nullptr;
        WaitUntil([&] {
            auto launches = EffectsStarting("launch ");
            if (launches.size() <= n) return false;
            window = (HWND)(ULONG_PTR)strtoul(launches[n].c_str(), nullptr, 16);
            return true;
        }, timeoutMs);
        return window;
    }
    bool WaitClicks(int id, size_t count, DWORD timeoutMs) {
        return WaitUntil([&] { return Clicks(id).size() >= count; }, timeoutMs);
    }
    // A stop asked for before the final line is written turns it into an
    // abort's, so the tests wait for that line first.
    bool WaitLogEnd(const std::string& end, DWORD timeoutMs) {
        return WaitUntil([&] {
            for (auto& line : Log())
                if (EndsWith(line, end)) return true;
            return false;
        }, timeoutMs);
    }
    // The recorder has seen its first recording run: a fault sent from now on
    // meets a recording, not a record click still in the simulator's queue
    // (a sent command overtakes a posted click).
    bool WaitRecordingStarted(DWORD timeoutMs = 15000) {
        return WaitLogEnd(File("rec_000.avi") + " 録画開始", timeoutMs);
    }
    bool WaitEffect(const std::string& line, DWORD timeoutMs) {
        return WaitUntil([&] {
            auto all = Effects();
            return std::find(all.begin(), all.end(), line) != all.end();
        }, timeoutMs);
    }
    bool Signal(const char* what) {
        HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, (name_ + "." + what).c_str());
        if (!event) return false;
        SetEvent(event);
        CloseHandle(event);
        return true;
    }
    // Asks the host to stop and waits for it; its exit code, -1 on time-out.
    long Stop(DWORD timeoutMs = ExitBound) {
        if (!Signal("stop")) return -1;
        return process_.WaitExit(timeoutMs);
    }
    // The result of the record with id in the saved list file.
    DWORD Result(DWORD id) const {
        for (auto& line : FileLines(File("Tarvolin.lst"))) {
            std::vector<char> text(line.begin(), line.end());
            text.push_back('\0');
            text.push_back('\0');
            Reservation r;
            if (ParseListLine(text.data(), line.size(), &r) && r.Id == id) return r.KindAndResult & ResultMask;
        }
        return 0xFFFFFFFFu;
    }
    std::vector<std::string> Log() const { return LogTexts(File("Tarvolin.log")); }
    // The log and the effects, for failure messages.
    std::string LogDump() const {
        std::string all = "log:\n";
        for (auto& l : Log()) all += "  " + l + "\n";
        all += "effects:\n";
        for (auto& l : Effects())
            if (l.compare(0, 6, "title ") != 0) all += "  " + l + "\n";
        auto titles = EffectsStarting("title ");
        if (!titles.empty()) all += "last title: " + titles.back() + "\n";
        return all;
    }

private:
    Options options_;
    std::string name_;
    TempDir dir_;
    StartedProcess process_;
    SimulatorsOfTest sims_;
};

const int RecordId = 24;  // layout 1
const int StopId = 25;

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A reservation already inside its window records what is left of it, to
// its end, and its outcome says the beginning is lost; the camera-link box
// is cleared after the launch.
TEST(LiveFinishes, ReservationInsideItsWindowRunsToItsEnd) {
    REQUIRE_SIMULATOR();
    Host::Options options;
    options.UncheckCamLink = true;
    options.Sim = {{SimKeyCamLinkTicked, 1}};
    Host host(options);
    ASSERT_TRUE(host.Start({host.Record(LocalNowPlus(-48), 1, 7)}));
    HWND sim = host.Simulator();
    ASSERT_NE(nullptr, sim);
    ASSERT_TRUE(host.WaitClicks(RecordId, 1, 15000)) << host.LogDump();
    HWND camLink = GetDlgItem(sim, 13);
    ASSERT_NE(nullptr, camLink);
    DWORD_PTR check = 1;
    WaitUntil([&] {
        return SendMessageTimeoutA(camLink, BM_GETCHECK, 0, 0, SMTO_NORMAL, 2000, &check) && check == 0;
    }, 5000);
    EXPECT_EQ(0u, check) << "the camera-link box is still ticked";
    ASSERT_TRUE(host.WaitClicks(StopId, 1, 30000)) << host.LogDump();
    ASSERT_TRUE(host.WaitLogEnd(" 録画終了", 5000)) << host.LogDump();
    ASSERT_EQ(0, host.Stop()) << host.LogDump();

    // Begun some 48 s into its slot: what went by is lost, and said so.
    EXPECT_EQ(Interrupted, host.Result(7));
    std::string file = host.File("rec_000.avi");
    EXPECT_TRUE(TempDir::Exists(file)) << "renamed to its full name at the stop";
    EXPECT_FALSE(TempDir::Exists(host.File("rec_000")));
    auto log = host.Log();
    EXPECT_TRUE(Contains(log, "V-Osprin.exe起動")) << host.LogDump();
    EXPECT_TRUE(Contains(log, file + " 録画開始")) << host.LogDump();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) {
        return l.rfind(file + " 録画開始が予定より", 0) == 0;
    })) << host.LogDump();
    EXPECT_TRUE(Contains(log, file + " 録画終了")) << host.LogDump();

    // The system was required from before the launch until the outcome was
    // written, and nothing was left requested (ES_CONTINUOUS is 80000000,
    // ES_SYSTEM_REQUIRED 1).
    auto effects = host.Effects();
    auto at = [&](const std::string& prefix) {
        for (size_t i = 0; i < effects.size(); ++i)
            if (effects[i].compare(0, prefix.size(), prefix) == 0) return (long)i;
        return -1L;
    };
    EXPECT_EQ((std::vector<std::string>{"1 80000001", "0 80000000"}), host.EffectsStarting("awake ")) << host.LogDump();
    EXPECT_LT(at("awake 1"), at("launch ")) << host.LogDump();
    EXPECT_GT(at("awake 0"), at("deselect 0")) << host.LogDump();
}

// A message box mid-capture, with CaptureApp's recording ended by the fault
// or still going on: either way the recording restarts into a second file
// (a CaptureApp still recording is stopped first, so that the first file gets
// its full name), and the gap is logged with the box's text.
struct BoxCase {
    const char* Name;
    int Command;        // SimCmdFail: the recording ends as its box closes; SimCmdShowMessage: recording goes on
    size_t StopClicks;  // the press before the restart, if any, and the one at the end
};

class LiveInterruptionsByBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(LiveInterruptionsByBox, RestartsIntoASecondFile) {
    REQUIRE_SIMULATOR();
    const BoxCase& c = GetParam();
    Host host(Host::Options{});
    ASSERT_TRUE(host.Start({host.Record(LocalNowPlus(-40), 1, 3)}));
    HWND sim = host.Simulator();
    ASSERT_NE(nullptr, sim);
    ASSERT_TRUE(host.WaitClicks(RecordId, 1, 15000)) << host.LogDump();
    ASSERT_TRUE(host.WaitRecordingStarted()) << host.LogDump();
    ASSERT_EQ(1, SimCommand(sim, c.Command, "テープが\r\n終わりました"));
    ASSERT_TRUE(host.WaitClicks(RecordId, 2, 15000)) << host.LogDump();
    ASSERT_TRUE(host.WaitLogEnd(" 録画終了", 40000)) << host.LogDump();
    ASSERT_EQ(0, host.Stop()) << host.LogDump();

    EXPECT_EQ(Interrupted, host.Result(3));
    EXPECT_EQ(c.StopClicks, host.Clicks(StopId).size()) << host.LogDump();
    std::string first = host.File("rec_000.avi");
    std::string second = host.File("rec_001.avi");
    EXPECT_TRUE(TempDir::Exists(first));
    EXPECT_FALSE(TempDir::Exists(host.File("rec_000")));
    EXPECT_TRUE(TempDir::Exists(second));
    EXPECT_FALSE(TempDir::Exists(host.File("rec_001")));
    EXPECT_FALSE(TempDir::Exists(host.File("rec_002.avi")));
    for (auto& line : host.Log()) EXPECT_EQ(std::string::npos, line.find("ファイル名変更に失敗")) << line;
    auto log = host.Log();
    bool gap = false;
    for (auto& line : log)
        gap |= line.compare(0, first.size() + 10, first + " 録画中断 ") == 0 &&
               EndsWith(line, "秒間 / テープが  終わりました");
    EXPECT_TRUE(gap) << host.LogDump();
    EXPECT_TRUE(Contains(log, second + " 録画再開")) << host.LogDump();
    EXPECT_EQ(1, std::count_if(log.begin(), log.end(), [](const std::string& l) {
                  return l.find(" 録画再開") != std::string::npos;
              })) << host.LogDump();
    EXPECT_TRUE(Contains(log, second + " 録画終了")) << host.LogDump();
}

INSTANTIATE_TEST_SUITE_P(, LiveInterruptionsByBox,
                         ::testing::Values(BoxCase{"RecordingEnds", SimCmdFail, 1},
                                           BoxCase{"RecordingGoesOn", SimCmdShowMessage, 2}),
                         [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.Name); });

// CaptureApp vanishes mid-capture: it is started again, the file it left
// under its short name gets its extension back, and the recording resumes.
TEST(LiveInterruptions, VanishedCaptureAppIsRelaunchedAndItsFileRepaired) {
    REQUIRE_SIMULATOR();
    Host host(Host::Options{});
    ASSERT_TRUE(host.Start({host.Record(LocalNowPlus(-40), 1, 4)}));
    HWND sim = host.Simulator();
    ASSERT_NE(nullptr, sim);
    ASSERT_TRUE(host.WaitClicks(RecordId, 1, 15000)) << host.LogDump();
    ASSERT_TRUE(host.WaitRecordingStarted()) << host.LogDump();
    SimCommand(sim, SimCmdVanish);
    ASSERT_NE(nullptr, host.Simulator(1));
    ASSERT_TRUE(host.WaitClicks(RecordId, 2, 20000)) << host.LogDump();
    ASSERT_TRUE(host.WaitLogEnd(" 録画終了", 40000)) << host.LogDump();
    ASSERT_EQ(0, host.Stop()) << host.LogDump();

    EXPECT_EQ(Interrupted, host.Result(4));
    EXPECT_TRUE(TempDir::Exists(host.File("rec_000.avi"))) << "the left-over was not repaired";
    EXPECT_FALSE(TempDir::Exists(host.File("rec_000")));
    EXPECT_TRUE(TempDir::Exists(host.File("rec_001.avi")));
    auto log = host.Log();
    EXPECT_TRUE(Contains(log, "V-Osprin.exeが終了されました")) << host.LogDump();
    EXPECT_TRUE(Contains(log, host.File("rec_001.avi") + " 録画再開")) << host.LogDump();
}

// The device is lost: stop is pressed and new starts are tried until the
// device is back.
TEST(LiveFaults, LostDeviceStopsAndResumesWhenItIsBack) {
    REQUIRE_SIMULATOR();
    Host host(Host::Options{});
    ASSERT_TRUE(host.Start({host.Record(LocalNowPlus(-35), 1, 5)}));
    HWND sim = host.Simulator();
    ASSERT_NE(nullptr, sim);
    ASSERT_TRUE(host.WaitClicks(RecordId, 1, 15000)) << host.LogDump();
    ASSERT_TRUE(host.WaitRecordingStarted()) << host.LogDump();
    ASSERT_EQ(1, SimCommand(sim, SimCmdLoseDevice));
    ASSERT_TRUE(host.WaitClicks(StopId, 1, 10000)) << host.LogDump();
    // Away for several ticks: a CaptureApp may take a record press with no
    // device, so none may be made meanwhile.
    Sleep(5000);
    EXPECT_EQ(1u, host.Clicks(RecordId).size()) << host.LogDump();
    ASSERT_EQ(1, SimCommand(sim, SimCmdRestoreDevice));
    ASSERT_TRUE(host.WaitLogEnd(" 録画終了", 40000)) << host.LogDump();
    ASSERT_EQ(0, host.Stop()) << host.LogDump();
    EXPECT_EQ(Interrupted, host.Result(5));
    EXPECT_EQ(2u, host.Clicks(RecordId).size()) << host.LogDump();
    auto log = host.Log();
    int lost = 0, resumed = 0;
    for (auto& line : log) {
        lost += line == "DV機器が切断されました";
        resumed += EndsWith(line, " 録画再開");
    }
    EXPECT_EQ(1, lost) << host.LogDump();
    EXPECT_EQ(1, resumed) << host.LogDump();
    EXPECT_TRUE(Contains(log, host.File("rec_001.avi") + " 録画再開")) << host.LogDump();
    for (const char* name : {"rec_000.avi", "rec_001.avi"})
        EXPECT_FALSE(TempDir::ReadAll(host.File(name)).empty()) << name << " is missing or empty";
    EXPECT_FALSE(TempDir::Exists(host.File("rec_002.avi"))) << host.LogDump();
}

// An abort ends the recording as Stopped at once, long before its end.
TEST(LiveFaults, AbortEndsTheRecordingAsStopped) {
    REQUIRE_SIMULATOR();
    Host host(Host::Options{});
    ASSERT_TRUE(host.Start({host.Record(LocalNowPlus(-5), 10, 6)}));
    ASSERT_NE(nullptr, host.Simulator());
    ASSERT_TRUE(host.WaitClicks(RecordId, 1, 15000)) << host.LogDump();
    ASSERT_TRUE(host.WaitRecordingStarted()) << host.LogDump();
    ASSERT_TRUE(host.Signal("abort"));
    ASSERT_TRUE(host.WaitClicks(StopId, 1, 5000)) << host.LogDump();
    ASSERT_TRUE(host.WaitEffect("deselect 0", 5000)) << host.LogDump();
    ASSERT_EQ(0, host.Stop()) << host.LogDump();
    EXPECT_EQ(Stopped, host.Result(6));
    EXPECT_TRUE(Contains(host.Log(), host.File("rec_000.avi") + " 録画中止")) << host.LogDump();
}

// A hung CaptureApp does not hang the recorder: asked to stop while
// CaptureApp answers nothing, it winds the recording up and ends in time.
TEST(LiveFaults, HungCaptureAppDoesNotHangTheRecorder) {
    REQUIRE_SIMULATOR();
    Host host(Host::Options{});
    ASSERT_TRUE(host.Start({host.Record(LocalNowPlus(-5), 10, 8)}));
    HWND sim = host.Simulator();
    ASSERT_NE(nullptr, sim);
    ASSERT_TRUE(host.WaitClicks(RecordId, 1, 15000)) << host.LogDump();
    ASSERT_TRUE(host.WaitRecordingStarted()) << host.LogDump();
    ASSERT_EQ(1, SimCommand(sim, SimCmdHang, "60000"));
    Sleep(4000);  // the status boxes' reads time out meanwhile
    DWORD asked = GetTickCount();
    EXPECT_EQ(0, host.Stop(30000)) << "the recorder did not wind up while CaptureApp hung";
    printf("stop with a hung CaptureApp took %lu ms\n", (unsigned long)(GetTickCount() - asked));
    EXPECT_EQ(Stopped, host.Result(8));
}

// Every path the log names (a line that begins with the folder, up to its
// first space) is on disk.
void ExpectLoggedFilesExist(const Host& host) {
    const std::string folder = host.File("");
    for (auto& line : host.Log()) {
        if (line.compare(0, folder.size(), folder) != 0) continue;
        std::string path = line.substr(0, line.find(' '));
        EXPECT_TRUE(TempDir::Exists(path)) << "the log names a file that is not there: " << line;
    }
}

size_t CountContaining(const std::vector<std::string>& lines, const std::string& part) {
    size_t n = 0;
    for (auto& line : lines) n += line.find(part) != std::string::npos;
    return n;
}

// CaptureApp stops answering for a while: in the middle of a capture, across
// its end, and for longer than the end waits for it. Five recorders at once
// (each launcher takes only its own simulator), each hang started by the
// simulator's command at its moment after the record click. No false device
// loss, rename or restart; the stop is pressed once CaptureApp answers, or is
// left in its queue and taken then; every file the log names exists and none
// is left without its extension. The simulator writes nothing while it hangs,
// which the size watch tells of a silence over 3 s.
struct LiveHang {
    const char* Name;
    DWORD AfterClickMs;  // after the recording's start; it ends about 60 s after it
    int HangMs;
    DWORD Result;
    bool NotAnsweringLogged;
    bool WoundUpWithoutIt;  // "…応答しません。停止ボタンを押しました…"
    bool Unrecorded;        // "…応答しなかったN秒間は録画されていません"
};

TEST(LiveHangs, CaptureAppThatDoesNotAnswerIsWaitedFor) {
    REQUIRE_SIMULATOR();
    const LiveHang cases[] = {
        {"TwoSeconds", 3000, 2000, Finished, false, false, false},
        {"FiveSeconds", 3000, 5000, Interrupted, true, false, true},
        {"TenSeconds", 3000, 10000, Interrupted, true, false, true},
        {"OverTheEnd", 56000, 12000, Interrupted, true, false, true},
        {"OutlastsTheWait", 56000, 45000, Interrupted, true, true, false},
    };
    const size_t n = sizeof cases / sizeof cases[0];
    std::vector<std::unique_ptr<Host>> hosts;
    Host::Options options;
    options.TrackSize = true;
    for (size_t i = 0; i < n; ++i) {
        hosts.emplace_back(new Host(options));
        // Due some seconds after the start, so that the press is on time.
        ASSERT_TRUE(hosts[i]->Start({hosts[i]->Record(LocalNowPlus(15), 1, 40 + (DWORD)i)}));
    }
    std::vector<HWND> sims(n);
    std::vector<DWORD> clicked(n);
    for (size_t i = 0; i < n; ++i) {
        sims[i] = hosts[i]->Simulator();
        ASSERT_NE(nullptr, sims[i]) << cases[i].Name;
        ASSERT_TRUE(hosts[i]->WaitRecordingStarted(45000)) << cases[i].Name << hosts[i]->LogDump();
        clicked[i] = GetTickCount();
    }
    std::vector<bool> hung(n, false);
    ASSERT_TRUE(WaitUntil([&] {
        for (size_t i = 0; i < n; ++i) {
            if (hung[i] || GetTickCount() - clicked[i] < cases[i].AfterClickMs) continue;
            EXPECT_EQ(1, SimCommand(sims[i], SimCmdHang, std::to_string(cases[i].HangMs))) << cases[i].Name;
            hung[i] = true;
        }
        return std::find(hung.begin(), hung.end(), false) == hung.end();
    }, 90000));

    for (size_t i = 0; i < n; ++i) {
        const LiveHang& c = cases[i];
        Host& host = *hosts[i];
        SCOPED_TRACE(c.Name);
        std::string file = host.File("rec_000.avi");
        // The end line comes from the report, or, when the capture was wound
        // up without CaptureApp, once the owed stop has made the file.
        ASSERT_TRUE(host.WaitLogEnd(file + " 録画終了", 120000)) << host.LogDump();
        ASSERT_EQ(0, host.Stop()) << host.LogDump();
        EXPECT_EQ(c.Result, host.Result(40 + (DWORD)i)) << host.LogDump();
        auto log = host.Log();
        EXPECT_EQ(0u, CountContaining(log, "DV機器が切断されました")) << host.LogDump();
        EXPECT_EQ(0u, CountContaining(log, "ファイル名変更に失敗")) << host.LogDump();
        EXPECT_EQ(0u, CountContaining(log, "録画再開")) << host.LogDump();
        EXPECT_EQ(0u, CountContaining(log, "録画が停止されました")) << host.LogDump();
        EXPECT_EQ(c.NotAnsweringLogged ? 1 : 0, std::count(log.begin(), log.end(), "V-Osprin.exeが応答しません"))
            << host.LogDump();
        EXPECT_EQ(c.NotAnsweringLogged ? 1u : 0u, CountContaining(log, "V-Osprin.exeの応答が戻りました"))
            << host.LogDump();
        EXPECT_EQ(c.WoundUpWithoutIt ? 1u : 0u, CountContaining(log, "応答しません。停止ボタンを押しました"))
            << host.LogDump();
        EXPECT_EQ(c.Unrecorded ? 1u : 0u, CountContaining(log, "応答しなかった")) << host.LogDump();
        EXPECT_EQ(0u, CountContaining(log, "録画開始が予定より")) << host.LogDump();
        EXPECT_EQ(1u, CountContaining(log, " 録画終了")) << host.LogDump();
        EXPECT_EQ(1u, host.Clicks(RecordId).size()) << host.LogDump();
        EXPECT_EQ(1u, host.Clicks(StopId).size()) << host.LogDump();
        EXPECT_TRUE(TempDir::Exists(file));
        EXPECT_FALSE(TempDir::Exists(host.File("rec_000")));
        EXPECT_FALSE(TempDir::Exists(host.File("rec_001.avi")));
        ExpectLoggedFilesExist(host);
        printf("%s: %s, %u lines\n", c.Name, c.Result == Finished ? "Finished" : "Interrupted", (unsigned)log.size());
        for (auto& line : log) printf("    %s\n", line.c_str());
    }
}

// Three recorders at once, each due at a time with milliseconds of its own:
// every launcher takes its own simulator and passes over the others', and no
// button is pressed before its time, as a press decided on whole seconds
// would be. How soon after its time a press comes is a figure, not a check
// (make bench-clicks): a loaded machine makes a press late, never early.
TEST(LiveTiming, ThreeRecordersPressNeitherButtonEarly) {
    REQUIRE_SIMULATOR();
    const int Hosts = 3;
    std::vector<std::unique_ptr<Host>> hosts;
    std::vector<uint64_t> starts;
    for (int i = 0; i < Hosts; ++i) {
        hosts.emplace_back(new Host(Host::Options{}));
        FILETIME start = LocalNowPlus(10);
        starts.push_back(TicksOf(start));
        ASSERT_TRUE(hosts.back()->Start({hosts.back()->Record(start, 1, 20 + i)}));
    }
    std::set<std::string> simulators;
    for (int i = 0; i < Hosts; ++i) {
        SCOPED_TRACE("recorder " + std::to_string(i));
        Host& host = *hosts[i];
        ASSERT_TRUE(host.WaitLogEnd(" 録画終了", 120000)) << host.LogDump();
        ASSERT_EQ(0, host.Stop()) << host.LogDump();
        EXPECT_EQ(Finished, host.Result(20 + i)) << host.LogDump();
        // "launch HWND PID"; a launch that found no window (retried on the
        // next tick) names none.
        size_t launched = 0;
        for (auto& launch : host.EffectsStarting("launch ")) {
            if (launch.compare(0, 9, "00000000 ") == 0) continue;
            ++launched;
            EXPECT_TRUE(simulators.insert(launch).second) << "two recorders took one simulator: " << launch;
        }
        ASSERT_NE(0u, launched) << host.LogDump();
        auto records = host.Clicks(RecordId);
        auto stops = host.Clicks(StopId);
        ASSERT_FALSE(records.empty()) << host.LogDump();
        ASSERT_FALSE(stops.empty()) << host.LogDump();
        const uint64_t due = starts[i], end = due + TicksPerMinute;
        for (uint64_t at : records) EXPECT_GE(at, due) << "record pressed " << (due - at) / 10000 << " ms before due";
        for (uint64_t at : stops) EXPECT_GE(at, end) << "stop pressed " << (end - at) / 10000 << " ms before the end";
    }
}

}  // namespace
