// One run of the real Tarvolin.exe in a folder of its own: the exe is copied
// there, so its settings file and log live beside it, and the list file is
// given on the command line. The run is ended through the tray menu's exit
// command, or by its handle when a test fails.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "recorder/status_line.h"
#include "tests/program/program_driver.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"
#include "tests/win32/live_support.h"

#ifndef TARVOLIN_EXE
#define TARVOLIN_EXE ""
#endif

// A FILETIME as the list file stores it: "high|low".
inline std::string ListFields(FILETIME time) {
    char text[40];
    snprintf(text, sizeof text, "%lX|%lX", (unsigned long)time.dwHighDateTime, (unsigned long)time.dwLowDateTime);
    return text;
}
inline std::string ListTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second = 0) {
    return ListFields(LocalTime(year, month, day, hour, minute, second));
}

// Now plus seconds (whole seconds), local.
inline std::string ListTimeFromNow(int seconds) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    now.wMilliseconds = 0;
    FILETIME time;
    SystemTimeToFileTime(&now, &time);
    return ListFields(TicksFileTime(FileTimeTicks(time) + (uint64_t)((int64_t)seconds * (int64_t)TicksPerSecond)));
}

// What can be seen of a file another process holds unshared.
struct FileStamp {
    ULONGLONG Size = 0;
    ULONGLONG Written = 0;
    bool operator==(const FileStamp& other) const { return Size == other.Size && Written == other.Written; }
};
inline FileStamp StampOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    FileStamp stamp;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return stamp;
    stamp.Size = ((ULONGLONG)data.nFileSizeHigh << 32) | data.nFileSizeLow;
    stamp.Written = ((ULONGLONG)data.ftLastWriteTime.dwHighDateTime << 32) | data.ftLastWriteTime.dwLowDateTime;
    return stamp;
}

class TarvolinRun {
public:
    TempDir Dir;

    std::string ListPath() const { return Dir.File("list.lst"); }
    std::string IniPath() const { return Dir.File("Tarvolin.ini"); }
    std::string LogPath() const { return Dir.File("Tarvolin.log"); }
    void WriteList(const std::string& bytes) { TempDir::WriteAll(ListPath(), bytes); }
    void WriteIni(const std::string& text) { TempDir::WriteAll(IniPath(), text); }
    std::string List() const { return TempDir::ReadAll(ListPath()); }
    std::string Ini() const { return TempDir::Exists(IniPath()) ? TempDir::ReadAll(IniPath()) : std::string(); }
    std::vector<std::string> LogTexts() const { return ::LogTexts(LogPath()); }

    // A value of the settings file as the program wrote it ("" when absent).
    std::string Setting(const char* section, const char* key) const {
        char value[256] = "";
        GetPrivateProfileStringA(section, key, "", value, sizeof value, IniPath().c_str());
        return value;
    }

    // Copies the program into the folder and starts it with arguments (by
    // default the quoted list path).
    bool Start(const std::string& arguments = std::string()) {
        std::string exe = Dir.File("Tarvolin.exe");
        if (!TempDir::Exists(exe) && !CopyFileA(WindowsPath(TARVOLIN_EXE).c_str(), exe.c_str(), FALSE)) return false;
        std::string args = arguments.empty() ? "\"" + ListPath() + "\"" : arguments;
        return process_.Start(exe, "\"" + exe + "\" " + args);
    }
    DWORD Id() const { return process_.Id(); }

    // MainWindow, waited for.
    HWND Main() {
        if (!main_) WaitFor([&] { return (main_ = FindMainWindow(process_.Id())) != nullptr; }, 20000);
        return main_;
    }

    // Start-up has ended in the tray: MainWindow hidden and a tray tip of the
    // program shown (at least icons of them, when others run too).
    bool WaitInTray(size_t icons = 1, DWORD timeoutMs = 30000) {
        HWND main = Main();
        return main && WaitFor([&] { return !IsWindowVisible(main) && ProgramTips().size() >= icons; }, timeoutMs);
    }
    // Waits for the tray tip to be the title's start (its first 63 bytes,
    // or one less for a cut double-byte character); both as last seen.
    bool WaitTipOfTitle(std::string* title, std::string* tip, DWORD timeoutMs = 10000) {
        HWND main = Main();
        return WaitFor([&] {
            *title = WindowText(main);
            auto tips = ProgramTips();
            *tip = tips.empty() ? "" : tips[0];
            const size_t whole = title->size() < 63 ? title->size() : 62;
            return !tip->empty() && tip->size() >= whole && *tip == title->substr(0, tip->size());
        }, timeoutMs);
    }
    static std::vector<std::string> ProgramTips() {
        std::vector<std::string> mine;
        for (auto& tip : TrayTips())
            if (IsProgramTip(tip)) mine.push_back(tip);
        return mine;
    }

    // A box of the program captioned "Tarvolin", waited for.
    HWND WaitBox(DWORD timeoutMs = 20000) {
        HWND box = nullptr;
        WaitFor([&] { return (box = FindProcessWindow(process_.Id(), "#32770", "Tarvolin")) != nullptr; }, timeoutMs);
        return box;
    }
    static std::string BoxText(HWND box) { return WindowText(GetDlgItem(box, 0xFFFF)); }
    static void PressOk(HWND box) { PostMessageA(box, WM_COMMAND, IDOK, 0); }

    void Command(WORD id) { PostMenuCommand(Main(), id); }
    bool Open() {
        Command(30000);
        HWND main = Main();
        return WaitFor([&] { return IsWindowVisible(main) != FALSE; }, 10000);
    }

    // "終了" from the tray menu; the exit code, or -1 when it did not end.
    long Exit(DWORD timeoutMs = 60000) {
        Command(30001);
        return WaitExit(timeoutMs);
    }
    long WaitExit(DWORD timeoutMs) {
        long code = process_.WaitExit(timeoutMs);
        if (code >= 0) main_ = nullptr;
        return code;
    }
    bool Running() { return process_.WaitExit(0) < 0; }

private:
    StartedProcess process_;
    HWND main_ = nullptr;
};

// The settings file a test starts with: [section] key=value lines.
inline std::string IniText(const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>&
                               sections) {
    std::string text;
    for (auto& section : sections) {
        text += "[" + section.first + "]\r\n";
        for (auto& key : section.second) text += key.first + "=" + key.second + "\r\n";
    }
    return text;
}

// The editor's file chooser of a run, and its drive panel's list.
inline HWND FindChooser(DWORD process) { return FindProcessWindow(process, "#32770", "録画ファイル名入力"); }

// The panel: the chooser's child dialog that holds the drive list.
inline HWND FindDriveList(HWND chooser) {
    HWND found = nullptr;
    for (HWND child = FindWindowExA(chooser, nullptr, "#32770", nullptr); child && !found;
         child = FindWindowExA(chooser, child, "#32770", nullptr))
        found = GetDlgItem(child, 1402);
    return found;
}
