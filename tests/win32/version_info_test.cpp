// Tarvolin.exe's version resource, read back from the built exe as Explorer,
// Task Manager and the start-up list read it (the language and code page its
// translation table names, then that block's strings), and checked against
// the About box, which shows the version from the program's own constants.
#include <windows.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "recorder/status_line.h"
#include "tests/win32/live_support.h"
#include "ui/resource_ids.h"
#include "ui/ui.h"

namespace {

std::string Narrow932(const WCHAR* wide, UINT length) {
    char bytes[512] = "";
    const int n = WideCharToMultiByte(932, 0, wide, (int)length, bytes, sizeof bytes - 1, nullptr, nullptr);
    return std::string(bytes, n > 0 ? n : 0);
}

struct VersionResource {
    std::vector<BYTE> Data;

    bool Load(const std::string& exe) {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeA(exe.c_str(), &ignored);
        if (!size) return false;
        Data.assign(size, 0);
        return GetFileVersionInfoA(exe.c_str(), 0, size, Data.data()) != 0;
    }
    const VS_FIXEDFILEINFO* Fixed() {
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(Data.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO)) return nullptr;
        return (const VS_FIXEDFILEINFO*)value;
    }
    // Language and code page pairs, as VerQueryValue gives them.
    std::vector<std::pair<WORD, WORD>> Translations() {
        std::vector<std::pair<WORD, WORD>> pairs;
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(Data.data(), L"\\VarFileInfo\\Translation", &value, &length)) return pairs;
        const WORD* words = (const WORD*)value;
        for (UINT i = 0; i + 1 < length / sizeof(WORD); i += 2) pairs.push_back({words[i], words[i + 1]});
        return pairs;
    }
    // A string of the block of one translation, in code page 932; "<none>"
    // when the block or the value is not there.
    std::string String(std::pair<WORD, WORD> translation, const char* name) {
        WCHAR key[80];
        swprintf(key, sizeof key / sizeof key[0], L"\\StringFileInfo\\%04X%04X\\%hs", translation.first,
                 translation.second, name);
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(Data.data(), key, &value, &length) || !value) return "<none>";
        const WCHAR* text = (const WCHAR*)value;
        UINT chars = 0;
        while (chars < length && text[chars]) ++chars;
        return Narrow932(text, chars);
    }
};

// The About box's two lines, as the program's dialog procedure sets them.
struct AboutTexts {
    std::string Version, Notice;
};
AboutTexts ReadAboutBox() {
    AboutTexts texts;
    HWND box = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_ABOUT_BOX), nullptr,
                                  AboutDialogProc, 0);
    if (!box) return texts;
    char text[128] = "";
    GetDlgItemTextA(box, IDC_ABOUT_VERSION, text, sizeof text);
    texts.Version = text;
    GetDlgItemTextA(box, IDC_ABOUT_NOTICE, text, sizeof text);
    texts.Notice = text;
    DestroyWindow(box);
    return texts;
}

TEST(VersionInfo, ExeNamesTheProgramAndCarriesTheAboutBoxsVersion) {
    VersionResource resource;
    ASSERT_TRUE(resource.Load(WindowsPath(TARVOLIN_EXE))) << GetLastError();
    const AboutTexts about = ReadAboutBox();
    const std::string aboutHead = std::string(ProgramTitle) + " Ver ";
    ASSERT_EQ(aboutHead, about.Version.substr(0, aboutHead.size())) << about.Version;
    const std::string version = about.Version.substr(aboutHead.size());

    // The numbers Windows compares, and a release build's flags.
    const VS_FIXEDFILEINFO* fixed = resource.Fixed();
    ASSERT_TRUE(fixed != nullptr);
    EXPECT_EQ(0xFEEF04BDu, fixed->dwSignature);
    char numbers[32];
    snprintf(numbers, sizeof numbers, "%u.%02u", (unsigned)HIWORD(fixed->dwFileVersionMS),
             (unsigned)LOWORD(fixed->dwFileVersionMS));
    EXPECT_EQ(version, numbers);
    EXPECT_EQ(0u, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileVersionMS, fixed->dwProductVersionMS);
    EXPECT_EQ(fixed->dwFileVersionLS, fixed->dwProductVersionLS);
    EXPECT_EQ(0u, fixed->dwFileFlags & fixed->dwFileFlagsMask);
    EXPECT_EQ((DWORD)VOS_NT_WINDOWS32, fixed->dwFileOS);
    EXPECT_EQ((DWORD)VFT_APP, fixed->dwFileType);

    // One translation, Japanese in code page 932, and its block has every
    // string the shell shows.
    const auto translations = resource.Translations();
    ASSERT_EQ((std::vector<std::pair<WORD, WORD>>{{0x0411, 932}}), translations);
    const struct {
        const char* Name;
        std::string Expected;
    } strings[] = {
        {"ProductName", "Tarvolin"},
        {"FileDescription", std::string("Tarvolin (") + ProgramTitle + ")"},
        {"FileVersion", version},
        {"ProductVersion", version},
        {"InternalName", "Tarvolin"},
        {"OriginalFilename", "Tarvolin.exe"},
        {"Comments", about.Notice},
    };
    for (const auto& s : strings) EXPECT_EQ(s.Expected, resource.String(translations[0], s.Name)) << s.Name;
}

}  // namespace
