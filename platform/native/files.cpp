// Files with Windows handles, share modes and error codes over POSIX calls.
//
// Share modes work across processes through open-file-description locks on
// bytes far past any data: an open holds a shared lock on "has read/write/
// delete access" for what it asks for and on "denies read/write/delete" for
// what it does not share, then tests for opposing locks held by any other
// open. Two racing opens both see each other and both fail, never both pass.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/native_hooks.h"
#include "platform/win32.h"

namespace {

const DWORD kDeleteAccess = 0x00010000;  // DELETE
const DWORD kErrorTooManyOpenFiles = 4;
const DWORD kErrorNotSameDevice = 17;

struct OpenFile {
    int fd;
    DWORD access;
};

std::mutex filesGuard;
std::unordered_map<HANDLE, OpenFile*> openFiles;  // guarded by filesGuard
std::atomic<long long> fileSizeLimit{-1};

bool Lookup(HANDLE handle, OpenFile* file) {
    std::lock_guard<std::mutex> hold(filesGuard);
    auto found = openFiles.find(handle);
    if (found == openFiles.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    *file = *found->second;
    return true;
}

std::string ParentOf(const std::string& host) {
    size_t slash = host.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : host.substr(0, slash);
}

// A file shows as archived, as new files do on Windows (and under Wine).
DWORD Attributes(const struct stat& info) {
    DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (!(info.st_mode & 0222)) attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes;
}

// FILETIME ticks since 1601 of a Unix time.
FILETIME UnixFileTime(const struct timespec& time) {
    uint64_t ticks = ((uint64_t)time.tv_sec + 11644473600ull) * 10000000ull + (uint64_t)time.tv_nsec / 100;
    FILETIME result;
    result.dwLowDateTime = (DWORD)ticks;
    result.dwHighDateTime = (DWORD)(ticks >> 32);
    return result;
}

bool IsDirectory(const std::string& host) {
    struct stat info;
    return stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Windows tells a missing file from a missing folder on its way.
DWORD ErrorFromErrno(int error, const std::string& host) {
    switch (error) {
    case ENOENT:
        return IsDirectory(ParentOf(host)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EEXIST:
    case ENOTEMPTY:
        return ERROR_ALREADY_EXISTS;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
        return kErrorTooManyOpenFiles;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case EXDEV:
        return kErrorNotSameDevice;
    case EBUSY:
        return ERROR_SHARING_VIOLATION;
    default:
        return ERROR_ACCESS_DENIED;
    }
}

// ---- share modes ----

const off_t kShareBytes = 0x7FFFFFFFFFFFFF00;
enum ShareByte { kHasRead, kHasWrite, kHasDelete, kDeniesRead, kDeniesWrite, kDeniesDelete };
const DWORD kShareKinds[3] = {FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE};

struct flock ShareByteLock(int which, short type) {
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kShareBytes + which;
    lock.l_len = 1;
    return lock;
}

// 1: taken; 0: this file system keeps no locks (no sharing rules then).
int HoldShareByte(int fd, int which) {
    struct flock lock = ShareByteLock(which, F_RDLCK);
    while (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        if (errno != EINTR) return 0;
    }
    return 1;
}

bool OthersHold(int fd, int which) {
    struct flock lock = ShareByteLock(which, F_WRLCK);
    if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
    return lock.l_type != F_UNLCK;
}

// wants: bit i for access kind i (read, write, delete); shares: FILE_SHARE_*.
// The locks stay with fd until it is closed.
bool TakeShare(int fd, unsigned wants, DWORD shares) {
    if (!wants) return true;  // an open without data access shares with everyone
    for (int kind = 0; kind < 3; ++kind) {
        if ((wants >> kind) & 1)
            if (!HoldShareByte(fd, kHasRead + kind)) return true;
        if (!(shares & kShareKinds[kind]))
            if (!HoldShareByte(fd, kDeniesRead + kind)) return true;
    }
    for (int kind = 0; kind < 3; ++kind) {
        if (((wants >> kind) & 1) && OthersHold(fd, kDeniesRead + kind)) return false;
        if (!(shares & kShareKinds[kind]) && OthersHold(fd, kHasRead + kind)) return false;
    }
    return true;
}

unsigned WantedKinds(DWORD access) {
    return ((access & GENERIC_READ) ? 1u : 0u) | ((access & GENERIC_WRITE) ? 2u : 0u) |
           ((access & kDeleteAccess) ? 4u : 0u);
}

// For a rename or delete: an fd that holds delete access on host for as long
// as it stays open, or -1 when the file cannot be opened to tell (no sharing
// check then). Fails with a sharing violation when an open denies deletion.
bool OpenForDeletion(const std::string& host, int* fd) {
    *fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (*fd < 0) return true;
    if (TakeShare(*fd, 4, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)) return true;
    close(*fd);
    *fd = -1;
    SetLastError(ERROR_SHARING_VIOLATION);
    return false;
}

void CloseQuietly(int fd) {
    if (fd >= 0) close(fd);
}

// ---- opening ----

int OpenHost(const std::string& host, int flags, mode_t mode) {
    int fd;
    do {
        fd = open(host.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Opens by the creation rule; *existed tells whether the file was there.
int OpenByRule(const std::string& host, int flags, DWORD creation, mode_t mode, bool* existed) {
    *existed = true;
    switch (creation) {
    case CREATE_NEW:
        *existed = false;
        return OpenHost(host, flags | O_CREAT | O_EXCL, mode);
    case OPEN_EXISTING:
    case TRUNCATE_EXISTING:
        return OpenHost(host, flags, 0);
    default:  // OPEN_ALWAYS, CREATE_ALWAYS
        for (int attempt = 0; attempt < 100; ++attempt) {
            int fd = OpenHost(host, flags, 0);
            if (fd >= 0 || errno != ENOENT) {
                *existed = true;
                return fd;
            }
            fd = OpenHost(host, flags | O_CREAT | O_EXCL, mode);
            if (fd >= 0 || errno != EEXIST) {
                *existed = false;
                return fd;
            }
        }
        errno = EEXIST;
        return -1;
    }
}

bool WriteAll(int fd, const char* data, size_t length, size_t* done) {
    *done = 0;
    while (*done < length) {
        ssize_t n = write(fd, data + *done, length - *done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        *done += (size_t)n;
    }
    return true;
}

// A move across file systems copies the file, as MoveFileA does between volumes.
bool CopyAcross(const std::string& from, const std::string& to) {
    struct stat info;
    if (stat(from.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        SetLastError(kErrorNotSameDevice);
        return false;
    }
    int in = OpenHost(from, O_RDONLY, 0);
    if (in < 0) {
        SetLastError(ErrorFromErrno(errno, from));
        return false;
    }
    int out = OpenHost(to, O_WRONLY | O_CREAT | O_EXCL, info.st_mode & 07777);
    if (out < 0) {
        SetLastError(ErrorFromErrno(errno, to));
        close(in);
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        size_t done;
        if (!WriteAll(out, buffer, (size_t)n, &done)) {
            ok = false;
            break;
        }
    }
    int error = errno;
    if (ok && fsync(out) != 0) {
        error = errno;
        ok = false;
    }
    close(in);
    if (close(out) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        unlink(to.c_str());
        SetLastError(ErrorFromErrno(error, to));
        return false;
    }
    unlink(from.c_str());
    return true;
}

// Why a path that names no host file does not open.
DWORD TargetError(const NativeTarget& target) {
    switch (target.What) {
    case NativeTarget::Console: return ERROR_INVALID_HANDLE;
    case NativeTarget::NoDevice: return ERROR_FILE_NOT_FOUND;
    case NativeTarget::Folder: return ERROR_ACCESS_DENIED;
    default: return ERROR_PATH_NOT_FOUND;
    }
}

}  // namespace

void SetNativeFileSizeLimit(long long limit) { fileSizeLimit.store(limit); }

long NativeOpenFileCount(void) {
    std::lock_guard<std::mutex> hold(filesGuard);
    return (long)openFiles.size();
}

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD shareMode, void* security, DWORD creation,
                   DWORD attributes, HANDLE templateFile) {
    (void)security;
    (void)templateFile;
    NativeTarget target = ResolveNativePath(path);
    if (target.What != NativeTarget::File && target.What != NativeTarget::NullDevice) {
        SetLastError(TargetError(target));
        return INVALID_HANDLE_VALUE;
    }
    const std::string& host = target.Host;
    if (creation < CREATE_NEW || creation > TRUNCATE_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // Reading is always asked of the host, since share locks need it; what
    // the handle may do is checked against access on every call.
    mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    bool existed = false;
    int fd = OpenByRule(host, (access & GENERIC_WRITE) ? O_RDWR : O_RDONLY, creation, mode, &existed);
    if (fd < 0 && errno == EACCES && !(access & GENERIC_READ) && (access & GENERIC_WRITE))
        fd = OpenByRule(host, O_WRONLY, creation, mode, &existed);
    if (fd < 0) {
        DWORD error = ErrorFromErrno(errno, host);
        if (error == ERROR_ALREADY_EXISTS) error = ERROR_FILE_EXISTS;
        if (errno == EISDIR) error = ERROR_ACCESS_DENIED;
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    if (!TakeShare(fd, WantedKinds(access), shareMode)) {
        close(fd);
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    // Truncated only now, so that a file in use by another opener is left whole.
    if ((creation == CREATE_ALWAYS && existed) || creation == TRUNCATE_EXISTING) {
        if (ftruncate(fd, 0) != 0) {
            SetLastError(ErrorFromErrno(errno, host));
            close(fd);
            return INVALID_HANDLE_VALUE;
        }
    }
    OpenFile* file = new OpenFile{fd, access};
    {
        std::lock_guard<std::mutex> hold(filesGuard);
        openFiles[(HANDLE)file] = file;
    }
    bool reused = existed && (creation == CREATE_ALWAYS || creation == OPEN_ALWAYS);
    SetLastError(reused ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return (HANDLE)file;
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD toRead, LPDWORD read, void* overlapped) {
    (void)overlapped;
    if (read) *read = 0;
    OpenFile file;
    if (!Lookup(handle, &file)) return FALSE;
    if (!(file.access & GENERIC_READ)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DWORD done = 0;
    while (done < toRead) {
        ssize_t n = ::read(file.fd, (char*)buffer + done, toRead - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (read) *read = done;
            SetLastError(ErrorFromErrno(errno, std::string()));
            return FALSE;
        }
        if (n == 0) break;  // end of file: success with what was there
        done += (DWORD)n;
    }
    if (read) *read = done;
    return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD toWrite, LPDWORD written, void* overlapped) {
    (void)overlapped;
    if (written) *written = 0;
    OpenFile file;
    if (!Lookup(handle, &file)) return FALSE;
    if (!(file.access & GENERIC_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    size_t length = toWrite;
    bool full = false;
    long long limit = fileSizeLimit.load();
    if (limit >= 0 && toWrite > 0) {
        long long at = lseek(file.fd, 0, SEEK_CUR);
        struct stat info;
        long long size = fstat(file.fd, &info) == 0 ? (long long)info.st_size : 0;
        long long ceiling = size > limit ? size : limit;
        if (at >= 0 && at + (long long)toWrite > ceiling) {
            length = at < ceiling ? (size_t)(ceiling - at) : 0;
            full = true;
        }
    }
    size_t done = 0;
    bool ok = WriteAll(file.fd, (const char*)buffer, length, &done);
    if (written) *written = (DWORD)done;
    if (!ok) {
        SetLastError(ErrorFromErrno(errno, std::string()));
        return FALSE;
    }
    if (full) {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, PLONG distanceHigh, DWORD method) {
    OpenFile file;
    if (!Lookup(handle, &file)) return INVALID_SET_FILE_POINTER;
    long long move = distanceHigh ? (long long)(((uint64_t)(uint32_t)*distanceHigh << 32) | (uint32_t)distance)
                                  : (long long)distance;
    long long base;
    struct stat info;
    switch (method) {
    case FILE_BEGIN:
        base = 0;
        break;
    case FILE_CURRENT:
        base = lseek(file.fd, 0, SEEK_CUR);
        break;
    case FILE_END:
        base = fstat(file.fd, &info) == 0 ? (long long)info.st_size : -1;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (base < 0) {
        SetLastError(ErrorFromErrno(errno, std::string()));
        return INVALID_SET_FILE_POINTER;
    }
    long long target = base + move;
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    if (!distanceHigh && target > 0xFFFFFFFFLL) {
        // The position could not be reported in 32 bits.
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (lseek(file.fd, (off_t)target, SEEK_SET) < 0) {
        SetLastError(ErrorFromErrno(errno, std::string()));
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh) *distanceHigh = (LONG)(target >> 32);
    // A low part of all ones is a valid position only if the error says so.
    if ((DWORD)target == INVALID_SET_FILE_POINTER) SetLastError(ERROR_SUCCESS);
    return (DWORD)target;
}

BOOL SetEndOfFile(HANDLE handle) {
    OpenFile file;
    if (!Lookup(handle, &file)) return FALSE;
    if (!(file.access & GENERIC_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    off_t at = lseek(file.fd, 0, SEEK_CUR);
    struct stat info;
    if (at < 0 || fstat(file.fd, &info) != 0) {
        SetLastError(ErrorFromErrno(errno, std::string()));
        return FALSE;
    }
    if (at <= info.st_size) {
        if (at < info.st_size && ftruncate(file.fd, at) != 0) {
            SetLastError(ErrorFromErrno(errno, std::string()));
            return FALSE;
        }
        return TRUE;
    }
    long long limit = fileSizeLimit.load();
    if (limit >= 0 && at > limit) {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    // Windows reserves the space of an extended file, so a full disk fails
    // here rather than at some later write.
    int error = posix_fallocate(file.fd, info.st_size, at - info.st_size);
    if (error == EOPNOTSUPP || error == EINVAL || error == ENODEV)
        error = ftruncate(file.fd, at) == 0 ? 0 : errno;
    if (error) {
        SetLastError(ErrorFromErrno(error, std::string()));
        return FALSE;
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle) {
    OpenFile file;
    if (!Lookup(handle, &file)) return FALSE;
    if (!(file.access & GENERIC_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (fsync(file.fd) != 0 && errno != EINVAL && errno != EROFS) {
        SetLastError(ErrorFromErrno(errno, std::string()));
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileSize(HANDLE handle, LPDWORD sizeHigh) {
    OpenFile file;
    if (!Lookup(handle, &file)) return INVALID_FILE_SIZE;
    struct stat info;
    if (fstat(file.fd, &info) != 0) {
        SetLastError(ErrorFromErrno(errno, std::string()));
        return INVALID_FILE_SIZE;
    }
    uint64_t size = (uint64_t)info.st_size;
    if (sizeHigh) *sizeHigh = (DWORD)(size >> 32);
    if ((DWORD)size == INVALID_FILE_SIZE) SetLastError(ERROR_SUCCESS);
    return (DWORD)size;
}

DWORD GetFileType(HANDLE handle) {
    OpenFile file;
    if (!Lookup(handle, &file)) return FILE_TYPE_UNKNOWN;
    struct stat info;
    if (fstat(file.fd, &info) != 0) {
        SetLastError(ErrorFromErrno(errno, std::string()));
        return FILE_TYPE_UNKNOWN;
    }
    SetLastError(ERROR_SUCCESS);
    // A block device reads and writes like a file on a disk, as under Wine.
    if (S_ISREG(info.st_mode) || S_ISBLK(info.st_mode)) return FILE_TYPE_DISK;
    if (S_ISCHR(info.st_mode)) return FILE_TYPE_CHAR;
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return FILE_TYPE_PIPE;
    return FILE_TYPE_UNKNOWN;
}

BOOL GetFileInformationByHandle(HANDLE handle, BY_HANDLE_FILE_INFORMATION* information) {
    OpenFile file;
    if (!Lookup(handle, &file)) return FALSE;
    struct stat info;
    if (fstat(file.fd, &info) != 0) {
        SetLastError(ErrorFromErrno(errno, std::string()));
        return FALSE;
    }
    // Only files and folders have it; devices, pipes and sockets do not.
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    memset(information, 0, sizeof *information);
    information->dwFileAttributes = Attributes(info);
    information->ftCreationTime = UnixFileTime(info.st_ctim);
    information->ftLastAccessTime = UnixFileTime(info.st_atim);
    information->ftLastWriteTime = UnixFileTime(info.st_mtim);
    information->dwVolumeSerialNumber = (DWORD)info.st_dev;
    information->nFileSizeHigh = (DWORD)((uint64_t)info.st_size >> 32);
    information->nFileSizeLow = (DWORD)info.st_size;
    information->nNumberOfLinks = (DWORD)info.st_nlink;
    information->nFileIndexHigh = (DWORD)((uint64_t)info.st_ino >> 32);
    information->nFileIndexLow = (DWORD)info.st_ino;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    // INVALID_HANDLE_VALUE is also the current process's own handle, which
    // closes as a no-op.
    if (handle == INVALID_HANDLE_VALUE) return TRUE;
    OpenFile* file;
    {
        std::lock_guard<std::mutex> hold(filesGuard);
        auto found = openFiles.find(handle);
        if (found == openFiles.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        file = found->second;
        openFiles.erase(found);
    }
    close(file->fd);  // also drops its share locks
    delete file;
    return TRUE;
}

BOOL MoveFileA(LPCSTR from, LPCSTR to) {
    std::string source = NativePath(from), target = NativePath(to);
    if (source.empty() || target.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    struct stat info;
    if (lstat(source.c_str(), &info) != 0) {
        SetLastError(ErrorFromErrno(errno, source));
        return FALSE;
    }
    struct stat there;
    if (stat(source.c_str(), &info) == 0 && stat(target.c_str(), &there) == 0 && info.st_dev == there.st_dev &&
        info.st_ino == there.st_ino)
        return TRUE;  // a move onto itself changes nothing
    int guard = -1;
    if (!S_ISDIR(info.st_mode) && !OpenForDeletion(source, &guard)) return FALSE;
    // Never replaces the target, not even one that appears meanwhile.
    int result = renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // No such rename on this file system: a link cannot replace either.
        if (S_ISDIR(info.st_mode)) {
            if (lstat(target.c_str(), &there) == 0) {
                errno = EEXIST;
            } else {
                result = rename(source.c_str(), target.c_str());
            }
        } else if ((result = link(source.c_str(), target.c_str())) == 0) {
            unlink(source.c_str());
        }
    }
    int error = errno;
    if (result != 0 && error == EXDEV) {
        bool copied = CopyAcross(source, target);
        CloseQuietly(guard);
        return copied;
    }
    CloseQuietly(guard);
    if (result != 0) {
        SetLastError(ErrorFromErrno(error, target));
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFileA(LPCSTR path) {
    std::string host = NativePath(path);
    if (host.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    struct stat info;
    if (lstat(host.c_str(), &info) != 0) {
        SetLastError(ErrorFromErrno(errno, host));
        return FALSE;
    }
    // Folders, and files that show as read-only, are not deleted.
    if (S_ISDIR(info.st_mode) || (S_ISREG(info.st_mode) && !(info.st_mode & 0222))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    int guard = -1;
    if (!OpenForDeletion(host, &guard)) return FALSE;
    int result = unlink(host.c_str());
    int error = errno;
    CloseQuietly(guard);
    if (result != 0) {
        SetLastError(ErrorFromErrno(error, host));
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR path) {
    NativeTarget target = ResolveNativePath(path);
    // Wine shows a DOS device name (NUL, COM1, CON, ...) as a file.
    if (target.DosName) return FILE_ATTRIBUTE_ARCHIVE;
    if (target.What != NativeTarget::File) {
        SetLastError(TargetError(target));
        return INVALID_FILE_ATTRIBUTES;
    }
    const std::string& host = target.Host;
    struct stat info;
    if (stat(host.c_str(), &info) != 0) {
        SetLastError(ErrorFromErrno(errno, host));
        return INVALID_FILE_ATTRIBUTES;
    }
    // Devices, pipes and sockets of the host have none, as under Wine.
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    return Attributes(info);
}
