// The list-file path from the command line: a quoted path ("" inside for one
// quote, running to the end without a closing quote), else the text up to the
// first space that is not the second byte of a double-byte character; a path
// over 291 bytes, or none, gives the Windows directory and "\Tarvolin.lst",
// and a Windows directory too long for that leaves the path empty. The path
// never runs past its 292 bytes.
//
// Input: the length class of the Windows directory (1 byte), then the
// arguments (up to the first NUL).
#include <stdint.h>
#include <string.h>

#include <string>

#include "platform/native_hooks.h"
#include "platform/win32.h"
#include "reservations/list_file.h"
#include "support/fuzz_support.h"

namespace {

std::string ExpectedPath(const char* arguments, const std::string& windows) {
    std::string path;
    const char* p = arguments;
    while (*p == ' ') ++p;
    if (*p == '"') {
        for (++p; *p; ++p) {
            if (*p == '"') {
                if (p[1] != '"') break;
                ++p;
            }
            path += *p;
        }
    } else {
        const char* end = p;
        while (*end && *end != ' ') end += IsDBCSLeadByte((BYTE)*end) && end[1] ? 2 : 1;
        path.assign(p, end);
    }
    if (path.size() > 291) path.clear();
    if (path.empty()) {
        path = windows + "\\Tarvolin.lst";
        if (path.size() > 291) path.clear();
    }
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // A short Windows directory, and ones at and just past what still fits.
    static const size_t Lengths[] = {10, 277, 278, 279, 300};
    std::string windows = "C:\\" + std::string(Lengths[data[0] % 5] - 3, 'W');
    SetNativeWindowsDirectory(windows.c_str());
    std::string arguments((const char*)data + 1, strnlen((const char*)data + 1, size - 1));

    memset(ReservationListPath, 0x55, sizeof ReservationListPath);
    SetReservationListPath(arguments.c_str());
    FUZZ_CHECK(strnlen(ReservationListPath, sizeof ReservationListPath) < sizeof ReservationListPath);
    FUZZ_CHECK(ReservationListPath == ExpectedPath(arguments.c_str(), windows));
    return 0;
}
