// The program run after each recording, for real: a small exe that writes
// down what it was given, and a batch file that reads its list with for /f
// and its variables with delayed expansion, over file names holding what
// Windows allows and a command line or cmd would read otherwise. Each test
// waits for the runner's thread, which ends once the program has exited and
// its exit code is logged.
#include <windows.h>

#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "recorder/after_recording.h"
#include "recorder/recorder_state.h"
#include "settings/options.h"
#include "tests/support/temp_dir.h"
#include "tests/win32/live_support.h"
#include "ui/ui.h"

namespace {

std::mutex Guard;
std::vector<std::string> Lines;
std::vector<std::string> Notices;

void NoteLine(const char* text) {
    std::lock_guard<std::mutex> lock(Guard);
    Lines.push_back(text);
}
void NoteNotice(const char* text) {
    std::lock_guard<std::mutex> lock(Guard);
    Notices.push_back(text);
}

// What the runner asked of CreateProcessW.
struct Creation {
    std::wstring Application, CommandLine;
    BOOL Inherit;
    DWORD Flags;
};
std::vector<Creation> Creations;
BOOL WINAPI NotedCreateProcess(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES process,
                               LPSECURITY_ATTRIBUTES thread, BOOL inherit, DWORD flags, LPVOID environment,
                               LPCWSTR folder, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION information) {
    {
        std::lock_guard<std::mutex> lock(Guard);
        Creations.push_back(Creation{application ? application : L"(null)", commandLine, inherit, flags});
    }
    return CreateProcessW(application, commandLine, process, thread, inherit, flags, environment, folder, startup,
                          information);
}
std::wstring Wide(const std::string& text) {
    wchar_t wide[4096];
    const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide, 4096);
    return n > 0 ? std::wstring(wide) : std::wstring();
}
// Below normal, no console window, and our environment block in UTF-16. Wine
// does not hand the priority class on to the child, so it is checked here.
const DWORD CreationFlags = BELOW_NORMAL_PRIORITY_CLASS | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT;

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

// Names Windows allows that a command line or cmd would read as something
// else: spaces, & % ^ ' ! ( ), a variable's name, and double-byte names whose
// second byte is a backslash (表, ソ).
const char* const TrickyNames[] = {
    "a b.avi",
    "x&y %PATH% ^z 'q' !w! (1).avi",
    "録画 表示 ソ.avi",
    "100%.avi",
};

class AfterRecordingRun : public ::testing::Test {
protected:
    void SetUp() override {
        {
            std::lock_guard<std::mutex> lock(Guard);
            Lines.clear();
            Notices.clear();
            Creations.clear();
        }
        realCreate = AfterRecordingCreateProcess;
        AfterRecordingCreateProcess = NotedCreateProcess;
        realLog = AfterRecordingLog;
        realNotice = AfterRecordingNotice;
        realWait = AfterRecordingFileWait;
        AfterRecordingLog = NoteLine;
        AfterRecordingNotice = NoteNotice;
        AfterRecordingFileWait = 500;
        // The folder of the recordings, and the program's, hold spaces, & and ( ).
        folder = dir.File("録画 & (夜)");
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        out = dir.File("out.txt");
        ASSERT_TRUE(SetEnvironmentVariableA("ARGS_RECORDER_OUT", out.c_str()));
        // A variable of the same name in our own environment is not passed on.
        ASSERT_TRUE(SetEnvironmentVariableA("TARVOLIN_FILE_5", "stale"));
        ASSERT_TRUE(SetEnvironmentVariableA("TARVOLIN_FILE_3", "stale"));
    }
    void TearDown() override {
        AfterRecordingCreateProcess = realCreate;
        AfterRecordingLog = realLog;
        AfterRecordingNotice = realNotice;
        AfterRecordingFileWait = realWait;
        SetEnvironmentVariableA("ARGS_RECORDER_OUT", nullptr);
        SetEnvironmentVariableA("TARVOLIN_FILE_5", nullptr);
        SetEnvironmentVariableA("TARVOLIN_FILE_3", nullptr);
    }

    std::string Recording(const char* name, const std::string& bytes = "DVDATA") {
        const std::string path = folder + "\\" + name;
        TempDir::WriteAll(path, bytes);
        return path;
    }

    // Runs program over files and waits for the runner to end.
    void Run(const std::string& program, const std::vector<std::string>& files) {
        OccurrenceFiles* list = new OccurrenceFiles;
        list->Count = 0;
        list->Dropped = 0;
        for (const std::string& f : files) snprintf(list->Names[list->Count++], OutputNameSize, "%s", f.c_str());
        HANDLE thread = RunAfterRecording(program.c_str(), list);
        delete list;  // the runner has its own copy
        ASSERT_NE(nullptr, thread);
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 30000)) << "the runner did not end";
        CloseHandle(thread);
    }

    std::vector<std::string> LoggedLines() {
        std::lock_guard<std::mutex> lock(Guard);
        return Lines;
    }
    std::vector<std::string> ToldNotices() {
        std::lock_guard<std::mutex> lock(Guard);
        return Notices;
    }

    TempDir dir;
    std::string folder, out;
    void (*realLog)(const char*) = nullptr;
    void (*realNotice)(const char*) = nullptr;
    DWORD realWait = 0;
    decltype(AfterRecordingCreateProcess) realCreate = nullptr;

    std::vector<Creation> Created() {
        std::lock_guard<std::mutex> lock(Guard);
        return Creations;
    }
};

TEST_F(AfterRecordingRun, AnExeGetsEveryFileAsOneArgumentEach) {
    const std::string program = folder + "\\after 録画.exe";
    ASSERT_TRUE(CopyFileA(WindowsPath(ARGS_RECORDER_PATH).c_str(), program.c_str(), FALSE));
    std::vector<std::string> files;
    for (const char* name : TrickyNames) files.push_back(Recording(name));
    Run(program, files);

    std::vector<std::string> expected;
    for (const std::string& f : files) expected.push_back("arg:" + f);
    expected.push_back("count:4");
    for (const std::string& f : files) expected.push_back("env:" + f);
    expected.push_back("next:(none)");
    EXPECT_EQ(expected, Split(TempDir::ReadAll(out)));
    const std::vector<Creation> created = Created();
    ASSERT_EQ(1u, created.size());
    EXPECT_TRUE(created[0].Application == Wide(program)) << "the program named, not searched for";
    EXPECT_EQ(0u, created[0].CommandLine.find(L"\"" + Wide(program) + L"\" \""));
    EXPECT_EQ(CreationFlags, created[0].Flags);
    EXPECT_FALSE(created[0].Inherit);
    EXPECT_EQ((std::vector<std::string>{program + " を起動しました (4個のファイル)",
                                        program + " が終了しました (終了コード 7)"}),
              LoggedLines());
    EXPECT_TRUE(ToldNotices().empty());
}

// A batch file runs through cmd.exe: the names reach it only through the
// list file (for /f, no expansion of the lines) and the variables (!name!).
//
// Wine's cmd runs a console it was given no window for in code page 0, so
// double-byte names reach its output as '?'; it does not take a for
// variable inside !...! (!TARVOLIN_FILE_%%i!); and it expands a ! in the
// value of a !variable! again, which Windows' cmd does not. This batch uses
// the plain names, the variables one by one, and leaves out the variable
// whose value holds a !.
const char* const CmdTrickyNames[] = {
    "a b.avi",
    "x&y %PATH% ^z 'q' !w! (1).avi",
    "100%.avi",
    "a=e;f,g~h`i+j.avi",
};

TEST_F(AfterRecordingRun, ABatchFileReadsTheListAndTheVariablesAsTheyAre) {
    folder = dir.File("rec & (night) 100% ^");  // the recordings' folder is no batch path
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const std::string batchFolder = dir.File("after & (night)");
    ASSERT_TRUE(CreateDirectoryA(batchFolder.c_str(), nullptr));
    const std::string program = batchFolder + "\\after.bat";
    TempDir::WriteAll(program,
                      "@echo off\r\n"
                      "setlocal DisableDelayedExpansion\r\n"
                      "for /f \"usebackq delims=\" %%f in (\"%~1\") do >>\"%ARGS_RECORDER_OUT%\" echo list:%%f\r\n"
                      "setlocal EnableDelayedExpansion\r\n"
                      ">>\"%ARGS_RECORDER_OUT%\" echo count:!TARVOLIN_FILE_COUNT!\r\n"
                      ">>\"%ARGS_RECORDER_OUT%\" echo env:!TARVOLIN_FILE_1!\r\n"
                      ">>\"%ARGS_RECORDER_OUT%\" echo env:!TARVOLIN_FILE_2!\r\n"
                      ">>\"%ARGS_RECORDER_OUT%\" echo env:!TARVOLIN_FILE_3!\r\n"
                      ">>\"%ARGS_RECORDER_OUT%\" echo env:!TARVOLIN_FILE_4!\r\n"
                      ">>\"%ARGS_RECORDER_OUT%\" echo list file:%~1\r\n"
                      "exit /b 3\r\n");
    std::vector<std::string> files;
    for (const char* name : CmdTrickyNames) files.push_back(Recording(name));
    Run(program, files);

    std::vector<std::string> lines = Split(TempDir::ReadAll(out));
    ASSERT_FALSE(lines.empty());
    const std::string listLine = lines.back();
    lines.pop_back();
    std::vector<std::string> expected;
    for (const std::string& f : files) expected.push_back("list:" + f);
    expected.push_back("count:4");
    for (const std::string& f : files) expected.push_back("env:" + f);
    ASSERT_EQ(expected.size(), lines.size());
    lines[5 + 1] = expected[5 + 1];  // the name with !w!, which Wine's cmd expands again
    EXPECT_EQ(expected, lines);
    EXPECT_EQ((std::vector<std::string>{program + " を起動しました (4個のファイル)",
                                        program + " が終了しました (終了コード 3)"}),
              LoggedLines());
    // cmd.exe from the system folder, named; the batch and the list each in
    // their quotes inside the outer pair that /s takes off.
    ASSERT_EQ(0u, listLine.find("list file:"));
    const std::string listPath = listLine.substr(10);
    wchar_t system[MAX_PATH];
    ASSERT_NE(0u, GetSystemDirectoryW(system, MAX_PATH));
    const std::wstring cmd = std::wstring(system) + L"\\cmd.exe";
    const std::vector<Creation> created = Created();
    ASSERT_EQ(1u, created.size());
    EXPECT_TRUE(created[0].Application == cmd);
    EXPECT_TRUE(created[0].CommandLine ==
                L"\"" + cmd + L"\" /d /s /c \"\"" + Wide(program) + L"\" \"" + Wide(listPath) + L"\"\"");
    EXPECT_EQ(CreationFlags, created[0].Flags);
    // The list file is gone once the batch has ended.
    EXPECT_FALSE(TempDir::Exists(listPath));
}

// Only files with data go to the program: one not there and an empty one
// are left out, and one CaptureApp left under its short name (without its
// extension) goes by that name.
TEST_F(AfterRecordingRun, FilesWithoutDataAreLeftOutAndAShortNameIsTaken) {
    const std::string program = folder + "\\after.exe";
    ASSERT_TRUE(CopyFileA(WindowsPath(ARGS_RECORDER_PATH).c_str(), program.c_str(), FALSE));
    const std::string kept = Recording("news_000.avi");
    const std::string empty = Recording("news_001.avi", "");
    const std::string gone = folder + "\\news_002.avi";
    Recording("news_003", "DVDATA");
    const std::string shortOnly = folder + "\\news_003.avi";
    Run(program, {kept, empty, gone, shortOnly});
    EXPECT_EQ((std::vector<std::string>{"arg:" + kept, "arg:" + folder + "\\news_003", "count:2",
                                        "env:" + kept, "env:" + folder + "\\news_003", "next:(none)"}),
              Split(TempDir::ReadAll(out)));
    EXPECT_EQ(program + " を起動しました (2個のファイル)", LoggedLines().at(0));
}

// Nothing with data: the program is not run, and the log says why.
TEST_F(AfterRecordingRun, NoFileWithDataRunsNothing) {
    const std::string program = folder + "\\after.exe";
    ASSERT_TRUE(CopyFileA(WindowsPath(ARGS_RECORDER_PATH).c_str(), program.c_str(), FALSE));
    Run(program, {Recording("news_000.avi", "")});
    EXPECT_FALSE(TempDir::Exists(out));
    EXPECT_EQ((std::vector<std::string>{program + " を起動しません (渡せる録画ファイルがありません)"}), LoggedLines());
}

// A program that is not there, exe or batch: logged with the Windows error
// and told, and nothing runs.
TEST_F(AfterRecordingRun, AProgramThatIsNotThereIsLoggedAndTold) {
    const std::string files[] = {Recording("news_000.avi")};
    for (const char* name : {"\\no such.exe", "\\no such.bat"}) {
        SCOPED_TRACE(name);
        {
            std::lock_guard<std::mutex> lock(Guard);
            Lines.clear();
            Notices.clear();
        }
        const std::string program = folder + name;
        Run(program, {files[0]});
        const std::vector<std::string> lines = LoggedLines();
        ASSERT_EQ(1u, lines.size());
        EXPECT_EQ(0u, lines[0].find(program + " を起動できません (エラー 2")) << lines[0];
        const std::vector<std::string> notices = ToldNotices();
        ASSERT_EQ(1u, notices.size());
        EXPECT_EQ(0u, notices[0].find(std::string(name + 1) + "\nエラー 2")) << notices[0];
        EXPECT_FALSE(TempDir::Exists(out));
    }
}

// A program the dialog would refuse, in a settings file edited by hand: not
// run, and said with the dialog's words.
TEST_F(AfterRecordingRun, AProgramTheDialogWouldRefuseIsNotRun) {
    const std::string batchFolder = dir.File("100%");
    ASSERT_TRUE(CreateDirectoryA(batchFolder.c_str(), nullptr));
    const std::string batch = batchFolder + "\\after.bat";
    TempDir::WriteAll(batch, "@echo off\r\n>>\"%ARGS_RECORDER_OUT%\" echo ran\r\n");
    struct Case {
        std::string Program, Reason;
    } cases[] = {
        {"after.exe", "プログラムはドライブ名から始まるフルパスで指定してください。"},
        {batch, "バッチファイルのパスに % ! ^ \" は使えません。 cmd.exeがその部分を別の意味に読み替えるためです。"},
    };
    const std::string file = Recording("news_000.avi");
    for (const Case& c : cases) {
        {
            std::lock_guard<std::mutex> lock(Guard);
            Lines.clear();
        }
        Run(c.Program, {file});
        EXPECT_EQ((std::vector<std::string>{c.Program + " を起動できません (" + c.Reason + ")"}), LoggedLines());
    }
    EXPECT_TRUE(Created().empty());
    EXPECT_FALSE(TempDir::Exists(out));
}

// A recording wound up by the exit: nothing is started (the exit does not
// wait for the files), and the log says so rather than nothing.
TEST_F(AfterRecordingRun, NothingIsStartedOnceTheExitHasBegun) {
    const std::string program = folder + "\\after.exe";
    ASSERT_TRUE(CopyFileA(WindowsPath(ARGS_RECORDER_PATH).c_str(), program.c_str(), FALSE));
    snprintf(AfterRecordingPath, sizeof AfterRecordingPath, "%s", program.c_str());
    OccurrenceFiles* files = new OccurrenceFiles;
    files->Count = 1;
    files->Dropped = 0;
    snprintf(files->Names[0], OutputNameSize, "%s", Recording("news_000.avi").c_str());
    StopRequested = 1;
    OnAfterRecordingMessage((LPARAM)files);  // and frees them
    StopRequested = 0;
    AfterRecordingPath[0] = '\0';
    EXPECT_EQ((std::vector<std::string>{program + " を起動しません (Tarvolinを終了するため)"}), LoggedLines());
    EXPECT_TRUE(Created().empty());
}

}  // namespace
