// WM_QUERYENDSESSION sent to a main window made from the program's template,
// with the shutdown-block calls replaced where the program looks them up: a
// session end the user asks for is refused while a recording is in hand,
// with a reason naming it; a forced one, or one with nothing in hand, goes
// on. The reason follows the time left and is cleared once the recording is
// over.
#include <windows.h>
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "recorder/recorder_state.h"
#include "recorder/recording_hold.h"
#include "reservations/reservation.h"
#include "tests/support/records.h"
#include "tests/win32/main_window_template.h"
#include "ui/ui.h"

namespace {

struct BlockCall {
    char What;  // 'C'reate, 'D'estroy
    HWND Window;
    std::string Reason;  // code page 932
};
std::vector<BlockCall> Calls;

BOOL WINAPI FakeCreate(HWND window, LPCWSTR reason) {
    char text[512] = "";
    WideCharToMultiByte(932, 0, reason, -1, text, sizeof text, nullptr, nullptr);
    Calls.push_back({'C', window, text});
    return TRUE;
}
BOOL WINAPI FakeDestroy(HWND window) {
    Calls.push_back({'D', window, ""});
    return TRUE;
}
FARPROC FakeLookUp(const char* name) {
    if (strcmp(name, "ShutdownBlockReasonCreate") == 0) return (FARPROC)(void*)FakeCreate;
    if (strcmp(name, "ShutdownBlockReasonDestroy") == 0) return (FARPROC)(void*)FakeDestroy;
    return nullptr;
}

INT_PTR CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG || message == WM_CLOSE || message == WM_DESTROY) return TRUE;
    return MainDialogProc(window, message, wParam, lParam);
}

const LPARAM Logoff = (LPARAM)0x80000000u;   // ENDSESSION_LOGOFF
const LPARAM Critical = (LPARAM)0x40000000;  // ENDSESSION_CRITICAL
const LPARAM CloseApp = 0x00000001;          // ENDSESSION_CLOSEAPP

class ShutdownBlock : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = OpenMainWindowTemplate(HostProc);
        ASSERT_TRUE(window_ != nullptr);
        saved_ = LookUpUser32Function;
        LookUpUser32Function = FakeLookUp;
        Calls.clear();
        StopRequested = 0;
    }
    void TearDown() override {
        PublishRecordingHold(0, 0, nullptr, 0);
        OnShutdownReasonTimer();
        LookUpUser32Function = saved_;
        StopRequested = 0;
        DestroyWindow(window_);
        MainWindow = nullptr;
        ReservationListView = nullptr;
    }

    // news.avi, as RecorderThread publishes it: started or in its lead, due
    // the given seconds from now, length minutes long.
    void Hold(bool started, long dueIn, WORD length) {
        const uint64_t now = LocalNowTicks();
        Reservation r = MakeRecord("D:\\rec\\news.avi", TicksFileTime(now + (int64_t)dueIn * TicksPerSecond), 0,
                                   length, Once, 7);
        PublishRecordingHold(1, started, &r, RecordingStart(&r));
    }
    LRESULT Query(LPARAM flags) { return SendMessageA(window_, WM_QUERYENDSESSION, 0, flags); }
    // Pumps the window's messages until there are count calls, within a bound.
    bool WaitForCalls(size_t count, DWORD ms = 5000) {
        const DWORD begin = GetTickCount();
        while (Calls.size() < count && GetTickCount() - begin < ms) {
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
            Sleep(20);
        }
        return Calls.size() >= count;
    }

    HWND window_ = nullptr;
    FARPROC (*saved_)(const char*) = nullptr;
};

struct QueryCase {
    const char* Name;
    int Hold;  // 0 none, 1 in the lead, 2 recording
    LPARAM Flags;
    bool Stopping;  // the exit sequence under way
    LRESULT Answer;
    const char* Reason;  // the reason set, or null for none
};

void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.Name; }

class ShutdownBlockQuery : public ShutdownBlock, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(ShutdownBlockQuery, AnswersAndSetsTheReason) {
    const QueryCase& c = GetParam();
    // 41 min 30 s left, or 3 min 20 s to the start: a part minute counts as
    // a full one.
    if (c.Hold == 2) Hold(true, -570, 51);
    if (c.Hold == 1) Hold(false, 200, 30);
    StopRequested = c.Stopping ? 1 : 0;
    EXPECT_EQ(c.Answer, Query(c.Flags));
    if (!c.Reason) {
        EXPECT_TRUE(Calls.empty()) << Calls[0].Reason;
        return;
    }
    ASSERT_EQ(1u, Calls.size());
    EXPECT_EQ('C', Calls[0].What);
    EXPECT_EQ(window_, Calls[0].Window);
    EXPECT_EQ(c.Reason, Calls[0].Reason);
}

const char RecordingReason[] = "録画中です: news.avi 残り 42分";
INSTANTIATE_TEST_SUITE_P(
    ShutdownBlockQuery, ShutdownBlockQuery,
    ::testing::Values(QueryCase{"ShutdownWhileRecording", 2, 0, false, FALSE, RecordingReason},
                      QueryCase{"LogoffWhileRecording", 2, Logoff, false, FALSE, RecordingReason},
                      QueryCase{"ShutdownInTheLead", 1, 0, false, FALSE, "録画の準備中です: news.avi 開始まで 4分"},
                      QueryCase{"Critical", 2, Critical, false, TRUE, nullptr},
                      QueryCase{"CriticalLogoff", 2, Critical | Logoff, false, TRUE, nullptr},
                      QueryCase{"CloseApp", 2, CloseApp, false, TRUE, nullptr},
                      QueryCase{"UnknownFlag", 2, 0x00000100, false, TRUE, nullptr},
                      QueryCase{"NothingInHand", 0, 0, false, TRUE, nullptr},
                      QueryCase{"ExitUnderWay", 2, 0, true, TRUE, nullptr}),
    [](const ::testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.Name); });

// While it stands the reason follows the recording (a longer length), and
// once the recording is wound up it is cleared, once.
TEST_F(ShutdownBlock, ReasonFollowsTheRecordingAndIsClearedAtItsEnd) {
    Hold(true, -570, 51);
    ASSERT_EQ(FALSE, Query(0));
    ASSERT_EQ(1u, Calls.size());
    Hold(true, -570, 71);
    ASSERT_TRUE(WaitForCalls(2)) << "the reason was not refreshed";
    EXPECT_EQ('C', Calls[1].What);
    EXPECT_EQ("録画中です: news.avi 残り 62分", Calls[1].Reason);

    PublishRecordingHold(0, 0, nullptr, 0);
    ASSERT_TRUE(WaitForCalls(3)) << "the reason was not cleared";
    EXPECT_EQ('D', Calls[2].What);
    EXPECT_EQ(window_, Calls[2].Window);
    WaitForCalls(4, 2500);
    EXPECT_EQ(3u, Calls.size()) << "cleared, then called again";
    // Nothing held any more: the next query is let through.
    EXPECT_EQ(TRUE, Query(0));
}

}  // namespace
