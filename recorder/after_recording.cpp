#include "recorder/after_recording.h"

#include <string.h>

#include "platform/text.h"

OccurrenceFiles CurrentOccurrenceFiles;

void NoteOccurrenceFile(const char* name) {
    OccurrenceFiles* files = &CurrentOccurrenceFiles;
    if (!name[0]) return;
    // A start confirmed again into the same file (kept through a box) is
    // still one file.
    if (files->Count > 0 && strcmp(files->Names[files->Count - 1], name) == 0) return;
    if (files->Count >= OccurrenceFileMax) {
        ++files->Dropped;
        return;
    }
    CopyText(files->Names[files->Count], OutputNameSize, name);
    ++files->Count;
}

void HandOverOccurrenceFiles(const UiPort* ui) {
    if (ui->RecordingDone && CurrentOccurrenceFiles.Count > 0)
        ui->RecordingDone(ui->Context, &CurrentOccurrenceFiles);
    ForgetOccurrenceFiles();
}

void ForgetOccurrenceFiles(void) {
    CurrentOccurrenceFiles.Count = 0;
    CurrentOccurrenceFiles.Dropped = 0;
}

int AppendQuotedArgument(char16_t* line, size_t size, size_t* length, const char16_t* argument) {
    if (*length >= size) return 0;
    size_t at = *length;
    // One more character, with room left for the terminator.
    auto put = [&](char16_t c) {
        if (at + 1 >= size) return false;
        line[at++] = c;
        return true;
    };
    // What did not fit is taken back: the line ends where it did.
    auto refuse = [&] {
        line[*length] = 0;
        return 0;
    };
    if (!put(u'"')) return refuse();
    for (const char16_t* p = argument;; ++p) {
        size_t backslashes = 0;
        while (*p == u'\\') {
            ++backslashes;
            ++p;
        }
        // Before a quote, and before the closing one, each backslash is
        // doubled; elsewhere they stand for themselves.
        const size_t count = *p == u'"' || *p == 0 ? backslashes * 2 : backslashes;
        for (size_t i = 0; i < count; ++i)
            if (!put(u'\\')) return refuse();
        if (*p == 0) break;
        if (*p == u'"' && !put(u'\\')) return refuse();
        if (!put(*p)) return refuse();
    }
    if (!put(u'"')) return refuse();
    line[at] = 0;
    *length = at;
    return 1;
}

namespace {
int HasExtension(const char* path, const char* wanted) {
    const char* extension = PathExtension(path);
    return extension && EqualIgnoringAsciiCase(extension, wanted);
}
}  // namespace

int IsBatchProgram(const char* path) { return HasExtension(path, "bat") || HasExtension(path, "cmd"); }

int IsRunnableProgram(const char* path) { return HasExtension(path, "exe") || IsBatchProgram(path); }

int IsSafeForCmd(const char* path) {
    for (const unsigned char* p = (const unsigned char*)path; *p; ++p) {
        if (IsDBCSLeadByte(*p) && p[1]) {
            ++p;
            continue;
        }
        if (*p < 0x20 || *p == '%' || *p == '!' || *p == '^' || *p == '"') return 0;
    }
    return 1;
}

const char* AfterRecordingPathRuleProblem(const char* path) {
    if (!path[0]) return nullptr;
    // CreateProcess would take a relative path from the current folder.
    const int full = (path[0] == '\\' && path[1] == '\\') ||
                     (((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':' && path[2] == '\\');
    if (!full) return "プログラムはドライブ名から始まるフルパスで指定してください。";
    if (!IsRunnableProgram(path)) return "実行できるのは .exe, .bat, .cmd のファイルです。";
    if (IsBatchProgram(path) && !IsSafeForCmd(path))
        return "バッチファイルのパスに % ! ^ \" は使えません。\ncmd.exeがその部分を別の意味に読み替えるためです。";
    return nullptr;
}

const char* AfterRecordingPathProblem(const char* path) {
    if (!path[0]) return nullptr;
    if (const char* problem = AfterRecordingPathRuleProblem(path)) return problem;
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return "プログラムのファイルが見つかりません。";
    return nullptr;
}
