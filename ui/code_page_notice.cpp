// The program's texts are code page 932 bytes, and its manifest asks Windows
// to run its ANSI calls in that code page. Windows before 11 does not follow
// that request: every label then comes out garbled. The start says so once,
// in the log and in a balloon from the tray icon; neither waits for the user,
// so a start nobody watches still ends in the tray. The balloon goes through
// the wide call, its text turned from 932 here, so that it can be read
// whatever the ANSI code page is.
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>
#include <string.h>

#include "settings/event_log.h"
#include "ui/ui.h"

UINT(WINAPI* ActiveCodePage)(void) = GetACP;
BOOL(WINAPI* ShellNotifyIconWide)(DWORD message, PNOTIFYICONDATAW data) = Shell_NotifyIconW;

int FormatCodePageNotice(char* text, size_t size) {
    const UINT codePage = ActiveCodePage();
    if (codePage == ProgramCodePage) return 0;
    snprintf(text, size, CodePageNoticeFormat, codePage);
    return 1;
}

int NoteCodePage(void) {
    char text[CodePageNoticeSize];
    if (!FormatCodePageNotice(text, sizeof text)) return 0;
    SYSTEMTIME now;
    GetLocalTime(&now);
    WriteLogLine(&now, text);
    return 1;
}

void ShowCodePageNotice(void) {
    char text[CodePageNoticeSize];
    if (!FormatCodePageNotice(text, sizeof text)) return;
    ShowTrayBalloon("Tarvolin", text, NIIF_WARNING);
}
