// A session end the user asks for while a recording is in hand (from the
// launch lead until the recording has been wound up) is held back: Windows
// is told to wait, and the log says so. A session end Windows forces, or one
// with no recording in hand, goes on to the ordered exit as before.
//
// MainWindow is hidden in the tray, and Windows lets a program without a
// visible window hold a session end only when it has set a reason through
// ShutdownBlockReasonCreate beforehand: the reason is set as soon as the
// hold is taken, kept to the minute while it stands, and cleared once the
// recording is over. The query itself only answers.
//
// The recorder's state is RecorderThread's: what this file sees of it is the
// whole copy RecorderThread publishes after every tick, and the thread tells
// it (AskHoldFollow) when the hold is taken or let go. The reason belongs
// to MainWindow, so it is set and cleared on the UI thread only.
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include <atomic>

#include "recorder/output_naming.h"
#include "recorder/recorder_state.h"
#include "recorder/recording_hold.h"
#include "reservations/reservation.h"
#include "settings/event_log.h"
#include "ui/ui.h"

#ifndef ENDSESSION_CLOSEAPP
#define ENDSESSION_CLOSEAPP 0x00000001
#endif
#ifndef ENDSESSION_CRITICAL
#define ENDSESSION_CRITICAL 0x40000000
#endif
#ifndef ENDSESSION_LOGOFF
#define ENDSESSION_LOGOFF 0x80000000
#endif

namespace {

const UINT ShutdownReasonMilliseconds = 1000;

// Vista on, which the headers of our target do not declare.
typedef BOOL(WINAPI* BlockReasonCreate)(HWND window, LPCWSTR reason);
typedef BOOL(WINAPI* BlockReasonDestroy)(HWND window);

// The refresh timer runs: a hold has been taken and not yet seen let go.
bool Following;
// Windows holds a reason of ours, with the text set last; compared so that
// an unchanged one is not sent again.
bool ReasonSet;
char StandingReason[ShutdownReasonSize];
// WM_HOLDCHANGED is posted and not yet handled.
std::atomic<LONG> FollowPosted;

// Whole minutes from now until at, a part minute as a full one; 0 once it
// has come.
long MinutesUntil(uint64_t at, uint64_t now) {
    if (at <= now) return 0;
    const uint64_t minutes = (at - now + TicksPerMinute - 1) / TicksPerMinute;
    return minutes > 0x7FFFFFFF ? 0x7FFFFFFF : (long)minutes;
}

// Non-zero when Windows took it: the old reason is replaced.
BOOL SetReason(const char* text) {
    BlockReasonCreate create = (BlockReasonCreate)(void*)LookUpUser32Function("ShutdownBlockReasonCreate");
    if (!create) return FALSE;
    // Every byte of 932 makes at most one UTF-16 unit, so the whole text fits.
    WCHAR wide[ShutdownReasonSize];
    if (!MultiByteToWideChar(ProgramCodePage, 0, text, -1, wide, ShutdownReasonSize)) return FALSE;
    return create(MainWindow, wide);
}

void StopFollowing(void) {
    KillTimer(MainWindow, ShutdownReasonTimer);
    Following = false;
    if (ReasonSet)
        if (BlockReasonDestroy destroy = (BlockReasonDestroy)(void*)LookUpUser32Function("ShutdownBlockReasonDestroy"))
            destroy(MainWindow);
    ReasonSet = false;
    StandingReason[0] = '\0';
}

}  // namespace

int SessionEndIsForced(LPARAM flags) {
    // Only a plain shutdown or restart, or a log-off, is the user's own
    // choice. ENDSESSION_CRITICAL is forced outright; ENDSESSION_CLOSEAPP is
    // an installer or the servicing of the system (an update's restart
    // among them) asking for the program to close, which a refusal would
    // only hold up; and a flag this program does not know is not taken for
    // the user's choice either.
    return ((DWORD)flags & ~(DWORD)ENDSESSION_LOGOFF) != 0;
}

int FormatShutdownReason(const RecordingHold* hold, uint64_t now, char* text, size_t size) {
    if (!hold->Held) return 0;
    const char* name = PathFileName(hold->FileName);
    if (hold->Started)
        snprintf(text, size, ShutdownReasonRecordingFormat, name, MinutesUntil(hold->End, now));
    else
        snprintf(text, size, ShutdownReasonLeadFormat, name, MinutesUntil(hold->Due, now));
    return 1;
}

void AskHoldFollow(void) {
    if (FollowPosted.exchange(1)) return;
    if (!PostMessageA(MainWindow, WM_HOLDCHANGED, 0, 0)) FollowPosted = 0;
}

void FollowRecordingHold(void) {
    // Cleared before the read: a change published after it posts anew.
    FollowPosted = 0;
    RecordingHold hold;
    ReadRecordingHold(&hold);
    char reason[ShutdownReasonSize];
    if (!FormatShutdownReason(&hold, LocalNow(), reason, sizeof reason)) {
        if (Following || ReasonSet) StopFollowing();
        return;
    }
    if (!Following) {
        SetTimer(MainWindow, ShutdownReasonTimer, ShutdownReasonMilliseconds, nullptr);
        Following = true;
    }
    // One Windows did not take is tried again on the next refresh.
    if (ReasonSet && strcmp(reason, StandingReason) == 0) return;
    if (SetReason(reason)) {
        ReasonSet = true;
        snprintf(StandingReason, sizeof StandingReason, "%s", reason);
    }
}

BOOL OnQueryEndSession(LPARAM flags) {
    // An exit under way winds the recording up anyway.
    if (SessionEndIsForced(flags) || StopRequested) return TRUE;
    RecordingHold hold;
    ReadRecordingHold(&hold);
    char reason[ShutdownReasonSize];
    if (!FormatShutdownReason(&hold, LocalNow(), reason, sizeof reason)) return TRUE;

    char line[ShutdownReasonSize + 64];
    snprintf(line, sizeof line, ((DWORD)flags & ENDSESSION_LOGOFF) ? LogOffHeldLogFormat : SessionEndHeldLogFormat,
             reason);
    SYSTEMTIME now;
    GetLocalTime(&now);
    WriteLogLine(&now, line);
    return FALSE;
}

void OnShutdownReasonTimer(void) { FollowRecordingHold(); }
