// One running copy per list, the parts a test process can hold: the key every
// spelling of one list comes to, the rule that tells a start at sign-in from
// one by hand (the system's clocks replaced), and the running copy's answer
// to a second start, with its log line and its window.
#include <windows.h>
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "recorder/recorder_state.h"
#include "reservations/list_file.h"
#include "settings/event_log.h"
#include "settings/options.h"
#include "settings/settings_store.h"
#include "tests/support/temp_dir.h"
#include "tests/win32/live_support.h"
#include "tests/win32/main_window_template.h"
#include "ui/ui.h"

namespace {

std::string Upper(std::string text) {
    CharUpperBuffA(&text[0], (DWORD)text.size());
    return text;
}
std::string Lower(std::string text) {
    CharLowerBuffA(&text[0], (DWORD)text.size());
    return text;
}

struct Keyed {
    bool Ok = false;
    std::string Full;
    std::wstring Key;
    std::string Mutex;
};
Keyed KeyOf(const std::string& path) {
    Keyed k;
    char full[ListFullPathSize] = "";
    WCHAR key[ListKeySize] = L"";
    k.Ok = FormatListKey(path.c_str(), full, sizeof full, key, ListKeySize) != 0;
    if (!k.Ok) return k;
    k.Full = full;
    k.Key = key;
    char name[64] = "";
    FormatListMutexName(key, name, sizeof name);
    k.Mutex = name;
    return k;
}

// Run in the list's folder, so that relative spellings name it.
class ListKey : public ::testing::Test {
protected:
    void SetUp() override {
        GetCurrentDirectoryA(sizeof saved_, saved_);
        CreateDirectoryA(dir.File("sub").c_str(), nullptr);
        CreateDirectoryA(dir.File("録画ソ").c_str(), nullptr);
        ASSERT_TRUE(SetCurrentDirectoryA(dir.Path().c_str()));
    }
    void TearDown() override { SetCurrentDirectoryA(saved_); }
    TempDir dir;
    char saved_[MAX_PATH] = "";
};

TEST_F(ListKey, EverySpellingOfOneListComesToOneKeyAndNoOtherListDoes) {
    const Keyed list = KeyOf(dir.File("list.lst"));
    ASSERT_TRUE(list.Ok);
    EXPECT_EQ(dir.File("list.lst"), list.Full);
    WCHAR upper[ListKeySize];
    MultiByteToWideChar(CP_ACP, 0, dir.File("list.lst").c_str(), -1, upper, ListKeySize);
    CharUpperW(upper);
    EXPECT_TRUE(list.Key == upper) << "the key is not the full path upper-cased";
    EXPECT_EQ(0u, list.Mutex.find("Local\\Tarvolin.List.")) << list.Mutex;
    EXPECT_EQ(strlen("Local\\Tarvolin.List.") + 16, list.Mutex.size()) << list.Mutex;

    for (const std::string& same :
         {Upper(dir.File("list.lst")), Lower(dir.File("LIST.LST")), std::string("list.lst"), std::string("LIST.Lst"),
          std::string(".\\sub\\..\\List.lst"), dir.Path() + "/sub/../list.lst"}) {
        SCOPED_TRACE(same);
        const Keyed k = KeyOf(same);
        ASSERT_TRUE(k.Ok);
        EXPECT_TRUE(k.Key == list.Key);
        EXPECT_EQ(list.Mutex, k.Mutex);
    }
    // A double-byte name whose second byte is a backslash (ソ), in either case.
    const Keyed japanese = KeyOf(dir.File("録画ソ\\list.lst"));
    ASSERT_TRUE(japanese.Ok);
    EXPECT_EQ(japanese.Mutex, KeyOf("録画ソ\\LIST.LST").Mutex);

    for (const std::string& other : {dir.File("other.lst"), dir.File("list.lst2"), dir.File("sub\\list.lst"),
                                     dir.File("録画\\list.lst"), dir.File("list.ls")}) {
        SCOPED_TRACE(other);
        const Keyed k = KeyOf(other);
        ASSERT_TRUE(k.Ok);
        EXPECT_NE(list.Mutex, k.Mutex);
        EXPECT_NE(japanese.Mutex, k.Mutex);
    }
}

TEST_F(ListKey, NoPathOrNoRoomGivesNoKey) {
    EXPECT_FALSE(KeyOf("").Ok);
    char full[16];
    memset(full, 'x', sizeof full);
    WCHAR key[ListKeySize];
    EXPECT_EQ(0, FormatListKey(dir.File("a-long-list-name.lst").c_str(), full, 8, key, ListKeySize));
    for (size_t i = 8; i < sizeof full; ++i) EXPECT_EQ('x', full[i]) << "written past the buffer at " << i;
    char roomy[ListFullPathSize];
    WCHAR shortKey[8];
    EXPECT_EQ(0, FormatListKey(dir.File("list.lst").c_str(), roomy, sizeof roomy, shortKey, 8));
}

// The session's sign-in decides when the system can tell it; the system's
// start only when it cannot. Within five minutes is a start Windows made.
ULONGLONG FakeSignInAge;
BOOL FakeSignInKnown;
ULONGLONG FakeUpTime;
BOOL FakeSessionAge(ULONGLONG* milliseconds) {
    *milliseconds = FakeSignInAge;
    return FakeSignInKnown;
}
ULONGLONG FakeSystemUpTime(void) { return FakeUpTime; }

TEST(OneCopySignIn, StartsWithinFiveMinutesOfTheSignInAreWindowsOwn) {
    struct Case {
        BOOL Known;
        ULONGLONG SignInAge;
        ULONGLONG UpTime;
        int AtSignIn;
    };
    const ULONGLONG Minute = 60000, Hour = 60 * Minute;
    const Case cases[] = {
        {TRUE, 0, 3 * Hour, 1},
        {TRUE, 5 * Minute - 1, 3 * Hour, 1},
        {TRUE, 5 * Minute, 10, 0},  // a fresh system does not count against an old sign-in
        {TRUE, 2 * Hour, 3 * Hour, 0},
        {FALSE, 0, 5 * Minute - 1, 1},
        {FALSE, 0, 5 * Minute, 0},
        {FALSE, 0, 30000, 1},
    };
    auto savedAge = SessionSignInAge;
    auto savedUpTime = SystemUpTime;
    SessionSignInAge = FakeSessionAge;
    SystemUpTime = FakeSystemUpTime;
    for (const Case& c : cases) {
        FakeSignInKnown = c.Known;
        FakeSignInAge = c.SignInAge;
        FakeUpTime = c.UpTime;
        EXPECT_EQ(c.AtSignIn, StartedAtSignIn())
            << "known " << c.Known << " sign-in " << c.SignInAge << " ms, up " << c.UpTime << " ms";
    }
    SessionSignInAge = savedAge;
    SystemUpTime = savedUpTime;
}

// The note a second start sends, as it sends it.
struct Note {
    DWORD Open;
    char Path[ListFullPathSize];
};

INT_PTR CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG || message == WM_CLOSE || message == WM_DESTROY) return TRUE;
    return MainDialogProc(window, message, wParam, lParam);
}

// This test process claims a list as the program's start does, and its main
// window answers the second starts.
class OneCopyAnswer : public ::testing::Test {
protected:
    void SetUp() override {
        CopyText(savedPath_, sizeof savedPath_, ReservationListPath);
        OverrideProgramFolder((dir.Path() + "\\").c_str());
        LogEnabled = 1;
        StopRequested = 0;
        list_ = dir.File("list.lst");
        ASSERT_EQ(1, ClaimReservationList(("\"" + list_ + "\"").c_str()));
        window_ = OpenMainWindowTemplate(HostProc);
        ASSERT_TRUE(window_ != nullptr);
        MarkListOwner(window_);
    }
    void TearDown() override {
        CloseLog();
        LogEnabled = 0;
        StopRequested = 0;
        OverrideProgramFolder(nullptr);
        DestroyWindow(window_);
        MainWindow = nullptr;
        ReservationListView = nullptr;
        CopyText(ReservationListPath, sizeof ReservationListPath, savedPath_);
    }
    Note NoteFor(const std::string& path, DWORD open) {
        Note note;
        memset(&note, 0, sizeof note);
        note.Open = open;
        WCHAR key[ListKeySize];
        EXPECT_EQ(1, FormatListKey(path.c_str(), note.Path, sizeof note.Path, key, ListKeySize));
        return note;
    }
    LRESULT Send(const void* data, DWORD size, ULONG_PTR kind = 0x54564C31) {
        COPYDATASTRUCT copy = {kind, size, (PVOID)data};
        return SendMessageA(window_, WM_COPYDATA, 0, (LPARAM)&copy);
    }
    void Pump(DWORD ms) {
        const DWORD begin = GetTickCount();
        do {
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
            Sleep(20);
        } while (GetTickCount() - begin < ms);
    }
    std::vector<std::string> Log() { return LogTexts(dir.File("Tarvolin.log")); }

    TempDir dir;
    std::string list_;
    HWND window_ = nullptr;
    char savedPath_[sizeof ReservationListPath] = "";
};

TEST_F(OneCopyAnswer, MarksItsWindowWithTheList) {
    EXPECT_NE(nullptr, GetPropA(window_, "Tarvolin.ListOwner"));
}

// A start at sign-in is logged and leaves the window in the tray; one by
// hand opens it. Either answer is TRUE, which ends the other start.
TEST_F(OneCopyAnswer, SecondStartOnThisListIsLoggedAndOpensTheWindowOnlyWhenByHand) {
    for (DWORD open : {0u, 1u}) {
        SCOPED_TRACE(open);
        ShowWindow(window_, SW_HIDE);
        const size_t before = Log().size();
        Note note = NoteFor(Lower(list_), open);
        EXPECT_EQ(TRUE, Send(&note, sizeof note));
        Pump(300);
        const std::vector<std::string> log = Log();
        ASSERT_EQ(before + 1, log.size());
        EXPECT_EQ(std::string(open ? "同じ予約ファイルでTarvolinがもう一つ起動されました。そちらは終了し、ウインドウを開きます ("
                                   : "同じ予約ファイルでTarvolinがもう一つ起動されました。そちらは終了します (") +
                      Lower(list_) + ")",
                  log.back());
        EXPECT_EQ(open != 0, IsWindowVisible(window_) != FALSE);
    }
}

// Anything but a whole note for this list, or one that comes while this run
// is ending, is refused: nothing logged, nothing opened.
TEST_F(OneCopyAnswer, RefusesWhatIsNotAWholeNoteForThisList) {
    ShowWindow(window_, SW_HIDE);
    Note other = NoteFor(dir.File("other.lst"), 1);
    Note same = NoteFor(list_, 1);
    // The path, and the bytes after it in the note, are the list's.
    Note unterminated = same;
    const size_t length = strlen(same.Path);
    for (size_t i = length; i < sizeof unterminated.Path; ++i) unterminated.Path[i] = same.Path[i % length];
    // Not the list: a line break after the path would be written to the log.
    Note longer = same;
    CopyText(longer.Path + length, sizeof longer.Path - length, "\r\n[2031-01-01 00:00:00] x");
    EXPECT_EQ(FALSE, Send(&other, sizeof other)) << "another list";
    EXPECT_EQ(FALSE, Send(&same, sizeof same - 1)) << "a short note";
    EXPECT_EQ(FALSE, Send(&same, sizeof same, 0x1234)) << "another kind of data";
    EXPECT_EQ(FALSE, Send(&unterminated, sizeof unterminated)) << "an unterminated path";
    EXPECT_EQ(FALSE, Send(&longer, sizeof longer)) << "more after the path";
    StopRequested = 1;
    EXPECT_EQ(FALSE, Send(&same, sizeof same)) << "while this run ends";
    Pump(300);
    EXPECT_TRUE(Log().empty());
    EXPECT_FALSE(IsWindowVisible(window_));
}

}  // namespace
