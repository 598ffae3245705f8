// Private-profile (INI) files, written through at once: every call reads the
// file, and every change rewrites it whole.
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

struct Entry {
    std::string key;
    std::string value;
    bool hasValue;
};

struct Section {
    std::string name;
    std::vector<Entry> entries;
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

// Section 0 holds the lines before the first section line; it has no name.
// Blank lines are dropped, every other line is kept in order.
std::vector<Section> Parse(const std::string& bytes) {
    std::vector<Section> sections(1);
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        std::string line = Trim(bytes.substr(at, end - at));
        at = end + 1;
        if (line.empty()) continue;
        size_t close = line.rfind(']');
        if (line[0] == '[' && close != std::string::npos) {
            sections.push_back(Section());
            sections.back().name = Trim(line.substr(1, close - 1));
            continue;
        }
        // A line without '=' (a comment, say) stays, but is no key.
        Entry entry;
        size_t equals = line.find('=');
        entry.hasValue = equals != std::string::npos;
        entry.key = Trim(line.substr(0, equals));
        if (entry.hasValue) entry.value = Trim(line.substr(equals + 1));
        sections.back().entries.push_back(entry);
    }
    return sections;
}

std::string Format(const std::vector<Section>& sections) {
    std::string bytes;
    for (const Section& section : sections) {
        if (!section.name.empty()) bytes += "[" + section.name + "]\r\n";
        for (const Entry& entry : section.entries) {
            bytes += entry.key;
            if (entry.hasValue) bytes += "=" + entry.value;
            bytes += "\r\n";
        }
    }
    return bytes;
}

Section* FindSection(std::vector<Section>& sections, const std::string& name) {
    for (Section& section : sections)
        if (SameName(section.name, name)) return &section;
    return NULL;
}

// Lookups see only lines with a value; a write also takes over a line
// that has none yet.
Entry* FindEntry(Section& section, const std::string& key, bool withValueOnly) {
    for (Entry& entry : section.entries)
        if ((entry.hasValue || !withValueOnly) && SameName(entry.key, key)) return &entry;
    return NULL;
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
    std::vector<Section> sections = Parse(!path.empty() && ReadWhole(path, &bytes) ? bytes : std::string());
    if (!section) {
        std::vector<std::string> names;
        for (const Section& each : sections)
            if (!each.name.empty()) names.push_back(each.name);
        return CopyList(names, buffer, size);
    }
    Section* found = FindSection(sections, section);
    if (!key) {
        std::vector<std::string> names;
        if (found)
            for (const Entry& entry : found->entries)
                if (entry.hasValue) names.push_back(entry.key);
        return CopyList(names, buffer, size);
    }
    Entry* entry = found ? FindEntry(*found, key, true) : NULL;
    return CopyOut(entry ? Unquoted(entry->value) : fallback, buffer, size);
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
    std::vector<Section> sections = Parse(bytes);
    std::string sectionName = TrimStart(section);
    Section* found = FindSection(sections, sectionName);
    if (!key) {
        if (!found) return TRUE;
        sections.erase(sections.begin() + (found - sections.data()));
    } else if (!value) {
        Entry* entry = found ? FindEntry(*found, TrimStart(key), false) : NULL;
        if (!entry) return TRUE;
        found->entries.erase(found->entries.begin() + (entry - found->entries.data()));
    } else {
        if (!found) {
            sections.push_back(Section());
            found = &sections.back();
            found->name = sectionName;
        }
        std::string text = TrimStart(value);
        Entry* entry = FindEntry(*found, TrimStart(key), false);
        if (entry && entry->hasValue && entry->value == text) return TRUE;  // the file stays as it is
        if (entry) {
            entry->value = text;
            entry->hasValue = true;
        } else {
            found->entries.push_back(Entry{TrimStart(key), text, true});
        }
    }
    std::string text = Format(sections);
    HANDLE out = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, NULL);
    if (out == INVALID_HANDLE_VALUE) return FALSE;
    DWORD written = 0;
    BOOL ok = WriteFile(out, text.data(), (DWORD)text.size(), &written, NULL) && written == text.size() &&
              SetEndOfFile(out);
    DWORD error = GetLastError();
    CloseHandle(out);
    if (!ok) SetLastError(error);
    return ok;
}
