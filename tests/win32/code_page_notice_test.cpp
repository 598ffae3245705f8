// The start's notice that the ANSI code page is not 932, with the code page
// and the shell's wide call replaced: the log line and the balloon for a
// foreign code page, nothing for 932, and a balloon text that reads as the
// notice's own 932 bytes whatever the process's code page is.
#include <windows.h>
#include <shellapi.h>
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "settings/event_log.h"
#include "settings/options.h"
#include "settings/settings_store.h"
#include "tests/support/temp_dir.h"
#include "tests/win32/live_support.h"
#include "ui/ui.h"

namespace {

UINT FakeCodePage;
UINT WINAPI FakeActiveCodePage(void) { return FakeCodePage; }

struct Balloon {
    DWORD Message, Size, Flags, InfoFlags;
    HWND Window;
    UINT Id;
    std::wstring Text, Title;
};
std::vector<Balloon> Balloons;
BOOL WINAPI FakeShellWide(DWORD message, PNOTIFYICONDATAW data) {
    Balloons.push_back({message, data->cbSize, data->uFlags, data->dwInfoFlags, data->hWnd, data->uID,
                        std::wstring(data->szInfo, wcsnlen(data->szInfo, 256)),
                        std::wstring(data->szInfoTitle, wcsnlen(data->szInfoTitle, 64))});
    return TRUE;
}

std::string As932(const std::wstring& text) {
    char bytes[1024] = "";
    WideCharToMultiByte(932, 0, text.c_str(), -1, bytes, sizeof bytes, nullptr, nullptr);
    return bytes;
}

class CodePageNotice : public ::testing::TestWithParam<UINT> {
protected:
    void SetUp() override {
        OverrideProgramFolder((dir.Path() + "\\").c_str());
        LogEnabled = 1;
        FakeCodePage = GetParam();
        ActiveCodePage = FakeActiveCodePage;
        ShellNotifyIconWide = FakeShellWide;
        Balloons.clear();
        MainWindow = (HWND)0x1234;
    }
    void TearDown() override {
        CloseLog();
        LogEnabled = 0;
        OverrideProgramFolder(nullptr);
        ActiveCodePage = GetACP;
        ShellNotifyIconWide = Shell_NotifyIconW;
        MainWindow = nullptr;
    }
    std::string LogFile() const { return dir.File("Tarvolin.log"); }
    TempDir dir;
};

TEST_P(CodePageNotice, LogLineAndBalloonOnlyForAForeignCodePage) {
    const UINT codePage = GetParam();
    const bool foreign = codePage != 932;
    EXPECT_EQ(foreign ? 1 : 0, NoteCodePage());
    ShowCodePageNotice();
    if (!foreign) {
        EXPECT_FALSE(TempDir::Exists(LogFile()));
        EXPECT_TRUE(Balloons.empty());
        return;
    }
    char expected[CodePageNoticeSize];
    snprintf(expected, sizeof expected, "コードページが932(日本語)ではありません(%u)。文字や録画ファイル名が化けることがあります。",
             codePage);
    EXPECT_EQ(std::vector<std::string>{expected}, LogTexts(LogFile()));
    ASSERT_EQ(1u, Balloons.size());
    const Balloon& balloon = Balloons[0];
    EXPECT_EQ((DWORD)NIM_MODIFY, balloon.Message);
    EXPECT_EQ((DWORD)NOTIFYICONDATAW_V2_SIZE, balloon.Size);
    EXPECT_EQ((HWND)0x1234, balloon.Window);
    EXPECT_EQ(1u, balloon.Id);  // the icon SetTrayIcon added
    EXPECT_EQ((DWORD)NIF_INFO, balloon.Flags);
    EXPECT_EQ((DWORD)NIIF_WARNING, balloon.InfoFlags);
    EXPECT_EQ(expected, As932(balloon.Text));
    EXPECT_EQ(L"Tarvolin", balloon.Title);
}

// The system's own (1252 under an English locale, 65001 for Windows' UTF-8
// option) and the program's.
INSTANTIATE_TEST_SUITE_P(CodePages, CodePageNotice, ::testing::Values(932u, 1252u, 65001u));

}  // namespace
