#include "captureapp/capture_app_text.h"

#include <stdlib.h>
#include <string.h>

#include "captureapp/capture_app_messages.h"

namespace {

const UINT Utf8CodePage = 65001;
// Longest text read at once, in characters: more than any buffer of ours holds
// in bytes.
const int ReadLimit = 1024;

UINT RegistryAnsiCodePage() {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage", 0, KEY_READ,
                      &key) != ERROR_SUCCESS)
        return 0;
    WCHAR value[16] = L"";
    DWORD size = sizeof value - sizeof value[0];
    DWORD type = 0;
    LONG read = RegQueryValueExW(key, L"ACP", nullptr, &type, (BYTE*)value, &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || type != REG_SZ) return 0;
    return (UINT)wcstoul(value, nullptr, 10);
}

UINT LocaleAnsiCodePage() {
    DWORD codePage = 0;
    if (!GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                        (LPWSTR)&codePage, sizeof codePage / sizeof(WCHAR)))
        return 0;
    return (UINT)codePage;
}

UINT FindSystemAnsiCodePage() {
    if (RegistryAnsiCodePage() == Utf8CodePage) return Utf8CodePage;
    UINT codePage = LocaleAnsiCodePage();
    // 0 is a locale without an ANSI code page of its own, which runs in UTF-8.
    if (codePage == 0 || !IsValidCodePage(codePage)) return GetACP();
    return codePage;
}

// The system's code page stays what it was at our start until Windows is
// restarted, and the search reads many windows per call: asked once.
UINT CachedSystemAnsiCodePage() {
    static const UINT codePage = FindSystemAnsiCodePage();
    return codePage;
}

}  // namespace

UINT (*CaptureAppCodePage)(void) = CachedSystemAnsiCodePage;

UINT SystemAnsiCodePage(void) { return FindSystemAnsiCodePage(); }

int BytesToWide(UINT codePage, const char* bytes, WCHAR* wide, int count) {
    if (count <= 0) return -1;
    int written = MultiByteToWideChar(codePage, 0, bytes, -1, wide, count);
    if (written <= 0) {
        wide[0] = L'\0';
        return bytes[0] ? -1 : 0;
    }
    return written - 1;
}

int WideToBytes(UINT codePage, const WCHAR* wide, char* bytes, int size) {
    if (size <= 0) return 0;
    bytes[0] = '\0';
    int needed = WideCharToMultiByte(codePage, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 1) return 0;
    if (needed <= size) return WideCharToMultiByte(codePage, 0, wide, -1, bytes, size, nullptr, nullptr) - 1;
    char* whole = (char*)malloc((size_t)needed);
    if (!whole) return 0;
    int length = 0;
    if (WideCharToMultiByte(codePage, 0, wide, -1, whole, needed, nullptr, nullptr) > 0) {
        length = size - 1;
        memcpy(bytes, whole, (size_t)length);
        bytes[length] = '\0';
    }
    free(whole);
    return length;
}

int ReadCaptureAppText(HWND window, CaptureAppTextKind kind, char* text, int size) {
    if (size <= 0) return 0;
    text[0] = '\0';
    if (!window) return kind == SentText ? -1 : 0;
    // Every character gives at least one byte, so size - 1 characters fill
    // the buffer.
    WCHAR wide[ReadLimit + 1];
    const int count = size < ReadLimit ? size : ReadLimit;
    int read = 0;
    switch (kind) {
    case WindowTitle:
        read = GetWindowTextW(window, wide, count);
        break;
    case ClassName:
        read = GetClassNameW(window, wide, count);
        break;
    case SentText: {
        DWORD_PTR answer = 0;
        // As SendToCaptureApp: no SMTO_BLOCK, so CaptureApp's own sends to
        // us are still answered while we wait.
        if (!SendMessageTimeoutW(window, WM_GETTEXT, (WPARAM)count, (LPARAM)wide, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                                 CaptureAppSendTimeoutMs, &answer))
            return -1;
        read = (int)answer;
        break;
    }
    }
    if (read <= 0) return 0;
    if (read >= count) read = count - 1;
    wide[read] = L'\0';
    return WideToBytes(CaptureAppCodePage(), wide, text, size);
}

BOOL WriteCaptureAppText(HWND window, const char* text, LRESULT* result) {
    WCHAR* wide = nullptr;
    const size_t count = strlen(text) + 1;  // never more characters than bytes
    wide = (WCHAR*)malloc(count * sizeof(WCHAR));
    if (!wide) return FALSE;
    BOOL delivered = FALSE;
    if (BytesToWide(CaptureAppCodePage(), text, wide, (int)count) >= 0) {
        DWORD_PTR answer = 0;
        delivered = SendMessageTimeoutW(window, WM_SETTEXT, 0, (LPARAM)wide, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                                        CaptureAppSendTimeoutMs, &answer) != 0;
        if (delivered && result) *result = (LRESULT)answer;
    }
    free(wide);
    return delivered;
}

HWND FindCaptureAppWindow(HWND after, const char* className, const char* title) {
    const UINT codePage = CaptureAppCodePage();
    WCHAR wideClass[256];
    WCHAR wideTitle[ReadLimit + 1];
    if (BytesToWide(codePage, className, wideClass, 256) < 0) return nullptr;
    if (BytesToWide(codePage, title, wideTitle, ReadLimit + 1) < 0) return nullptr;
    return FindWindowExW(nullptr, after, wideClass, wideTitle);
}
