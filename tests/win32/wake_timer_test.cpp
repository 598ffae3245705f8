// The wake timer's calls to the platform, with the platform's calls replaced:
// when the timer is armed, for which moment, with resume, and when it is
// armed anew or cancelled. The editor and the menu are the program's own,
// on a main window made from its template, so the edits that move the next
// reservation are the ones a user makes.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "recorder/write_backs.h"
#include "recorder/recorder_state.h"
#include "reservations/next_wake.h"
#include "reservations/reservation_table.h"
#include "settings/options.h"
#include "tests/support/records.h"
#include "tests/win32/main_window_template.h"
#include "ui/resource_ids.h"
#include "ui/ui.h"

namespace {

struct TimerCall {
    char What;  // 'C'reate, 'S'et, 'X' cancel, 'K' close
    HANDLE Timer;
    LONGLONG Due;
    LONG Period;
    BOOL Resume;
};
std::vector<TimerCall> Calls;
bool RefuseSet;
HANDLE const FakeTimer = (HANDLE)0x5A50;

HANDLE WINAPI FakeCreate(LPSECURITY_ATTRIBUTES, BOOL, LPCSTR) {
    Calls.push_back({'C', FakeTimer, 0, 0, FALSE});
    return FakeTimer;
}
BOOL WINAPI FakeSet(HANDLE timer, const LARGE_INTEGER* due, LONG period, PTIMERAPCROUTINE, LPVOID, BOOL resume) {
    Calls.push_back({'S', timer, due->QuadPart, period, resume});
    return !RefuseSet;
}
BOOL WINAPI FakeCancel(HANDLE timer) {
    Calls.push_back({'X', timer, 0, 0, FALSE});
    return TRUE;
}
BOOL WINAPI FakeClose(HANDLE timer) {
    Calls.push_back({'K', timer, 0, 0, FALSE});
    return TRUE;
}

// MainWindow's own procedure, but for its start-up, its close into the tray
// and its end, which belong to the program's run.
INT_PTR CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG || message == WM_CLOSE || message == WM_DESTROY) return TRUE;
    return MainDialogProc(window, message, wParam, lParam);
}

// A UTC due time back in local wall-clock ticks, by the rules of its date.
uint64_t LocalOfDue(LONGLONG due) {
    FILETIME utc = TicksFileTime((uint64_t)due);
    SYSTEMTIME utcFields, localFields;
    FILETIME local;
    if (!FileTimeToSystemTime(&utc, &utcFields) || !SystemTimeToTzSpecificLocalTime(nullptr, &utcFields, &localFields) ||
        !SystemTimeToFileTime(&localFields, &local))
        return 0;
    return FileTimeTicks(local);
}

class WakeTimer : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = OpenMainWindowTemplate(HostProc);
        ASSERT_TRUE(window_ != nullptr);
        TrayMenu = LoadMenuA(AppInstance, MAKEINTRESOURCEA(IDM_TRAY_MENU));
        InsertListColumns();
        for (DWORD kind = Disabled; kind <= Weekend; ++kind)
            SendDlgItemMessageA(window_, IDC_KIND, CB_ADDSTRING, 0, (LPARAM)KindDisplayName(kind));
        EditorIndex = -1;
        WakeTimerApi = WakeTimerCalls{FakeCreate, FakeSet, FakeCancel, FakeClose};
        // The option's check of the power plan has nothing to read here.
        LookUpPowerFunction = [](const char*) -> FARPROC { return nullptr; };
        Calls.clear();
        RefuseSet = false;
        // Well ahead, so the minutes typed do not come due while the test runs.
        base_ = (LocalNowTicks() / TicksPerMinute + 120) * TicksPerMinute;
    }
    void TearDown() override {
        CloseWakeTimer();
        WakeForReservations = 0;
        WakeTimerApi = WakeTimerCalls{CreateWaitableTimerA, SetWaitableTimer, CancelWaitableTimer, CloseHandle};
        LookUpPowerFunction = realPowerLookUp_;
        FreeTable(&Reservations);
        Reservations.Count = 0;
        DestroyMenu(TrayMenu);
        DestroyWindow(window_);
        MainWindow = nullptr;
        ReservationListView = nullptr;
        TrayMenu = nullptr;
        EditorIndex = -1;
        const Reservation empty = {};
        CopyRecord(&EditorRecord, &empty);
        memset(&CurrentReservation, 0, sizeof CurrentReservation);
    }

    void Send(WORD id) { SendMessageA(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(window_, id)); }
    // The editor filled in as a user fills it in: minutes from base_.
    void Enter(const char* name, int minutes, WORD lead, WORD length, int kind) {
        CopyText(EditorRecord.FileName, sizeof EditorRecord.FileName, name);
        FILETIME start = TicksFileTime(base_ + (uint64_t)minutes * TicksPerMinute);
        SYSTEMTIME t;
        FileTimeToSystemTime(&start, &t);
        const int ids[] = {IDC_YEAR, IDC_MONTH, IDC_DAY, IDC_HOUR, IDC_MINUTE, IDC_LEAD, IDC_LENGTH};
        const UINT values[] = {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, lead, length};
        for (int i = 0; i < 7; ++i) SetDlgItemInt(window_, ids[i], values[i], FALSE);
        SendDlgItemMessageA(window_, IDC_KIND, CB_SETCURSEL, (WPARAM)kind, 0);
    }
    void SelectOnly(int row) {
        LVITEMA state = {};
        state.stateMask = LVIS_SELECTED;
        SendMessageA(ReservationListView, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&state);
        state.state = LVIS_SELECTED;
        SendMessageA(ReservationListView, LVM_SETITEMSTATE, (WPARAM)row, (LPARAM)&state);
    }
    // The wake for a recording start minutes from base_.
    uint64_t WakeFor(int minutes, WORD lead = 0) const {
        return base_ + (uint64_t)minutes * TicksPerMinute - lead * TicksPerSecond - LaunchLeadTicks - WakeMarginTicks;
    }
    // The calls since the last look, as letters, the Set calls checked and
    // their wakes (local) collected.
    std::string Took(std::vector<uint64_t>* wakes = nullptr) {
        std::string letters;
        for (const TimerCall& call : Calls) {
            letters += call.What;
            EXPECT_EQ(FakeTimer, call.Timer);
            if (call.What != 'S') continue;
            EXPECT_GT(call.Due, 0) << "not an absolute time";
            EXPECT_EQ(0, call.Period);
            EXPECT_TRUE(call.Resume) << "armed without resume";
            if (wakes) wakes->push_back(LocalOfDue(call.Due));
        }
        Calls.clear();
        return letters;
    }

    HWND window_ = nullptr;
    uint64_t base_ = 0;
    FARPROC (*realPowerLookUp_)(const char*) = LookUpPowerFunction;
};

// Switched on, the timer is made once and armed for the next reservation;
// every edit that moves the next one arms it anew, one that does not asks
// nothing of the platform; with nothing pending, or switched off, it is
// cancelled; at the end it is cancelled and closed.
TEST_F(WakeTimer, EditsThatMoveTheNextReservationArmItAnew) {
    Send(IDM_WAKE_UP);
    EXPECT_EQ(1, WakeForReservations.load());
    EXPECT_EQ((UINT)MF_CHECKED, GetMenuState(TrayMenu, IDM_WAKE_UP, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_EQ("", Took()) << "armed with nothing pending";

    std::vector<uint64_t> wakes;
    Enter("C:\\rec\\a.avi", 180, 0, 30, Once);
    Send(IDC_ADD);
    ASSERT_EQ(1, Reservations.Count.load());
    EXPECT_EQ("CS", Took(&wakes));
    Enter("C:\\rec\\b.avi", 60, 90, 30, Daily);  // earlier, with a lead
    Send(IDC_ADD);
    EXPECT_EQ("S", Took(&wakes));
    Enter("C:\\rec\\c.avi", 300, 0, 30, Once);  // later: the next stays
    Send(IDC_ADD);
    EXPECT_EQ("", Took());
    SortByColumn(0);
    EXPECT_EQ("", Took()) << "a sort moved the wake";
    EXPECT_EQ((std::vector<uint64_t>{WakeFor(180), WakeFor(60, 90)}), wakes);

    // b (now row 1 after the sort by name, descending: c, b, a) disabled.
    ASSERT_EQ(0, strcmp("C:\\rec\\b.avi", ((const Reservation*)LockTable(&Reservations))[1].FileName));
    UnlockTable(&Reservations);
    SelectOnly(1);
    ASSERT_EQ(1, EditorIndex.load());
    SendDlgItemMessageA(window_, IDC_KIND, CB_SETCURSEL, Disabled, 0);
    Send(IDC_CHANGE);
    wakes.clear();
    EXPECT_EQ("S", Took(&wakes));
    SelectOnly(2);
    Send(IDC_DELETE);
    ASSERT_EQ(2, Reservations.Count.load());
    EXPECT_EQ("S", Took(&wakes));
    EXPECT_EQ((std::vector<uint64_t>{WakeFor(180), WakeFor(300)}), wakes);

    Send(IDM_WAKE_UP);  // off
    EXPECT_EQ(0, WakeForReservations.load());
    EXPECT_EQ(0u, GetMenuState(TrayMenu, IDM_WAKE_UP, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_EQ("X", Took());
    Send(IDM_WAKE_UP);  // on again: armed again, the same timer
    wakes.clear();
    EXPECT_EQ("S", Took(&wakes));
    EXPECT_EQ(std::vector<uint64_t>{WakeFor(300)}, wakes);
    SelectOnly(0);
    Send(IDC_DELETE);  // c gone: only the disabled b is left
    EXPECT_EQ("X", Took());
    CloseWakeTimer();
    EXPECT_EQ("K", Took()) << "nothing armed, so nothing to cancel";
}

// A write-back of RecorderThread asks for one re-arm, however many come in a
// row. A daily that has just been recorded already counted by its next
// occurrence, so the timer stays armed for it.
TEST_F(WakeTimer, RecorderWriteBacksAskForOneRearmAndKeepTheNextOccurrence) {
    Reservation daily = MakeRecord("C:\\rec\\d.avi", TicksFileTime(base_ - 150 * TicksPerMinute), 0, 60,
                                   Daily | Recording, 41);
    ASSERT_TRUE(AppendRecord(&Reservations, &daily));
    ASSERT_TRUE(InsertListRow(0));
    Send(IDM_WAKE_UP);
    std::vector<uint64_t> wakes;
    EXPECT_EQ("CS", Took(&wakes));
    EXPECT_EQ(std::vector<uint64_t>{WakeFor(-150 + 1440)}, wakes);

    CopyRecord(&CurrentReservation, &daily);
    CurrentRecorderState = Reporting;
    const UiPort ui = MainWindowUiPort();
    std::atomic<bool> done{false};
    std::thread recorder([&] {
        WriteBackOutcome(&ui, Finished);
        WriteBackRecording(&ui);
        done = true;
    });
    // Its row refreshes are sent to this thread's windows and wait for them.
    MSG message;
    int rearms = 0;
    while (!done) {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_WAKEREARM) {
                ++rearms;
                continue;
            }
            DispatchMessageA(&message);
        }
        Sleep(1);
    }
    recorder.join();
    CurrentRecorderState = Idle;
    while (PeekMessageA(&message, window_, WM_WAKEREARM, WM_WAKEREARM, PM_REMOVE)) ++rearms;
    EXPECT_EQ(1, rearms);
    const Reservation* records = (const Reservation*)LockTable(&Reservations);
    ASSERT_NE(nullptr, records);
    EXPECT_EQ(base_ + (1440 - 150) * TicksPerMinute, FileTimeTicks(records[0].Start)) << "not moved on";
    UnlockTable(&Reservations);
    SendMessageA(window_, WM_WAKEREARM, 0, 0);
    EXPECT_EQ("", Took()) << "the next occurrence moved";
}

// The minute check finds what no edit told it (here a record written
// directly), and a timer the platform refused is tried again.
TEST_F(WakeTimer, MinuteCheckArmsForWhatChangedAndRetriesARefusal) {
    Reservation once = MakeRecord("C:\\rec\\o.avi", TicksFileTime(base_ + 30 * TicksPerMinute), 0, 10, Once, 51);
    ASSERT_TRUE(AppendRecord(&Reservations, &once));
    RefuseSet = true;
    Send(IDM_WAKE_UP);
    EXPECT_EQ("CS", Took());
    RefuseSet = false;
    SendMessageA(window_, WM_TIMER, WakeCheckTimer, 0);
    std::vector<uint64_t> wakes;
    EXPECT_EQ("S", Took(&wakes));
    once.Start = TicksFileTime(base_ + 20 * TicksPerMinute);
    CopyRecord((Reservation*)LockTable(&Reservations), &once);
    UnlockTable(&Reservations);
    SendMessageA(window_, WM_TIMER, WakeCheckTimer, 0);
    EXPECT_EQ("S", Took(&wakes));
    SendMessageA(window_, WM_TIMER, WakeCheckTimer, 0);
    EXPECT_EQ("", Took());
    EXPECT_EQ((std::vector<uint64_t>{WakeFor(30), WakeFor(20)}), wakes);
    CloseWakeTimer();
    EXPECT_EQ("XK", Took());
}

// A change of the clock and every resume arm the timer for what changed (a
// record written directly, or a refused timer) at once; a suspend does not.
TEST_F(WakeTimer, ClockChangeAndResumeArmItAnew) {
    struct Case {
        const char* Name;
        UINT Message;
        WPARAM Event;
        bool Arms;
    };
    const Case cases[] = {
        {"ClockChanged", WM_TIMECHANGE, 0, true},
        {"AutomaticResume", WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, true},
        {"UsersResume", WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, true},
        {"Suspend", WM_POWERBROADCAST, PBT_APMSUSPEND, false},
    };
    Reservation once = MakeRecord("C:\\rec\\o.avi", TicksFileTime(base_ + 30 * TicksPerMinute), 0, 10, Once, 61);
    ASSERT_TRUE(AppendRecord(&Reservations, &once));
    Send(IDM_WAKE_UP);
    EXPECT_EQ("CS", Took());
    int minutes = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (bool refused : {false, true}) {
            if (refused) {
                // The timer refused, then a change of nothing else.
                RefuseSet = true;
                once.Start = TicksFileTime(base_ + --minutes * TicksPerMinute);
                CopyRecord((Reservation*)LockTable(&Reservations), &once);
                UnlockTable(&Reservations);
                SendMessageA(window_, WM_TIMER, WakeCheckTimer, 0);
                EXPECT_EQ("S", Took());
                RefuseSet = false;
            } else {
                once.Start = TicksFileTime(base_ + --minutes * TicksPerMinute);
                CopyRecord((Reservation*)LockTable(&Reservations), &once);
                UnlockTable(&Reservations);
            }
            SendMessageA(window_, c.Message, c.Event, 0);
            std::vector<uint64_t> wakes;
            EXPECT_EQ(c.Arms ? "S" : "", Took(&wakes));
            if (c.Arms) {
                EXPECT_EQ(std::vector<uint64_t>{WakeFor(minutes)}, wakes);
            } else {
                SendMessageA(window_, WM_TIMER, WakeCheckTimer, 0);  // armed by the check instead
                Took();
            }
        }
    }
}

}  // namespace
