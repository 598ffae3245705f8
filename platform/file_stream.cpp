/*
 * Opens stdio streams, passing the path through NativePath first on hosts other than Windows.
 */
#include "platform/file_stream.h"

#ifndef _WIN32
#include <string>
#include "platform/native_hooks.h"
#endif

FILE* OpenFileStream(const char* path, const char* mode) {
#ifdef _WIN32
    return fopen(path, mode);
#else
    return fopen(NativePath(path).c_str(), mode);
#endif
}
