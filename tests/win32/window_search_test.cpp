// Window and control search over real window trees. Top-level searches always
// name a class of this test's own, so that other windows on the desktop
// cannot take part.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "captureapp/window_search.h"
#include "tests/win32/test_windows.h"

namespace {

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// A class of the test's own, registered under a unique name.
std::string OwnClass(const char* base) {
    std::string name = UniqueName(base);
    EXPECT_TRUE(RegisterPlainClass(name.c_str()));
    return name;
}

std::string Upper(std::string text) {
    for (char& c : text) c = (char)toupper((unsigned char)c);
    return text;
}

TEST(FindTopLevelWindow, ComparesTheWholeClassNameIgnoringCase) {
    WindowsOfTest windows;
    std::string name = OwnClass("TvFormDC");
    // "ア" ends in the byte of 'A' and "ヂ" in that of 'a': folding bytes
    // instead of characters would take one for the other.
    std::string kana = OwnClass("\x83\x41Kana");
    HWND form = windows.Add(CreateTopLevel(name.c_str(), "form", 0, 0, 10, 10));
    HWND kanaForm = windows.Add(CreateTopLevel(kana.c_str(), "kana", 0, 0, 10, 10));
    ASSERT_TRUE(form && kanaForm);

    struct Case {
        std::string className;
        HWND expected;
    } cases[] = {
        {name, form},
        {Upper(name), form},
        {name.substr(0, name.size() - 1), nullptr},
        {name + "x", nullptr},
        {name.substr(1), nullptr},
        {kana, kanaForm},
        {"\x83\x61" + kana.substr(2), nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, FindTopLevelWindow(nullptr, c.className.c_str(), 0, FALSE)) << c.className;
    }
}

TEST(FindTopLevelWindow, FindsTitlesContainingTheTextAtCharacterBoundaries) {
    std::string name = OwnClass("TvTitle");
    const std::string longTitle = Repeat('a', 505) + "xyz" + Repeat('b', 92);
    const std::string edgeTitle = Repeat('a', 509) + "xyz";
    const std::string first511 = longTitle.substr(0, 511), first512 = longTitle.substr(0, 512);
    struct Case {
        std::string title;
        const char* text;
        bool found;
    } cases[] = {
        {"Velmor DVビデオキャプチャ", "Velmor DVビデオキャプチャ", true},
        {"Velmor DVビデオキャプチャ - 録画中", "dvビデオ", true},
        {"velmor dvビデオキャプチャ", "VELMOR DV", true},
        {"Velmor DVビデオ", "キャプチャ", false},
        // "表" ends in the byte of '\\'; "♂院" holds the bytes of "演" across
        // its two characters.
        {"表示", "\\", false},
        {"♂院", "演", false},
        {"♂院", "院", true},
        {"", "a", false},
        {"", "", true},
        {"", nullptr, true},
        // Only the first 511 bytes of a title are read.
        {longTitle, "xyz", true},
        {edgeTitle, "xyz", false},
        {edgeTitle, "aax", true},
        {longTitle, first511.c_str(), true},
        // A longer needle could only be compared cut short, so it matches nothing.
        {longTitle, first512.c_str(), false},
    };
    for (const Case& c : cases) {
        WindowsOfTest windows;
        HWND window = windows.Add(CreateTopLevel(name.c_str(), c.title.c_str(), 0, 0, 10, 10));
        ASSERT_TRUE(window);
        EXPECT_EQ(c.found ? window : nullptr, FindTopLevelWindow(c.text, name.c_str(), 0, FALSE))
            << "title \"" << c.title << "\" text \"" << (c.text ? c.text : "(null)") << "\"";
    }
}

TEST(FindTopLevelWindow, PassesOverTheFirstNMatches) {
    WindowsOfTest windows;
    std::string name = OwnClass("TvCount");
    HWND first = windows.Add(CreateTopLevel(name.c_str(), "one", 0, 0, 10, 10));
    HWND hidden = windows.Add(CreateTopLevel(name.c_str(), "two", 0, 0, 10, 10, false));
    HWND third = windows.Add(CreateTopLevel(name.c_str(), "three", 0, 0, 10, 10));
    ASSERT_TRUE(first && hidden && third);

    std::set<HWND> all;
    for (int n = 0; n < 3; ++n) all.insert(FindTopLevelWindow(nullptr, name.c_str(), n, FALSE));
    EXPECT_EQ((std::set<HWND>{first, hidden, third}), all);
    EXPECT_EQ(nullptr, FindTopLevelWindow(nullptr, name.c_str(), 3, FALSE));

    std::set<HWND> visible;
    for (int n = 0; n < 2; ++n) visible.insert(FindTopLevelWindow(nullptr, name.c_str(), n, TRUE));
    EXPECT_EQ((std::set<HWND>{first, third}), visible);
    EXPECT_EQ(nullptr, FindTopLevelWindow(nullptr, name.c_str(), 2, TRUE));
    EXPECT_EQ(nullptr, FindTopLevelWindow("two", name.c_str(), 0, TRUE));
    EXPECT_EQ(hidden, FindTopLevelWindow("two", name.c_str(), 0, FALSE));
}

// The top-level windows as FindWindowExA walks them.
std::vector<HWND> TopLevelWalk(bool visibleOnly) {
    std::vector<HWND> walk;
    for (HWND w = FindWindowExA(nullptr, nullptr, nullptr, nullptr); w && walk.size() < 10000;
         w = FindWindowExA(nullptr, w, nullptr, nullptr)) {
        if (!visibleOnly || IsWindowVisible(w)) walk.push_back(w);
    }
    return walk;
}

TEST(FindTopLevelWindow, WithoutTitleOrClassCountsEveryWindow) {
    WindowsOfTest windows;
    std::string name = OwnClass("TvAny");
    HWND hidden = windows.Add(CreateTopLevel(name.c_str(), "", 0, 0, 10, 10, false));
    HWND shown = windows.Add(CreateTopLevel(name.c_str(), "", 0, 0, 10, 10));
    ASSERT_TRUE(hidden && shown);
    struct Case {
        HWND window;
        bool visibleOnly;
        const char* empty;  // null and "" both accept any title and class
    } cases[] = {{hidden, false, nullptr}, {shown, true, nullptr}, {shown, false, ""}};
    for (const Case& c : cases) {
        // Other programs may change the desktop meanwhile; a few tries ride that out.
        bool agreed = false;
        for (int attempt = 0; attempt < 5 && !agreed; ++attempt) {
            std::vector<HWND> before = TopLevelWalk(c.visibleOnly);
            int n = -1;
            for (size_t i = 0; i < before.size(); ++i) {
                if (before[i] == c.window) n = (int)i;
            }
            ASSERT_GE(n, 0);
            HWND found = FindTopLevelWindow(c.empty, c.empty, n, c.visibleOnly);
            agreed = found == c.window && TopLevelWalk(c.visibleOnly) == before;
        }
        EXPECT_TRUE(agreed) << "visibleOnly " << c.visibleOnly;
    }
}

TEST(FindControl, MatchesClassAndTextAsSubstringsThenIdAndVisibility) {
    WindowsOfTest windows;
    HWND parent = windows.Add(CreateTopLevel(HostClass, "parent", 0, 0, 300, 200));
    HWND untitledBox = CreateChild(parent, "ThunderRT6TextBox", "", 22, 0, 0, 50, 20);
    HWND label = CreateChild(parent, "Static", "Velmor 録画", 5, 0, 30, 50, 20);
    HWND camLink = CreateChild(parent, "ThunderRT6CheckBox", "DVカム連動", 12, 0, 60, 50, 20, true,
                               BS_AUTOCHECKBOX);
    HWND hiddenBox = CreateChild(parent, "ThunderRT6TextBox", "hidden", 23, 0, 90, 50, 20, false);
    HWND longLabel = CreateChild(parent, "Static", (Repeat('a', 509) + "xyz" + Repeat('b', 90)).c_str(), 7,
                                 0, 120, 50, 20);
    ASSERT_TRUE(untitledBox && label && camLink && hiddenBox && longLabel);
    const std::string tooLong = Repeat('a', 512);

    struct Case {
        const char* classText;
        const char* windowText;
        int id;
        BOOL visibleOnly;
        HWND expected;
    } cases[] = {
        {nullptr, nullptr, 0, FALSE, untitledBox},
        {"static", nullptr, 0, TRUE, label},
        {"TEXTBOX", nullptr, 0, TRUE, untitledBox},
        {"thunderrt6", nullptr, 12, TRUE, camLink},
        {"button", nullptr, 12, TRUE, nullptr},  // its class name is CaptureApp's, not its base's
        {nullptr, "カム", 0, TRUE, camLink},
        {nullptr, "録画", 12, TRUE, nullptr},
        {nullptr, "", 0, TRUE, label},  // an untitled control never matches a text
        {"textbox", "", 0, TRUE, nullptr},
        {"textbox", "", 0, FALSE, hiddenBox},
        {"textbox", nullptr, 23, TRUE, nullptr},
        {"textbox", nullptr, 23, FALSE, hiddenBox},
        {"textbox", nullptr, 24, FALSE, nullptr},
        {nullptr, "aax", 0, TRUE, longLabel},
        {nullptr, "xyz", 0, TRUE, nullptr},  // ends past the 511 bytes read
        {tooLong.c_str(), nullptr, 0, FALSE, nullptr},
        {nullptr, tooLong.c_str(), 0, FALSE, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, FindControl(parent, c.classText, c.windowText, c.id, 0, 0, c.visibleOnly))
            << "class " << (c.classText ? c.classText : "(null)") << " text "
            << (c.windowText ? c.windowText : "(null)") << " id " << c.id << " visibleOnly " << c.visibleOnly;
    }
    EXPECT_EQ(nullptr, FindControl(nullptr, nullptr, nullptr, 0, 0, 0, FALSE));
}

TEST(FindControl, SearchesDepthFirstInPreOrder) {
    WindowsOfTest windows;
    HWND parent = windows.Add(CreateTopLevel(HostClass, "parent", 0, 0, 300, 200));
    // parent
    //   first (id 1)
    //     inner (id 2)
    //       deep (id 9)
    //     leaf (id 7)
    //   second (id 7, 9)
    //     secondLeaf (id 7)
    HWND first = CreateChild(parent, HostClass, "first", 1, 0, 0, 100, 100);
    HWND inner = CreateChild(first, HostClass, "inner", 2, 0, 0, 50, 50);
    HWND deep = CreateChild(inner, HostClass, "deep 9", 9, 0, 0, 20, 20);
    HWND leaf = CreateChild(first, HostClass, "leaf", 7, 60, 0, 20, 20);
    HWND second = CreateChild(parent, HostClass, "second 9", 7, 150, 0, 100, 100);
    HWND secondLeaf = CreateChild(second, HostClass, "leaf", 7, 0, 0, 20, 20);
    ASSERT_TRUE(first && inner && deep && leaf && second && secondLeaf);
    ASSERT_EQ(first, FindWindowExA(parent, nullptr, nullptr, nullptr));
    ASSERT_EQ(second, FindWindowExA(parent, first, nullptr, nullptr));
    ASSERT_EQ(inner, FindWindowExA(first, nullptr, nullptr, nullptr));

    // A later sibling waits until the earlier one's subtree has been searched.
    EXPECT_EQ(leaf, FindControl(parent, nullptr, nullptr, 7, 0, 0, TRUE));
    EXPECT_EQ(deep, FindControl(parent, nullptr, "9", 0, 0, 0, TRUE));
    // A matching child is returned before, and instead of, its matching children.
    ShowWindow(leaf, SW_HIDE);
    EXPECT_EQ(second, FindControl(parent, nullptr, nullptr, 7, 0, 0, TRUE));
    EXPECT_EQ(secondLeaf, FindControl(parent, nullptr, "leaf", 0, 0, 0, TRUE));
    // A hidden window's children are not visible either.
    ShowWindow(first, SW_HIDE);
    EXPECT_EQ(second, FindControl(parent, nullptr, "9", 0, 0, 0, TRUE));
    // The parent itself is never a candidate.
    EXPECT_EQ(nullptr, FindControl(inner, nullptr, "inner", 0, 0, 0, FALSE));
}

TEST(FindControl, MeasuresThePointFromEachEdgeOfTheParent) {
    WindowsOfTest windows;
    // Borderless, so that child positions and the parent's window rectangle
    // share an origin: 200 x 100 with a 10 x 10 child in each corner.
    HWND parent = windows.Add(CreateTopLevel(HostClass, "corners", 40, 30, 200, 100));
    HWND topLeft = CreateChild(parent, HostClass, "", 1, 0, 0, 10, 10);
    HWND topRight = CreateChild(parent, HostClass, "", 2, 190, 0, 10, 10);
    HWND bottomLeft = CreateChild(parent, HostClass, "", 3, 0, 90, 10, 10);
    HWND bottomRight = CreateChild(parent, HostClass, "", 4, 190, 90, 10, 10);
    HWND middle = CreateChild(parent, HostClass, "", 5, 95, 45, 10, 10);
    ASSERT_TRUE(topLeft && topRight && bottomLeft && bottomRight && middle);

    struct Case {
        int x, y, id;
        HWND expected;
    } cases[] = {
        {3, 5, 0, topLeft},
        {0, 5, 0, topLeft},    // x 0 is the left edge once y is set
        {0, 95, 0, bottomLeft},
        {5, 0, 0, topLeft},
        {10, 10, 0, topLeft},  // right and bottom edges belong to the rectangle
        {11, 5, 0, nullptr},
        {-5, 5, 0, topRight},  // 5 pixels left of the right edge
        {-10, 5, 0, topRight},
        {-11, 5, 0, nullptr},
        {3, -5, 0, bottomLeft},
        {-5, -5, 0, bottomRight},
        {100, 50, 0, middle},
        {100, 50, 1, nullptr},
        {0, 0, 5, middle},     // no point at all
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, FindControl(parent, nullptr, nullptr, c.id, c.x, c.y, TRUE))
            << "x " << c.x << " y " << c.y << " id " << c.id;
    }

    // The offsets start at the window rectangle, frame and caption included.
    HWND framed =
        windows.Add(CreateTopLevel(HostClass, "framed", 40, 200, 200, 100, true, WS_POPUP | WS_DLGFRAME));
    HWND corner = CreateChild(framed, HostClass, "", 1, 0, 0, 10, 10);
    ASSERT_TRUE(framed && corner);
    RECT frame, child;
    GetWindowRect(framed, &frame);
    GetWindowRect(corner, &child);
    ASSERT_GT(child.top, frame.top);
    int x = child.left - frame.left + 1, y = child.top - frame.top;
    EXPECT_EQ(corner, FindControl(framed, nullptr, nullptr, 0, x, y, TRUE));
    EXPECT_EQ(nullptr, FindControl(framed, nullptr, nullptr, 0, x, y - 1, TRUE));
}

}  // namespace
