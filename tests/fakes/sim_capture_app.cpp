/*
 * Carries out the recorder's window operations on the model of CaptureApp. The port functions turn
 * Context back into the object and forward to it. An operation that stands for a sent message
 * first passes Refused and Send, and touches the model only after both, while searches and posted
 * clicks take no simulated time. Send moves the clock, so a window found before it may have
 * changed or gone after it. LaunchCaptureApp leaves its result in CaptureAppWindow and
 * CaptureAppLayout, which SetCaptureFileName reads, so a launch comes before a file name.
 */
#include "tests/fakes/sim_capture_app.h"

#include <string.h>

#include "platform/text.h"
#include "recorder/capture_app_state.h"
#include "recorder/recorder_state.h"
#include "settings/event_log.h"

namespace {

const char AdviceNeedle[] = "最新バージョンチェックの実行をお勧めします";
const int SearchTextSize = 512;  // as the real search: 511 bytes of a name take part
const DWORD SendBoundMs = 3000;  // the real port's bound on every sent message

// Lower-cased copy, at most 511 bytes (the real search's buffers).
void LowerCopy(char* to, const char* from) {
    CopyText(to, SearchTextSize, from);
    CharLowerA(to);
}

// An empty haystack matches nothing, not even an empty needle, so a control without text is not
// found when a window text is asked for.
BOOL Contains(const char* haystack, const char* needle) {
    char lowerHaystack[SearchTextSize], lowerNeedle[SearchTextSize];
    LowerCopy(lowerHaystack, haystack);
    LowerCopy(lowerNeedle, needle);
    return haystack[0] && strstr(lowerHaystack, lowerNeedle) != nullptr;
}

// Compares whole names without regard to case. Names that differ only after their first 511 bytes
// count as the same.
BOOL SameName(const char* a, const char* b) {
    char lowerA[SearchTextSize], lowerB[SearchTextSize];
    LowerCopy(lowerA, a);
    LowerCopy(lowerB, b);
    return strcmp(lowerA, lowerB) == 0;
}

SimCaptureApp* App(void* context) { return (SimCaptureApp*)context; }

HWND PortFindMessageBox(void* c, HWND after) { return App(c)->FindMessageBox(after); }
int PortGetMessageBoxText(void* c, HWND box, char* text, int size) { return App(c)->GetMessageBoxText(box, text, size); }
BOOL PortCloseMessageBox(void* c, HWND box) { return App(c)->CloseMessageBox(box); }
BOOL PortIsWindow(void* c, HWND window) { return App(c)->IsWindow(window); }
BOOL PortIsAnswering(void* c, HWND window) { return App(c)->IsAnswering(window); }
HWND PortFindControl(void* c, HWND parent, const char* className, int id) {
    return App(c)->FindControl(parent, className, id);
}
BOOL PortIsWindowEnabled(void* c, HWND control) { return App(c)->IsWindowEnabled(control); }
int PortGetControlText(void* c, HWND control, char* text, int size) {
    return App(c)->GetControlText(control, text, size);
}
int PortGetCheck(void* c, HWND control) { return App(c)->GetCheck(control); }
BOOL PortClickControl(void* c, HWND parent, const char* className, const char* windowText, int id, int x, int y) {
    return App(c)->ClickControl(parent, className, windowText, id, x, y);
}
BOOL PortSetCaptureFileName(void* c, const char* path) { return App(c)->SetCaptureFileName(path); }
HWND PortLaunchCaptureApp(void* c, const char* title, const char* className, const char* exeName) {
    return App(c)->LaunchCaptureApp(title, className, exeName);
}
BOOL PortRefusesMessages(void* c, HWND window) { return App(c)->RefusesMessages(window); }
BOOL PortLaunchNeededElevation(void* c) { return App(c)->LaunchNeededElevation(); }

}  // namespace

CaptureAppPort SimCaptureApp::Port() {
    CaptureAppPort port;
    port.Context = this;
    port.FindMessageBox = PortFindMessageBox;
    port.GetMessageBoxText = PortGetMessageBoxText;
    port.CloseMessageBox = PortCloseMessageBox;
    port.IsWindow = PortIsWindow;
    port.IsAnswering = PortIsAnswering;
    port.FindControl = PortFindControl;
    port.IsWindowEnabled = PortIsWindowEnabled;
    port.GetControlText = PortGetControlText;
    port.GetCheck = PortGetCheck;
    port.ClickControl = PortClickControl;
    port.SetCaptureFileName = PortSetCaptureFileName;
    port.LaunchCaptureApp = PortLaunchCaptureApp;
    port.RefusesMessages = PortRefusesMessages;
    port.LaunchNeededElevation = PortLaunchNeededElevation;
    return port;
}

BOOL SimCaptureApp::Send() {
    const uint64_t now = clock_->ElapsedMs();
    // Hung past the platform's test: SMTO_ABORTIFHUNG fails at once, nothing queued.
    if (ModelHungLong(model_, now)) {
        // No time passes on this path, unlike the timeout below, but both count as unanswered.
        ++UnansweredSends;
        return FALSE;
    }
    // Queued behind the hang and the thread's earlier messages; answered or
    // not within the bound, the thread handles it when it gets to it.
    const uint64_t answerAt = ModelAnswerAt(model_, now);
    // An answer due in exactly 3000 ms still arrives. One due in 3001 ms fails, after the clock
    // has passed the 3000 ms the sender would have waited.
    if (answerAt - now > SendBoundMs) {
        clock_->Advance(SendBoundMs);
        ++UnansweredSends;
        return FALSE;
    }
    if (answerAt > now) clock_->Advance((DWORD)(answerAt - now));
    return TRUE;
}

// Walks the boxes in a fixed order: the elevated one if shown, then the model's front box. A
// search after the model's box finds nothing, which ends a caller's loop.
HWND SimCaptureApp::FindMessageBox(HWND after) {
    HWND front = ModelFrontBox(model_);
    if (!after) return ElevatedBoxShown ? ElevatedBox() : front;
    return after == ElevatedBox() ? front : nullptr;
}

// A question without side effects; Refused is the form that counts. With Elevated set, only
// handles that are still windows of the model refuse, and the elevated box refuses only while it
// is shown.
BOOL SimCaptureApp::RefusesMessages(HWND window) {
    if (window && window == ElevatedBox()) return ElevatedBoxShown;
    return Elevated && ModelIsWindow(model_, window);
}

// Adds to RefusedMessages, so call it once for each message attempted.
bool SimCaptureApp::Refused(HWND window) {
    if (!RefusesMessages(window)) return false;
    ++RefusedMessages;
    return true;
}

BOOL SimCaptureApp::IsAnswering(HWND window) {
    // A long hang is caught here, before Send, so such a probe does not add to UnansweredSends.
    if (!ModelIsWindow(model_, window) || ModelHungLong(model_, clock_->ElapsedMs())) return FALSE;
    if (!Send()) return FALSE;
    // Starts the hang at the time Send has moved the clock to. A probe that failed returned
    // earlier, so the hang stays armed until a probe is answered.
    if (HangAfterNextProbeMs) HangModel(model_, clock_->ElapsedMs(), HangAfterNextProbeMs);
    HangAfterNextProbeMs = 0;
    return TRUE;
}

// Returns the bytes copied without the terminator, or -1 when the message was refused or not
// answered. The text is emptied before those exits, so a failed call leaves no old contents in the
// buffer. A box without text gives 0.
int SimCaptureApp::GetMessageBoxText(HWND box, char* text, int size) {
    if (size <= 0) return 0;
    text[0] = 0;
    if (Refused(box)) return -1;
    if (!Send()) return -1;
    const char* shown = ModelBoxText(model_, box);
    // GetWindowTextA's cut: bytes, not characters.
    size_t length = shown ? strlen(shown) : 0;
    // With size 8 and a text of 20 bytes, 7 are copied and the terminator takes the eighth.
    if (length > (size_t)size - 1) length = (size_t)size - 1;
    if (length) memcpy(text, shown, length);
    text[length] = 0;
    return (int)length;
}

BOOL SimCaptureApp::CloseMessageBox(HWND box) {
    // Counted before the checks, so refused and unanswered requests are included.
    ++CloseRequests;
    if (Refused(box)) return FALSE;
    if (!Send()) return FALSE;
    CloseModelBox(model_, box);
    // Says that the message was answered; what CloseModelBox did with it is not reported.
    return TRUE;
}

BOOL SimCaptureApp::IsWindow(HWND window) {
    if (window && window == ElevatedBox()) return ElevatedBoxShown;
    return ModelIsWindow(model_, window);
}

// The real search over the main window's children: class text and window text
// as lower-cased substrings, id 0 for any, visible controls only.
HWND SimCaptureApp::FindChild(HWND parent, const char* className, const char* windowText, int id) {
    // Without the null test, a null parent would match while the model has no main window either.
    if (!parent || parent != ModelMainWindow(model_)) return nullptr;
    // Controls are tried in SimControl order and the first that passes every test wins. A null
    // class name or window text leaves that test out.
    for (int c = 0; c < SimControlCount; ++c) {
        SimControl control = (SimControl)c;
        if (className && !Contains(SimControls[c].ClassName, className)) continue;
        if (windowText) {
            char text[SearchTextSize];
            ModelGetText(model_, control, text, sizeof text);
            if (!Contains(text, windowText)) continue;
        }
        if (id != 0 && id != ModelControlId(model_, control)) continue;
        if (!ModelControlVisible(model_, control)) continue;
        return ModelControlHandle(model_, control);
    }
    return nullptr;
}

HWND SimCaptureApp::FindControl(HWND parent, const char* className, int id) {
    return FindChild(parent, className, nullptr, id);
}

BOOL SimCaptureApp::IsWindowEnabled(HWND control) {
    int32_t c = ModelControlOf(model_, control);
    return c >= 0 && ModelControlEnabled(model_, (SimControl)c);
}

int SimCaptureApp::GetControlText(HWND control, char* text, int size) {
    if (size > 0) text[0] = 0;
    if (Refused(control)) return -1;
    if (!Send()) return -1;
    int32_t c = ModelControlOf(model_, control);
    if (c < 0) return -1;  // gone meanwhile: no answer
    return ModelGetText(model_, (SimControl)c, text, size);
}

int SimCaptureApp::GetCheck(HWND control) {
    if (Refused(control)) return -1;
    if (!Send()) return -1;
    // Looked up after Send, because the control may have gone while the clock ran.
    int32_t c = ModelControlOf(model_, control);
    return c < 0 ? -1 : ModelGetCheck(model_, (SimControl)c);
}

// Finds the control and posts to it without Send, so a click takes no time and succeeds even while
// the model hangs. The coordinates are ignored.
BOOL SimCaptureApp::ClickControl(HWND parent, const char* className, const char* windowText, int id, int, int) {
    HWND found = FindChild(parent, className, windowText, id);
    // The control with value 3 is blocked by bit 8 (1 << 3). A blocked click counts as a miss, not
    // as a refused message.
    if (found && (RefusedClicks & (1u << ModelControlOf(model_, found)))) found = nullptr;
    if (!found) {
        ++ClickMisses;
        return FALSE;
    }
    if (Refused(found)) return FALSE;  // the post is turned away
    SimControl control = (SimControl)ModelControlOf(model_, found);
    ++Clicks[control];
    PostModelClick(model_, control);  // posted: whether it is handled is not the caller's to know
    return TRUE;
}

BOOL SimCaptureApp::SetCaptureFileName(const char* path) {
    TextsEntered.push_back(path);
    size_t length = strlen(path);
    std::vector<char> readBack(length + 2);
    // At most 1000 attempts with 10 ms between them, so the sleeps add up to 9990 ms at most; the
    // time taken by Send comes on top.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (attempt > 0) clock_->Sleep(10);
        int32_t layout = CaptureAppLayout == 0 ? 0 : 1;
        // The box is searched for again on each attempt, since the sleep and the sends let the
        // model change. The layout picks which of the control's two ids to look for.
        HWND box = FindControl(CaptureAppWindow, "ThunderRT6TextBox", SimControls[SimFileNameBox].Id[layout]);
        if (!box) continue;
        ++SetTextAttempts;
        // As the real one: a box that does not answer ends the attempts.
        if (Refused(box) || !Send()) return FALSE;
        int32_t c = ModelControlOf(model_, box);
        if (!ModelSetText(model_, (SimControl)c, path)) continue;
        // This second message stands for reading the text back, and it may meet a hang the first
        // one did not.
        if (!Send()) return FALSE;
        ModelGetText(model_, (SimControl)c, readBack.data(), (int)length + 1);
        // Only a byte-for-byte match counts as entered; any other text in the box leads to another
        // attempt.
        if (strcmp(readBack.data(), path) == 0) return TRUE;
    }
    return FALSE;
}

HWND SimCaptureApp::LaunchCaptureApp(const char* title, const char* className, const char*) {
    ++Launches;
    // Cleared first, so that LaunchNeededElevation speaks of the latest launch only.
    launchNeededElevation_ = false;
    // As the real launcher: the exit's stop request ends every wait, and
    // nothing is started once it is up.
    if (StopRequested) {
        // CaptureAppLayout keeps its value when a stop ends the launch, whereas the other failures
        // set it to 1.
        CaptureAppWindow = nullptr;
        return nullptr;
    }
    // As the real launcher: CreateProcessA refuses it at once, and the
    // chooser is not shown, for the path is right.
    if (NeedsElevation) {
        launchNeededElevation_ = true;
        CaptureAppWindow = nullptr;
        CaptureAppLayout = 1;
        return nullptr;
    }
    if (!LaunchModel(model_, clock_->ElapsedMs())) {
        // The real launcher asks the user for another executable; nobody is
        // there to choose one, which is a cancelled chooser.
        CaptureAppWindow = nullptr;
        CaptureAppLayout = 1;
        return nullptr;
    }
    // Each cycle looks for the window, answers a version-advice box, checks for a stop and then
    // sleeps 100 ms, which lets the model go on starting. The 300th cycle without a window gives
    // up, after 299 sleeps or 29.9 s, plus any time spent on the box.
    for (int cycles = 0;;) {
        HWND window = ModelMainWindow(model_);
        // The title need only be contained in SimTitle, with case counting; the class must be the
        // whole name, in any case.
        if (window && !(strstr(SimTitle, title) && SameName(SimMainClass, className))) window = nullptr;
        CaptureAppWindow = window;
        if (window) break;
        HWND box = ModelFrontBox(model_);
        const char* text = ModelBoxText(model_, box);
        // The box is answered only when the caller's title is the full SimTitle; a mere part of it
        // is enough to find the window but not for this.
        if (text && strcmp(SimTitle, title) == 0 && strstr(text, AdviceNeedle)) {
            char line[1024];
            CopyText(line, sizeof line, "メッセージ / ");
            AppendText(line, sizeof line, text);
            // Line breaks become spaces so that the message stays on one line of the log.
            for (char* p = line; *p; ++p)
                if (*p == '\r' || *p == '\n') *p = ' ';
            SYSTEMTIME now;
            clock_->LocalTime(&now);
            WriteLogLine(&now, line);
            // Repeats No until the box is gone or a stop comes, as one answer may not close it.
            // AdviceAnswers counts each try, so one box can raise it by more than 1.
            while (ModelIsWindow(model_, box) && !StopRequested) {
                ++AdviceAnswers;
                AnswerModelBox(model_, box, SimIdNo);
                clock_->Sleep(100);
            }
        }
        if (StopRequested) {
            CaptureAppWindow = nullptr;
            return nullptr;
        }
        if (++cycles >= 300) {
            CaptureAppWindow = nullptr;  // the chooser again, cancelled
            CaptureAppLayout = 1;
            return nullptr;
        }
        clock_->Sleep(100);
    }
    int32_t major = model_->FileVersionMajor;
    // Major version 2 gives layout 0; version 3 gives 1, and so does a negative number.
    CaptureAppLayout = major >= 0 && major < 3 ? 0 : 1;
    return CaptureAppWindow;
}
