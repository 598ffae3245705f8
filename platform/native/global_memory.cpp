// Global* blocks: a handle names a block whose address may change on
// reallocation and which carries a real lock count. One mutex guards every
// block, so pins from two threads count correctly.
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "platform/native_hooks.h"
#include "platform/win32.h"

namespace {

// Large blocks are mapped rather than taken from the heap: a failed mapping is
// a clean null (the heap under AddressSanitizer would abort the process
// instead), and mapped pages are not touched until used, as a memory probe of
// ever larger blocks needs.
const SIZE_T kMappedFrom = 1u << 20;
// The program is 32-bit: no block of 2 GiB or more fits its address space.
const SIZE_T kLargestBlock = 0x7FFFFFFF;

struct Block {
    void* data;       // null while discarded (size 0)
    SIZE_T size;      // as asked for
    SIZE_T capacity;  // as allocated; a shrink keeps the storage
    bool mapped;
    UINT flags;       // GMEM_MOVEABLE, GMEM_DISCARDABLE as allocated
    unsigned locks;   // stays 0 for a fixed block, as on Windows
};

// A movable block's handle is its Block; a fixed block's handle is its address.
std::mutex blocksGuard;
std::unordered_map<void*, Block*> liveBlocks;  // guarded by blocksGuard
std::atomic<long long> memoryLimit{-1};

bool SizeAllowed(SIZE_T bytes) {
    long long limit = memoryLimit.load();
    return bytes <= kLargestBlock && (limit < 0 || (unsigned long long)bytes <= (unsigned long long)limit);
}

SIZE_T MappedLength(SIZE_T bytes) {
    SIZE_T page = 4096;
    return (bytes + page - 1) / page * page;
}

// Fresh storage of bytes (> 0); zeroed only on request, never touched otherwise.
void* NewStorage(SIZE_T bytes, bool zero, bool* mapped) {
    if (bytes >= kMappedFrom) {
        // Anonymous mappings come zeroed.
        void* p = mmap(NULL, MappedLength(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *mapped = true;
        return p == MAP_FAILED ? NULL : p;
    }
    *mapped = false;
    return zero ? calloc(1, bytes) : malloc(bytes);
}

void FreeStorage(void* data, SIZE_T size, bool mapped) {
    if (!data) return;
    if (mapped)
        munmap(data, MappedLength(size));
    else
        free(data);
}

Block* Find(HGLOBAL handle) {
    auto found = liveBlocks.find(handle);
    return found == liveBlocks.end() ? NULL : found->second;
}

bool Movable(const Block* block) { return (block->flags & GMEM_MOVEABLE) != 0; }
HGLOBAL HandleOf(Block* block) { return Movable(block) ? (HGLOBAL)block : block->data; }

}  // namespace

void SetNativeGlobalMemoryLimit(long long limit) { memoryLimit.store(limit); }

long NativeGlobalBlockCount(void) {
    std::lock_guard<std::mutex> hold(blocksGuard);
    return (long)liveBlocks.size();
}

long NativeGlobalLockCount(void) {
    std::lock_guard<std::mutex> hold(blocksGuard);
    long locks = 0;
    for (auto& entry : liveBlocks) locks += (long)entry.second->locks;
    return locks;
}

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    if (!SizeAllowed(bytes)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return NULL;
    }
    Block* block = new Block{NULL, 0, 0, false, flags & (GMEM_MOVEABLE | GMEM_DISCARDABLE), 0};
    // A movable block of no bytes starts out discarded; a fixed one is still an address.
    SIZE_T storage = bytes > 0 || Movable(block) ? bytes : 1;
    if (storage > 0) {
        block->data = NewStorage(storage, (flags & GMEM_ZEROINIT) != 0, &block->mapped);
        if (!block->data) {
            delete block;
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return NULL;
        }
        block->size = bytes;
        block->capacity = storage;
    }
    std::lock_guard<std::mutex> hold(blocksGuard);
    HGLOBAL handle = HandleOf(block);
    liveBlocks[handle] = block;
    return handle;
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T bytes, UINT flags) {
    std::lock_guard<std::mutex> hold(blocksGuard);
    Block* block = Find(handle);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return NULL;
    }
    if (bytes == 0 && Movable(block) && block->locks == 0) {
        // A movable block reallocated to nothing is discarded; the handle stays.
        FreeStorage(block->data, block->capacity, block->mapped);
        block->data = NULL;
        block->size = block->capacity = 0;
        block->mapped = false;
        return handle;
    }
    if (!SizeAllowed(bytes)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return NULL;
    }
    // A locked block stays where it is unless the caller lets it move (even
    // a shrink is refused then, as Wine does).
    if (Movable(block) && block->locks > 0 && !(flags & GMEM_MOVEABLE)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return NULL;
    }
    if (bytes > 0 && bytes <= block->capacity) {
        if ((flags & GMEM_ZEROINIT) && bytes > block->size)
            memset((char*)block->data + block->size, 0, bytes - block->size);
        block->size = bytes;
        return handle;
    }
    // Growing means moving: a fixed block's address is its handle, which
    // changes only when the caller allows it.
    if (!Movable(block) && !(flags & GMEM_MOVEABLE)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return NULL;
    }
    SIZE_T storage = bytes > 0 ? bytes : 1;
    bool mapped = false;
    void* data = NewStorage(storage, false, &mapped);
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return NULL;
    }
    SIZE_T keep = block->size < bytes ? block->size : bytes;
    if (keep) memcpy(data, block->data, keep);
    // Fresh mappings are zero already.
    if ((flags & GMEM_ZEROINIT) && !mapped && bytes > keep) memset((char*)data + keep, 0, bytes - keep);
    FreeStorage(block->data, block->capacity, block->mapped);
    liveBlocks.erase(handle);
    block->data = data;
    block->size = bytes;
    block->capacity = storage;
    block->mapped = mapped;
    HGLOBAL moved = HandleOf(block);
    liveBlocks[moved] = block;
    return moved;
}

LPVOID GlobalLock(HGLOBAL handle) {
    std::lock_guard<std::mutex> hold(blocksGuard);
    Block* block = Find(handle);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return NULL;
    }
    if (!block->data) {
        SetLastError(ERROR_DISCARDED);
        return NULL;
    }
    if (Movable(block) && block->locks < GMEM_LOCKCOUNT) ++block->locks;
    return block->data;
}

BOOL GlobalUnlock(HGLOBAL handle) {
    std::lock_guard<std::mutex> hold(blocksGuard);
    Block* block = Find(handle);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!Movable(block)) return TRUE;  // a fixed block never counts locks
    if (block->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--block->locks > 0) return TRUE;
    // Tells "now unlocked" apart from a failure.
    SetLastError(ERROR_SUCCESS);
    return FALSE;
}

UINT GlobalFlags(HGLOBAL handle) {
    std::lock_guard<std::mutex> hold(blocksGuard);
    Block* block = Find(handle);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return GMEM_INVALID_HANDLE;
    }
    UINT flags = block->locks & GMEM_LOCKCOUNT;
    if (block->flags & GMEM_DISCARDABLE) flags |= GMEM_DISCARDABLE;
    if (!block->data) flags |= GMEM_DISCARDED;
    return flags;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    Block* block;
    {
        std::lock_guard<std::mutex> hold(blocksGuard);
        block = Find(handle);
        if (!block) {
            SetLastError(ERROR_INVALID_HANDLE);
            return handle;
        }
        liveBlocks.erase(handle);
    }
    FreeStorage(block->data, block->capacity, block->mapped);
    delete block;
    return NULL;
}

SIZE_T GlobalSize(HGLOBAL handle) {
    std::lock_guard<std::mutex> hold(blocksGuard);
    Block* block = Find(handle);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return block->size;
}
