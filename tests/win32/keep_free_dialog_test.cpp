// The dialog of "空き容量を保つ...", from its template: it shows the option
// and the floor, OK takes them, a floor that is not a whole number of GB in
// range is refused with a box and the dialog stays, Cancel changes nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "settings/options.h"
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

class KeepFreeDialog : public ::testing::Test {
protected:
    void SetUp() override {
        KeepFreeEnabled = 0;
        KeepFreeGB = 35;
        dialog_ = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_KEEP_FREE), nullptr,
                                     KeepFreeDialogProc, 0);
        ASSERT_NE(nullptr, dialog_);
        ShowWindow(dialog_, SW_SHOW);
    }
    void TearDown() override {
        if (dialog_) DestroyWindow(dialog_);
        KeepFreeEnabled = 0;
        KeepFreeGB = KeepFreeGBDefault;
    }
    std::string Floor() const {
        char text[32] = "";
        GetDlgItemTextA(dialog_, IDC_KEEP_FREE_GB, text, sizeof text);
        return text;
    }
    void Command(int id) { SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

    HWND dialog_ = nullptr;
};

TEST_F(KeepFreeDialog, ShowsTheSettingAndTakesBothOnOk) {
    EXPECT_EQ("35", Floor());
    EXPECT_EQ((UINT)BST_UNCHECKED, IsDlgButtonChecked(dialog_, IDC_KEEP_FREE));
    CheckDlgButton(dialog_, IDC_KEEP_FREE, BST_CHECKED);
    SetDlgItemTextA(dialog_, IDC_KEEP_FREE_GB, "120");
    Command(IDOK);
    EXPECT_EQ(1, KeepFreeEnabled.load());
    EXPECT_EQ(120, KeepFreeGB.load());
    EXPECT_FALSE(IsWindowVisible(dialog_));
}

TEST_F(KeepFreeDialog, CancelKeepsTheSetting) {
    CheckDlgButton(dialog_, IDC_KEEP_FREE, BST_CHECKED);
    SetDlgItemTextA(dialog_, IDC_KEEP_FREE_GB, "9");
    Command(IDCANCEL);
    EXPECT_EQ(0, KeepFreeEnabled.load());
    EXPECT_EQ(35, KeepFreeGB.load());
}

// Each refused floor says why, keeps the dialog and the setting (the option
// is not turned on with it either).
TEST_F(KeepFreeDialog, AFloorOutOfRangeIsRefused) {
    for (const char* text : {"", "0", "100001", "1234567890", "12a"}) {
        CheckDlgButton(dialog_, IDC_KEEP_FREE, BST_CHECKED);
        SetDlgItemTextA(dialog_, IDC_KEEP_FREE_GB, text);
        BoxText.clear();
        const UINT_PTR timer = SetTimer(nullptr, 0, 100, CloseRefusal);
        Command(IDOK);
        KillTimer(nullptr, timer);
        EXPECT_EQ(KeepFreeGBProblem, BoxText) << text;
        EXPECT_TRUE(IsWindowVisible(dialog_)) << text;
        EXPECT_EQ(0, KeepFreeEnabled.load()) << text;
        EXPECT_EQ(35, KeepFreeGB.load()) << text;
    }
    const struct {
        const char* Text;
        int32_t Gb;
    } taken[] = {{"1", 1}, {"100000", 100000}, {"007", 7}};
    for (const auto& c : taken) {
        int32_t gb = 0;
        EXPECT_EQ(1, ReadKeepFreeGB(c.Text, &gb)) << c.Text;
        EXPECT_EQ(c.Gb, gb) << c.Text;
    }
}

}  // namespace
