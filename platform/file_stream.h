// A buffered stdio stream over a path in the program's own (Windows) form.
#pragma once
#include <stdio.h>

FILE* OpenFileStream(const char* path, const char* mode);
