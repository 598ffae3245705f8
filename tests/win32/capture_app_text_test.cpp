// CaptureApp's texts in CaptureApp's code page. The windows here are made the
// way CaptureApp's are: its ANSI texts turned into UTF-16 with its own code
// page, as Windows does for an ANSI call. CaptureAppCodePage is set to 932
// (a Japanese system: the same as ours) or 1252 (an English one, while we run
// in 932).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "captureapp/capture_app_text.h"
#include "captureapp/window_search.h"
#include "tests/win32/test_windows.h"

namespace {

UINT CaptureAppIn932() { return 932; }
UINT CaptureAppIn1252() { return 1252; }

struct CodePageOfTest {
    explicit CodePageOfTest(UINT (*codePage)(void)) : saved_(CaptureAppCodePage) { CaptureAppCodePage = codePage; }
    ~CodePageOfTest() { CaptureAppCodePage = saved_; }
    UINT (*saved_)(void);
};

std::wstring Wide(UINT codePage, const std::string& bytes) {
    WCHAR wide[1024] = L"";
    MultiByteToWideChar(codePage, 0, bytes.c_str(), -1, wide, 1024);
    return wide;
}

const char Title[] = "Velmor DVビデオキャプチャ";
// Kana and kanji, trail bytes of 0x5C (ソ, 表), and the lead bytes 0x81,
// 0x8D, 0x8F and 0x90, which 1252 leaves undefined (々今春制).
const char Path[] = "C:\\録画\\ソフト表示①々今春制.avi";

struct CodePageCase {
    const char* Name;
    UINT (*CodePage)(void);
};
const CodePageCase Cases[] = {{"932", CaptureAppIn932}, {"1252", CaptureAppIn1252}};

TEST(CaptureAppText, BytesComeBackAsCaptureAppSawThem) {
    for (const CodePageCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        const UINT codePage = c.CodePage();
        for (const std::string& bytes : {std::string(Title), std::string(Path), std::string("C:\\rec\\news.avi"),
                                        std::string()}) {
            WCHAR wide[256];
            ASSERT_LE(0, BytesToWide(codePage, bytes.c_str(), wide, 256)) << bytes;
            // What a program in that code page stores for these bytes.
            EXPECT_EQ(Wide(codePage, bytes), std::wstring(wide)) << bytes;
            char back[256];
            EXPECT_EQ((int)bytes.size(), WideToBytes(codePage, wide, back, sizeof back));
            EXPECT_EQ(bytes, std::string(back));
        }
    }
    // 1252 takes each byte for a character of its own: no Japanese text.
    EXPECT_EQ(std::wstring(L"\x0192r"), Wide(1252, "ビ"));
    EXPECT_EQ(std::wstring(L"\x30D3"), Wide(932, "ビ"));

    // Cut to the buffer's first bytes, as an ANSI read into it would be.
    char cut[8];
    EXPECT_EQ(7, WideToBytes(1252, Wide(1252, Path).c_str(), cut, sizeof cut));
    EXPECT_EQ(std::string(Path).substr(0, 7), std::string(cut));
    WCHAR small[4];
    EXPECT_EQ(-1, BytesToWide(932, Path, small, 4));
}

TEST(CaptureAppText, TitlesMatchInCaptureAppsBytes) {
    std::string name = UniqueName("TvCodePage");
    ASSERT_TRUE(RegisterPlainClass(name.c_str()));
    const std::wstring wideClass = Wide(932, name);
    for (const CodePageCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        CodePageOfTest codePage(c.CodePage);
        const UINT other = c.CodePage() == 932 ? 1252 : 932;
        WindowsOfTest windows;
        // The title as CaptureApp in that code page shows it, and as one in
        // the other would.
        HWND own = windows.Add(CreateWindowExW(0, wideClass.c_str(), Wide(c.CodePage(), Title).c_str(),
                                               WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
        ASSERT_TRUE(own);
        EXPECT_EQ(own, FindTopLevelWindow("dvビデオキャプチャ", name.c_str(), 0, FALSE));
        EXPECT_EQ(nullptr, FindTopLevelWindow("dvビデオキャプチャ", name.c_str(), 1, FALSE));
        EXPECT_EQ(own, FindCaptureAppWindow(nullptr, name.c_str(), Title));
        char text[512];
        EXPECT_EQ((int)strlen(Title), ReadCaptureAppText(own, WindowTitle, text, sizeof text));
        EXPECT_STREQ(Title, text);

        SetWindowTextW(own, Wide(other, Title).c_str());
        EXPECT_EQ(nullptr, FindTopLevelWindow("dvビデオキャプチャ", name.c_str(), 0, FALSE));
        EXPECT_EQ(nullptr, FindCaptureAppWindow(nullptr, name.c_str(), Title));
    }
}

// The file name box: what we enter is what CaptureApp reads from it with its
// own ANSI calls, and it reads back unchanged.
TEST(CaptureAppText, FileNameBoxTakesAndGivesCaptureAppsBytes) {
    RegisterTestClasses();
    for (const CodePageCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        CodePageOfTest codePage(c.CodePage);
        WindowsOfTest windows;
        HWND host = windows.Add(CreateTopLevel(HostClass, "host", 0, 0, 200, 100));
        ASSERT_TRUE(host);
        HWND box = CreateWindowExA(0, "ThunderRT6TextBox", "", WS_CHILD | WS_VISIBLE, 0, 0, 150, 20, host,
                                   (HMENU)23, nullptr, nullptr);
        ASSERT_TRUE(box);
        EXPECT_EQ(box, FindControl(host, "thunderrt6textbox", nullptr, 23, 0, 0, TRUE));
        LRESULT set = 0;
        ASSERT_TRUE(WriteCaptureAppText(box, Path, &set));
        EXPECT_TRUE(set);
        WCHAR stored[256] = L"";
        GetWindowTextW(box, stored, 256);
        EXPECT_EQ(Wide(c.CodePage(), Path), std::wstring(stored));
        char text[1024];
        EXPECT_EQ((int)strlen(Path), ReadCaptureAppText(box, SentText, text, sizeof text));
        EXPECT_STREQ(Path, text);
        // At most size - 1 bytes come back.
        EXPECT_EQ(5, ReadCaptureAppText(box, SentText, text, 6));
        EXPECT_EQ(std::string(Path).substr(0, 5), std::string(text));
    }
}

}  // namespace
