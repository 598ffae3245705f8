// The model's message boxes as real "#32770" dialogs. Modeless: MessageBoxA
// would run its own loop and stop the main window's clock and commands.
#include <string.h>

#include "capturesim/win32/front_end.h"

namespace {

HWND BoxWindow;  // the dialog on screen
HWND BoxShown;   // the model's handle of the box it shows
WNDPROC DialogProc;  // the system's procedures under ours, for the answer delay
WNDPROC StaticProc;

// A dialog with no menu, the default class and an empty title; the controls
// come in WM_INITDIALOG, the title once the dialog is shown (SyncMessageBox).
struct BoxTemplate {
    DLGTEMPLATE Dialog;
    WORD Menu;
    WORD Class;
    WORD Title;
};

const int Margin = 12;
const int ButtonWidth = 80;
const int ButtonHeight = 24;
const int ButtonGap = 8;

struct BoxButton {
    int Id;
    const char* Caption;
};
const BoxButton OkButtons[] = {{SimIdOk, "OK"}};
const BoxButton AdviceButtons[] = {{SimIdYes, "はい(&Y)"}, {SimIdNo, "いいえ(&N)"}};

HWND AddChild(HWND dialog, const char* className, const char* text, DWORD style, int id, const RECT& at, HFONT font) {
    HWND child = CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, at.left, at.top,
                                 at.right - at.left, at.bottom - at.top, dialog, (HMENU)(INT_PTR)id,
                                 (HINSTANCE)GetWindowLongPtrA(dialog, GWLP_HINSTANCE), nullptr);
    if (child) SendMessageA(child, WM_SETFONT, (WPARAM)font, FALSE);
    return child;
}

// The box and its text answer another process as slowly as the main window's
// controls do. The dialog is wrapped whole, so that SC_CLOSE and the WM_CLOSE
// it turns into cost one delay.
LRESULT CALLBACK SlowDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Nobody here sends a box SC_CLOSE: posted or sent, it came from outside.
    BeginMessage(msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE ? SimAnswerPosted : SimAnswerIfSent);
    LRESULT result = CallWindowProcA(DialogProc, dialog, msg, wParam, lParam);
    EndMessage();
    return result;
}

LRESULT CALLBACK SlowStaticProc(HWND text, UINT msg, WPARAM wParam, LPARAM lParam) {
    BeginMessage(SimAnswerIfSent);
    LRESULT result = CallWindowProcA(StaticProc, text, msg, wParam, lParam);
    EndMessage();
    return result;
}

void OnBoxInit(HWND dialog) {
    const char* text = ModelBoxText(&Model, BoxShown);
    if (!text) text = "";
    BOOL advice = ModelBoxIsAdvice(&Model, BoxShown);
    const BoxButton* buttons = advice ? AdviceButtons : OkButtons;
    int buttonCount = advice ? 2 : 1;

    HFONT font = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
    RECT textRect = {0, 0, 360, 0};
    HDC dc = GetDC(dialog);
    HGDIOBJ old = SelectObject(dc, font);
    DrawTextA(dc, text, -1, &textRect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);

    int buttonsWidth = buttonCount * ButtonWidth + (buttonCount - 1) * ButtonGap;
    int width = textRect.right > buttonsWidth ? textRect.right : buttonsWidth;
    width += 2 * Margin;
    int height = Margin + textRect.bottom + Margin + ButtonHeight + Margin;

    RECT at = {Margin, Margin, Margin + textRect.right, Margin + textRect.bottom};
    HWND textWindow = AddChild(dialog, "Static", text, SS_LEFT | SS_NOPREFIX, SimBoxTextId, at, font);
    if (textWindow) StaticProc = (WNDPROC)SetWindowLongPtrA(textWindow, GWLP_WNDPROC, (LONG_PTR)SlowStaticProc);
    int x = (width - buttonsWidth) / 2;
    int y = Margin + textRect.bottom + Margin;
    for (int i = 0; i < buttonCount; ++i) {
        RECT place = {x, y, x + ButtonWidth, y + ButtonHeight};
        DWORD style = WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        HWND button = AddChild(dialog, "Button", buttons[i].Caption, style, buttons[i].Id, place, font);
        if (i == 0 && button) SetFocus(button);
        x += ButtonWidth + ButtonGap;
    }

    DWORD style = (DWORD)GetWindowLongA(dialog, GWL_STYLE);
    DWORD exStyle = (DWORD)GetWindowLongA(dialog, GWL_EXSTYLE);
    RECT frame = {0, 0, width, height};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    int frameWidth = frame.right - frame.left;
    int frameHeight = frame.bottom - frame.top;
    SetWindowPos(dialog, HWND_TOP, (GetSystemMetrics(SM_CXSCREEN) - frameWidth) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - frameHeight) / 2, frameWidth, frameHeight, SWP_NOACTIVATE);
}

void OnBoxAnswer(int id) {
    if (AnswerModelBox(&Model, BoxShown, id)) SyncWindows();
}

// SC_CLOSE arrives here through the dialog's default handling; the advice box
// stays, as the model says.
void OnBoxClose() {
    if (CloseModelBox(&Model, BoxShown)) SyncWindows();
}

INT_PTR CALLBACK BoxProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: OnBoxInit(dialog); return FALSE;  // the focus is set already
    case WM_COMMAND: OnBoxAnswer(LOWORD(wParam)); return TRUE;
    case WM_CLOSE: OnBoxClose(); return TRUE;
    default: return FALSE;
    }
}

}  // namespace

void SyncMessageBox(HINSTANCE instance, HWND box) {
    if (box == BoxShown && (!box || BoxWindow)) return;
    if (BoxWindow) {
        HWND old = BoxWindow;
        BoxWindow = nullptr;
        DestroyWindow(old);
    }
    BoxShown = box;
    if (!box) return;
    // DLGTEMPLATE wants DWORD alignment.
    alignas(4) static BoxTemplate box32770 = {};
    box32770.Dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
    BoxWindow = CreateDialogIndirectParamA(instance, &box32770.Dialog, nullptr, BoxProc, 0);
    if (BoxWindow) DialogProc = (WNDPROC)SetWindowLongPtrA(BoxWindow, GWLP_WNDPROC, (LONG_PTR)SlowDialogProc);
    // WS_VISIBLE: the dialog is shown by now, after WM_INITDIALOG. Titled only
    // now, so that whoever finds the box by its title finds it on screen,
    // text and buttons and all.
    if (BoxWindow) SetWindowTextA(BoxWindow, SimTitle);
}

BOOL IsSimBoxMessage(MSG* msg) { return BoxWindow && IsDialogMessageA(BoxWindow, msg); }
