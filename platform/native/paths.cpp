// The program spells paths the Windows way; natively they name the same files
// as Wine shows them: drive Z: is the root of the Unix tree. Device names and
// the "\\.\" and "\\?\" namespaces resolve as Windows (and Wine) resolve them.
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "platform/native_hooks.h"
#include "platform/win32.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c + 32) : c; }

bool SameLetters(const char* text, size_t length, const char* name) {
    if (strlen(name) != length) return false;
    for (size_t i = 0; i < length; ++i)
        if (Lower(text[i]) != name[i]) return false;
    return true;
}

bool IsDriveLetter(char c) { return Lower(c) >= 'a' && Lower(c) <= 'z'; }

// Where the last component of path starts, stepping over double-byte
// characters (their second byte may be 0x5C).
const char* LastComponent(const char* path) {
    const char* start = path;
    for (const char* p = path; *p;) {
        if (IsDBCSLeadByte((BYTE)*p) && p[1]) {
            p += 2;
            continue;
        }
        if (IsSeparator(*p)) start = p + 1;
        ++p;
    }
    return start;
}

// The DOS device a name stands for, by Windows' rule: the name up to its
// first '.' or ':', without trailing spaces, is AUX, CON, NUL, PRN, COM1-9 or
// LPT1-9 (in any case). "nul.txt", "COM1 " and "con.." are devices too.
NativeTarget::Kind DeviceOfName(const char* name, size_t length) {
    size_t end = 0;
    while (end < length && name[end] != '.' && name[end] != ':') ++end;
    while (end > 0 && name[end - 1] == ' ') --end;
    if (SameLetters(name, end, "nul")) return NativeTarget::NullDevice;
    if (SameLetters(name, end, "con")) return NativeTarget::Console;
    // No serial or parallel port here.
    if (SameLetters(name, end, "aux") || SameLetters(name, end, "prn")) return NativeTarget::NoDevice;
    if (end == 4 && (SameLetters(name, 3, "com") || SameLetters(name, 3, "lpt")) && name[3] >= '1' &&
        name[3] <= '9')
        return NativeTarget::NoDevice;
    return NativeTarget::File;
}

std::string HostOf(const char* at) {
    std::string host;
    host.reserve(strlen(at));
    while (*at) {
        unsigned char c = (unsigned char)*at;
        if (IsDBCSLeadByte(c) && at[1]) {
            // The second byte of a double-byte character may be 0x5C; it is
            // part of the character, not a separator.
            host += *at++;
            host += *at++;
            continue;
        }
        host += c == '\\' ? '/' : (char)c;
        ++at;
    }
    return host;
}

NativeTarget Target(NativeTarget::Kind kind, const std::string& host = std::string()) {
    NativeTarget target;
    target.What = kind;
    target.Host = host;
    target.DosName = false;
    return target;
}

// Windows drops the dots and spaces that end a path's last component
// ("a.avi." and "a.avi " are a.avi); a component of dots alone is "." or ".."
// and stays. Neither byte is ever the second of a double-byte character.
std::string WithoutTrailingDotsAndSpaces(std::string host) {
    const size_t start = host.find_last_of('/') + 1;
    size_t end = host.size();
    while (end > start && (host[end - 1] == '.' || host[end - 1] == ' ')) --end;
    if (end > start) host.resize(end);
    return host;
}

// A drive path ("Z:\a", "Z:a", "Z:") or a path without a drive ("\a", "a");
// literal after "\\?\", which Windows takes as it stands.
NativeTarget DrivePath(const char* at, bool literal = false) {
    if (IsDriveLetter(at[0]) && at[1] == ':') {
        // No other drive exists here.
        if (Lower(at[0]) != 'z') return Target(NativeTarget::Missing);
        at += 2;
        if (!*at) return Target(NativeTarget::File, ".");
    }
    const std::string host = HostOf(at);
    return Target(NativeTarget::File, literal ? host : WithoutTrailingDotsAndSpaces(host));
}

// What follows "\\.\" or "\\?\": a drive path is a file; a bare drive is its
// volume; the devices are named exactly, without the DOS name rule.
NativeTarget DeviceNamespace(const char* rest, bool literal) {
    if (IsDriveLetter(rest[0]) && rest[1] == ':') {
        if (IsSeparator(rest[2]) && rest[3]) return DrivePath(rest, literal);
        // The volume, or the root folder: Z: is the Unix root, which does not
        // open as a file; there is no other drive.
        return Target(Lower(rest[0]) == 'z' ? NativeTarget::Folder : NativeTarget::NoDevice);
    }
    size_t length = strlen(rest);
    if (literal && length > 3 && SameLetters(rest, 3, "unc") && IsSeparator(rest[3]))
        return Target(NativeTarget::Missing);  // a network name: there is no network here
    if (SameLetters(rest, length, "nul")) return Target(NativeTarget::NullDevice, "/dev/null");
    if (SameLetters(rest, length, "con") || SameLetters(rest, length, "conin$") ||
        SameLetters(rest, length, "conout$"))
        return Target(NativeTarget::Console);
    // Ports, pipes, disks, volumes by their names and the rest of the
    // namespace: none of them exists here.
    return Target(NativeTarget::NoDevice);
}

}  // namespace

NativeTarget ResolveNativePath(const char* path) {
    if (!path || !*path) return Target(NativeTarget::Missing);
    // "\\.\", "\\?\" in any mix of separators, and the literal "\??\".
    // After the literal "\\?\" the path is taken as it stands: '/' is part of a name.
    if (strncmp(path, "\\\\?\\", 4) == 0 && strchr(path + 4, '/')) return Target(NativeTarget::Missing);
    if (IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == '.' || path[2] == '?') && IsSeparator(path[3]))
        return DeviceNamespace(path + 4, path[2] == '?');
    if (strncmp(path, "\\??\\", 4) == 0) return DeviceNamespace(path + 4, true);
    if (IsSeparator(path[0]) && IsSeparator(path[1])) return Target(NativeTarget::Missing);  // no network here

    const char* name = LastComponent(path);
    size_t length = strlen(name);
    NativeTarget::Kind device = DeviceOfName(name, length);
    if (SameLetters(name, length, "conin$") || SameLetters(name, length, "conout$")) device = NativeTarget::Console;
    if (device == NativeTarget::File) return DrivePath(path);
    // A device in a folder is that device, as long as the folder is there.
    if (name != path) {
        std::string folder(path, (size_t)(name - path));
        NativeTarget parent = DrivePath(folder.c_str());
        struct stat info;
        if (parent.What != NativeTarget::File || stat(parent.Host.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return Target(NativeTarget::Missing);
    }
    NativeTarget target = Target(device, device == NativeTarget::NullDevice ? "/dev/null" : "");
    target.DosName = true;
    return target;
}

std::string NativePath(const char* path) {
    NativeTarget target = ResolveNativePath(path);
    return target.What == NativeTarget::File || target.What == NativeTarget::NullDevice ? target.Host
                                                                                         : std::string();
}
