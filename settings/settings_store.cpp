#include "settings/settings_store.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/text.h"

namespace {

const char SettingsFileName[] = "Tarvolin.ini";
const char ExecutableName[] = "Tarvolin.exe";
const size_t ExecutableNameLength = sizeof ExecutableName - 1;
const DWORD ScratchSize = 256;
// A text row whose default is its own buffer reads the default from a copy:
// the lookup fills the buffer it would be reading from.
const size_t TextDefaultCopySize = 1024;

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

int EqualsIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (AsciiLower(*a) != AsciiLower(*b)) return 0;
    return *a == *b;
}

// A lookup cut at its buffer's size may end with the first byte of a
// double-byte character; drop that byte so the text stays well formed.
size_t DropSplitCharacter(char* text, size_t length) {
    if (length == 0) return 0;
    size_t last = TextPrefixLength(text, length, length - 1);  // where the last character starts
    if (last == length - 1 && IsDBCSLeadByte((BYTE)text[last])) {
        text[last] = '\0';
        return last;
    }
    return length;
}

// The length of the text a lookup left in its buffer. The count it reports
// is not always that: a value cut inside a double-byte character may be
// reported at the full size with one byte less in the buffer.
size_t TerminatedLength(char* buffer, DWORD count, DWORD size) {
    size_t limit = count < size ? count : size - 1;
    buffer[limit] = '\0';
    return strlen(buffer);
}

struct KeptFolder {
    char text[MAX_PATH];
};

void ComputeProgramFolder(char* folder, size_t size) {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(NULL, path, sizeof path);
    ProgramFolderFromPath(path, length, folder, size);
}

char* KeptProgramFolder() {
    // A function-local static is initialised exactly once even when both
    // threads arrive first at the same moment.
    static KeptFolder kept = [] {
        KeptFolder folder = {};
        ComputeProgramFolder(folder.text, sizeof folder.text);
        return folder;
    }();
    return kept.text;
}

// Integer cells of 32 bits are shared with the other thread (the option flags
// are std::atomic<int32_t>), so they are read and written whole.
uint32_t LoadWord(const void* cell) { return (uint32_t)__atomic_load_n((const int32_t*)cell, __ATOMIC_SEQ_CST); }
void StoreWord(void* cell, uint32_t value) { __atomic_store_n((int32_t*)cell, (int32_t)value, __ATOMIC_SEQ_CST); }

int IntegerWidth(uint32_t flags) {
    if (flags & SettingInt) return 32;
    if (flags & SettingByte) return 8;
    if (flags & SettingShort) return 16;
    return 32;
}

// The cell's value at its width, zero-extended.
uint32_t LoadInteger(const void* cell, int width) {
    if (width == 8) return *(const uint8_t*)cell;
    if (width == 16) {
        uint16_t value;
        memcpy(&value, cell, sizeof value);
        return value;
    }
    return LoadWord(cell);
}

void StoreInteger(void* cell, int width, uint32_t value) {
    if (width == 8) {
        *(uint8_t*)cell = (uint8_t)value;
    } else if (width == 16) {
        uint16_t narrow = (uint16_t)value;
        memcpy(cell, &narrow, sizeof narrow);
    } else {
        StoreWord(cell, value);
    }
}

int DigitValue(char c, int base) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    return digit < base ? digit : -1;
}

// Reads an integer as sscanf's "%lX", "%ld" or "%lu" does into a 32-bit
// variable: leading blanks, a sign, "0x" before hexadecimal digits, digits up
// to the first other character, arithmetic modulo 2^32. Returns 0 when the
// text does not begin with a number in the base.
int ParseInteger(const char* text, int base, uint32_t* value) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    int negative = 0;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    if (base == 16 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && DigitValue(text[2], 16) >= 0)
        text += 2;
    if (DigitValue(*text, base) < 0) return 0;
    uint32_t result = 0;
    for (int digit; (digit = DigitValue(*text, base)) >= 0; ++text) result = result * (uint32_t)base + (uint32_t)digit;
    *value = negative ? 0u - result : result;
    return 1;
}

int32_t ReadText(const SettingDescriptor* row, const char* path) {
    const char* defaultText = row->DefaultCell ? (const char*)row->DefaultCell : "";
    char defaultCopy[TextDefaultCopySize];
    if (row->DefaultCell && row->DefaultCell == row->ValueCell) {
        CopyText(defaultCopy, sizeof defaultCopy, defaultText);
        defaultText = defaultCopy;
    }
    char scratch[ScratchSize];
    char* buffer = row->ValueCell ? (char*)row->ValueCell : scratch;
    DWORD size = row->ValueCell ? (row->Flags & SettingTextSizeMask) : ScratchSize;
    if (size == 0) return 0;
    DWORD count = GetPrivateProfileStringA(row->Section, row->Key, defaultText, buffer, size, path);
    return (int32_t)DropSplitCharacter(buffer, TerminatedLength(buffer, count, size));
}

int32_t ReadReal(const SettingDescriptor* row, const char* text, DWORD count) {
    double value = 0.0;
    if (count > 0) value = atof(text);
    else if (row->DefaultCell) memcpy(&value, row->DefaultCell, sizeof value);
    if (row->ValueCell) memcpy(row->ValueCell, &value, sizeof value);
    return (int32_t)count;
}

int32_t ReadYesNo(const SettingDescriptor* row, const char* text) {
    uint32_t preset = row->DefaultCell ? LoadWord(row->DefaultCell) : 0;
    int32_t value = preset ? !EqualsIgnoringCase(text, "No") : EqualsIgnoringCase(text, "Yes");
    if (row->ValueCell) StoreWord(row->ValueCell, (uint32_t)value);
    return value;
}

int32_t ReadInteger(const SettingDescriptor* row, const char* text, DWORD count) {
    int width = IntegerWidth(row->Flags);
    int base = (row->Flags & SettingHex) ? 16 : 10;
    uint32_t value = 0;
    // A text that is not a number in the row's base (Left=abc) keeps the
    // default like a missing key: 0 or garbage would misplace the window.
    if (count == 0 || !ParseInteger(text, base, &value))
        value = row->DefaultCell ? LoadInteger(row->DefaultCell, width) : 0;
    if (row->ValueCell) StoreInteger(row->ValueCell, width, value);
    return (int32_t)value;
}

// The text WriteSetting stores for the row's cell; 0 when there is none.
int FormatValue(const SettingDescriptor* row, char* text, size_t size) {
    const void* cell = row->ValueCell;
    uint32_t flags = row->Flags;
    if (flags & SettingText) {
        size_t cellSize = flags & SettingTextSizeMask;
        if (strnlen((const char*)cell, cellSize) >= cellSize) return 0;  // not terminated inside its buffer
        return 1;
    }
    int n;
    if (flags & SettingYesNo) {
        n = snprintf(text, size, "%s", LoadWord(cell) ? "Yes" : "No");
    } else if (flags & SettingReal) {
        double value;
        memcpy(&value, cell, sizeof value);
        n = snprintf(text, size, "%lf", value);
    } else {
        int width = IntegerWidth(flags);
        uint32_t value = LoadInteger(cell, width);
        if (flags & SettingHex) {
            if (flags & SettingInt) n = snprintf(text, size, "%X", (unsigned)value);
            else if (width == 8) n = snprintf(text, size, "%02X", (unsigned)value);
            else if (width == 16) n = snprintf(text, size, "%04hX", (unsigned short)value);
            else n = snprintf(text, size, "%08lX", (unsigned long)value);
        } else if (flags & SettingSigned) {
            long extended = width == 8 ? (long)(int8_t)value : width == 16 ? (long)(int16_t)value : (long)(int32_t)value;
            n = snprintf(text, size, "%ld", extended);
        } else {
            n = snprintf(text, size, "%lu", (unsigned long)value);
        }
    }
    return n > 0 && (size_t)n < size;
}

}  // namespace

void ProgramFolderFromPath(const char* path, size_t length, char* folder, size_t size) {
    if (size == 0) return;
    folder[0] = '\0';
    // 0 is a failed call; the buffer's whole size is a path that was cut and
    // may lack its terminator.
    if (length < ExecutableNameLength || length >= MAX_PATH) return;
    size_t name = length - ExecutableNameLength;
    // The name must start a character, not end a double-byte one.
    if (TextPrefixLength(path, length, name) != name) return;
    for (size_t i = 0; i < ExecutableNameLength; ++i)
        if (AsciiLower(path[name + i]) != AsciiLower(ExecutableName[i])) return;
    if (name >= size) return;
    memcpy(folder, path, name);
    folder[name] = '\0';
}

const char* ProgramFolder() { return KeptProgramFolder(); }

void OverrideProgramFolder(const char* folder) {
    char* kept = KeptProgramFolder();
    if (folder) CopyText(kept, sizeof(KeptFolder), folder);
    else ComputeProgramFolder(kept, sizeof(KeptFolder));
}

BOOL JoinWindowsDirectory(const char* windowsDirectory, const char* name, char* path, size_t size) {
    const char* separator = strlen(windowsDirectory) <= 3 ? "" : "\\";
    int n = snprintf(path, size, "%s%s%s", windowsDirectory, separator, name);
    return n > 0 && (size_t)n < size;
}

const char* SettingsFilePath(const char* iniFile, char* path, size_t size) {
    if (!iniFile) {
        int n = snprintf(path, size, "%s%s", ProgramFolder(), SettingsFileName);
        return n > 0 && (size_t)n < size ? path : nullptr;
    }
    if ((iniFile[0] == '\\' && iniFile[1] == '\\') ||
        (((iniFile[0] >= 'A' && iniFile[0] <= 'Z') || (iniFile[0] >= 'a' && iniFile[0] <= 'z')) &&
         iniFile[1] == ':' && iniFile[2] == '\\'))
        return iniFile;
    char windowsDirectory[MAX_PATH];
    UINT n = GetWindowsDirectoryA(windowsDirectory, sizeof windowsDirectory);
    if (n == 0 || n >= sizeof windowsDirectory) return nullptr;
    return JoinWindowsDirectory(windowsDirectory, iniFile, path, size) ? path : nullptr;
}

int32_t ReadSetting(const SettingDescriptor* row) {
    // A null key would list the section's keys into the cell.
    if (!row->Section || !row->Key) return 0;
    char pathBuffer[SettingsPathSize];
    const char* path = SettingsFilePath(row->IniFile, pathBuffer, sizeof pathBuffer);
    if (!path) return 0;
    if (row->Flags & SettingText) return ReadText(row, path);

    char text[ScratchSize];
    DWORD count = GetPrivateProfileStringA(row->Section, row->Key, "", text, sizeof text, path);
    count = (DWORD)TerminatedLength(text, count, sizeof text);
    if (row->Flags & SettingYesNo) return ReadYesNo(row, text);
    if (row->Flags & SettingReal) return ReadReal(row, text, count);
    return ReadInteger(row, text, count);
}

BOOL WriteSetting(const SettingDescriptor* row) {
    // A null key or value would delete the key or the whole section; without
    // a cell there is nothing to write.
    if (!row->Section || !row->Key || !row->ValueCell) return FALSE;
    char pathBuffer[SettingsPathSize];
    const char* path = SettingsFilePath(row->IniFile, pathBuffer, sizeof pathBuffer);
    if (!path) return FALSE;
    char text[ScratchSize];
    if (!FormatValue(row, text, sizeof text)) return FALSE;
    const char* value = (row->Flags & SettingText) ? (const char*)row->ValueCell : text;
    return WritePrivateProfileStringA(row->Section, row->Key, value, path) ? TRUE : FALSE;
}

BOOL FlushSettingsFile() {
    char pathBuffer[SettingsPathSize];
    const char* path = SettingsFilePath(nullptr, pathBuffer, sizeof pathBuffer);
    if (!path) return FALSE;
    return WritePrivateProfileStringA(NULL, NULL, NULL, path) ? TRUE : FALSE;
}
