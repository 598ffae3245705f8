// The session-end hold of a main window made from the program's template,
// with the shutdown-block calls replaced where the program looks them up.
// The reason is set when RecorderThread tells the UI the hold is taken (the
// window is hidden in the tray, and Windows asks for the reason beforehand),
// follows the minute while it stands and is cleared once the recording is
// over; WM_QUERYENDSESSION only answers: a session end the user asks for is
// refused while a recording is in hand, a forced one, or one with nothing
// in hand, goes on.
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
// How many creates from now on Windows refuses.
int CreatesRefused;

BOOL WINAPI FakeCreate(HWND window, LPCWSTR reason) {
    char text[512] = "";
    WideCharToMultiByte(932, 0, reason, -1, text, sizeof text, nullptr, nullptr);
    Calls.push_back({'C', window, text});
    if (CreatesRefused > 0) {
        --CreatesRefused;
        return FALSE;
    }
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
        CreatesRefused = 0;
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
    // The recorder's word to the UI, the way RecorderThread gives it.
    static void TellUi() {
        const UiPort ui = MainWindowUiPort();
        ui.HoldChanged(ui.Context);
    }
    void Release() {
        PublishRecordingHold(0, 0, nullptr, 0);
        TellUi();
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
    bool Told;  // the UI has been told of the hold (the reason is set)
    LPARAM Flags;
    bool Stopping;  // the exit sequence under way
    LRESULT Answer;
};

void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.Name; }

class ShutdownBlockQuery : public ShutdownBlock, public ::testing::WithParamInterface<QueryCase> {};

// The answer follows the published hold and the flags; the query itself
// neither sets nor clears a reason, and starts no timer that would.
TEST_P(ShutdownBlockQuery, AnswersWithoutTouchingTheReason) {
    const QueryCase& c = GetParam();
    if (c.Hold == 2) Hold(true, -570, 51);
    if (c.Hold == 1) Hold(false, 200, 30);
    if (c.Told) FollowRecordingHold();
    const size_t before = Calls.size();
    StopRequested = c.Stopping ? 1 : 0;
    EXPECT_EQ(c.Answer, Query(c.Flags));
    if (!c.Told) {
        WaitForCalls(1, 1500);
        EXPECT_TRUE(Calls.empty()) << "the query set a reason: " << Calls[0].Reason;
    } else {
        EXPECT_EQ(before, Calls.size()) << "the query called Windows again";
    }
}

INSTANTIATE_TEST_SUITE_P(
    ShutdownBlockQuery, ShutdownBlockQuery,
    ::testing::Values(QueryCase{"ShutdownWhileRecording", 2, true, 0, false, FALSE},
                      QueryCase{"LogoffWhileRecording", 2, true, Logoff, false, FALSE},
                      QueryCase{"ShutdownInTheLead", 1, true, 0, false, FALSE},
                      // Published a moment ago, WM_HOLDCHANGED still queued.
                      QueryCase{"ShutdownBeforeTheUiWasTold", 2, false, 0, false, FALSE},
                      QueryCase{"Critical", 2, true, Critical, false, TRUE},
                      QueryCase{"CriticalLogoff", 2, true, Critical | Logoff, false, TRUE},
                      QueryCase{"CloseApp", 2, true, CloseApp, false, TRUE},
                      QueryCase{"UnknownFlag", 2, true, 0x00000100, false, TRUE},
                      QueryCase{"NothingInHand", 0, false, 0, false, TRUE},
                      QueryCase{"ExitUnderWay", 2, true, 0, true, TRUE}),
    [](const ::testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.Name); });

// Set at the lead, for the main window; the recording's own text from the
// due; the length changed in the editor followed by the timer alone; once
// the recording is wound up, cleared once and nothing more; and set again
// at the next lead.
TEST_F(ShutdownBlock, ReasonStandsFromTheLeadUntilTheWindUp) {
    // 3 min 20 s to the start: a part minute counts as a full one.
    Hold(false, 200, 30);
    TellUi();
    TellUi();  // told twice before the UI thread looked: one reason
    ASSERT_TRUE(WaitForCalls(1)) << "no reason at the lead";
    EXPECT_EQ('C', Calls[0].What);
    EXPECT_EQ(window_, Calls[0].Window);
    EXPECT_EQ("録画の準備中です: news.avi 開始まで 4分", Calls[0].Reason);
    WaitForCalls(2, 2500);
    ASSERT_EQ(1u, Calls.size()) << "an unchanged reason was set again: " << Calls[1].Reason;

    // 41 min 30 s left.
    Hold(true, -570, 51);
    TellUi();
    ASSERT_TRUE(WaitForCalls(2));
    EXPECT_EQ('C', Calls[1].What);
    EXPECT_EQ("録画中です: news.avi 残り 42分", Calls[1].Reason);
    Hold(true, -570, 71);
    ASSERT_TRUE(WaitForCalls(3)) << "the reason was not refreshed";
    EXPECT_EQ("録画中です: news.avi 残り 62分", Calls[2].Reason);
    EXPECT_EQ(FALSE, Query(0));
    EXPECT_EQ(3u, Calls.size());

    Release();
    ASSERT_TRUE(WaitForCalls(4)) << "the reason was not cleared";
    EXPECT_EQ('D', Calls[3].What);
    EXPECT_EQ(window_, Calls[3].Window);
    WaitForCalls(5, 2500);
    EXPECT_EQ(4u, Calls.size()) << "cleared, then called again";
    EXPECT_EQ(TRUE, Query(0));

    // The next reservation's lead, with no refresh timer running any more.
    Hold(false, 200, 30);
    TellUi();
    ASSERT_TRUE(WaitForCalls(5)) << "no reason at the next lead";
    EXPECT_EQ('C', Calls[4].What);
    EXPECT_EQ("録画の準備中です: news.avi 開始まで 4分", Calls[4].Reason);
}

// With nothing published anew, the minute in the text moves on with the
// clock: 41 min 3 s left (or 3 s over 4 min to the start) read as 42 (5)
// minutes, and 3 s later as 41 (4).
TEST_F(ShutdownBlock, ReasonFollowsTheMinuteAsTimePasses) {
    struct Case {
        bool Started;
        long DueIn;
        const char* First;
        const char* Then;
    };
    const Case cases[] = {{true, -597, "録画中です: news.avi 残り 42分", "録画中です: news.avi 残り 41分"},
                          {false, 243, "録画の準備中です: news.avi 開始まで 5分", "録画の準備中です: news.avi 開始まで 4分"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.First);
        Calls.clear();
        Hold(c.Started, c.DueIn, 51);
        TellUi();
        ASSERT_TRUE(WaitForCalls(2, 8000)) << "the minute did not move on";
        EXPECT_EQ(c.First, Calls[0].Reason);
        EXPECT_EQ('C', Calls[1].What);
        EXPECT_EQ(c.Then, Calls[1].Reason);
        Release();
        ASSERT_TRUE(WaitForCalls(3));
        EXPECT_EQ('D', Calls[2].What);
    }
}

// A reason Windows refused is asked for again on the next refresh, and
// then not again; one it never took is not cleared at the end.
TEST_F(ShutdownBlock, RefusedReasonIsAskedAgainAndNeverCleared) {
    for (bool takenAtLast : {true, false}) {
        SCOPED_TRACE(takenAtLast ? "taken the second time" : "never taken");
        Calls.clear();
        CreatesRefused = takenAtLast ? 1 : 1000;
        Hold(true, -570, 51);
        TellUi();
        ASSERT_TRUE(WaitForCalls(2)) << "not asked again";
        WaitForCalls(4, 2500);
        Release();
        WaitForCalls(Calls.size() + 1, 1500);
        std::string kinds;
        for (const BlockCall& call : Calls) kinds += call.What;
        if (takenAtLast)
            EXPECT_EQ("CCD", kinds);
        else
            EXPECT_EQ(std::string(kinds.size(), 'C'), kinds) << "a reason never set was cleared";
        CreatesRefused = 0;
    }
}

}  // namespace
