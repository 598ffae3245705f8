// Movable global blocks: lock counts, reallocation, freeing.
#include <gtest/gtest.h>

#include <string.h>

#include <thread>
#include <vector>

#include "platform/win32.h"

namespace {

// Exercises movable global memory blocks through their handles: locking, resizing, freeing, use
// from several threads and running out of space. Fill writes a pattern and HoldsFill compares it
// later, each with one lock and one unlock, so neither changes the lock count a test has built up.
// An address from GlobalLock is good only while the block stays locked and is not reallocated, so
// the tests lock again after a resize.
void Fill(HGLOBAL block, size_t bytes) {
    unsigned char* p = (unsigned char*)GlobalLock(block);
    ASSERT_NE(nullptr, p);
    // Steps of 7 modulo 256 give 3, 10, 17 and so on, and no value repeats within 256 bytes, so
    // shifted or cleared content is noticed.
    for (size_t i = 0; i < bytes; ++i) p[i] = (unsigned char)(i * 7 + 3);
    GlobalUnlock(block);
}

// Compares only the first bytes it is asked for, which lets a grown block be checked for its old
// content.
bool HoldsFill(HGLOBAL block, size_t bytes) {
    unsigned char* p = (unsigned char*)GlobalLock(block);
    if (!p) return false;
    bool same = true;
    for (size_t i = 0; i < bytes && same; ++i) same = p[i] == (unsigned char)(i * 7 + 3);
    GlobalUnlock(block);
    return same;
}

TEST(PlatformGlobalMemory, LockCountNestsAndUnlockTellsWhenItReachesZero) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 28000);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(28000u, GlobalSize(block));
    EXPECT_EQ(0u, GlobalFlags(block) & GMEM_LOCKCOUNT);

    void* first = GlobalLock(block);
    void* second = GlobalLock(block);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(2u, GlobalFlags(block) & GMEM_LOCKCOUNT);

    EXPECT_TRUE(GlobalUnlock(block));  // still locked once
    EXPECT_EQ(1u, GlobalFlags(block) & GMEM_LOCKCOUNT);
    // FALSE means either that the count reached zero or that the call failed, and only the last
    // error tells which. The marker proves that the call sets it to ERROR_SUCCESS.
    SetLastError(12345);
    EXPECT_FALSE(GlobalUnlock(block));  // now unlocked: no error
    EXPECT_EQ((DWORD)ERROR_SUCCESS, GetLastError());
    EXPECT_EQ(0u, GlobalFlags(block) & GMEM_LOCKCOUNT);

    // One unlock too many must leave the count at 0 and not wrap it round.
    EXPECT_FALSE(GlobalUnlock(block));  // was not locked at all
    EXPECT_EQ((DWORD)ERROR_NOT_LOCKED, GetLastError());
    EXPECT_EQ(0u, GlobalFlags(block) & GMEM_LOCKCOUNT);
    EXPECT_EQ(nullptr, GlobalFree(block));
}

TEST(PlatformGlobalMemory, ReallocationKeepsTheContent) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 28000);
    ASSERT_NE(nullptr, block);
    Fill(block, 28000);
    HGLOBAL grown = GlobalReAlloc(block, 56000, GMEM_MOVEABLE);
    ASSERT_NE(nullptr, grown);
    EXPECT_EQ(56000u, GlobalSize(grown));
    EXPECT_TRUE(HoldsFill(grown, 28000));

    // A locked block may move when allowed; its pin and content go with it.
    ASSERT_NE(nullptr, GlobalLock(grown));
    HGLOBAL moved = GlobalReAlloc(grown, 2u << 20, GMEM_MOVEABLE);
    ASSERT_NE(nullptr, moved);
    EXPECT_EQ(1u, GlobalFlags(moved) & GMEM_LOCKCOUNT);
    EXPECT_TRUE(HoldsFill(moved, 28000));
    // Without leave to move, a locked block is not resized.
    EXPECT_EQ(nullptr, GlobalReAlloc(moved, 4u << 20, 0));
    // The refused call leaves the block valid at its former size.
    EXPECT_EQ((SIZE_T)(2u << 20), GlobalSize(moved));
    // Releases the lock taken before the move.
    EXPECT_FALSE(GlobalUnlock(moved));
    EXPECT_EQ(nullptr, GlobalFree(moved));
}

TEST(PlatformGlobalMemory, ZeroInitClearsNewBytesOnly) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 100);
    ASSERT_NE(nullptr, block);
    unsigned char* p = (unsigned char*)GlobalLock(block);
    ASSERT_NE(nullptr, p);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(0, p[i]) << i;
    // Nonzero old bytes separate the two halves of the rule: byte 99 must stay 0xAA, while bytes
    // 100 to 299 must be zero.
    memset(p, 0xAA, 100);
    GlobalUnlock(block);
    block = GlobalReAlloc(block, 300, GMEM_MOVEABLE | GMEM_ZEROINIT);
    ASSERT_NE(nullptr, block);
    p = (unsigned char*)GlobalLock(block);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0xAA, p[99]);
    for (int i = 100; i < 300; ++i) ASSERT_EQ(0, p[i]) << i;
    GlobalUnlock(block);
    GlobalFree(block);
}

TEST(PlatformGlobalMemory, FreeReleasesEvenALockedBlockAndOnlyOnce) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 64);
    ASSERT_NE(nullptr, block);
    ASSERT_NE(nullptr, GlobalLock(block));
    EXPECT_EQ(nullptr, GlobalFree(block));
    SetLastError(0);
    // GlobalFree returns NULL on success and the handle itself on failure.
    EXPECT_EQ(block, GlobalFree(block));
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());
    EXPECT_EQ(nullptr, GlobalLock(block));
    EXPECT_EQ((UINT)GMEM_INVALID_HANDLE, GlobalFlags(block));
}

TEST(PlatformGlobalMemory, PinsFromTwoThreadsAreCountedExactly) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 28000);
    ASSERT_NE(nullptr, block);
    // While this lock is held the block cannot move, so every thread must get this same address.
    void* address = GlobalLock(block);  // held throughout
    ASSERT_NE(nullptr, address);
    std::vector<std::thread> threads;
    // Each thread writes only its own element, and the elements are read after the joins, so no
    // lock is needed.
    std::vector<int> wrongAddress(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
                void* p = GlobalLock(block);
                void* q = GlobalLock(block);
                if (p != address || q != address) ++wrongAddress[t];
                GlobalUnlock(block);
                GlobalUnlock(block);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(0, wrongAddress[t]);
    // The 4 * 20000 * 2 = 160000 locks are matched by as many unlocks, leaving just the outer one;
    // a lost update would show here.
    EXPECT_EQ(1u, GlobalFlags(block) & GMEM_LOCKCOUNT);
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ((DWORD)ERROR_SUCCESS, GetLastError());
    GlobalFree(block);
}

TEST(PlatformGlobalMemory, ProbeOfDoublingBlocksEndsCleanly) {
    // As the table does when memory runs short: discardable blocks of 1 MiB,
    // 2 MiB, ... 2 GiB, each freed at once, until the first refusal.
    unsigned granted = 0;
    // The 12 sizes run from 2^20 to 2^31. The 64-bit counter can go on to 2^32 and end the loop,
    // where a 32-bit one would wrap to 0.
    for (uint64_t bytes = 1u << 20; bytes <= (2ull << 30); bytes *= 2) {
        if (bytes > (SIZE_T)-1) break;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, (SIZE_T)bytes);
        if (!block) break;
        ++granted;
        EXPECT_EQ(nullptr, GlobalFree(block));
    }
    EXPECT_GE(granted, 1u);
    // A 32-bit program never gets 2 GiB in one block.
    EXPECT_LT(granted, 12u);
}

}  // namespace
