// Starting a program from the probe.
#pragma once
#include <windows.h>

#include <string>

// The child gets no standard handles of ours: under Wine it would otherwise
// hold our output open for as long as it runs, and whoever reads our output
// through a pipe would wait for the program's end.
inline bool StartProcess(const std::string& exe, const std::string& commandLine, PROCESS_INFORMATION* info) {
    std::string line = commandLine;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    return CreateProcessA(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, info) !=
           FALSE;
}
