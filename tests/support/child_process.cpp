/*
 * Starts the running test executable again, filtered to one test, and turns how that process ends
 * into an int. Windows uses CreateProcessA and a timed wait; elsewhere it is fork, execve and a
 * polled waitpid. Both block the caller, and a child still running at the timeout is killed.
 */
#include "tests/support/child_process.h"

#ifdef _WIN32
#include <windows.h>

#include <vector>

int RunTestInChild(const std::string& test, const std::string& name, const std::string& value,
                   unsigned timeoutMs) {
    char self[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, self, sizeof self);
    // A result as large as the buffer means the path was cut off.
    if (n == 0 || n >= sizeof self) return -1;
    std::string command = std::string("\"") + self + "\" --gtest_filter=" + test;
    // CreateProcessA takes the command line as a writable char*, hence the NUL-terminated copy.
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    // The child inherits this process's environment, so the variable is set
    // here only for the moment of its start.
    SetEnvironmentVariableA(name.c_str(), value.c_str());
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    BOOL started = CreateProcessA(self, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process);
    SetEnvironmentVariableA(name.c_str(), NULL);
    if (!started) return -1;
    CloseHandle(process.hThread);
    int result = -1;
    if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0) {
        DWORD code;
        if (GetExitCodeProcess(process.hProcess, &code)) result = (int)code;
    } else {
        TerminateProcess(process.hProcess, 1);
        // TerminateProcess only requests the end, so wait up to five seconds for it; result stays
        // -1.
        WaitForSingleObject(process.hProcess, 5000);
    }
    CloseHandle(process.hProcess);
    return result;
}

#else
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <vector>

extern char** environ;

int RunTestInChild(const std::string& test, const std::string& name, const std::string& value,
                   unsigned timeoutMs) {
    // Everything the child needs is made before fork: after it, only exec.
    std::string filter = "--gtest_filter=" + test;
    std::string variable = name + "=" + value;
    std::vector<char*> argv = {const_cast<char*>("core_tests"), &filter[0], NULL};
    std::vector<char*> envp;
    for (char** each = environ; *each; ++each) envp.push_back(*each);
    envp.push_back(&variable[0]);
    envp.push_back(NULL);
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        execve("/proc/self/exe", argv.data(), envp.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent.
        _exit(127);
    }
    struct timespec step = {0, 10 * 1000000L};
    for (unsigned waited = 0;; waited += 10) {
        int status;
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0) return -1;
        // Tested after waitpid, so even a timeout of 0 polls once; 25 gives up when waited reaches
        // 30.
        if (waited >= timeoutMs) break;
        nanosleep(&step, NULL);
    }
    kill(child, SIGKILL);
    // Reaps the killed child so that no zombie stays behind.
    waitpid(child, NULL, 0);
    return -1;
}
#endif
