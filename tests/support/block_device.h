// A Unix block device that Wine and the native stand-ins show as Z:\dev\...,
// for tests that a disk device is never taken for a file. Only loop devices,
// which hold nothing of the machine's; "" when there is none to open.
#pragma once
#include <stdio.h>

#include <string>

#include "platform/win32.h"

inline std::string FindBlockDevice() {
    for (int n = 0; n < 8; ++n) {
        char path[32];
        snprintf(path, sizeof path, "Z:\\dev\\loop%d", n);
        // Opened for reading only and never created: nothing is written.
        HANDLE device = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, NULL);
        if (device == INVALID_HANDLE_VALUE) continue;
        CloseHandle(device);
        return path;
    }
    return "";
}
