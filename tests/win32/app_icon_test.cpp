// Icon 103 of the built Tarvolin.exe as Windows reads it: its group holds an
// image of every size the tray and the window take at 96, 120, 144 and 192
// DPI (and Explorer's largest), Windows picks that very image for the size,
// and each
// shows the design: the white dial, the black hands, the red dot, and
// nothing in the corner outside them.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/resource_ids.h"

namespace {

#pragma pack(push, 2)
struct GroupEntry {  // GRPICONDIRENTRY
    BYTE Width, Height, Colours, Reserved;
    WORD Planes, Bits;
    DWORD Bytes;
    WORD Id;
};
#pragma pack(pop)

class AppIconGroup : public ::testing::Test {
protected:
    void SetUp() override {
        exe_ = LoadLibraryExA(TARVOLIN_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, exe_) << TARVOLIN_EXE;
        group_ = Resource(MAKEINTRESOURCEA(IDI_APP_ICON), RT_GROUP_ICON, &groupBytes_);
        ASSERT_NE(nullptr, group_);
        ASSERT_GE(groupBytes_, 6u);
        const WORD count = ((const WORD*)group_)[2];
        ASSERT_GE(groupBytes_, 6u + count * sizeof(GroupEntry));
        const GroupEntry* entries = (const GroupEntry*)(group_ + 6);
        entries_.assign(entries, entries + count);
    }
    void TearDown() override {
        if (exe_) FreeLibrary(exe_);
    }
    const BYTE* Resource(LPCSTR name, LPCSTR type, DWORD* bytes) {
        HRSRC found = FindResourceA(exe_, name, type);
        if (!found) return nullptr;
        *bytes = SizeofResource(exe_, found);
        HGLOBAL loaded = LoadResource(exe_, found);
        return loaded ? (const BYTE*)LockResource(loaded) : nullptr;
    }
    const GroupEntry* EntryWithId(int id) {
        for (const GroupEntry& entry : entries_)
            if (entry.Id == id) return &entry;
        return nullptr;
    }
    HMODULE exe_ = nullptr;
    const BYTE* group_ = nullptr;
    DWORD groupBytes_ = 0;
    std::vector<GroupEntry> entries_;
};

int EntrySize(const GroupEntry& entry) { return entry.Width ? entry.Width : 256; }

// What the icon shows at a pixel, drawn on two backgrounds: 'W' white, 'K'
// black, 'R' red, '.' the background through it, '?' anything else.
char Seen(COLORREF onBlue, COLORREF onGreen) {
    if (onBlue == RGB(0, 0, 0xFF) && onGreen == RGB(0, 0xFF, 0)) return '.';
    if (onBlue != onGreen) return '?';
    if (onBlue == RGB(0xFF, 0xFF, 0xFF)) return 'W';
    if (onBlue == RGB(0, 0, 0)) return 'K';
    if (onBlue == RGB(0xFF, 0, 0)) return 'R';
    return '?';
}

// The icon drawn at its size on a background colour; pixels top row first.
std::vector<COLORREF> Drawn(HICON icon, int size, COLORREF background) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = -size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<COLORREF> pixels;
    if (!bitmap || !bits) {
        DeleteDC(dc);
        return pixels;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(background);
    RECT all = {0, 0, size, size};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    GdiFlush();
    const DWORD* p = (const DWORD*)bits;
    for (int i = 0; i < size * size; ++i) pixels.push_back(RGB((p[i] >> 16) & 0xFF, (p[i] >> 8) & 0xFF, p[i] & 0xFF));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
}

const int Sizes[] = {16, 20, 24, 32, 40, 48, 64, 256};

TEST_F(AppIconGroup, HoldsAnImageOfEverySize) {
    std::string sizes;
    for (const GroupEntry& entry : entries_) sizes += std::to_string(EntrySize(entry)) + " ";
    for (int size : Sizes) {
        bool found = false;
        for (const GroupEntry& entry : entries_) found = found || EntrySize(entry) == size;
        EXPECT_TRUE(found) << "no " << size << " x " << size << " image among " << sizes;
    }
}

// Windows' own choice for each size (the one LoadImage and LoadIconMetric
// make) is the image of exactly that size, and it shows the design there:
// points of the dial, a hand, the dot and the corner, in the design's 32
// units, looked at in the pixel that holds them.
TEST_F(AppIconGroup, WindowsPicksTheExactImageAndItShowsTheDesign) {
    const struct {
        int X, Y;
        char Shows;
    } points[] = {{21, 9, 'W'}, {15, 10, 'K'}, {25, 25, 'R'}, {1, 31, '.'}};
    for (int size : Sizes) {
        SCOPED_TRACE(size);
        const int id = LookupIconIdFromDirectoryEx((PBYTE)group_, TRUE, size, size, LR_DEFAULTCOLOR);
        const GroupEntry* chosen = EntryWithId(id);
        ASSERT_NE(nullptr, chosen) << "id " << id;
        EXPECT_EQ(size, EntrySize(*chosen));
        DWORD bytes = 0;
        const BYTE* image = Resource(MAKEINTRESOURCEA(id), RT_ICON, &bytes);
        ASSERT_NE(nullptr, image);
        HICON icon = CreateIconFromResourceEx((PBYTE)image, bytes, TRUE, 0x00030000, size, size, LR_DEFAULTCOLOR);
        ASSERT_NE(nullptr, icon);
        const std::vector<COLORREF> onBlue = Drawn(icon, size, RGB(0, 0, 0xFF));
        const std::vector<COLORREF> onGreen = Drawn(icon, size, RGB(0, 0xFF, 0));
        DestroyIcon(icon);
        ASSERT_EQ((size_t)size * size, onBlue.size());
        ASSERT_EQ(onBlue.size(), onGreen.size());
        for (const auto& point : points) {
            const int x = point.X * size / 32, y = point.Y * size / 32;
            const size_t at = (size_t)y * size + x;
            EXPECT_EQ(point.Shows, Seen(onBlue[at], onGreen[at]))
                << "pixel " << x << "," << y << ": " << std::hex << onBlue[at] << " / " << onGreen[at];
        }
    }
}

}  // namespace
