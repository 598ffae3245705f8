// The table's growth on the UI thread while RecorderThread holds a pin and
// waits for the UI thread to carry out a window call: the growth must serve
// that call, or both wait until the growth gives up.
#include <windows.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "reservations/reservation_table.h"
#include "tests/support/records.h"
#include "tests/win32/test_windows.h"
#include "ui/ui.h"

namespace {

const UINT PostedProbe = WM_APP + 40;
LONG PostedProbesHandled;

LRESULT CALLBACK ProbeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == PostedProbe) {
        InterlockedIncrement(&PostedProbesHandled);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Serves whatever reaches this thread until done is set, at most timeoutMs.
void PumpUntil(const std::atomic<bool>& done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!done && GetTickCount() - start < timeoutMs) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

TEST(TableGrowth, ServesTheWindowCallOfAThreadThatHoldsAPin) {
    const std::string className = UniqueName("TvGrowthProbe");
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ProbeWindowProc;
    wc.lpszClassName = className.c_str();
    ASSERT_TRUE(RegisterClassA(&wc));
    HWND window = CreateWindowExA(0, className.c_str(), "before", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(nullptr, window);

    ReservationTable table;
    table.PinWait = WaitServingSentMessages;
    for (DWORD id = 1; id <= 100; ++id) {
        Reservation record = MakeRecord("C:\\tv\\a.avi", LocalTime(2031, 1, 1, 0, 0), 0, 30, Daily, id);
        ASSERT_EQ(1, AppendRecord(&table, &record));
    }
    // A click or a key waiting in the queue is not handled inside the growth.
    PostedProbesHandled = 0;
    ASSERT_TRUE(PostMessageA(window, PostedProbe, 0, 0));

    std::atomic<bool> pinned{false}, released{false};
    std::thread recorder([&] {
        if (LockTable(&table)) {
            pinned = true;
            // The title, as RecorderThread sets it: carried out by the UI thread.
            SetWindowTextA(window, "after");
            UnlockTable(&table);
        }
        released = true;
    });
    const DWORD start = GetTickCount();
    while (!pinned && !released && GetTickCount() - start < 5000) Sleep(1);
    ASSERT_TRUE(pinned);

    Reservation added = MakeRecord("C:\\tv\\b.avi", LocalTime(2031, 1, 2, 0, 0), 0, 30, Once, 101);
    const int appended = AppendRecord(&table, &added);
    const LONG handledInside = PostedProbesHandled;
    // Without the served call the recorder still waits: let it finish.
    PumpUntil(released, 10000);
    recorder.join();

    EXPECT_EQ(1, appended);
    EXPECT_EQ(101, table.Count.load());
    EXPECT_EQ(200, table.Capacity);
    EXPECT_EQ(0, handledInside);
    char title[16] = "";
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ("after", title);
    const Reservation* records = (const Reservation*)LockTable(&table);
    EXPECT_NE(nullptr, records);
    if (records) {
        if (table.Count == 101) {
            EXPECT_TRUE(SameRecord(added, records[100]));
        }
        UnlockTable(&table);
    }

    FreeTable(&table);
    DestroyWindow(window);
    UnregisterClassA(className.c_str(), nullptr);
}

}  // namespace
