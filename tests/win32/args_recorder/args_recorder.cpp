// Writes to the file that ARGS_RECORDER_OUT names, in the ANSI code page:
// "arg:" and each argument after the program's name as CommandLineToArgvW
// reads them, "count:" and TARVOLIN_FILE_COUNT, "env:" and each
// TARVOLIN_FILE_n, "next:" and the one after the last. Written under
// another name and moved into place, so a reader never sees half of it.
// Exits with 7.
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

namespace {

std::string Ansi(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out((size_t)n, '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &out[0], n, nullptr, nullptr);
    out.resize((size_t)n - 1);
    return out;
}

std::string Variable(const wchar_t* name) {
    wchar_t value[4096];
    const DWORD n = GetEnvironmentVariableW(name, value, 4096);
    if (n == 0 || n >= 4096) return "(none)";
    return Ansi(value);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    std::string text;
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; args && i < count; ++i) text += "arg:" + Ansi(args[i]) + "\n";
    text += "count:" + Variable(L"TARVOLIN_FILE_COUNT") + "\n";
    const int files = atoi(Variable(L"TARVOLIN_FILE_COUNT").c_str());
    for (int i = 1; i <= files; ++i) text += "env:" + Variable((L"TARVOLIN_FILE_" + std::to_wstring(i)).c_str()) + "\n";
    // None past the count: nothing of the parent's own is passed on.
    text += "next:" + Variable((L"TARVOLIN_FILE_" + std::to_wstring(files + 1)).c_str()) + "\n";
    const std::string out = Variable(L"ARGS_RECORDER_OUT");
    const std::string partial = out + ".part";
    FILE* file = fopen(partial.c_str(), "wb");
    if (!file) return 1;
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
    MoveFileA(partial.c_str(), out.c_str());
    return 7;
}
