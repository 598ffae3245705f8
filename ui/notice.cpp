// Notifications from the tray icon: what went wrong, said as it happens, so
// that a failure at 3 a.m. is not found only in the log. RecorderThread and
// the UI thread both note events here; the balloons are shown on the UI
// thread. A burst of one kind (a list of missed reservations caught up at
// start, a CaptureApp that keeps failing) makes one notification a minute,
// never a storm.
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>
#include <string.h>

#include <mutex>

#include "platform/text.h"
#include "recorder/user_notice.h"
#include "settings/options.h"
#include "ui/ui.h"

namespace {

// DllGetVersion's record, which the headers of our target keep behind a
// newer _WIN32_IE.
struct ShellVersionInfo {
    DWORD Size, Major, Minor, Build, Platform;
};
typedef HRESULT(CALLBACK* DllGetVersionCall)(ShellVersionInfo* info);

BOOL ShellHasBalloons(void) {
    // Found by name: shell32 before 4.71 has no DllGetVersion, and none
    // before 5.0 (Windows 2000) shows balloons.
    HMODULE shell = GetModuleHandleA("shell32.dll");
    DllGetVersionCall getVersion = shell ? (DllGetVersionCall)(void*)GetProcAddress(shell, "DllGetVersion") : nullptr;
    if (!getVersion) return FALSE;
    ShellVersionInfo info = {sizeof info, 0, 0, 0, 0};
    return SUCCEEDED(getVersion(&info)) && info.Major >= 5;
}

const char* const NoticeTitles[NoticeKindCount] = {
    "予約を録画できませんでした",     // NoticeMissed
    "録画が中断されました",           // NoticeInterrupted
    "録画を再開しました",             // NoticeRestarted
    "空き容量が足りません",           // NoticeSpaceShort
    "V-Osprin.exeを操作できません",   // NoticeCaptureApp
    "設定が働きません",               // NoticeOptionUnusable
    "録画ファイルを作成できません",   // NoticeOutputUnusable
    "予約ファイルが見つかりません",   // NoticeListMissing
};

// One kind's notifications: the last one shown (or about to be), and the
// repeats held since.
struct KindNotices {
    int Shown;           // one has been shown; ShownAt is its time
    DWORD ShownAt;
    int Pending;         // PendingText waits for the UI thread
    char PendingText[NoticeTextSize];
    int Held;            // repeats joined since ShownAt
    char Latest[NoticeTextSize];  // the latest of them
};
std::mutex NoticeGuard;
KindNotices Kinds[NoticeKindCount];

// text, and the count of the other events joined into it when there are any.
void JoinedText(char* out, size_t size, const char* text, int others) {
    char count[32] = "";
    if (others > 0) snprintf(count, sizeof count, "\n(ほかに%d件)", others);
    // The count is kept whole; the text gives way.
    CopyText(out, size > strlen(count) ? size - strlen(count) : 1, text);
    AppendText(out, size, count);
}

// Under NoticeGuard: kind's next notification is text, joined with others.
void MakePending(KindNotices* kind, const char* text, int others, DWORD now) {
    JoinedText(kind->PendingText, sizeof kind->PendingText, text, others);
    kind->Pending = 1;
    kind->Shown = 1;
    kind->ShownAt = now;
    kind->Held = 0;
}

}  // namespace

BOOL (*ShellShowsBalloons)(void) = ShellHasBalloons;
DWORD(WINAPI* NoticeClock)(void) = GetTickCount;

void ShowTrayBalloon(const char* title, const char* text, DWORD infoFlags) {
    if (!ShellShowsBalloons()) return;
    NOTIFYICONDATAW data;
    memset(&data, 0, sizeof data);
    // The icon itself stays the 88-byte record; the balloon's fields come
    // with the larger one, which every shell that shows balloons takes.
    data.cbSize = NOTIFYICONDATAW_V2_SIZE;
    data.hWnd = MainWindow;
    data.uID = TrayIconId;
    data.uFlags = NIF_INFO;
    data.dwInfoFlags = infoFlags;
    // 255 bytes of 932 never make more than 255 UTF-16 units.
    char cut[ARRAYSIZE(data.szInfo)];
    CopyText(cut, sizeof cut, text);
    if (!MultiByteToWideChar(ProgramCodePage, 0, cut, -1, data.szInfo, ARRAYSIZE(data.szInfo))) return;
    CopyText(cut, ARRAYSIZE(data.szInfoTitle), title);
    MultiByteToWideChar(ProgramCodePage, 0, cut, -1, data.szInfoTitle, ARRAYSIZE(data.szInfoTitle));
    ShellNotifyIconWide(NIM_MODIFY, &data);
}

void NotifyUser(int32_t kind, const char* text) {
    if (kind < 0 || kind >= NoticeKindCount || !NotifyUserEnabled) return;
    const DWORD now = NoticeClock();
    {
        std::lock_guard<std::mutex> guard(NoticeGuard);
        KindNotices* k = &Kinds[kind];
        if (!k->Shown || now - k->ShownAt >= NoticeJoinMilliseconds) {
            // Repeats still held (their timer has not come yet) go with it.
            MakePending(k, text, k->Held, now);
        } else {
            ++k->Held;
            CopyText(k->Latest, sizeof k->Latest, text);
        }
    }
    PostMessageA(MainWindow, WM_USERNOTICE, 0, 0);
}

void OnUserNotice(void) {
    struct Shown {
        int32_t Kind;
        char Text[NoticeTextSize];
    } shown[NoticeKindCount];
    int count = 0;
    DWORD wait = 0;  // until the first held minute is over; 0: none held
    // A balloon comes from the icon: until the shell has it (the first tick
    // notes what was missed before the start has put it there, and a shell
    // that starts late takes it later) the notifications wait for it.
    // SetTrayIcon asks again once it is there.
    const bool iconThere = TrayIconAdded != 0;
    {
        std::lock_guard<std::mutex> guard(NoticeGuard);
        const DWORD now = NoticeClock();
        for (int32_t i = 0; i < NoticeKindCount; ++i) {
            KindNotices* k = &Kinds[i];
            if (k->Pending && iconThere) {
                shown[count].Kind = i;
                CopyText(shown[count].Text, sizeof shown[count].Text, k->PendingText);
                ++count;
                k->Pending = 0;
            }
            if (k->Held) {
                const DWORD passed = now - k->ShownAt;
                const DWORD left = passed >= NoticeJoinMilliseconds ? 1 : NoticeJoinMilliseconds - passed;
                if (!wait || left < wait) wait = left;
            }
        }
    }
    // Shown outside the guard: the shell's call may take its time.
    for (int i = 0; i < count; ++i)
        ShowTrayBalloon(NoticeTitles[shown[i].Kind], shown[i].Text,
                        shown[i].Kind == NoticeRestarted ? NIIF_INFO : NIIF_WARNING);
    if (wait) SetTimer(MainWindow, NoticeJoinTimer, wait, nullptr);
}

void OnNoticeTimer(void) {
    KillTimer(MainWindow, NoticeJoinTimer);
    {
        std::lock_guard<std::mutex> guard(NoticeGuard);
        const DWORD now = NoticeClock();
        for (KindNotices& k : Kinds)
            if (k.Held && now - k.ShownAt >= NoticeJoinMilliseconds) MakePending(&k, k.Latest, k.Held - 1, now);
    }
    OnUserNotice();  // shows them, and waits for any still held
}

void DropNotices(void) {
    KillTimer(MainWindow, NoticeJoinTimer);
    std::lock_guard<std::mutex> guard(NoticeGuard);
    for (KindNotices& k : Kinds) k = KindNotices();
}

void OpenFromNotice(void) {
    ShowWindow(MainWindow, SW_SHOW);
    if (IsIconic(MainWindow)) ShowWindow(MainWindow, SW_RESTORE);
    SetForegroundWindow(MainWindow);
}
