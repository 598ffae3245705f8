// The floor the portable core stands on. On Windows this is <windows.h>;
// elsewhere it declares our own stand-ins with the same names, types and
// meaning as the few Win32 calls the core uses (implemented in native/).
#pragma once

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#else  // native stand-ins

#include <stddef.h>
#include <stdint.h>

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
// Exactly 32 bits, where a Unix unsigned long may have 64: the casts that split FILETIME ticks and
// wrap the tick count rely on the truncation.
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef unsigned int UINT;
typedef char CHAR;
typedef size_t SIZE_T;
typedef void* HANDLE;
typedef void* HGLOBAL;
typedef void* HMODULE;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef DWORD* LPDWORD;
typedef LONG* PLONG;
typedef intptr_t LPARAM;
typedef uintptr_t WPARAM;
typedef intptr_t LRESULT;
// Window handles are opaque to the core; natively only simulated windows have them.
typedef struct HWND__* HWND;

#define TRUE 1
#define FALSE 0
#define WINAPI
#define CALLBACK
#define MAX_PATH 260

// One 64-bit count in two halves, value = high << 32 | low. The low half alone wraps after about
// 429 seconds of 100 ns ticks, so compare and subtract only the joined value.
typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME;

typedef struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    // 0 is Sunday. SystemTimeToFileTime ignores this field, so a wrong weekday does not make it
    // fail.
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME;

// Time
BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft);
// Fails with ERROR_INVALID_PARAMETER when the top bit of the ticks is set, and leaves st
// unwritten.
BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st);
void GetLocalTime(SYSTEMTIME* st);

// Movable global memory
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_DISCARDABLE 0x0100
// Masks the lock count out of a GlobalFlags result; the bits above it carry flags such as
// GMEM_DISCARDED.
#define GMEM_LOCKCOUNT 0x00FF
#define GMEM_DISCARDED 0x4000
#define GMEM_INVALID_HANDLE 0x8000
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// On null the old block still exists and is still owned by the caller, so keep its handle until
// the result is checked.
HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
LPVOID GlobalLock(HGLOBAL block);
// FALSE also comes back when the last lock is released; only GetLastError tells that from a
// failure.
BOOL GlobalUnlock(HGLOBAL block);
UINT GlobalFlags(HGLOBAL block);
// Returns null on success and the handle itself on failure.
HGLOBAL GlobalFree(HGLOBAL block);
SIZE_T GlobalSize(HGLOBAL block);

// Private profile (INI) files
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultText,
                               LPSTR buffer, DWORD size, LPCSTR file);
// A null value deletes the key, and a null key deletes the whole section.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);

// Files
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_DEVICE 0x00000040
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
// Also a possible low half of a real position, so with distanceHigh given only GetLastError
// settles whether the call failed.
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)-1)
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define ERROR_SUCCESS 0
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_SHARING_VIOLATION 32
#define ERROR_HANDLE_DISK_FULL 39
#define ERROR_FILE_EXISTS 80
#define ERROR_INVALID_PARAMETER 87
#define ERROR_DISK_FULL 112
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_NEGATIVE_SEEK 131
#define ERROR_DISCARDED 157
#define ERROR_NOT_LOCKED 158
#define ERROR_ALREADY_EXISTS 183
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD shareMode, void* security,
                   DWORD creation, DWORD attributes, HANDLE templateFile);
// At the end of a disk file this succeeds with 0 bytes read, so a loop must test the count as well
// as the result.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, void* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, void* overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method);
// Cuts or extends the file at the current file pointer, so SetFilePointer comes first.
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
#define FILE_TYPE_UNKNOWN 0x0000
#define FILE_TYPE_DISK 0x0001
#define FILE_TYPE_CHAR 0x0002
#define FILE_TYPE_PIPE 0x0003
DWORD GetFileType(HANDLE file);
typedef struct _BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
} BY_HANDLE_FILE_INFORMATION;
BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information);
BOOL CloseHandle(HANDLE handle);
BOOL MoveFileA(LPCSTR from, LPCSTR to);
BOOL DeleteFileA(LPCSTR path);
DWORD GetFileAttributesA(LPCSTR path);
// The value is kept per thread. Read it right after the failing call, before another call replaces
// it.
DWORD GetLastError(void);
void SetLastError(DWORD error);

// Process and system
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
// The result has two meanings. For "Z:\tmp", size 7 copies the text and returns 6, its length;
// size 6 leaves the buffer alone and returns 7, the size needed. A result not below size means
// nothing was copied.
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);
// 0 only yields the processor, and 0xFFFFFFFF never returns.
void Sleep(DWORD milliseconds);
// Wraps to 0 after 2^32 ms, about 49.7 days; unsigned subtraction of two readings stays right
// across one wrap.
DWORD GetTickCount(void);

// Code page 932 (the only code page this program runs in)
BOOL IsDBCSLeadByte(BYTE byte);
LPSTR CharLowerA(LPSTR text);
LPSTR CharNextA(LPCSTR text);

#endif  // _WIN32
