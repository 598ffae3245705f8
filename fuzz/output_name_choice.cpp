// Output names over any template, time, previous name and files on disk: the
// name never passes its 291 bytes, the search always ends, the folder stays
// whenever the folder and the whole suffix fit, and a template of at most 259
// bytes with a real time gets exactly its stem, the suffix, "." and the
// extension: for sequence naming the first number whose full and short names
// are both free and which is not the previous recording's. The path helpers
// point at character boundaries inside the path.
//
// Input: flags (1 byte: bit 0 sequence naming, bit 1 template inside a scratch
// folder, bits 2-7 how many numbered names exist there), which of them exist
// under the short name (1 byte), year (2), month, day, hour, minute, second
// (1 each), the template up to a NUL, then the previous recording's name.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/native_hooks.h"
#include "platform/text.h"
#include "recorder/output_naming.h"
#include "settings/options.h"
#include "support/fuzz_support.h"

namespace {

bool EqualIgnoringAsciiCase(const std::string& a, const char* b) {
    if (a.size() != strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = (char)(x + 32);
        if (y >= 'A' && y <= 'Z') y = (char)(y + 32);
        if (x != y) return false;
    }
    return true;
}

void CheckHelpers(const char* path) {
    size_t length = strlen(path);
    const char* name = PathFileName(path);
    FUZZ_CHECK(name >= path && name <= path + length);
    FUZZ_CHECK(IsCharacterBoundary(path, length, (size_t)(name - path)));
    if (name > path) FUZZ_CHECK(name[-1] == ':' || name[-1] == '\\');
    const char* ext = PathExtension(path);
    const char* extOrEnd = PathExtensionOrEnd(path);
    if (ext) {
        FUZZ_CHECK(ext > name && ext[-1] == '.' && ext == extOrEnd);
        FUZZ_CHECK(IsCharacterBoundary(path, length, (size_t)(ext - 1 - path)));
    } else {
        FUZZ_CHECK(extOrEnd == path + length);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9) return 0;
    bool sequence = data[0] & 1;
    bool inScratch = data[0] & 2;
    int existing = data[0] >> 2;
    uint8_t shortMask = data[1];
    SYSTEMTIME now = {};
    now.wYear = (WORD)(data[2] | data[3] << 8);
    now.wMonth = data[4];
    now.wDay = data[5];
    now.wHour = data[6];
    now.wMinute = data[7];
    now.wSecond = data[8];
    const char* rest = (const char*)data + 9;
    size_t restSize = size - 9;
    size_t templLength = strnlen(rest, restSize);
    std::string templ = (inScratch ? ScratchFolder() : std::string()) + std::string(rest, templLength);
    if (templ.size() > 1000) return 0;
    std::string previous;
    if (templLength < restSize) previous.assign(rest + templLength + 1, strnlen(rest + templLength + 1, restSize - templLength - 1));
    CopyText(RecordingFileName, sizeof RecordingFileName, previous.c_str());
    SequenceNaming = sequence;
    CheckHelpers(templ.c_str());

    const char* ext = PathExtensionOrEnd(templ.c_str());
    size_t stem = (size_t)(ext - templ.c_str()) - (*ext ? 1 : 0);
    std::string extension = ext;
    size_t folder = (size_t)(PathFileName(templ.c_str()) - templ.c_str());

    // Numbered names on disk, created only as plain files inside the scratch folder.
    std::vector<std::string> made;
    if (inScratch && sequence) {
        for (int n = 0; n < existing; ++n) {
            char number[16];
            snprintf(number, sizeof number, "_%03d", n);
            std::string name = templ.substr(0, stem) + number;
            if (!((shortMask >> (n % 8)) & 1)) name += "." + extension;
            std::string host = NativePath(name.c_str());
            if (host.compare(0, ScratchHostFolder().size(), ScratchHostFolder()) != 0) continue;
            std::string inside = host.substr(ScratchHostFolder().size());
            if (inside.empty() || inside.find('/') != std::string::npos || inside == "." || inside == "..") continue;
            if (host.size() > 250) continue;  // the host's own limit on a name
            if (FILE* file = fopen(host.c_str(), "wb")) {
                fclose(file);
                made.push_back(host);
            }
        }
    }

    ChooseOutputName(templ.c_str(), &now);
    std::string chosen = PendingFileName;
    FUZZ_CHECK(strnlen(PendingFileName, sizeof PendingFileName) < sizeof PendingFileName);
    CheckHelpers(PendingFileName);

    char suffix[64];
    std::string expected;
    bool realTime = now.wYear <= 9999 && now.wMonth <= 99 && now.wDay <= 99 && now.wHour <= 99 &&
                    now.wMinute <= 99 && now.wSecond <= 99;
    if (sequence) {
        for (long n = 0;; ++n) {
            snprintf(suffix, sizeof suffix, "_%03ld", n);
            std::string shortName = templ.substr(0, stem) + suffix;
            std::string full = shortName + "." + extension;
            if (full.size() > 291) break;  // past what the exact rule covers
            if (!NameExists(shortName.c_str()) && !NameExists(full.c_str()) &&
                !EqualIgnoringAsciiCase(full, RecordingFileName)) {
                expected = full;
                break;
            }
        }
    } else {
        snprintf(suffix, sizeof suffix, "_%04hu%02hu%02hu-%02hu%02hu%02hu", now.wYear, now.wMonth, now.wDay,
                 now.wHour, now.wMinute, now.wSecond);
        expected = templ.substr(0, stem) + suffix + "." + extension;
    }
    if (templ.size() <= 259 && (sequence || realTime)) FUZZ_CHECK(chosen == expected);
    size_t tail = strlen(suffix) + 1 + extension.size();
    if (!expected.empty() && folder + tail <= 291) {
        FUZZ_CHECK(chosen.compare(0, folder, templ, 0, folder) == 0);
        FUZZ_CHECK((size_t)(PathFileName(chosen.c_str()) - chosen.c_str()) == folder);
    }
    for (const std::string& host : made) remove(host.c_str());
    return 0;
}
