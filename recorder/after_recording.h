// The program the user has run after each recording: the files one
// occurrence wrote, handed to the UI once its outcome is written, and the
// rules for putting them on a command line that no file name can bend.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "recorder/output_naming.h"
#include "recorder/ports.h"

// An occurrence that restarts more often than this keeps its first files for
// the program and counts the rest. A hundred names of any length fit on one
// command line (32767 characters) with the program's path.
const int32_t OccurrenceFileMax = 100;

struct OccurrenceFiles {
    int32_t Count;
    int32_t Dropped;  // confirmed starts past OccurrenceFileMax
    char Names[OccurrenceFileMax][OutputNameSize];
};

// RecorderThread's list for the occurrence under way.
extern OccurrenceFiles CurrentOccurrenceFiles;

// A start was confirmed into name: its file has data, and the program gets it.
void NoteOccurrenceFile(const char* name);
// The occurrence's outcome is written: the list goes to the UI's
// RecordingDone (when there is one and the list is not empty) and is
// forgotten, so the next occurrence begins empty.
void HandOverOccurrenceFiles(const UiPort* ui);
void ForgetOccurrenceFiles(void);

// Appends argument to line (length characters so far, size in all) quoted
// so that CommandLineToArgvW and the C runtime's parser give it back as it
// is: inside quotes, backslashes before a quote (and before the closing
// quote) doubled, and each quote escaped. Non-zero when it fitted with a
// terminator; on 0 line and length are as they were.
int AppendQuotedArgument(char16_t* line, size_t size, size_t* length, const char16_t* argument);

// The program is a batch file (".bat" or ".cmd", any case), run through
// cmd.exe.
int IsBatchProgram(const char* path);
// A program is run only when it is ".exe", ".bat" or ".cmd".
int IsRunnableProgram(const char* path);
// cmd.exe reads its command line again for % and ! (expansions), ^ (the
// escape) and " (which would end the quoting): a path holding any of them
// (or a control character) could run something else, so it is not run
// through cmd. Code-page-932 aware: a trail byte is not taken for '^' or '|'.
int IsSafeForCmd(const char* path);

// Why path cannot be the program, as the dialog that sets it says so, or
// null when it can: "" (no program) always can. A full path to an existing
// .exe, .bat or .cmd file, and for a batch one that is safe for cmd.
const char* AfterRecordingPathProblem(const char* path);
// The same rules without looking at the disk: what no run can mend.
const char* AfterRecordingPathRuleProblem(const char* path);
