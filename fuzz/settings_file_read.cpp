// The settings store over any settings file: every row of the program's table
// and rows of every other type and width read values within their bounds
// (yes/no is 0 or 1, an integer touches only its cell's width, a text fits its
// buffer, terminated, without half a double-byte character at its end), and
// what WriteSetting then stores reads back the same.
//
// Input: the bytes of Tarvolin.ini (at most 4096).
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "platform/text.h"
#include "platform/win32.h"
#include "settings/options.h"
#include "settings/settings_store.h"
#include "support/fuzz_support.h"

namespace {

const uint8_t Guard = 0xA5;
const size_t CellRoom = 600;  // the widest cell (CaptureAppPath's 521 bytes) and guards

// A cell inside guard bytes that no read may touch.
struct Cell {
    uint8_t Bytes[8 + CellRoom + 8];
    void* Value() { return Bytes + 8; }
};

struct Row {
    const char* Key;
    uint32_t Flags;
    size_t Width;     // bytes of the cell that a read may write
    uint32_t Preset;  // what the cell holds before the read: its default
};

const uint32_t Other = 0x5A3C96E1u;
const Row Rows[] = {
    {"Byte", SettingByte, 1, 0},
    {"ByteHex", SettingByte | SettingHex, 1, Other},
    {"ByteSigned", SettingByte | SettingSigned, 1, 0},
    {"Short", SettingShort, 2, Other},
    {"ShortHex", SettingShort | SettingHex, 2, 0},
    {"ShortSigned", SettingShort | SettingSigned, 2, Other},
    {"Int", SettingInt, 4, 0},
    {"IntHex", SettingInt | SettingHex, 4, Other},
    {"Long", SettingLong, 4, Other},
    {"LongHex", SettingLong | SettingHex, 4, 0},
    {"LongSigned", SettingLong | SettingSigned, 4, Other},
    {"Plain", 0, 4, Other},
    {"Real", SettingReal, 8, 0},
    {"YesNo", SettingYesNo, 4, 0},
    {"YesNo", SettingYesNo, 4, 1},
    {"Text1", SettingText | 1, 1, 0},
    {"Text2", SettingText | 2, 2, 0},
    {"Text9", SettingText | 9, 9, 0},
    {"Text260", SettingText | 260, 260, 0},
};

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A text that the profile functions keep as it is when written and read
// again: no blanks at its ends, not wrapped in quotes.
bool KeptWhole(const char* text) {
    size_t n = strlen(text);
    if (n == 0) return true;
    if (IsBlank(text[0]) || IsBlank(text[n - 1])) return false;
    return !(n >= 2 && (text[0] == '"' || text[0] == '\'') && text[n - 1] == text[0]);
}

void CheckText(const char* text, size_t size, int32_t count) {
    size_t length = strnlen(text, size);
    FUZZ_CHECK(length < size);
    FUZZ_CHECK((size_t)count == length);
    FUZZ_CHECK(length == 0 || !IsDBCSLeadByte((BYTE)text[length - 1]) || !IsCharacterBoundary(text, length, length - 1));
}

uint32_t CellValue(Cell* cell, size_t width) {
    uint32_t value = 0;
    memcpy(&value, cell->Value(), width < 4 ? width : 4);
    return value;
}

void CheckGuards(const Cell& cell, size_t width) {
    for (size_t i = 0; i < sizeof cell.Bytes; ++i)
        if (i < 8 || i >= 8 + width) FUZZ_CHECK(cell.Bytes[i] == Guard);
}

// One row of the extra table, read with the default its cell held before,
// then written and read back.
void CheckRow(const Row& row) {
    uint32_t preset = row.Preset;
    Cell cell, fresh;
    memset(cell.Bytes, Guard, sizeof cell.Bytes);
    memset(fresh.Bytes, Guard, sizeof fresh.Bytes);
    if (row.Flags & SettingText) {
        memset(cell.Value(), 0, row.Width);
        memset(fresh.Value(), 0, row.Width);
    } else if (row.Flags & SettingReal) {
        double value = preset;
        memcpy(cell.Value(), &value, sizeof value);
    } else {
        memcpy(cell.Value(), &preset, row.Width < 4 ? row.Width : 4);
    }
    SettingDescriptor descriptor = {"Cells", row.Key, cell.Value(), cell.Value(), nullptr, row.Flags};
    int32_t result = ReadSetting(&descriptor);
    CheckGuards(cell, row.Width);

    // The value as text, up to a NUL byte in it: what the store goes by.
    char text[256] = "";
    if (row.Flags & (SettingYesNo | SettingReal))
        GetPrivateProfileStringA("Cells", row.Key, "", text, sizeof text, (ScratchFolder() + "Tarvolin.ini").c_str());
    size_t count = strlen(text);
    if (row.Flags & SettingText) {
        CheckText((const char*)cell.Value(), row.Width, result);
    } else if (row.Flags & SettingYesNo) {
        FUZZ_CHECK(result == 0 || result == 1);
        FUZZ_CHECK(CellValue(&cell, 4) == (uint32_t)result);
        bool yes = strlen(text) == 3 && strncasecmp(text, "Yes", 3) == 0;
        bool no = strlen(text) == 2 && strncasecmp(text, "No", 2) == 0;
        FUZZ_CHECK(result == (preset ? !no : yes));
    } else if (row.Flags & SettingReal) {
        double value, reference = count > 0 ? atof(text) : (double)preset;
        memcpy(&value, cell.Value(), sizeof value);
        FUZZ_CHECK(memcmp(&value, &reference, sizeof value) == 0 || (isnan(value) && isnan(reference)));
    } else {
        uint32_t mask = row.Width == 1 ? 0xFFu : row.Width == 2 ? 0xFFFFu : 0xFFFFFFFFu;
        FUZZ_CHECK(CellValue(&cell, row.Width) == ((uint32_t)result & mask));
    }

    // Written and read again into a cell with another default.
    if (!WriteSetting(&descriptor)) {
        // Only a real too wide for its 256-byte text may fail to be written.
        double value;
        memcpy(&value, cell.Value(), sizeof value);
        FUZZ_CHECK((row.Flags & SettingReal) && fabs(value) > 1e200);
        return;
    }
    if (row.Flags & SettingReal) {
        double other = -1.25;
        memcpy(fresh.Value(), &other, sizeof other);
    } else if (!(row.Flags & SettingText)) {
        uint32_t other = ~preset;
        memcpy(fresh.Value(), &other, row.Width < 4 ? row.Width : 4);
    }
    SettingDescriptor again = {"Cells", row.Key, fresh.Value(), fresh.Value(), nullptr, row.Flags};
    ReadSetting(&again);
    CheckGuards(fresh, row.Width);
    if (row.Flags & SettingText) {
        if (KeptWhole((const char*)cell.Value()))
            FUZZ_CHECK(strcmp((const char*)fresh.Value(), (const char*)cell.Value()) == 0);
    } else if (row.Flags & SettingReal) {
        double a, b;
        memcpy(&a, cell.Value(), sizeof a);
        memcpy(&b, fresh.Value(), sizeof b);
        // Written with six decimals.
        FUZZ_CHECK((isnan(a) && isnan(b)) || a == b || fabs(a - b) <= 5e-7 * (1 + fabs(a)));
    } else {
        FUZZ_CHECK(memcmp(fresh.Value(), cell.Value(), row.Width) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        OverrideProgramFolder(ScratchFolder().c_str());
        return true;
    }();
    (void)once;
    if (size > 4096) return 0;  // settings files are small; big ones only slow the search
    std::string host = ScratchHostFolder() + "Tarvolin.ini";
    FILE* file = fopen(host.c_str(), "wb");
    FUZZ_CHECK(file && fwrite(data, 1, size, file) == size && fclose(file) == 0);

    // The program's own table, from the values it holds before the read.
    LogEnabled = 0;
    SequenceNaming = 1;  // a default of Yes: anything but No reads as Yes
    TrackFileSize = 0;
    AlwaysOnTop = 0;
    UncheckCamLink = 0;
    WindowRect = {120, 80, 760, 410};
    CopyText(CaptureAppPath, sizeof CaptureAppPath, "C:\\Osprin\\V-Osprin.exe");
    SettingsTable[PathRow].Key = "V-Osprin.exe";
    for (int row = 0; row < SettingRowCount; ++row) {
        int32_t result = ReadSetting(&SettingsTable[row]);
        if (SettingsTable[row].Flags & SettingYesNo) FUZZ_CHECK(result == 0 || result == 1);
    }
    FUZZ_CHECK(LogEnabled == 0 || LogEnabled == 1);
    FUZZ_CHECK(SequenceNaming == 0 || SequenceNaming == 1);
    CheckText(CaptureAppPath, sizeof CaptureAppPath, (int32_t)strnlen(CaptureAppPath, sizeof CaptureAppPath));
    for (int row = 0; row < SettingRowCount; ++row) FUZZ_CHECK(WriteSetting(&SettingsTable[row]));

    // Every other type and width.
    for (const Row& row : Rows) CheckRow(row);
    return 0;
}
