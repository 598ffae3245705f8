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

// main_window.cpp
BOOL RegisterSimClasses(HINSTANCE instance);
HWND CreateSimMainWindow(HINSTANCE instance);
void SyncMainWindow(HWND window);  // controls: visibility, enabled, texts, check state

// message_box.cpp
// Shows the model's box `box` (null: none) as a modeless "#32770" dialog,
// replacing the one on screen; keyboard messages go through IsSimBoxMessage.
void SyncMessageBox(HINSTANCE instance, HWND box);
BOOL IsSimBoxMessage(MSG* msg);
