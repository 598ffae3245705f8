// The program spells paths the Windows way; natively they name the same files
// as Wine shows them: drive Z: is the root of the Unix tree.
#include <string.h>

#include <string>

#include "platform/native_hooks.h"
#include "platform/win32.h"

std::string NativePath(const char* path) {
    std::string host;
    if (!path) return host;
    const char* at = path;
    if (((at[0] | 0x20) >= 'a' && (at[0] | 0x20) <= 'z') && at[1] == ':') {
        // No other drive exists here; the empty result fails every file call.
        if ((at[0] | 0x20) != 'z') return host;
        at += 2;
        if (!*at) return ".";
    } else if ((at[0] == '\\' || at[0] == '/') && (at[1] == '\\' || at[1] == '/')) {
        return host;  // a network name: there is no network here
    }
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
