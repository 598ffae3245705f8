// What the recorder tells the user as it happens, beside the log: a missed
// reservation, an interrupted or restarted recording, a disk short of space,
// a CaptureApp that cannot be driven, an output that cannot be written. The
// UI shows each as a notification from the tray icon (ui/notice.cpp),
// joining a burst of one kind.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "recorder/ports.h"

enum NoticeKind : int32_t {
    NoticeMissed,          // a reservation went by unrecorded, and why
    NoticeInterrupted,     // a recording broke off (its file and the cause)
    NoticeRestarted,       // it goes on into a new file
    NoticeSpaceShort,      // the recording will not fit on its disk
    NoticeCaptureApp,      // CaptureApp does not answer, refuses us, or needs elevation
    NoticeOptionUnusable,  // an option is on that the system will not honour
    NoticeOutputUnusable,  // the output cannot be written where its template says
    NoticeListMissing,     // the list the command line named is not there (told by the UI at start-up)
    NoticeKindCount
};

// The texts are cut to fit a notification: 255 bytes, never half a character.
const size_t NoticeTextSize = 256;

// The text from format through the port's Notify, when there is one.
void NotifyUserOf(const UiPort* ui, NoticeKind kind, const char* format, ...) __attribute__((format(printf, 3, 4)));
