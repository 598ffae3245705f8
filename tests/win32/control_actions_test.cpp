// Control actions on real controls: what each control received, in order.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "captureapp/capture_app_messages.h"
#include "captureapp/control_actions.h"
#include "recorder/capture_app_controls.h"
#include "recorder/capture_app_state.h"
#include "tests/win32/test_windows.h"

namespace {

using Messages = std::vector<Message>;

// The filter handed to RecordMessages, so that a log can be compared for equality with exactly one
// down and one up.
const std::vector<UINT> MouseMessages = {WM_LBUTTONDOWN, WM_LBUTTONUP};

// Each case logs all four controls, not just the one it aims at, so a click that lands on a
// neighbour fails the case too.
TEST(ClickControl, PostsButtonDownAndUpToTheControlFound) {
    WindowsOfTest windows;
    // Borderless: offsets from the parent's window rectangle are client positions.
    HWND parent = windows.Add(CreateTopLevel(HostClass, "CaptureApp", 0, 0, 200, 100));
    // The controls are 10 pixels wide and 20 apart, so x 0-9 is record, 20-29 stop, 40-49 camLink
    // and 60-69 hidden. The point selectors below rely on these ranges.
    HWND record = CreateChild(parent, "ThunderRT6CommandButton", "録画", 23, 0, 0, 10, 10);
    HWND stop = CreateChild(parent, "ThunderRT6CommandButton", "停止", 24, 20, 0, 10, 10);
    HWND camLink = CreateChild(parent, "ThunderRT6CheckBox", "DVカム連動", 12, 40, 0, 10, 10, true,
                               BS_AUTOCHECKBOX);
    HWND hidden = CreateChild(parent, "ThunderRT6CommandButton", "隠し", 30, 60, 0, 10, 10, false);
    ASSERT_TRUE(record && stop && camLink && hidden);
    HWND controls[] = {record, stop, camLink, hidden};

    // Class text matches as a part of the class name whatever its case: "commandbutton" finds
    // ThunderRT6CommandButton. Every criterion given must hold, so point (45, 5) with
    // "commandbutton" finds nothing, because the check box lies there.
    struct Case {
        const char* classText;
        const char* windowText;
        // Either a control id or, with the top bit set, a point in the parent: y from bit 16 up
        // and x in the low word. The case written out by hand, (5 << 16) | 25, is point (25, 5),
        // inside stop.
        uint32_t selector;
        // Where in the control the click is placed. 0x1234, 0x56 lies far outside a 10-pixel
        // button and must still arrive unchanged.
        int x, y;
        HWND clicked;  // null: none found
    } cases[] = {
        {"ThunderRT6CommandButton", nullptr, 23, 1, 1, record},
        {"ThunderRT6CommandButton", nullptr, 24, 0x1234, 0x56, stop},
        {"ThunderRT6CheckBox", "DVカム連動", 12, 1, 1, camLink},
        {"ThunderRT6CheckBox", "録画", 12, 1, 1, nullptr},
        // A point selector tests the position, whatever the id.
        {nullptr, nullptr, ControlPointSelector(3, 5), 1, 1, record},
        {"commandbutton", nullptr, 0x80000000u | (5u << 16) | 25u, 2, 3, stop},
        {"commandbutton", nullptr, ControlPointSelector(45, 5), 1, 1, nullptr},
        // Only visible controls are clicked.
        {"ThunderRT6CommandButton", nullptr, 30, 1, 1, nullptr},
        {nullptr, nullptr, ControlPointSelector(65, 5), 1, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "selector 0x" << std::hex << c.selector);
        Messages logs[4];
        for (int i = 0; i < 4; ++i) RecordMessages(controls[i], &logs[i], MouseMessages);
        BOOL clicked = ClickControl(parent, c.classText, c.windowText, c.selector, c.x, c.y);
        EXPECT_EQ(c.clicked != nullptr, clicked);
        // Posted, not sent: nothing has arrived before the queue is read.
        for (const Messages& log : logs) EXPECT_EQ(Messages{}, log);
        // Delivers the posted clicks to the controls, which fills the logs compared below.
        PumpMessages();
        // Mouse messages carry y in the high word and x in the low one: 0x56 and 0x1234 give
        // 0x00561234. Two different values would show the words swapped.
        LPARAM position = (LPARAM)(c.y * 65536 + c.x);
        for (int i = 0; i < 4; ++i) {
            Messages expected;
            // When no control should be found, clicked is null and equals none of the four, so
            // every log is expected to stay empty.
            if (controls[i] == c.clicked) {
                expected = {{WM_LBUTTONDOWN, MK_LBUTTON, position}, {WM_LBUTTONUP, 0, position}};
            }
            EXPECT_EQ(expected, logs[i]) << "control " << i;
        }
    }
}

// A post the control's owner refuses (one run as administrator refuses ours)
// was no click: the button-up does not follow the refused button-down, and
// the click is reported as not made.
int PostsTried;
BOOL WINAPI RefusingPost(HWND, UINT, WPARAM, LPARAM) {
    ++PostsTried;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

TEST(ClickControl, RefusedPostIsNoClick) {
    WindowsOfTest windows;
    HWND parent = windows.Add(CreateTopLevel(HostClass, "CaptureApp", 0, 0, 200, 100));
    HWND record = CreateChild(parent, "ThunderRT6CommandButton", "録画", 23, 0, 0, 10, 10);
    ASSERT_TRUE(record);
    Messages log;
    RecordMessages(record, &log, MouseMessages);
    PostsTried = 0;
    PostToControl = RefusingPost;
    const BOOL clicked = ClickControl(parent, "ThunderRT6CommandButton", nullptr, 23, 1, 1);
    PostToControl = PostMessageA;
    EXPECT_FALSE(clicked);
    EXPECT_EQ(1, PostsTried);
    PumpMessages();
    EXPECT_EQ(Messages{}, log);
}

// The refusal probe, with the platform's answer to it replaced: only a probe
// turned away with ERROR_ACCESS_DENIED tells a refusing CaptureApp; one that
// is answered, or times out, or fails otherwise does not, and neither does a
// window that is not there.
struct ProbeAnswer {
    LRESULT Delivered;
    DWORD Error;
};
ProbeAnswer Answer;
int ProbesSent;
LRESULT WINAPI FakeProbe(HWND, UINT, WPARAM, LPARAM, UINT, UINT, PDWORD_PTR result) {
    ++ProbesSent;
    if (result) *result = 0;
    SetLastError(Answer.Error);
    return Answer.Delivered;
}

TEST(CaptureAppRefuses, OnlyAProbeTurnedAwayForPrivilegesIsARefusal) {
    WindowsOfTest windows;
    HWND main = windows.Add(CreateTopLevel(HostClass, "CaptureApp", 0, 0, 200, 100));
    ASSERT_TRUE(main);
    struct Case {
        const char* Name;
        ProbeAnswer Given;
        BOOL Refuses;
    };
    const Case cases[] = {
        {"Answered", {1, 0}, FALSE},
        {"AccessDenied", {0, ERROR_ACCESS_DENIED}, TRUE},
        {"TimedOut", {0, ERROR_TIMEOUT}, FALSE},
        {"OtherFailure", {0, ERROR_INVALID_WINDOW_HANDLE}, FALSE},
    };
    SendProbe = FakeProbe;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Answer = c.Given;
        ProbesSent = 0;
        EXPECT_EQ(c.Refuses, CaptureAppRefuses(main));
        EXPECT_EQ(1, ProbesSent);
    }
    Answer = {0, ERROR_ACCESS_DENIED};
    ProbesSent = 0;
    EXPECT_FALSE(CaptureAppRefuses(nullptr));
    EXPECT_EQ(0, ProbesSent);
    SendProbe = SendMessageTimeoutA;
    EXPECT_FALSE(CaptureAppRefuses(main));  // the real probe: a window of ours answers it
}

// A parent whose WM_COMMANDs, and its list control's selection messages, go
// into one log, so that their order shows.
struct ListFixture {
    WindowsOfTest windows;
    HWND parent = nullptr;
    HWND list = nullptr;
    // RecordMessages is given this member's address, so a fixture has to stay where it was built
    // and must not be copied.
    Messages log;

    ListFixture(const char* className, DWORD style, std::vector<std::string> items, int id = 1137) {
        parent = windows.Add(CreateTopLevel(HostClass, "chooser", 0, 0, 300, 200));
        list = CreateChild(parent, className, "", id, 0, 0, 200, 150, true, style);
        // Combo boxes and list boxes have separate message numbers for the same operations, so the
        // class decides which one fills the control.
        bool combo = strcmp(className, "ComboBox") == 0;
        for (const std::string& item : items) {
            // No case asks for a sorting style, so items take the indexes 0, 1, 2 in the order
            // given. The expected choices depend on that.
            SendMessageA(list, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, (LPARAM)item.c_str());
        }
        RecordMessages(parent, &log, {WM_COMMAND});
        // Both kinds' selection messages are listed, so that one fixture serves either class.
        RecordMessages(list, &log, {CB_SETCURSEL, LB_SETCURSEL});
    }
};

// Builds the WM_COMMAND a control sends its parent: id in the low word, notification code in the
// high word, the control's handle in lParam. Id 1137 (0x471) with CBN_SELCHANGE (1) gives
// 0x00010471.
Message Notification(int id, WORD code, HWND control) {
    return Message{WM_COMMAND, MAKEWPARAM(id, code), (LPARAM)control};
}

// The items stand at 0 "My Documents", 1 and 2 the long ones, 3 "Data (D:)" and 4 " (d:)". Both
// long ones contain the text sought, so a search that did consider them would answer 1 or 2
// instead of 3.
TEST(SelectItemByText, ChoosesTheFirstMatchingComboItemAndNotifiesLikeAUser) {
    // Too long for the 512-byte buffer, in bytes, though not in characters.
    const std::string longItem = std::string(600, 'x') + " (d:)";
    std::string longKanji;
    // In a two-byte encoding such as code page 932 these make 600 bytes, 605 with the ending, in
    // only 305 characters.
    for (int i = 0; i < 300; ++i) longKanji += "録";
    longKanji += " (d:)";
    // Without SelectExact a part of the item is enough, with it the whole item must match; case is
    // ignored both ways. So " (D:)" chooses 3 or 4, and "my doc" fails as an exact text. The 512
    // x's occur within the first long item, which must not be chosen for them either.
    struct Case {
        std::string text;
        int flags;
        int chosen;  // -1: none
    } cases[] = {
        {" (D:)", 0, 3},  // the long items are passed over
        {" (D:)", SelectExact, 4},
        {" (D:)", SelectNotify, 3},
        {" (D:)", SelectNotify | SelectExact, 4},
        {"my doc", SelectExact, -1},
        {"MY DOC", 0, 0},
        {"MY DOCUMENTS", SelectExact, 0},
        {" (E:)", SelectNotify, -1},
        {std::string(512, 'x'), SelectNotify, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\" flags " << c.flags);
        // A new combo box for each case, so that no selection or logged message is left from the
        // case before.
        ListFixture f("ComboBox", CBS_DROPDOWNLIST, {"My Documents", longItem, longKanji, "Data (D:)", " (d:)"});
        ASSERT_TRUE(f.list);
        EXPECT_EQ(c.chosen >= 0, SelectItemByText(f.parent, "combo", nullptr, 1137, c.text.c_str(), c.flags));
        // CB_GETCURSEL answers CB_ERR, which is -1, while nothing is selected, so the same column
        // covers the failing cases.
        EXPECT_EQ(c.chosen, SendMessageA(f.list, CB_GETCURSEL, 0, 0));
        Messages expected;
        // A failed search must leave the log empty even with SelectNotify: the parent may not see
        // a drop-down that ends in no choice.
        if (c.chosen >= 0) {
            Message select = {CB_SETCURSEL, (WPARAM)c.chosen, 0};
            // CB_SETCURSEL sends the parent no CBN_SELCHANGE by itself, so the notifications have
            // to be made. The selection comes before CBN_SELENDOK and CBN_SELCHANGE, so a parent
            // that asks for the current item on either gets the new one.
            if (c.flags & SelectNotify) {
                expected = {Notification(1137, CBN_SETFOCUS, f.list),
                            Notification(1137, CBN_DROPDOWN, f.list),
                            select,
                            Notification(1137, CBN_SELENDOK, f.list),
                            Notification(1137, CBN_SELCHANGE, f.list),
                            Notification(1137, CBN_CLOSEUP, f.list)};
            } else {
                expected = {select};
            }
        }
        EXPECT_EQ(expected, f.log);
    }
}

TEST(SelectItemByText, ChoosesInAListBoxWithoutNotifications) {
    // The flag pairs mirror the combo box: "BETA" finds "Beta two" at 1 as a part, and "beta" at 2
    // when the match must be exact.
    struct Case {
        DWORD style;
        std::vector<std::string> items;
        const char* text;
        int flags;
        BOOL result;
        int chosen;
    } cases[] = {
        {0, {"alpha", "Beta two", "beta"}, "BETA", SelectNotify, TRUE, 1},
        {0, {"alpha", "Beta two", "beta"}, "BETA", SelectNotify | SelectExact, TRUE, 2},
        {0, {"alpha"}, "gamma", 0, FALSE, -1},
        {0, {}, "alpha", 0, FALSE, -1},
        // LB_SETCURSEL fails on a multiple-selection list box.
        {LBS_MULTIPLESEL, {"alpha"}, "alpha", 0, FALSE, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\" flags " << c.flags);
        ListFixture f("ListBox", c.style, c.items, 40);
        ASSERT_TRUE(f.list);
        EXPECT_EQ(c.result, SelectItemByText(f.parent, "listbox", nullptr, 40, c.text, c.flags));
        // On a multiple-selection list box LB_GETCURSEL gives the item with the focus, not a
        // selection, so its answer would prove nothing here.
        if (!(c.style & LBS_MULTIPLESEL)) {
            EXPECT_EQ(c.chosen, SendMessageA(f.list, LB_GETCURSEL, 0, 0));
        }
        // LB_SETCURSEL may be in the log. Only WM_COMMAND is ruled out, also in the cases that
        // pass SelectNotify.
        for (const Message& m : f.log) EXPECT_NE((UINT)WM_COMMAND, m.Msg) << m;
    }

    // An empty text is part of any item, so it takes a list without items to show that nothing is
    // chosen or notified. The last call fails earlier: the parent has no control of class
    // "listbox".
    ListFixture empty("ComboBox", CBS_DROPDOWNLIST, {});
    EXPECT_FALSE(SelectItemByText(empty.parent, "combo", nullptr, 1137, "", SelectNotify));
    EXPECT_EQ(Messages{}, empty.log);
    EXPECT_FALSE(SelectItemByText(empty.parent, "listbox", nullptr, 1137, "", 0));
}

TEST(SelectItemByText, TypesTheTextIntoAListView) {
    // Registers the list view's window class, which has to exist before CreateChild can make one.
    INITCOMMONCONTROLSEX init = {sizeof init, ICC_LISTVIEW_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&init));
    const std::vector<UINT> keysAndClicks = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KEYDOWN, WM_KEYUP, WM_CHAR};
    // In a key message's lParam the low word is the repeat count and bits 16 to 23 the scan code,
    // both 1 here. A key-up also sets bits 30 and 31, which turns 0x00010001 into 0xC0010001.
    const Messages clickAndHome = {
        {WM_LBUTTONDOWN, MK_LBUTTON, 0}, {WM_LBUTTONUP, 0, 0},
        {WM_KEYDOWN, VK_HOME, 0x00010001}, {WM_KEYUP, VK_HOME, (LPARAM)0xC0010001u}};
    const Messages enter = {{WM_KEYDOWN, VK_RETURN, 0x00010001}, {WM_KEYUP, VK_RETURN, (LPARAM)0xC0010001u}};

    for (int flags : {0, SelectNotify}) {
        SCOPED_TRACE(testing::Message() << "flags " << flags);
        WindowsOfTest windows;
        HWND parent = windows.Add(CreateTopLevel(HostClass, "chooser", 0, 0, 300, 200));
        HWND view =
            CreateChild(parent, WC_LISTVIEWA, "", 1120, 0, 0, 200, 150, true, LVS_LIST | LVS_SINGLESEL);
        ASSERT_TRUE(view);
        const char* names[] = {"alpha", "beta", "bravo"};
        for (int i = 0; i < 3; ++i) {
            LVITEMA item = {};
            item.mask = LVIF_TEXT;
            item.iItem = i;
            item.pszText = (char*)names[i];
            SendMessageA(view, LVM_INSERTITEMA, 0, (LPARAM)&item);
        }
        Messages sent;
        RecordMessages(view, &sent, keysAndClicks);

        // Selector 0 finds the view although its id is 1120, so here the class text alone picks
        // the control. The test compares the messages, not the item that ends up selected.
        EXPECT_TRUE(SelectItemByText(parent, "listview", nullptr, 0, "Br", flags));
        // The characters, as given, are sent during the call; the click and
        // the keys are posted and still wait in this thread's queue.
        EXPECT_EQ((Messages{{WM_CHAR, 'B', 0}, {WM_CHAR, 'r', 0}}), sent);
        Messages posted;
        MSG msg;
        // Takes the messages out without dispatching them. The bound is needed because PeekMessage
        // does not remove a WM_PAINT: a view waiting to be painted would keep the loop going
        // forever.
        for (int i = 0; i < 100 && PeekMessageA(&msg, view, 0, 0, PM_REMOVE); ++i) {
            for (UINT m : keysAndClicks) {
                if (m == msg.message) posted.push_back(Message{msg.message, msg.wParam, msg.lParam});
            }
        }
        Messages expected = clickAndHome;
        if (flags & SelectNotify) expected.insert(expected.end(), enter.begin(), enter.end());
        EXPECT_EQ(expected, posted);
    }
}

// Saves and restores what the launcher normally sets.
class SetCaptureFileNameTest : public testing::Test {
protected:
    void SetUp() override {
        savedWindow_ = CaptureAppWindow;
        savedLayout_ = CaptureAppLayout;
    }
    void TearDown() override {
        // Runs after a failed ASSERT as well, so later tests never find the handle of a window
        // that this test has destroyed.
        CaptureAppWindow = savedWindow_;
        CaptureAppLayout = savedLayout_;
    }

private:
    HWND savedWindow_ = nullptr;
    int32_t savedLayout_ = 0;
};

std::string WindowText(HWND window) {
    char text[1024] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// A text box that misbehaves on purpose: refuses the first `refusals` texts,
// stores the next `alterations` upper-cased, and appends `suffix` to what it
// keeps. Records the WM_SETTEXT and WM_GETTEXT it receives.
struct BoxBehaviour {
    int refusals = 0;
    int alterations = 0;
    std::string suffix;
};

void MakeBoxBehave(HWND box, BoxBehaviour behaviour, Messages* log) {
    // The window procedure's lambda cannot change its own captures, so the counters that run down
    // from message to message live behind a pointer. That also keeps them alive after this
    // function returns.
    auto state = std::make_shared<BoxBehaviour>(behaviour);
    Subclass(box, [state, log](HWND w, UINT msg, WPARAM wParam, LPARAM lParam, WNDPROC original) -> LRESULT {
        // Logs the buffer size but puts 0 for lParam, a buffer address that no expected list could
        // name.
        if (msg == WM_GETTEXT) log->push_back(Message{msg, wParam, 0});
        if (msg != WM_SETTEXT) return CallWindowProcA(original, w, msg, wParam, lParam);
        log->push_back(Message{msg, 0, 0});
        if (state->refusals > 0) {
            --state->refusals;
            // FALSE is how WM_SETTEXT reports failure. The message is logged before this, so
            // refused attempts count in the expected lists.
            return FALSE;
        }
        std::string text = (const char*)lParam;
        if (state->alterations > 0) {
            --state->alterations;
            // Turns the test path's ".avi" into ".AVI", so the text read back differs from the one
            // written and has to be entered again.
            CharUpperA(&text[0]);
        }
        text += state->suffix;
        return CallWindowProcA(original, w, msg, wParam, (LPARAM)text.c_str());
    });
}

TEST_F(SetCaptureFileNameTest, EntersTheTextIntoTheBoxOfTheCurrentLayout) {
    const char path[] = "C:\\録画\\番組 001.avi";
    const WPARAM readSize = sizeof path;  // the text's length + 1
    const Message set = {WM_SETTEXT, 0, 0}, get = {WM_GETTEXT, readSize, 0};
    struct Case {
        int32_t layout;
        BoxBehaviour behaviour;
        // A refused text is not read back, an altered one is: two refusals give set, set, set,
        // get, while one alteration gives set, get, set, get.
        Messages received;
        std::string kept;
    } cases[] = {
        {0, {}, {set, get}, path},
        {1, {}, {set, get}, path},
        {0, {2, 0, ""}, {set, set, set, get}, path},
        {1, {0, 1, ""}, {set, get, set, get}, path},
        // Read back no longer than written: a box that adds to the text still counts.
        {0, {0, 0, " (1)"}, {set, get}, std::string(path) + " (1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << " refusals " << c.behaviour.refusals
                                        << " alterations " << c.behaviour.alterations);
        WindowsOfTest windows;
        HWND main = windows.Add(CreateTopLevel(HostClass, CaptureAppTitle, 0, 0, 300, 200));
        HWND boxes[2];
        for (int layout = 0; layout < 2; ++layout) {
            // CaptureApp's own ids for the box, 22 before version 3 and 23 after.
            boxes[layout] = CreateChild(main, FileNameBox.ClassName, "", layout == 0 ? 22 : 23, 0,
                                        30 * layout, 250, 20, true, ES_AUTOHSCROLL);
        }
        ASSERT_TRUE(boxes[0] && boxes[1]);
        Messages received;
        MakeBoxBehave(boxes[c.layout], c.behaviour, &received);
        CaptureAppWindow = main;
        CaptureAppLayout = c.layout;

        EXPECT_TRUE(SetCaptureFileName(path));
        // Compared before WindowText is called, since that sends the box a WM_GETTEXT of its own,
        // which would be logged too.
        EXPECT_EQ(c.received, received);
        EXPECT_EQ(c.kept, WindowText(boxes[c.layout]));
        EXPECT_EQ("", WindowText(boxes[1 - c.layout]));
    }
}

// CaptureApp's main window and file-name box in a thread of their own, as in
// another program. The box shows up only after Start(), boxDelayMs later; a
// hung thread then stops reading its messages until the fixture ends.
class CaptureAppThread {
public:
    CaptureAppThread(DWORD boxDelayMs, bool hung) : boxDelayMs_(boxDelayMs), hung_(hung) {
        // Done before the thread starts, because Work creates its window from one of these classes
        // at once.
        RegisterTestClasses();
        ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        start_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        boxShown_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        // All four events are manual-reset. A hung thread waits on stop_ twice, and BoxShown can
        // be asked repeatedly; an auto-reset event would be used up by the first wait.
        stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
        // Once this wait succeeds main_ has been written, so Main() needs no lock. The wait is
        // bounded, so tests check Main() before they go on.
        WaitForSingleObject(ready_, 10000);
    }
    ~CaptureAppThread() {
        // Lets a thread whose test never called Start() get past its first wait and reach the end.
        SetEvent(start_);
        SetEvent(stop_);
        // Termination is the last resort after ten seconds. The handles are closed only
        // afterwards, as the thread waits on them.
        if (WaitForSingleObject(thread_, 10000) != WAIT_OBJECT_0) TerminateThread(thread_, 1);
        for (HANDLE h : {thread_, ready_, start_, boxShown_, stop_}) CloseHandle(h);
    }
    HWND Main() const { return main_; }
    HWND Box() const { return box_; }
    void Start() { SetEvent(start_); }
    // Ends the thread: a hung one stops blocking and leaves without answering.
    void Release() { SetEvent(stop_); }
    bool BoxShown() const { return WaitForSingleObject(boxShown_, 0) == WAIT_OBJECT_0; }

private:
    static DWORD WINAPI Run(LPVOID self) {
        static_cast<CaptureAppThread*>(self)->Work();
        return 0;
    }
    void Work() {
        // Made in this thread because a window's messages are handled by the thread that created
        // it, and only that thread can destroy it.
        main_ = CreateTopLevel(HostClass, CaptureAppTitle, 0, 0, 300, 200);
        SetEvent(ready_);
        WaitForSingleObject(start_, 10000);
        Sleep(boxDelayMs_);
        box_ = CreateChild(main_, FileNameBox.ClassName, "", ControlId(&FileNameBox, 0), 0, 0, 250, 20);
        SetEvent(boxShown_);
        // Hung: not a single message read until the test lets go.
        if (hung_) WaitForSingleObject(stop_, 30000);
        DWORD began = GetTickCount();
        // Wakes for stop_, for input or every 100 ms, and pumps in the latter two cases. After a
        // hung wait ended by stop_ the event is still set, so the loop ends before reading any
        // message. The 60-second limit ends a thread nobody releases.
        while (MsgWaitForMultipleObjects(1, &stop_, FALSE, 100, QS_ALLINPUT) != WAIT_OBJECT_0 &&
               GetTickCount() - began < 60000) {
            PumpMessages();
        }
        DestroyWindow(main_);
    }

    DWORD boxDelayMs_;
    bool hung_;
    HANDLE ready_, start_, boxShown_, stop_, thread_;
    HWND main_ = nullptr;
    // Atomic because it is written after the constructor has returned, while the test's thread may
    // already be reading it.
    std::atomic<HWND> box_{nullptr};
};

TEST_F(SetCaptureFileNameTest, WaitsForABoxThatShowsUpLate) {
    CaptureAppThread app(200, false);
    ASSERT_TRUE(app.Main());
    CaptureAppWindow = app.Main();
    CaptureAppLayout = 0;
    app.Start();
    EXPECT_TRUE(SetCaptureFileName("D:\\capture\\late.avi"));
    // The box can answer only when its thread reads messages, which comes after boxShown_ is set.
    // A successful naming therefore implies both this event and a valid Box().
    EXPECT_TRUE(app.BoxShown());
    EXPECT_EQ("D:\\capture\\late.avi", WindowText(app.Box()));
}

TEST_F(SetCaptureFileNameTest, GivesUpAfterAllAttemptsWhenNoBoxShows) {
    WindowsOfTest windows;
    HWND main = windows.Add(CreateTopLevel(HostClass, CaptureAppTitle, 0, 0, 300, 200));
    // Neither a hidden box nor the other layout's box will do.
    const char* box = FileNameBox.ClassName;
    // This one has the right id but is not visible; the next is visible but has the other layout's
    // id. Each fails on one condition only.
    HWND hidden = CreateChild(main, box, "", ControlId(&FileNameBox, 0), 0, 0, 250, 20, false);
    HWND otherLayout = CreateChild(main, box, "", ControlId(&FileNameBox, 1), 0, 30, 250, 20);
    ASSERT_TRUE(hidden && otherLayout);
    CaptureAppWindow = main;
    CaptureAppLayout = 0;
    // GetTickCount advances in steps of several milliseconds, hence the 50 taken off the 10000
    // below. This test takes about ten seconds by design.
    DWORD began = GetTickCount();
    EXPECT_FALSE(SetCaptureFileName("C:\\never.avi"));
    // A thousand attempts, each followed by a 10 ms wait.
    EXPECT_GE(GetTickCount() - began, (DWORD)(1000 * 10 - 50));
    EXPECT_EQ("", WindowText(hidden));
    EXPECT_EQ("", WindowText(otherLayout));
}

// What the recorder's side does against a hung CaptureApp, run in a thread of
// its own so that the test can bound it even if it blocks.
struct HungCalls {
    // Starts as neither TRUE nor FALSE. As -1 counts as true, EXPECT_FALSE also fails if the call
    // never stored its result.
    BOOL named = -1;
    DWORD namingMs = 0;
    BOOL sent = -1;
    // Still expected to be -1 afterwards: a send that fails must not leave a made-up length here.
    LRESULT length = -1;
    HWND box = nullptr;
};

DWORD WINAPI CallIntoHungCaptureApp(LPVOID context) {
    HungCalls* calls = static_cast<HungCalls*>(context);
    DWORD began = GetTickCount();
    calls->named = SetCaptureFileName("C:\\hung.avi");
    // Taken before the second call, so that the time covers the naming alone.
    calls->namingMs = GetTickCount() - began;
    calls->sent = SendToCaptureApp(calls->box, WM_GETTEXTLENGTH, 0, 0, &calls->length);
    return 0;
}

TEST_F(SetCaptureFileNameTest, GivesUpAtOnceOnAHungCaptureApp) {
    CaptureAppThread app(0, true);
    ASSERT_TRUE(app.Main());
    app.Start();
    // Waits up to five seconds for the box to exist. Otherwise the naming could spend its time
    // retrying for a missing box instead of meeting a hung one.
    for (int i = 0; i < 500 && !app.BoxShown(); ++i) Sleep(10);
    ASSERT_TRUE(app.BoxShown());
    CaptureAppWindow = app.Main();
    CaptureAppLayout = 0;
    HungCalls calls;
    calls.box = app.Box();
    HANDLE caller = CreateThread(nullptr, 0, CallIntoHungCaptureApp, &calls, 0, nullptr);
    ASSERT_TRUE(caller);
    // Two calls with one timeout each should need about twice the timeout, so four times leaves
    // room on a slow machine.
    bool returned = WaitForSingleObject(caller, 4 * CaptureAppSendTimeoutMs) == WAIT_OBJECT_0;
    // Letting CaptureApp go frees a caller that would otherwise wait forever.
    app.Release();
    // The caller writes into calls, which lives on this stack, so it is waited for before the
    // ASSERT below can leave the test.
    WaitForSingleObject(caller, 10000);
    CloseHandle(caller);
    ASSERT_TRUE(returned) << "still waiting on the hung window";
    EXPECT_FALSE(calls.named);
    // One bounded wait, not one per attempt.
    EXPECT_LT(calls.namingMs, 2 * CaptureAppSendTimeoutMs);
    EXPECT_FALSE(calls.sent);
    EXPECT_EQ(-1, calls.length);
}

}  // namespace
