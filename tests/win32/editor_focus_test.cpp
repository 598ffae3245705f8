// Where the keyboard focus goes when the editor's fields are locked, on a
// main window made from the program's template: a field that had it hands it
// on to the next control Tab reaches, whichever thread locks the fields; a
// control that is not locked keeps it.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "recorder/ports.h"
#include "tests/win32/main_window_template.h"
#include "ui/resource_ids.h"
#include "ui/ui.h"

namespace {

// MainWindow's own procedure, but for its start-up, its close into the tray
// and its end, which belong to the program's run.
INT_PTR CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG || message == WM_CLOSE || message == WM_DESTROY) return TRUE;
    return MainDialogProc(window, message, wParam, lParam);
}

// Dispatches this thread's messages until pred holds or timeoutMs have passed.
template <class Pred>
bool PumpUntil(Pred pred, DWORD timeoutMs) {
    for (DWORD start = GetTickCount();; Sleep(10)) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (pred()) return true;
        if (GetTickCount() - start >= timeoutMs) return pred();
    }
}

enum LockedBy { UiThread, RecorderThread };

struct FocusCase {
    const char* Name;
    int From;  // the control with the focus when the fields are locked
    LockedBy By;
    int To;  // the control with the focus afterwards
};

class EditorFocus : public ::testing::TestWithParam<FocusCase> {
protected:
    void SetUp() override {
        window_ = OpenMainWindowTemplate(HostProc);
        ASSERT_TRUE(window_ != nullptr);
        ShowWindow(window_, SW_SHOW);
        SetForegroundWindow(window_);
        ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == window_; }, 5000));
    }
    void TearDown() override {
        DestroyWindow(window_);
        MainWindow = nullptr;
        ReservationListView = nullptr;
    }
    HWND Control(int id) const { return GetDlgItem(window_, id); }

    HWND window_ = nullptr;
};

TEST_P(EditorFocus, ALockedFieldHandsTheFocusOn) {
    const FocusCase& c = GetParam();
    SetFocus(Control(c.From));
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == Control(c.From); }, 5000));

    if (c.By == UiThread) {
        EnableEditorFields(FALSE);
    } else {
        // Through the recorder's port, as RecorderThread locks them; its
        // call waits for this thread, which keeps dispatching meanwhile.
        std::atomic<bool> done{false};
        std::thread recorder([&] {
            const UiPort ui = MainWindowUiPort();
            ui.EnableEditorFields(ui.Context, FALSE);
            done = true;
        });
        const bool returned = PumpUntil([&] { return done.load(); }, 5000);
        recorder.join();
        ASSERT_TRUE(returned);
    }
    ASSERT_FALSE(IsWindowEnabled(Control(IDC_YEAR))) << "the fields were not locked";
    EXPECT_TRUE(PumpUntil([&] { return GetFocus() == Control(c.To); }, 2000))
        << "focus on control " << GetDlgCtrlID(GetFocus()) << " (" << (void*)GetFocus() << ")";
}

const FocusCase FocusCases[] = {
    {"YearOnTheUiThread", IDC_YEAR, UiThread, IDC_LENGTH},
    {"KindOnTheUiThread", IDC_KIND, UiThread, IDC_ADD},
    {"MinuteByRecorderThread", IDC_MINUTE, RecorderThread, IDC_LENGTH},
    {"NowByRecorderThread", IDC_NOW, RecorderThread, IDC_LENGTH},
    {"ListByRecorderThreadStays", IDC_RESERVATION_LIST, RecorderThread, IDC_RESERVATION_LIST},
};
INSTANTIATE_TEST_SUITE_P(Cases, EditorFocus, ::testing::ValuesIn(FocusCases),
                         [](const ::testing::TestParamInfo<FocusCase>& info) { return std::string(info.param.Name); });

}  // namespace
