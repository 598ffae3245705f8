// The capture simulator's Win32 front end: real windows over the behaviour
// model. The model decides everything; the windows show what it says and
// hand it what they receive. One thread, one model, one instance per process.
#pragma once
#include <windows.h>

#include "capturesim/capture_model.h"

extern CaptureModel Model;
extern char ClickLogPath[MAX_PATH];  // SimKeyClickLog from the start-up file; empty: no click log

// main.cpp
uint64_t SimNow();     // milliseconds since the start, from GetTickCount
void SyncWindows();    // makes the windows match the model; exits when the model has ended
void ExitSimulator();  // the process ends at once; whatever the model left open stays as it is
// Every window procedure of ours opens and closes each message with these, so
// that a message from outside costs the answer delay once, and what it makes
// our windows do among themselves costs nothing more.
enum SimAnswer {
    SimAnswerIfSent,  // slowed when another thread sent it: with our one thread, another process
    SimAnswerPosted,  // slowed: a click posted to us
    SimAnswerFree,    // never slowed: a test's command, or our own work
};
void BeginMessage(SimAnswer answer);
void EndMessage();

// main_window.cpp
BOOL RegisterSimClasses(HINSTANCE instance);
HWND CreateSimMainWindow(HINSTANCE instance);
void SyncMainWindow(HWND window);  // controls: visibility, enabled, texts, check state

// message_box.cpp
// Shows the model's box `box` (null: none) as a modeless "#32770" dialog,
// replacing the one on screen; keyboard messages go through IsSimBoxMessage.
void SyncMessageBox(HINSTANCE instance, HWND box);
BOOL IsSimBoxMessage(MSG* msg);
