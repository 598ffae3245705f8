// Windows directories that only the stand-ins can report.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>

#include "platform/native_hooks.h"
#include "platform/win32.h"
#include "settings/settings_store.h"

namespace {

// Checks how a settings path is built from Windows directories of unusual form. Each test installs
// a folder through a scoped override, whose constructor records the directory reported so far and
// whose destructor sets it again, so the folder applies until the test ends.
class WindowsDirectoryOverride {
public:
    explicit WindowsDirectoryOverride(const std::string& folder) {
        char previous[MAX_PATH];
        UINT n = GetWindowsDirectoryA(previous, sizeof previous);
        // GetWindowsDirectoryA returns the size it needs when the buffer is too small, so n is a
        // count of copied characters only while below the buffer size.
        previous_.assign(previous, n < sizeof previous ? n : 0);
        SetNativeWindowsDirectory(folder.c_str());
    }
    ~WindowsDirectoryOverride() { SetNativeWindowsDirectory(previous_.c_str()); }

private:
    std::string previous_;
};

TEST(SettingsPathNative, DriveRootTakesNoSeparator) {
    WindowsDirectoryOverride root("C:\\");
    char path[SettingsPathSize];
    EXPECT_STREQ("C:\\x.ini", SettingsFilePath("x.ini", path, sizeof path));
}

TEST(SettingsPathNative, WindowsDirectoryOver260BytesFailsAtOnce) {
    // 3 + 300 = 303 characters, more than MAX_PATH (260). With no path to use, the read leaves
    // value at 120 and the write fails.
    WindowsDirectoryOverride tooLong("Z:\\" + std::string(300, 'w'));
    char path[SettingsPathSize];
    EXPECT_EQ(nullptr, SettingsFilePath("x.ini", path, sizeof path));
    int32_t value = 120;
    SettingDescriptor row = {"Window", "Left", &value, &value, "x.ini", SettingSigned | SettingLong};
    EXPECT_EQ(0, ReadSetting(&row));
    EXPECT_EQ(120, value);
    EXPECT_FALSE(WriteSetting(&row));
}

}  // namespace
