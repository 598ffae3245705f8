// Starting CaptureApp: its executable from the registry, the settings file or
// the user, the wait for its main window, the answer to VersionAdviceBox, and
// the control layout its file version selects.
#pragma once
#include <windows.h>

// The owner of the chooser that asks for the executable: MainWindow once it
// exists, null before.
extern HWND LauncherOwner;

// How the launcher opens the App Paths key under HKEY_LOCAL_MACHINE:
// RegOpenKeyExA, unless a test puts its own in (Wine shows the key alike in
// both registry views, so only such a stand-in can tell them apart). The
// launcher asks for this process's own view first (no view flag in access),
// and for the 64-bit one (KEY_WOW64_64KEY) only when the first has no key or
// no readable value.
typedef LONG(WINAPI* AppPathsKeyOpener)(HKEY root, LPCSTR subKey, DWORD options, REGSAM access, PHKEY opened);
extern AppPathsKeyOpener OpenAppPathsKey;

// The chooser's caption; tests look the dialog up by it.
inline constexpr char CaptureAppChooserTitle[] = "アプリケーション実行ファイル名入力";
// The static text by which VersionAdviceBox, CaptureApp's advice to run its
// latest-version check, is told from its other message boxes.
inline constexpr char VersionAdviceBoxNeedle[] = "最新バージョンチェックの実行をお勧めします";

// Starts exeName (found under its App Paths key, in the 32-bit registry view
// and then the 64-bit one, else the settings row, else asked for) and waits
// for the new process's top-level window of className whose title contains
// title. Sets CaptureAppWindow and CaptureAppLayout and returns the window;
// null when the user cancels the chooser. Runs on RecorderThread; the chooser
// is modal on it. StopRequested ends every wait inside: the launch then yields
// null at once, starting and asking nothing more.
HWND LaunchCaptureApp(const char* title, const char* className, const char* exeName);

// Whether the latest LaunchCaptureApp that yielded null did so because the
// executable must run elevated: CreateProcessA refused it with
// ERROR_ELEVATION_REQUIRED (set to run as administrator). The path is right,
// so the user is not asked for another; the launch gives up at once.
BOOL LaunchNeededElevation(void);

// How the launcher starts the executable: CreateProcessA as the launcher
// calls it, the process and thread handles closed. The process id, or 0 with
// the platform's last error. Tests replace it to meet what Wine never does
// (ERROR_ELEVATION_REQUIRED).
extern DWORD (*StartCaptureAppProcess)(char* application);

// Cancels the chooser when it is open on the given thread (RecorderThread),
// as the user's cancel would. For the exit, which cannot wait for a user who
// is not there. Any thread.
void CancelCaptureAppChooser(DWORD threadId);
