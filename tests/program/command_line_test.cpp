// Odd command lines: the list path is taken by its rule (quotes, spaces, a
// path too long, as given or once made full, falls back to the Windows
// folder's list, and says so; a list that is not there is not made until a
// reservation is added), and whatever the
// path names that is not a plain file (a folder, a device under any of its
// names, a pipe, a network share that is not there) is a list that did not
// open: said so at the start, never read, never written.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "reservations/list_file.h"
#include "tests/program/program_fixture.h"
#include "tests/program/start_outcome.h"
#include "tests/support/block_device.h"

namespace {

enum Where {
    ListInFolder,  // the folder's list.lst
    SpacedList,    // the folder's "my list.lst"
    FirstWord,     // the folder's "my", which is not there: an empty list, and no file made
    DefaultList,   // Tarvolin.lst in the Windows folder
    NotOpened,
    TooLong,       // Tarvolin.lst in the Windows folder, told in a box
};

struct CommandCase {
    const char* Name;
    std::string Arguments;  // <dir> stands for the test's folder
    Where Loads;
};

std::string DefaultListPath() {
    char folder[MAX_PATH];
    GetWindowsDirectoryA(folder, sizeof folder);
    return std::string(folder) + "\\Tarvolin.lst";
}

std::set<std::string> FolderNames(const std::string& folder) {
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = found.cFileName;
        if (name != "." && name != "..") names.insert(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// The Windows folder's list is shared by every run of the prefix: kept aside
// while a test uses it and put back afterwards.
class DefaultListAside {
public:
    DefaultListAside() : path_(DefaultListPath()), had_(TempDir::Exists(path_)) {
        if (had_) saved_ = TempDir::ReadAll(path_);
    }
    ~DefaultListAside() {
        if (had_) TempDir::WriteAll(path_, saved_);
        else DeleteFileA(path_.c_str());
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    bool had_;
    std::string saved_;
};

TEST(ProgramCommandLine, ThePathRuleAndWhatIsNotAFile) {
    const std::string tooLong(300, 'x');
    const CommandCase cases[] = {
        {"Quoted", "\"<dir>\\list.lst\"", ListInFolder},
        {"Unquoted", "<dir>\\list.lst", ListInFolder},
        {"UnquotedWithMoreArguments", "<dir>\\list.lst -x \"y\"", ListInFolder},
        {"LeadingSpacesAndMoreArguments", "   \"<dir>\\list.lst\"  -x", ListInFolder},
        {"QuoteNeverClosed", "\"<dir>\\list.lst", ListInFolder},
        {"QuotedWithASpace", "\"<dir>\\my list.lst\"", SpacedList},
        {"UnquotedWithASpace", "<dir>\\my list.lst", FirstWord},
        {"TrailingDot", "\"<dir>\\list.lst.\"", ListInFolder},
        {"TrailingSpace", "\"<dir>\\list.lst \"", ListInFolder},
        {"LongPathForm", "\\\\?\\<dir>\\list.lst", ListInFolder},
        {"EmptyQuotes", "\"\"", DefaultList},
        {"OnlySpaces", "    ", DefaultList},
        {"QuotedTooLong", "\"<dir>\\" + tooLong + ".lst\"", TooLong},
        {"UnquotedTooLong", "<dir>\\" + tooLong + ".lst", TooLong},
        {"QuotedJustTooLong", "\"" + std::string(292, 'y') + "\"", TooLong},
        {"QuotedLongestTooLongOnceFull", "\"" + std::string(291, 'y') + "\"", TooLong},
        {"DoubledQuote", "\"<dir>\\a\"\"b.lst\"", NotOpened},
        {"Folder", "\"<dir>\"", NotOpened},
        {"FolderWithSeparator", "\"<dir>\\\"", NotOpened},
        {"Con", "CON", NotOpened},
        {"Nul", "NUL", NotOpened},
        {"Com1", "COM1", NotOpened},
        {"Aux", "AUX", NotOpened},
        {"Lpt1", "LPT1", NotOpened},
        {"Prn", "PRN", NotOpened},
        {"ConWithExtension", "CON.txt", NotOpened},
        {"ConInFolder", "\"<dir>\\CON\"", NotOpened},
        {"NulWithExtensionInFolder", "\"<dir>\\nul.lst\"", NotOpened},
        {"Com1WithExtensionInFolder", "\"<dir>\\COM1.lst\"", NotOpened},
        {"ConsoleInput", "CONIN$", NotOpened},
        {"ConsoleOutput", "CONOUT$", NotOpened},
        {"DeviceNamespaceCom1", "\\\\.\\COM1", NotOpened},
        {"Volume", "\\\\.\\C:", NotOpened},
        {"PhysicalDrive", "\\\\.\\PhysicalDrive0", NotOpened},
        {"Pipe", "\\\\.\\pipe\\tarvolin", NotOpened},
        {"NetworkShare", "\\\\server\\share\\list.lst", NotOpened},
        {"LongNetworkShare", "\\\\?\\UNC\\server\\share\\list.lst", NotOpened},
    };
    const std::string list = "C:\\rec\\a.avi|" + ListTime(2031, 1, 1, 0, 0) + "|0|30|1|1\r\n" +
                             "C:\\rec\\b.avi|1C891DF|D9ED4800|30|60|0|2\r\n";
    const std::string spaced = "C:\\rec\\spaced.avi|1C891DF|D9ED4800|30|60|0|3\r\n";
    const std::string fallback = "C:\\rec\\default.avi|1C891DF|D9ED4800|30|60|0|4\r\n";
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TarvolinRun run;
        run.WriteList(list);
        TempDir::WriteAll(run.Dir.File("my list.lst"), spaced);
        DefaultListAside aside;
        TempDir::WriteAll(aside.Path(), fallback);
        std::string arguments = c.Arguments;
        const size_t at = arguments.find("<dir>");
        if (at != std::string::npos) arguments.replace(at, 5, run.Dir.Path());

        StartOutcome start = StartAndSettle(run, arguments);
        ASSERT_TRUE(start.Started);
        std::string box;
        if (c.Loads == NotOpened) box = ListOpenFailedText;
        if (c.Loads == TooLong) {
            char text[512];
            snprintf(text, sizeof text, ListPathTooLongFormat, aside.Path().c_str());
            box = text;
        }
        EXPECT_EQ(box, start.Box);
        ASSERT_TRUE(start.InTray);
        EXPECT_TRUE(start.Answers);
        const std::vector<std::vector<std::string>> shown = {
            {"C:\\rec\\a.avi", "C:\\rec\\b.avi"}, {"C:\\rec\\spaced.avi"}, {}, {"C:\\rec\\default.avi"}, {},
            {"C:\\rec\\default.avi"}};
        EXPECT_EQ(shown[c.Loads], start.Names);
        ASSERT_EQ(0, run.Exit());

        // Each file as it was, the one loaded saved back unchanged; nothing new
        // in the folder but the settings.
        EXPECT_EQ(list, run.List());
        EXPECT_EQ(spaced, TempDir::ReadAll(run.Dir.File("my list.lst")));
        EXPECT_EQ(fallback, TempDir::ReadAll(aside.Path()));
        const std::set<std::string> expected = {"Tarvolin.exe", "Tarvolin.ini", "list.lst", "my list.lst"};
        EXPECT_EQ(expected, FolderNames(run.Dir.Path()));
    }
}

// Wine shows a Unix block device as a disk file, as Windows shows a volume:
// named as the list, it is a list that did not open, never read or written.
TEST(ProgramCommandLine, BlockDeviceIsAListThatDidNotOpen) {
    const std::string device = FindBlockDevice();
    if (device.empty()) GTEST_SKIP() << "no loop device to open here";
    TarvolinRun run;
    StartOutcome start = StartAndSettle(run, "\"" + device + "\"");
    ASSERT_TRUE(start.Started);
    EXPECT_EQ(std::string(ListOpenFailedText), start.Box);
    ASSERT_TRUE(start.InTray);
    EXPECT_TRUE(start.Answers);
    EXPECT_TRUE(start.Names.empty());
    ASSERT_EQ(0, run.Exit());
}

}  // namespace
