// The dialog of "録画後に実行するプログラム...", from its template: it shows
// the program set, クリア empties it, OK takes a program that can run (or
// none) and keeps the dialog open over one that cannot, Cancel changes
// nothing. The refusals' texts are the core's (AfterRecordingPathProblem).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "settings/options.h"
#include "tests/support/temp_dir.h"
#include "ui/resource_ids.h"
#include "ui/ui.h"

namespace {

std::string BoxText;
// The refusal's box is modal on the test's thread: a timer of that thread
// finds it, notes its text and closes it as a user would.
void CALLBACK CloseRefusal(HWND, UINT, UINT_PTR, DWORD) {
    HWND box = FindWindowA("#32770", "Tarvolin");
    if (!box) return;
    char text[512] = "";
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    BoxText = text;
    PostMessageA(box, WM_COMMAND, IDOK, 0);
}

class AfterRecordingDialog : public ::testing::Test {
protected:
    void SetUp() override {
        program_ = dir_.File("after 録画.exe");
        TempDir::WriteAll(program_, "MZ");
        snprintf(AfterRecordingPath, sizeof AfterRecordingPath, "%s", program_.c_str());
        dialog_ = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_AFTER_RECORDING), nullptr,
                                     AfterRecordingDialogProc, 0);
        ASSERT_NE(nullptr, dialog_);
        // Shown as DialogBox would show it; EndDialog hides it again.
        ShowWindow(dialog_, SW_SHOW);
    }
    void TearDown() override {
        if (dialog_) DestroyWindow(dialog_);
        AfterRecordingPath[0] = '\0';
    }
    std::string Path() const {
        char text[AfterRecordingPathSize] = "";
        GetDlgItemTextA(dialog_, IDC_AFTER_PATH, text, sizeof text);
        return text;
    }
    void Command(int id) { SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

    TempDir dir_;
    std::string program_;
    HWND dialog_ = nullptr;
};

TEST_F(AfterRecordingDialog, ShowsTheProgramAndTakesAnotherOnOk) {
    EXPECT_EQ(program_, Path());
    EXPECT_EQ(AfterRecordingPathSize - 1, (size_t)SendDlgItemMessageA(dialog_, IDC_AFTER_PATH, EM_GETLIMITTEXT, 0, 0));
    const std::string other = dir_.File("next.cmd");
    TempDir::WriteAll(other, "@echo off\r\n");
    SetDlgItemTextA(dialog_, IDC_AFTER_PATH, other.c_str());
    Command(IDOK);
    EXPECT_EQ(other, std::string(AfterRecordingPath));
    EXPECT_FALSE(IsWindowVisible(dialog_)) << "OK did not end the dialog";
}

TEST_F(AfterRecordingDialog, ClearThenOkRunsNothing) {
    Command(IDC_AFTER_CLEAR);
    EXPECT_EQ("", Path());
    EXPECT_EQ(program_, std::string(AfterRecordingPath)) << "taken before OK";
    Command(IDOK);
    EXPECT_EQ("", std::string(AfterRecordingPath));
}

TEST_F(AfterRecordingDialog, CancelKeepsTheProgram) {
    SetDlgItemTextA(dialog_, IDC_AFTER_PATH, "");
    Command(IDCANCEL);
    EXPECT_EQ(program_, std::string(AfterRecordingPath));
    EXPECT_FALSE(IsWindowVisible(dialog_));
}

// OK over a path that cannot run: its box says why (closed here as a user
// would), the dialog stays, and the program set is kept.
TEST_F(AfterRecordingDialog, OkOverAProgramThatCannotRunSaysWhyAndKeepsTheOld) {
    const std::string missing = dir_.File("gone.exe");
    SetDlgItemTextA(dialog_, IDC_AFTER_PATH, missing.c_str());
    BoxText.clear();
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, CloseRefusal);
    Command(IDOK);  // returns once the box is closed
    KillTimer(nullptr, timer);
    EXPECT_EQ("プログラムのファイルが見つかりません。", BoxText);
    EXPECT_TRUE(IsWindowVisible(dialog_)) << "the dialog closed over a program that cannot run";
    EXPECT_EQ(missing, Path());
    EXPECT_EQ(program_, std::string(AfterRecordingPath));
}

}  // namespace
