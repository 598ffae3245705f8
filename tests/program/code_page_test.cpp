// The program's texts are code page 932 bytes, and its manifest has Windows
// run its ANSI calls in that code page whatever the system's locale. These
// tests run under the Japanese locale and, as their own entry, under US
// English (code page 1252): everything a user sees must read as the same 932
// bytes under both, and a list with Japanese names must load, record and
// save unchanged. The driver reads every text as UTF-16 and turns it into
// 932 itself, so what is checked is what the windows show, not a conversion
// this process or the shell made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reservations/reservation.h"
#include "tests/program/recording_fixture.h"
#include "tests/program/start_outcome.h"

namespace {

// The exe's manifest (resource 24, id 1), read from a data-file load.
bool ReadExeManifest(const std::string& exe, std::string* manifest) {
    HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return false;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const char* data = loaded ? (const char*)LockResource(loaded) : nullptr;
    if (data) manifest->assign(data, SizeofResource(module, found));
    FreeLibrary(module);
    return data != nullptr;
}

// What the manifest says, its comments left out.
struct ManifestFacts {
    std::string CommonControlsVersion, ActiveCodePage, DpiAware, DpiAwareness;
    // The namespace each DPI element declares: Windows reads an element only
    // in the one it belongs to.
    std::string DpiAwareSchema, DpiAwarenessSchema;
    std::vector<std::string> SupportedOs;
    bool RequestsExecutionLevel = false;
};
std::string AttributeIn(const std::string& element, const std::string& name) {
    const std::string key = " " + name + "=\"";
    size_t at = element.find(key);
    if (at == std::string::npos) return "<none>";
    at += key.size();
    return element.substr(at, element.find('"', at) - at);
}
size_t ElementStart(const std::string& xml, const std::string& tag) {
    size_t at = xml.find("<" + tag + " ");
    return at != std::string::npos ? at : xml.find("<" + tag + ">");
}
std::string ElementText(const std::string& xml, const std::string& tag) {
    size_t at = ElementStart(xml, tag);
    if (at == std::string::npos) return "<none>";
    at = xml.find('>', at) + 1;
    return xml.substr(at, xml.find("</" + tag + ">", at) - at);
}
std::string ElementNamespace(const std::string& xml, const std::string& tag) {
    const size_t at = ElementStart(xml, tag);
    if (at == std::string::npos) return "<none>";
    return AttributeIn(xml.substr(at, xml.find('>', at) - at), "xmlns");
}
ManifestFacts ReadManifestFacts(std::string xml) {
    for (size_t at; (at = xml.find("<!--")) != std::string::npos;) xml.erase(at, xml.find("-->", at) + 3 - at);
    ManifestFacts facts;
    // The common controls' identity, inside the dependency.
    const size_t dependency = xml.find("<dependentAssembly>");
    const size_t controls = xml.find("name=\"Microsoft.Windows.Common-Controls\"");
    if (dependency != std::string::npos && controls != std::string::npos && controls > dependency) {
        const size_t start = xml.rfind("<assemblyIdentity", controls);
        facts.CommonControlsVersion = AttributeIn(xml.substr(start, xml.find("/>", controls) - start), "version");
    }
    facts.ActiveCodePage = ElementText(xml, "activeCodePage");
    facts.DpiAware = ElementText(xml, "dpiAware");
    facts.DpiAwareness = ElementText(xml, "dpiAwareness");
    facts.DpiAwareSchema = ElementNamespace(xml, "dpiAware");
    facts.DpiAwarenessSchema = ElementNamespace(xml, "dpiAwareness");
    for (size_t at = 0; (at = xml.find("<supportedOS ", at)) != std::string::npos; ++at)
        facts.SupportedOs.push_back(AttributeIn(xml.substr(at, xml.find("/>", at) - at), "Id"));
    facts.RequestsExecutionLevel = xml.find("requestedExecutionLevel") != std::string::npos;
    return facts;
}

std::wstring Wide932(const std::string& bytes) {
    WCHAR wide[1024] = L"";
    MultiByteToWideChar(932, 0, bytes.c_str(), -1, wide, sizeof wide / sizeof wide[0]);
    return wide;
}
// The file system asked in UTF-16: this process's ANSI calls would take the
// name's bytes in its own code page.
bool FileExists932(const std::string& path) {
    return GetFileAttributesW(Wide932(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// 2030-01-01 is a Tuesday. Names with a second byte of 0x5C (ソ, 表) and
// kana, kanji and a full-width digit.
const char NewsName[] = "C:\\録画\\ニュース番組.avi";
const char SoftName[] = "C:\\ソフト\\表示テスト１.avi";
std::string JapaneseList() {
    return std::string(NewsName) + "|" + ListTime(2030, 1, 1, 15, 52) + "|10|90|1|1\r\n" + SoftName + "|" +
           ListTime(2030, 1, 2, 23, 30) + "|0|5|2|2\r\n";
}

TEST(ProgramCodePage, EveryTextShownReadsAsTheProgramsOwnBytes) {
    TarvolinRun run;
    run.WriteList(JapaneseList());
    run.WriteIni(IniText({{"Program", {{"Log", "Yes"}}}}));
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    HWND main = run.Main();
    HWND list = GetDlgItem(main, 1401);

    std::string title, tip;
    ASSERT_TRUE(run.WaitTipOfTitle(&title, &tip)) << title << " / " << tip;
    const std::string head = std::string(ProgramTitle) + " / ニュース番組.avi 開始まで ";
    EXPECT_EQ(head, title.substr(0, head.size()));
    EXPECT_EQ(title.substr(0, tip.size()), tip);

    EXPECT_EQ((std::vector<std::string>{"録画ファイル名", "開始", "終了", "長さ", "種別/結果"}),
              ListColumnTitles(list, 5));
    EXPECT_EQ((std::vector<std::vector<std::string>>{
                  {NewsName, "2030-01-01(火)15:52:-10", "17:22", " 90分", "一回"},
                  {SoftName, "2030-01-02(水)23:30:-00", "23:35", "  5分", "毎日"}}),
              ListCells(list, 5, true));
    std::vector<std::string> kinds;
    for (DWORD kind = 0; kind <= 13; ++kind) kinds.push_back(KindDisplayName(kind));
    EXPECT_EQ(kinds, ComboItems(GetDlgItem(main, 1201)));

    // The editor's texts: the template's own, and the ones the program sets.
    ASSERT_TRUE(run.Open());
    EXPECT_EQ("参照(&B)", ControlText(main, 1001));
    EXPECT_EQ("ログ", ControlText(main, 1101));
    ASSERT_TRUE(SelectListRow(list, 1, true));
    EXPECT_TRUE(WaitFor([&] { return ControlText(main, 1301) == SoftName; }, 10000)) << ControlText(main, 1301);

    ASSERT_EQ(0, run.Exit());
    EXPECT_EQ(JapaneseList(), run.List());
    // The code page was 932: no notice of a foreign one.
    for (auto& line : run.LogTexts()) EXPECT_EQ(std::string::npos, line.find("コードページ")) << line;
}

TEST(ProgramCodePage, StartBoxReadsAsTheProgramsOwnBytes) {
    TarvolinRun run;
    StartOutcome start = StartAndSettle(run, "\"" + run.Dir.File("nowhere\\list.lst") + "\"");
    ASSERT_TRUE(start.Started);
    EXPECT_EQ("予約ファイルを開けませんでした。設定しても予約は保存されません。", start.Box);
    EXPECT_TRUE(start.InTray);
    EXPECT_EQ(0, run.Exit());
}

// Read from the exe's resources, as Windows reads it at the start.
TEST(ProgramCodePage, ManifestAsksForWhatTheProgramNeeds) {
    std::string manifest;
    ASSERT_TRUE(ReadExeManifest(WindowsPath(TARVOLIN_EXE), &manifest));
    ManifestFacts facts = ReadManifestFacts(manifest);
    EXPECT_EQ("6.0.0.0", facts.CommonControlsVersion);
    EXPECT_EQ("ja-JP", facts.ActiveCodePage);
    // Per-monitor v2 first, then v1 for Windows 10 1607, which knows the
    // element but not v2 and, the element being there, ignores dpiAware;
    // dpiAware alone for the Windows before it.
    EXPECT_EQ("PerMonitorV2, PerMonitor", facts.DpiAwareness);
    EXPECT_EQ("http://schemas.microsoft.com/SMI/2016/WindowsSettings", facts.DpiAwarenessSchema);
    EXPECT_EQ("true/pm", facts.DpiAware);
    EXPECT_EQ("http://schemas.microsoft.com/SMI/2005/WindowsSettings", facts.DpiAwareSchema);
    EXPECT_EQ((std::vector<std::string>{"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                                        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}),
              facts.SupportedOs);
    EXPECT_FALSE(facts.RequestsExecutionLevel);
}

class ProgramCodePageRecording : public RecordingProgramTest {
protected:
    std::string Shown(int column) { return ShownListCell(GetDlgItem(run.Main(), 1401), 0, column); }
};

// Started 50 s ago, one minute long, into a folder and a file with Japanese
// names: the recording is made under that name, the log names it, and the
// list is saved with the name's bytes unchanged. Only a CaptureApp that runs
// in 932 can take such a name: a system whose code page for programs
// without one of their own is 932, whatever the language of the user's.
TEST_F(ProgramCodePageRecording, JapaneseNameIsRecordedAndSavedUnchanged) {
    const std::string folder = run.Dir.File("録画ソフト");
    ASSERT_TRUE(CreateDirectoryW(Wide932(folder).c_str(), nullptr));
    const std::string name = folder + "\\表示ニュース.avi";
    run.WriteList(name + "|" + ListTimeFromNow(-50) + "|0|1|1|7\r\n");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    EXPECT_TRUE(WaitFor([&] { return Shown(4) == "一回/録画中"; }, 30000)) << Shown(4);
    EXPECT_EQ(name, Shown(0));
    EXPECT_TRUE(WaitFor([&] { return Shown(4) == "一回/中断"; }, 90000)) << Shown(4);
    const std::string recorded = folder + "\\表示ニュース_000.avi";
    EXPECT_TRUE(WaitFor([&] { return FileExists932(recorded); }, 10000));
    ASSERT_EQ(0, run.Exit());
    EXPECT_EQ(name + "|", run.List().substr(0, name.size() + 1));
    EXPECT_NE(std::string::npos, run.List().find("|0|1|16385|7\r\n")) << run.List();
    auto log = run.LogTexts();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(recorded + " 録画終了", log.back());
}

// The simulator runs in the system's code page, which under US English is
// 1252 while we run in 932: it is found by its title, takes the name, records
// and stops, and the outcome is Finished.
TEST_F(ProgramCodePageRecording, AsciiNameIsRecordedWhateverCaptureAppsCodePage) {
    const std::string name = run.Dir.File("news.avi");
    run.WriteList(name + "|" + ListTimeFromNow(-50) + "|0|1|1|7\r\n");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    EXPECT_TRUE(WaitFor([&] { return Shown(4) == "一回/録画中"; }, 30000)) << Shown(4);
    EXPECT_TRUE(WaitFor([&] { return Shown(4) == "一回/中断"; }, 90000)) << Shown(4);
    const std::string recorded = run.Dir.File("news_000.avi");
    EXPECT_TRUE(WaitFor([&] { return FileExists932(recorded); }, 10000));
    ASSERT_EQ(0, run.Exit());
    EXPECT_NE(std::string::npos, run.List().find("|0|1|16385|7\r\n")) << run.List();
    auto log = run.LogTexts();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(recorded + " 録画終了", log.back());
}

}  // namespace
