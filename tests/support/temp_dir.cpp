/*
 * Creates a uniquely named folder in the constructor, hands out paths inside it and deletes the
 * whole tree in the destructor. path_ keeps the Windows form in both builds, and HostPath turns a
 * path into the host's form just before stdio or std::filesystem sees it.
 */
#include "tests/support/temp_dir.h"

#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <stdlib.h>
#include <unistd.h>
#endif

namespace {
// Natively the file stand-ins take Windows-form paths as Wine shows Unix ones
// ("Z:\\tmp\\x" is /tmp/x), so tests spell every path the same in both builds.
std::string HostPath(const std::string& path) {
#ifdef _WIN32
    return path;
#else
    std::string host = path;
    // Drops the drive, then turns the separators: "Z:\\tmp\\x" becomes "\\tmp\\x", then "/tmp/x".
    if (host.size() >= 2 && (host[0] == 'Z' || host[0] == 'z') && host[1] == ':') host.erase(0, 2);
    for (char& c : host)
        if (c == '\\') c = '/';
    return host;
#endif
}
}  // namespace

TempDir::TempDir() {
#ifdef _WIN32
    char base[MAX_PATH];
    DWORD n = GetTempPathA(sizeof base, base);
    if (n == 0 || n >= sizeof base) throw std::runtime_error("GetTempPathA");
    // Shared by all instances in the process, so each attempt gets a new number; a name left by an
    // earlier process makes CreateDirectoryA fail and the loop moves on.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char name[MAX_PATH];
        // The format is %s followed by "tarvolin"; GetTempPathA's result already ends in a
        // backslash.
        snprintf(name, sizeof name, "%starvolin-%lu-%u", base,
                 (unsigned long)GetCurrentProcessId(), counter++);
        if (CreateDirectoryA(name, NULL)) {
            path_ = name;
            return;
        }
    }
    throw std::runtime_error("CreateDirectoryA");
#else
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarvolin-XXXXXX";
    // mkdtemp overwrites the X's in place, so path_ must be built from pattern afterwards.
    if (!mkdtemp(&pattern[0])) throw std::runtime_error("mkdtemp");
    path_ = "Z:" + pattern;
    for (char& c : path_)
        if (c == '/') c = '\\';
#endif
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(HostPath(path_)), ignored);
}

std::string TempDir::File(const std::string& name) const { return path_ + '\\' + name; }

std::vector<std::string> TempDir::Names() const {
    std::vector<std::string> names;
    std::error_code error;
    // If the folder cannot be opened, the iterator is at its end and the list stays empty.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(HostPath(path_)), error))
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A file that cannot be opened reads as empty; Exists tells the two apart.
std::string TempDir::ReadAll(const std::string& path) {
    std::string bytes;
    FILE* f = fopen(HostPath(path).c_str(), "rb");
    if (!f) return bytes;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    fclose(f);
    return bytes;
}

void TempDir::WriteAll(const std::string& path, const std::string& bytes) {
    // Binary mode keeps line ends as given, and old content is discarded.
    FILE* f = fopen(HostPath(path).c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

bool TempDir::Exists(const std::string& path) {
    FILE* f = fopen(HostPath(path).c_str(), "rb");
    if (!f) return false;
    fclose(f);
    return true;
}
