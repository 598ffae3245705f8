// Start-up, the clock, and keeping the windows in step with the model.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "capturesim/win32/front_end.h"
#include "capturesim/win32/sim_protocol.h"

// Starts the process, builds the model's configuration and drives the model from a message loop.
// WinMain fills the configuration first, from the exe's version resource and the start-up file,
// then launches the model and starts a timer. A timer tick moves the model forward to SimNow and
// then calls SyncWindows, which brings the message box and the main window in line with the new
// state. Everything runs on the one thread that pumps messages, so the globals need no locks.
CaptureModel Model;
char ClickLogPath[MAX_PATH];

namespace {

HINSTANCE Instance;
HWND MainWindow;
DWORD LastTick;
uint64_t Elapsed;
int MessageDepth;   // our window procedures under way, nested ones included
BOOL StallAtStart;  // SimKeyStallFile

const UINT TickMs = 100;

// The same reading the launcher does, so that the layout the windows carry is
// the one the launcher expects of this file. -1 when there is none.
int32_t ReadOwnFileVersionMajor() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // A return value equal to the buffer size means the path was cut off.
    if (n == 0 || n >= sizeof path) return -1;
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    if (size == 0) return -1;
    void* block = HeapAlloc(GetProcessHeap(), 0, size + 16);
    if (!block) return -1;
    int32_t major = -1;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // VerQueryValueA points fixed into block, so the major version has to be read before HeapFree.
    if (GetFileVersionInfoA(path, 0, size, block) && VerQueryValueA(block, "\\", (void**)&fixed, &length) &&
        fixed && length >= sizeof *fixed)
        major = HIWORD(fixed->dwFileVersionMS);
    HeapFree(GetProcessHeap(), 0, block);
    return major;
}

// The environment variable first (a launched child inherits it), else the
// file beside the exe.
BOOL ConfigPath(char* path, DWORD size) {
    DWORD n = GetEnvironmentVariableA(SimConfigEnvVar, path, size);
    // An unset variable gives 0 and one too long gives the size it needs; both fall through to the
    // exe's folder.
    if (n > 0 && n < size) return TRUE;
    n = GetModuleFileNameA(nullptr, path, size);
    if (n == 0 || n >= size) return FALSE;
    char* slash = strrchr(path, '\\');
    // Keeps the backslash: for "C:\sim\a.exe" the slash is at index 6, folder is 7, and the file
    // name overwrites "a.exe".
    size_t folder = slash ? (size_t)(slash - path + 1) : 0;
    int written = snprintf(path + folder, size - folder, "%s", SimConfigFileName);
    // snprintf returns the length it wanted to write, so a name that was cut off fails here.
    return written > 0 && (DWORD)written < size - folder;
}

// GetPrivateProfileIntA cannot say -1, which two keys need.
int32_t ReadConfigInt(const char* path, const char* key, int32_t fallback) {
    char text[32];
    GetPrivateProfileStringA(SimConfigSection, key, "", text, sizeof text, path);
    char* end = nullptr;
    long value = strtol(text, &end, 10);
    // A missing key reads as empty text and, like text without a leading number, gives the
    // fallback; "-1" gives -1 and "12x" gives 12.
    return end == text ? fallback : (int32_t)value;
}

void ReadConfig(CaptureModelConfig* config) {
    char path[MAX_PATH];
    if (!ConfigPath(path, sizeof path)) return;
    if (ReadConfigInt(path, SimKeyKindModel, 0)) UseKindModel(config);
    config->StartDelayMs = (uint32_t)ReadConfigInt(path, SimKeyStartDelayMs, (int32_t)config->StartDelayMs);
    config->VersionAdvice = ReadConfigInt(path, SimKeyVersionAdvice, config->VersionAdvice) != 0;
    config->CamLinkTicked = ReadConfigInt(path, SimKeyCamLinkTicked, config->CamLinkTicked) != 0;
    config->HiddenControls = (uint32_t)ReadConfigInt(path, SimKeyHiddenControls, (int32_t)config->HiddenControls);
    config->BytesPerSecond = (uint32_t)ReadConfigInt(path, SimKeyBytesPerSecond, (int32_t)config->BytesPerSecond);
    config->RecordDelayMs = ReadConfigInt(path, SimKeyRecordDelayMs, config->RecordDelayMs);
    config->FileNameRefusals = ReadConfigInt(path, SimKeyFileNameRefusals, config->FileNameRefusals);
    config->Layout = ReadConfigInt(path, SimKeyLayout, config->Layout);
    config->ControlsDelayMs = (uint32_t)ReadConfigInt(path, SimKeyControlsDelayMs, (int32_t)config->ControlsDelayMs);
    config->RecordsWithoutDevice = ReadConfigInt(path, SimKeyRecordsWithoutDevice, config->RecordsWithoutDevice) != 0;
    config->FailureBoxDelayMs = ReadConfigInt(path, SimKeyFailureBoxDelayMs, config->FailureBoxDelayMs);
    config->RenameDelayMs = (uint32_t)ReadConfigInt(path, SimKeyRenameDelayMs, (int32_t)config->RenameDelayMs);
    config->HoldsFileUntilNamed = ReadConfigInt(path, SimKeyHoldsFileUntilNamed, config->HoldsFileUntilNamed) != 0;
    config->BoxCloseIgnores = ReadConfigInt(path, SimKeyBoxCloseIgnores, config->BoxCloseIgnores);
    config->LossEndsRecording = ReadConfigInt(path, SimKeyLossEndsRecording, config->LossEndsRecording) != 0;
    config->LostStatusBoxes = (uint32_t)ReadConfigInt(path, SimKeyLostStatusBoxes, (int32_t)config->LostStatusBoxes);
    config->PendingClickRetakesName =
        ReadConfigInt(path, SimKeyPendingClickRetakesName, config->PendingClickRetakesName) != 0;
    config->StopCancelsPendingStart =
        ReadConfigInt(path, SimKeyStopCancelsPendingStart, config->StopCancelsPendingStart) != 0;
    config->NameReadAtStart = ReadConfigInt(path, SimKeyNameReadAtStart, config->NameReadAtStart) != 0;
    config->AnswerDelayMinMs = (uint32_t)ReadConfigInt(path, SimKeyAnswerDelayMinMs, (int32_t)config->AnswerDelayMinMs);
    config->AnswerDelayMaxMs = (uint32_t)ReadConfigInt(path, SimKeyAnswerDelayMaxMs, (int32_t)config->AnswerDelayMaxMs);
    config->AnswerDelaySeed = (uint32_t)ReadConfigInt(path, SimKeyAnswerDelaySeed, (int32_t)config->AnswerDelaySeed);
    config->BoxesAtRecordPress = ReadConfigInt(path, SimKeyBoxesAtRecordPress, config->BoxesAtRecordPress);
    StallAtStart = ReadConfigInt(path, SimKeyStallFile, 0) != 0;
    GetPrivateProfileStringA(SimConfigSection, SimKeyClickLog, "", ClickLogPath, sizeof ClickLogPath, path);
}

void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD) {
    AdvanceModel(&Model, SimNow());
    SyncWindows();
}

}  // namespace

uint64_t SimNow() {
    // Differences of GetTickCount survive its wrap after 49 days.
    DWORD tick = GetTickCount();
    // Unsigned 32-bit subtraction: from 0xFFFFFFF0 to 0x00000010 gives 0x20, so 32 ms are added
    // across the wrap.
    Elapsed += (DWORD)(tick - LastTick);
    LastTick = tick;
    return Elapsed;
}

void SyncWindows() {
    // ExitProcess does not return, so the rest runs only while the model is running.
    if (!Model.Running) ExitSimulator();
    SyncMessageBox(Instance, ModelFrontBox(&Model));
    // Created once, on the first sync at which the model has a main window; later syncs only
    // update it.
    if (ModelMainWindow(&Model) && !MainWindow) {
        MainWindow = CreateSimMainWindow(Instance);
        if (!MainWindow) ExitSimulator();
    }
    if (MainWindow) SyncMainWindow(MainWindow);
}

void ExitSimulator() { ExitProcess(0); }

void BeginMessage(SimAnswer answer) {
    if (MessageDepth++ > 0 || answer == SimAnswerFree) return;
    if (answer == SimAnswerIfSent && InSendMessageEx(nullptr) == ISMEX_NOSEND) return;
    // Slow, not hung: the thread pumps again after each message.
    DWORD delay = ModelAnswerDelay(&Model);
    if (delay) Sleep(delay);
}

void EndMessage() {
    if (MessageDepth > 0) --MessageDepth;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    Instance = instance;
    LastTick = GetTickCount();
    Model.Config.FileVersionMajor = ReadOwnFileVersionMajor();
    ReadConfig(&Model.Config);
    if (!RegisterSimClasses(instance)) return 1;
    if (!LaunchModel(&Model, SimNow())) return 1;
    if (StallAtStart) StallFile(&Model, TRUE);
    // A thread timer: it runs before any window exists (start delay, advice box).
    if (!SetTimer(nullptr, 0, TickMs, OnTick)) return 1;
    SyncWindows();
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (IsSimBoxMessage(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
