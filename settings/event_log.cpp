#include "settings/event_log.h"

#include <mutex>

#include "platform/file_stream.h"
#include "settings/options.h"
#include "settings/settings_store.h"

FILE* LogStream = nullptr;

namespace {
const char LogFileName[] = "Tarvolin.log";
const size_t LogPathSize = 292;
// RecorderThread writes nearly every line, but the UI thread writes a few of
// its own (start-up, a refused session end, a resume from sleep, the power
// plan's wake timers) while the thread runs: the open and the line are one
// step, so the file is opened once and lines never mix.
std::mutex LogGuard;
}  // namespace

void WriteLogLine(const SYSTEMTIME* time, const char* text) {
    if (!LogEnabled.load()) return;
    std::lock_guard<std::mutex> guard(LogGuard);
    if (!LogStream) {
        char path[LogPathSize];
        int n = snprintf(path, sizeof path, "%s%s", ProgramFolder(), LogFileName);
        if (n <= 0 || (size_t)n >= sizeof path) return;  // a cut path would name another file
        LogStream = OpenFileStream(path, "ab");
        if (!LogStream) return;
    }
    // Written straight to the stream, so no text is ever cut.
    fprintf(LogStream, "[%04hu-%02hu-%02hu %02hu:%02hu:%02hu] %s\r\n", time->wYear, time->wMonth, time->wDay,
            time->wHour, time->wMinute, time->wSecond, text ? text : "");
    fflush(LogStream);
}

void CloseLog() {
    std::lock_guard<std::mutex> guard(LogGuard);
    if (!LogStream) return;
    fclose(LogStream);
    LogStream = nullptr;
}
