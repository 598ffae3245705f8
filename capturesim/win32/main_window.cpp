// The main window, its controls, and the commands tests send it.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "capturesim/win32/front_end.h"
#include "capturesim/win32/sim_protocol.h"

namespace {

WNDPROC EditProc;    // the system procedure the text box calls on
WNDPROC ButtonProc;  // and the buttons and the check box
HWND ControlWindows[SimControlCount];

struct Placement {
    int X, Y, Width, Height;
    DWORD Style;
    DWORD ExStyle;
};

// Indexed by SimControl.
const Placement Placements[SimControlCount] = {
    {10, 10, 420, 22, ES_AUTOHSCROLL, WS_EX_CLIENTEDGE},
    {10, 42, 90, 26, BS_PUSHBUTTON, 0},
    {110, 42, 90, 26, BS_PUSHBUTTON, 0},
    {220, 44, 160, 22, BS_CHECKBOX, 0},  // the model toggles it, not the button itself
    {10, 80, 100, 22, ES_READONLY | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE},
    {116, 80, 100, 22, ES_READONLY | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE},
    {222, 80, 100, 22, ES_READONLY | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE},
    {328, 80, 102, 22, ES_READONLY | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE},
};
const int ClientWidth = 440;
const int ClientHeight = 112;

int32_t ControlOf(HWND window) {
    for (int c = 0; c < SimControlCount; ++c)
        if (ControlWindows[c] == window) return c;
    return -1;
}

// Takes a number from a command's text; FALSE when there is none.
BOOL ParseNumber(const char* text, long* value) {
    char* end = nullptr;
    *value = strtol(text, &end, 10);
    return end != text;
}

// Two numbers, "a b".
BOOL ParsePair(const char* text, long* first, long* second) {
    char* end = nullptr;
    *first = strtol(text, &end, 10);
    if (end == text) return FALSE;
    const char* rest = end;
    *second = strtol(rest, &end, 10);
    return end != rest;
}

BOOL ParseControl(const char* text, SimControl* control) {
    long value = 0;
    if (!ParseNumber(text, &value) || value < 0 || value >= SimControlCount) return FALSE;
    *control = (SimControl)value;
    return TRUE;
}

LRESULT Query(const char* text) {
    long item = 0;
    if (!ParseNumber(text, &item)) return -1;
    switch (item) {
    case SimQueryRecordState: return Model.RecordState;
    case SimQueryBytesWritten: return (LRESULT)(Model.BytesWritten & 0x7FFFFFFF);
    case SimQueryLayout: return Model.Layout;
    case SimQueryDeviceConnected: return Model.DeviceConnected ? 1 : 0;
    case SimQueryBoxCount: return Model.BoxCount;
    case SimQueryFileVersionMajor: return Model.FileVersionMajor;
    case SimQueryAdviceAnswer: return Model.AdviceAnswer;
    case SimQueryFileNamed: return Model.FileNamed ? 1 : 0;
    case SimQueryFileStalled: return Model.FileStalled ? 1 : 0;
    default: return -1;
    }
}

// The switches a test flips at run time; null for any other command.
int32_t* SwitchOf(ULONG_PTR command) {
    CaptureModelConfig& c = Model.Config;
    switch (command) {
    case SimCmdSetRecordsWithoutDevice: return &c.RecordsWithoutDevice;
    case SimCmdSetFailureBoxDelay: return &c.FailureBoxDelayMs;
    case SimCmdSetRenameDelay: return (int32_t*)&c.RenameDelayMs;
    case SimCmdSetBoxCloseIgnores: return &c.BoxCloseIgnores;
    case SimCmdSetLossEndsRecording: return &c.LossEndsRecording;
    case SimCmdSetLostStatusBoxes: return (int32_t*)&c.LostStatusBoxes;
    case SimCmdSetStopCancelsPendingStart: return &c.StopCancelsPendingStart;
    default: return nullptr;
    }
}

// "count [text]": the count, and the box's text when one follows.
BOOL SetBoxesAtRecordPress(const char* text) {
    char* end = nullptr;
    long count = strtol(text, &end, 10);
    if (end == text) return FALSE;
    Model.Config.BoxesAtRecordPress = (int32_t)count;
    while (*end == ' ') ++end;
    if (*end) snprintf(Model.Config.RecordPressBoxText, sizeof Model.Config.RecordPressBoxText, "%s", end);
    return TRUE;
}

LRESULT RunCommand(ULONG_PTR command, const char* text) {
    long number = 0, second = 0;
    SimControl control = SimFileNameBox;
    switch (command) {
    case SimCmdShowMessage: return ShowModelMessage(&Model, text);
    case SimCmdStopBySelf: StopRecordingBySelf(&Model); return 1;
    case SimCmdFail: return FailRecording(&Model, text);
    case SimCmdLoseDevice: LoseDevice(&Model); return 1;
    case SimCmdRestoreDevice: RestoreDevice(&Model); return 1;
    case SimCmdVanish:
        // The sender hears back before the process goes.
        ReplyMessage(1);
        VanishModel(&Model);
        ExitSimulator();
        return 1;
    case SimCmdRefuseFileName:
        if (!ParseNumber(text, &number)) return 0;
        Model.Config.FileNameRefusals = (int32_t)number;
        return 1;
    case SimCmdSetRecordDelay:
        if (!ParseNumber(text, &number)) return 0;
        Model.Config.RecordDelayMs = (int32_t)number;
        return 1;
    case SimCmdHideControl:
    case SimCmdShowControl:
        if (!ParseControl(text, &control)) return 0;
        HideModelControl(&Model, control, command == SimCmdHideControl);
        return 1;
    case SimCmdHang:
        if (!ParseNumber(text, &number) || number < 0) return 0;
        // Released sender, deaf window: what a hung CaptureApp looks like.
        HangModel(&Model, SimNow(), (uint32_t)number);
        ReplyMessage(1);
        Sleep((DWORD)number);
        return 1;
    case SimCmdQuery: return Query(text);
    case SimCmdStallFile:
        if (!ParseNumber(text, &number)) return 0;
        StallFile(&Model, number != 0);
        return 1;
    case SimCmdSetAnswerDelay:
        if (!ParsePair(text, &number, &second) || number < 0 || second < 0) return 0;
        Model.Config.AnswerDelayMinMs = (uint32_t)number;
        Model.Config.AnswerDelayMaxMs = (uint32_t)second;
        return 1;
    case SimCmdBoxAtRecordPress: return SetBoxesAtRecordPress(text);
    case SimCmdFlapDevice:
        if (!ParsePair(text, &number, &second) || number < 0 || second < 0) return 0;
        FlapDevice(&Model, (uint32_t)number, (uint32_t)second);
        return 1;
    default:
        if (int32_t* item = SwitchOf(command)) {
            if (!ParseNumber(text, &number)) return 0;
            *item = (int32_t)number;
            return 1;
        }
        return 0;
    }
}

LRESULT OnCopyData(const COPYDATASTRUCT* data) {
    char text[SimBoxTextSize];
    DWORD length = data->lpData ? data->cbData : 0;
    if (length > sizeof text - 1) length = sizeof text - 1;
    if (length) memcpy(text, data->lpData, length);
    text[length] = 0;
    AdvanceModel(&Model, SimNow());
    LRESULT result = RunCommand(data->dwData, text);
    AdvanceModel(&Model, SimNow());
    SyncWindows();
    return result;
}

// Typed text reaches the model as it is; WM_SETTEXT has been through
// ModelSetText already, so this only repeats what it holds.
void OnFileNameChanged(HWND box) {
    GetWindowTextA(box, Model.FileNameText, sizeof Model.FileNameText);
}

// One line of the click log, written through at once: the reader may be
// another process, and this one may vanish on command.
void NoteClick(SimControl control) {
    const char* name = control == SimRecordButton ? "record"
                       : control == SimStopButton ? "stop"
                       : control == SimCamLinkCheckBox ? "camlink"
                                                      : nullptr;
    if (!ClickLogPath[0] || !name) return;
    SYSTEMTIME now;
    GetLocalTime(&now);
    FILETIME time;
    SystemTimeToFileTime(&now, &time);
    char line[64];
    int n = snprintf(line, sizeof line, "%s %llu\r\n", name,
                     ((unsigned long long)time.dwHighDateTime << 32) | time.dwLowDateTime);
    if (n <= 0 || n >= (int)sizeof line) return;
    HANDLE file = CreateFileA(ClickLogPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, line, (DWORD)n, &written, nullptr);
    CloseHandle(file);
}

// The system's button procedure says BN_CLICKED only for a button-down and
// button-up both inside it, as a real button clicks; the model decides what
// the click does.
void OnButtonClicked(SimControl control) {
    NoteClick(control);
    // Taken now: the button's procedure has slept the answer delay already.
    AdvanceModel(&Model, SimNow());
    if (PostModelClickAt(&Model, control, Model.Now)) {
        AdvanceModel(&Model, SimNow());
        SyncWindows();
    }
}

void OnCommand(WPARAM wParam, LPARAM lParam) {
    HWND from = (HWND)lParam;
    int32_t control = from ? ControlOf(from) : -1;
    if (control < 0) return;
    if (HIWORD(wParam) == EN_CHANGE && control == SimFileNameBox) OnFileNameChanged(from);
    if (HIWORD(wParam) == BN_CLICKED) OnButtonClicked((SimControl)control);
}

// Closing the window ends the program as a user would: a recording stops normally.
void OnClose() {
    QuitModel(&Model);
    ExitSimulator();
}

LRESULT HandleMainWindowMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COPYDATA: return OnCopyData((const COPYDATASTRUCT*)lParam);
    case WM_COMMAND: OnCommand(wParam, lParam); return 0;
    case WM_CLOSE: OnClose(); return 0;
    default: return DefWindowProcA(window, msg, wParam, lParam);
    }
}

// Tests' commands come free; anything else another process sends is slow.
LRESULT CALLBACK MainWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    BeginMessage(msg == WM_COPYDATA ? SimAnswerFree : SimAnswerIfSent);
    LRESULT result = HandleMainWindowMessage(window, msg, wParam, lParam);
    EndMessage();
    return result;
}

// The model may refuse a file name; then the box keeps its text and says so.
LRESULT OnTextBoxSetText(HWND box, WPARAM wParam, LPARAM lParam) {
    if (ControlOf(box) == SimFileNameBox && !ModelSetText(&Model, SimFileNameBox, lParam ? (const char*)lParam : ""))
        return FALSE;
    return CallWindowProcA(EditProc, box, WM_SETTEXT, wParam, lParam);
}

LRESULT CALLBACK TextBoxProc(HWND box, UINT msg, WPARAM wParam, LPARAM lParam) {
    BeginMessage(SimAnswerIfSent);
    LRESULT result = msg == WM_SETTEXT ? OnTextBoxSetText(box, wParam, lParam)
                                       : CallWindowProcA(EditProc, box, msg, wParam, lParam);
    EndMessage();
    return result;
}

// The simulator posts no mouse messages itself: a button-down or -up is
// someone else's click.
LRESULT CALLBACK SimButtonProc(HWND button, UINT msg, WPARAM wParam, LPARAM lParam) {
    BeginMessage(msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP ? SimAnswerPosted : SimAnswerIfSent);
    LRESULT result = CallWindowProcA(ButtonProc, button, msg, wParam, lParam);
    EndMessage();
    return result;
}

// name as a superclass of the system class base, with proc in front.
BOOL RegisterSuperclass(HINSTANCE instance, const char* name, const char* base, WNDPROC proc, WNDPROC* baseProc) {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    if (!GetClassInfoExA(nullptr, base, &wc)) return FALSE;
    *baseProc = wc.lpfnWndProc;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.lpszClassName = name;
    return RegisterClassExA(&wc) != 0;
}

}  // namespace

BOOL RegisterSimClasses(HINSTANCE instance) {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = MainWindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(nullptr, (LPCSTR)IDI_APPLICATION);
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = SimMainClass;
    if (!RegisterClassExA(&wc)) return FALSE;
    // The buttons click as the system's own do (see OnButtonClicked), only
    // slower when told to.
    return RegisterSuperclass(instance, "ThunderRT6TextBox", "EDIT", TextBoxProc, &EditProc) &&
           RegisterSuperclass(instance, "ThunderRT6CommandButton", "BUTTON", SimButtonProc, &ButtonProc) &&
           RegisterSuperclass(instance, "ThunderRT6CheckBox", "BUTTON", SimButtonProc, &ButtonProc);
}

HWND CreateSimMainWindow(HINSTANCE instance) {
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame = {0, 0, ClientWidth, ClientHeight};
    AdjustWindowRect(&frame, style, FALSE);
    // Untitled until it is shown with its controls: whoever finds it by its
    // title finds it complete.
    HWND window = CreateWindowExA(0, SimMainClass, "", style, CW_USEDEFAULT, CW_USEDEFAULT,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance,
                                  nullptr);
    if (!window) return nullptr;
    HFONT font = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
    for (int c = 0; c < SimControlCount; ++c) {
        const Placement& p = Placements[c];
        DWORD visible = ModelControlVisible(&Model, (SimControl)c) ? WS_VISIBLE : 0;
        const char* caption = SimControls[c].Caption ? SimControls[c].Caption : "";
        ControlWindows[c] = CreateWindowExA(p.ExStyle, SimControls[c].ClassName, caption,
                                            WS_CHILD | WS_TABSTOP | visible | p.Style, p.X, p.Y, p.Width, p.Height,
                                            window, (HMENU)(INT_PTR)ModelControlId(&Model, (SimControl)c), instance,
                                            nullptr);
        if (!ControlWindows[c]) return nullptr;
        SendMessageA(ControlWindows[c], WM_SETFONT, (WPARAM)font, FALSE);
    }
    SendMessageA(ControlWindows[SimFileNameBox], EM_LIMITTEXT, SimPathSize - 1, 0);
    SyncMainWindow(window);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    SetWindowTextA(window, SimTitle);
    return window;
}

void SyncMainWindow(HWND) {
    char shown[SimPathSize];
    char wanted[SimPathSize];
    for (int c = 0; c < SimControlCount; ++c) {
        HWND control = ControlWindows[c];
        SimControl which = (SimControl)c;
        BOOL visible = ModelControlVisible(&Model, which);
        if (((GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE) != 0) != (visible != 0))
            ShowWindow(control, visible ? SW_SHOWNA : SW_HIDE);
        BOOL enabled = ModelControlEnabled(&Model, which);
        if ((IsWindowEnabled(control) != 0) != (enabled != 0)) EnableWindow(control, enabled);
        if (which >= SimStatusBox1 && which <= SimStatusBox4) {
            ModelGetText(&Model, which, wanted, sizeof wanted);
            GetWindowTextA(control, shown, sizeof shown);
            if (strcmp(shown, wanted) != 0) SetWindowTextA(control, wanted);
        }
        if (which == SimCamLinkCheckBox) {
            WPARAM check = ModelGetCheck(&Model, which) ? BST_CHECKED : BST_UNCHECKED;
            if ((WPARAM)SendMessageA(control, BM_GETCHECK, 0, 0) != check)
                SendMessageA(control, BM_SETCHECK, check, 0);
        }
    }
}
