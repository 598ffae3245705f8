// The settings store: rows of a descriptor table moved between program
// variables and the INI file "Tarvolin.ini" in the program's folder.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "platform/win32.h"

struct SettingDescriptor {
    const char* Section;
    const char* Key;        // may be filled in at run time (the path row)
    void* DefaultCell;      // its current value is the default; null: 0, 0.0 or ""
    void* ValueCell;        // receives the value on reading, supplies it on writing
    const char* IniFile;    // null: the default file (see SettingsFilePath)
    uint32_t Flags;
};

// Type bits: at most one of text, yes/no and real; none of them is an integer.
const uint32_t SettingText = 0x80000000u;    // low 31 bits: the buffer's size, terminator included
const uint32_t SettingYesNo = 0x10;          // "Yes"/"No" over a 32-bit cell
const uint32_t SettingReal = 0x20;           // 64-bit floating point
// Integer bits: the base, and the width decided by the first of Int, Byte,
// Short that is set (none of them: 32 bits).
const uint32_t SettingHex = 0x40000000u;
const uint32_t SettingSigned = 0x20000000u;
const uint32_t SettingInt = 1;               // 32 bits
const uint32_t SettingByte = 2;              // 8 bits
const uint32_t SettingShort = 4;             // 16 bits
const uint32_t SettingLong = 8;              // 32 bits
const uint32_t SettingTextSizeMask = 0x7FFFFFFFu;

const size_t SettingsPathSize = 292;

// The folder of the running executable with its trailing separator, or "" when
// the executable is not called Tarvolin.exe. Computed once, on first use from
// either thread.
const char* ProgramFolder();

// The folder rule over a module path of the given length (GetModuleFileNameA's
// result: 0 on failure, the buffer's size when the path was cut): the path
// without its last 12 bytes when they are "Tarvolin.exe" in any case and start
// on a character boundary, else "".
void ProgramFolderFromPath(const char* path, size_t length, char* folder, size_t size);

// Tests only: replaces the kept folder (null: works it out again from the
// executable's name), so that files built on it land in a test's folder.
void OverrideProgramFolder(const char* folder);

// "windowsDirectory\name", without the "\" after a directory of 3 bytes or
// fewer (a root such as C:\). Non-zero when the whole path fits.
BOOL JoinWindowsDirectory(const char* windowsDirectory, const char* name, char* path, size_t size);

// The file a row with this IniFile reads and writes: null gives ProgramFolder
// + "Tarvolin.ini"; a network path or one starting with a letter and ":\" is
// returned itself; any other name is placed in the Windows directory (in
// path). Null when the path cannot be formed whole.
const char* SettingsFilePath(const char* iniFile, char* path, size_t size);

// Reads the row's value from its file into ValueCell. Returns the count of
// characters delivered for text and real rows, 1 or 0 for yes/no rows, the
// integer read for integer rows; 0 when the file's path cannot be formed or
// the row has no section or key.
int32_t ReadSetting(const SettingDescriptor* row);

// Writes the row's value from ValueCell to its file. Non-zero on success.
BOOL WriteSetting(const SettingDescriptor* row);

// Writes the profile functions' cached content of the default settings file
// to disk; the main window calls it after its last write at exit.
BOOL FlushSettingsFile();
