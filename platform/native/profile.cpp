// Private-profile (INI) files, written through at once: every call reads the
// file, and a change rewrites only the line it concerns (or adds one), as
// Windows does: blank lines, comments and the spacing of every other line stay.
#include <string.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/native_hooks.h"
#include "platform/win32.h"

namespace {

// One call at a time reads or rewrites a file, so calls from two threads
// never interleave inside one.
std::mutex profileGuard;

// One line of the file as it stands, and what it means.
struct Line {
    size_t begin, end;   // its bytes, line end included
    size_t contentEnd;   // where its line end ("\r\n", "\n" or none) begins
    bool blank;
    bool header;
    bool hasValue;
    std::string name;    // a header's section name, else the key (trimmed)
    std::string value;   // trimmed
};

// A header line and the lines up to the next one. Section 0 holds the lines
// before the first header; it has no header and no name.
struct Section {
    std::string name;
    size_t header;            // index of its header line, or npos
    size_t first, last;       // its other lines: [first, last)
    size_t begin, end;        // its bytes, header included
};

struct Profile {
    std::vector<Line> lines;
    std::vector<Section> sections;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string Trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Names given to a write lose their leading blanks; trailing ones are
// written as given (and trimmed again when read).
std::string TrimStart(const char* text) {
    while (IsBlank(*text)) ++text;
    return text;
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
        if (x >= 'A' && x <= 'Z') x = (unsigned char)(x + 0x20);
        if (y >= 'A' && y <= 'Z') y = (unsigned char)(y + 0x20);
        if (x != y) return false;
    }
    return true;
}

// A bare file name lives in the Windows directory.
std::string ProfilePath(const char* file) {
    if (strchr(file, '\\') || strchr(file, '/')) return file;
    char folder[MAX_PATH];
    UINT n = GetWindowsDirectoryA(folder, sizeof folder);
    if (n == 0 || n >= sizeof folder) return std::string();
    std::string path = folder;
    if (path.empty() || path.back() != '\\') path += '\\';
    return path + file;
}

bool ReadWhole(const std::string& path, std::string* bytes) {
    bytes->clear();
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return false;
    char buffer[4096];
    DWORD n;
    while (ReadFile(file, buffer, sizeof buffer, &n, NULL) && n > 0) bytes->append(buffer, n);
    CloseHandle(file);
    return true;
}

// Lines end at a line feed; the last one may have no line end.
Profile Parse(const std::string& bytes) {
    Profile profile;
    Section leading = {std::string(), std::string::npos, 0, 0, 0, 0};
    profile.sections.push_back(leading);
    size_t at = 0;
    while (at < bytes.size()) {
        size_t feed = bytes.find('\n', at);
        Line line;
        line.begin = at;
        line.end = feed == std::string::npos ? bytes.size() : feed + 1;
        line.contentEnd = line.end;
        if (feed != std::string::npos) line.contentEnd = feed > at && bytes[feed - 1] == '\r' ? feed - 1 : feed;
        at = line.end;
        std::string text = Trim(bytes.substr(line.begin, line.contentEnd - line.begin));
        line.blank = text.empty();
        size_t close = text.rfind(']');
        line.header = !line.blank && text[0] == '[' && close != std::string::npos;
        line.hasValue = false;
        if (line.header) {
            line.name = Trim(text.substr(1, close - 1));
        } else if (!line.blank) {
            // A line without '=' (a comment, say) stays, but is no key.
            size_t equals = text.find('=');
            line.hasValue = equals != std::string::npos;
            line.name = Trim(text.substr(0, equals));
            if (line.hasValue) line.value = Trim(text.substr(equals + 1));
        }
        size_t index = profile.lines.size();
        profile.lines.push_back(line);
        if (line.header) {
            Section section = {line.name, index, index + 1, index + 1, line.begin, line.end};
            profile.sections.push_back(section);
        } else {
            profile.sections.back().last = index + 1;
            profile.sections.back().end = line.end;
        }
    }
    return profile;
}

Section* FindSection(Profile& profile, const std::string& name) {
    for (Section& section : profile.sections)
        if (SameName(section.name, name)) return &section;
    return NULL;
}

// Lookups see only lines with a value; a write also takes over a line
// that has none yet.
Line* FindKey(Profile& profile, const Section& section, const std::string& key, bool withValueOnly) {
    for (size_t i = section.first; i < section.last; ++i) {
        Line& line = profile.lines[i];
        if (!line.blank && (line.hasValue || !withValueOnly) && SameName(line.name, key)) return &line;
    }
    return NULL;
}

// Where a new key of section goes: after its last line that is not blank
// (blank lines before the next header stay there), else after its header.
// A last line of the file without a line end gets one first.
void InsertKeyLine(std::string* bytes, const Profile& profile, const Section& section, const std::string& text) {
    size_t after = section.header;
    for (size_t i = section.first; i < section.last; ++i)
        if (!profile.lines[i].blank) after = i;
    if (after == std::string::npos) {
        bytes->insert(0, text);
        return;
    }
    const Line& line = profile.lines[after];
    bytes->insert(line.end, line.contentEnd == line.end ? "\r\n" + text : text);
}

std::string Unquoted(const std::string& value) {
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        return value.substr(1, value.size() - 2);
    return value;
}

// Copies as much of text as fits, terminated, never half of a double-byte
// character; returns the count copied.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    size_t n = 0;
    while (n < text.size()) {
        size_t step = IsDBCSLeadByte((BYTE)text[n]) && n + 1 < text.size() ? 2 : 1;
        if (n + step > size - 1) break;
        n += step;
    }
    memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return (DWORD)n;
}

// Names, each terminated, then one more terminator. Only whole names that
// fit are copied; the result counts the bytes before the last terminator.
DWORD CopyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    DWORD used = 0;
    for (const std::string& name : names) {
        if (used + name.size() + 2 > size) break;
        memcpy(buffer + used, name.c_str(), name.size() + 1);
        used += (DWORD)name.size() + 1;
    }
    buffer[used] = '\0';
    return used;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer, DWORD size,
                               LPCSTR file) {
    // The default loses its trailing spaces, and may be the caller's own buffer.
    std::string fallback = defaultText ? defaultText : "";
    while (!fallback.empty() && fallback.back() == ' ') fallback.pop_back();
    std::string path = ProfilePath(file ? file : "win.ini");
    std::lock_guard<std::mutex> hold(profileGuard);
    std::string bytes;
    Profile profile = Parse(!path.empty() && ReadWhole(path, &bytes) ? bytes : std::string());
    if (!section) {
        std::vector<std::string> names;
        for (const Section& each : profile.sections)
            if (!each.name.empty()) names.push_back(each.name);
        return CopyList(names, buffer, size);
    }
    Section* found = FindSection(profile, section);
    if (!key) {
        std::vector<std::string> names;
        if (found)
            for (size_t i = found->first; i < found->last; ++i)
                if (profile.lines[i].hasValue) names.push_back(profile.lines[i].name);
        return CopyList(names, buffer, size);
    }
    Line* line = found ? FindKey(profile, *found, key, true) : NULL;
    return CopyOut(line ? Unquoted(line->value) : fallback, buffer, size);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    // Nothing is kept between calls, so a flush has nothing to do.
    if (!section && !key && !value) return TRUE;
    if (!section) return FALSE;
    std::string path = ProfilePath(file ? file : "win.ini");
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::lock_guard<std::mutex> hold(profileGuard);
    std::string bytes;
    ReadWhole(path, &bytes);
    Profile profile = Parse(bytes);
    std::string sectionName = TrimStart(section);
    Section* found = FindSection(profile, sectionName);
    if (!key) {
        if (!found) return TRUE;
        bytes.erase(found->begin, found->end - found->begin);
    } else if (!value) {
        Line* line = found ? FindKey(profile, *found, TrimStart(key), false) : NULL;
        if (!line) return TRUE;
        bytes.erase(line->begin, line->end - line->begin);
    } else {
        std::string text = TrimStart(value);
        Line* line = found ? FindKey(profile, *found, TrimStart(key), false) : NULL;
        if (line && line->hasValue && line->value == text) return TRUE;  // the file stays as it is
        if (line) {
            // The key keeps its spelling in the file; the line keeps its line end.
            bytes.replace(line->begin, line->contentEnd - line->begin, line->name + "=" + text);
        } else if (found) {
            InsertKeyLine(&bytes, profile, *found, TrimStart(key) + "=" + text + "\r\n");
        } else {
            if (!bytes.empty() && bytes.back() != '\n') bytes += "\r\n";
            bytes += "[" + sectionName + "]\r\n" + TrimStart(key) + "=" + text + "\r\n";
        }
    }
    HANDLE out = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, NULL);
    if (out == INVALID_HANDLE_VALUE) return FALSE;
    DWORD written = 0;
    BOOL ok = WriteFile(out, bytes.data(), (DWORD)bytes.size(), &written, NULL) && written == bytes.size() &&
              SetEndOfFile(out);
    DWORD error = GetLastError();
    CloseHandle(out);
    if (!ok) SetLastError(error);
    return ok;
}
