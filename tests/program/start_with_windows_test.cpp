// The tray menu's "Windowsの起動時にTarvolinを起動する" in the real program,
// against the user's real Run key: the value it writes is the command line
// Windows will run at sign-in, and choosing the item again removes it. Any
// value of that name the prefix had is put back afterwards, so that no test
// run is started at the next sign-in.
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/program/program_fixture.h"

namespace {

const WORD StartWithWindowsItem = 30010;
const char RunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The value's text; "(none)" without one.
std::string RunValue() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, RunKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return "(none)";
    char data[2048];
    DWORD type = 0, size = sizeof data - 1;
    LONG result = RegQueryValueExA(key, "Tarvolin", nullptr, &type, (BYTE*)data, &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return "(none)";
    data[size] = '\0';
    return data;
}

class KeptRunValue {
public:
    KeptRunValue() : kept_(RunValue()) {}
    ~KeptRunValue() {
        HKEY key;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, RunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return;
        if (kept_ == "(none)")
            RegDeleteValueA(key, "Tarvolin");
        else
            RegSetValueExA(key, "Tarvolin", 0, REG_SZ, (const BYTE*)kept_.c_str(), (DWORD)kept_.size() + 1);
        RegCloseKey(key);
    }

private:
    std::string kept_;
};

bool SameText(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

TEST(ProgramTray, StartWithWindowsWritesTheRunValueAndRemovesItAgain) {
    KeptRunValue kept;
    TarvolinRun run;
    run.WriteList("");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitInTray());
    const std::string expected = "\"" + run.Dir.File("Tarvolin.exe") + "\" \"" + run.ListPath() + "\"";
    run.Command(StartWithWindowsItem);
    EXPECT_TRUE(WaitFor([&] { return SameText(expected, RunValue()); }, 10000)) << RunValue();
    run.Command(StartWithWindowsItem);
    EXPECT_TRUE(WaitFor([] { return RunValue() == "(none)"; }, 10000)) << RunValue();
    ASSERT_EQ(0, run.Exit());
}

}  // namespace
