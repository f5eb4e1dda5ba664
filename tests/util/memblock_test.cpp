// Memory blocks as a host sees them: sizes at the limit, headers, lock
// counts and what a failed call leaves behind.
#include <cstring>

#include <windows.h>

#include <gtest/gtest.h>

#include "qelvm32.h"
#include "reliability/hooked.h"
#include "support/platform.h"

namespace {

using qelvm::test::blockSizeIs;

// Works back from the caller's address to the 4 bytes in front of it, where the allocator keeps
// the block's handle. Valid only for addresses from MMGlobalFixAlloc or MMGlobalFixReAlloc.
HGLOBAL headerOf(void *addr) {
  HGLOBAL h;
  std::memcpy(&h, static_cast<char *>(addr) - 4, 4);
  return h;
}
UINT lockCount(HGLOBAL h) { return GlobalFlags(h) & GMEM_LOCKCOUNT; }

// The 4-byte header counts toward the limit: 65531 + 4 = 65535, the largest 16-bit size, while
// 65532 + 4 = 65536 is refused.
TEST(MMGlobalFixAlloc, LimitIs65531CallerBytes) {
  void *p = MMGlobalFixAlloc(65531);
  ASSERT_NE(p, nullptr);
  HGLOBAL h = headerOf(p);
  // GlobalHandle is given the start of the block, p - 4, so this also proves that the header sits
  // at offset 0.
  EXPECT_EQ(GlobalHandle(static_cast<char *>(p) - 4), h);
  EXPECT_TRUE(blockSizeIs(h, 65535));
  EXPECT_EQ(lockCount(h), 1u);
  std::memset(p, 0xa5, 65531);  // all of it is the caller's
  MMGlobalFixFree(p);

  EXPECT_EQ(MMGlobalFixAlloc(65532), nullptr);
  EXPECT_EQ(MMGlobalFixAlloc(0xFFFF), nullptr);
}

TEST(MMGlobalFixReAlloc, KeepsContentsAndStaysLocked) {
  auto *p = static_cast<unsigned char *>(MMGlobalFixAlloc(16));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 16; ++i) p[i] = static_cast<unsigned char>(i);

  auto *q = static_cast<unsigned char *>(MMGlobalFixReAlloc(p, 40000));
  ASSERT_NE(q, nullptr);
  // Growing may move the block, so the handle is read again through q; p must not be used from
  // here on.
  HGLOBAL h = headerOf(q);
  EXPECT_EQ(GlobalHandle(q - 4), h);
  EXPECT_TRUE(blockSizeIs(h, 40004));
  EXPECT_EQ(lockCount(h), 1u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(q[i], i);

  auto *r = static_cast<unsigned char *>(MMGlobalFixReAlloc(q, 3));
  ASSERT_NE(r, nullptr);
  // 3 caller bytes plus the 4-byte header make 7.
  EXPECT_TRUE(blockSizeIs(headerOf(r), 7));
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(r[2], 2);
  MMGlobalFixFree(r);
}

TEST(MMGlobalFixReAlloc, TooLargeLeavesTheBlockUntouched) {
  auto *p = static_cast<unsigned char *>(MMGlobalFixAlloc(8));
  ASSERT_NE(p, nullptr);
  std::memset(p, 0x5a, 8);
  HGLOBAL h = headerOf(p);
  // After a refused resize p still belongs to the caller, with the same handle, lock and 8 + 4 =
  // 12 bytes, and must still be freed.
  EXPECT_EQ(MMGlobalFixReAlloc(p, 65532), nullptr);
  EXPECT_EQ(headerOf(p), h);
  EXPECT_EQ(lockCount(h), 1u);
  EXPECT_TRUE(blockSizeIs(h, 12));
  EXPECT_EQ(p[7], 0x5a);
  MMGlobalFixFree(p);
}

TEST(MMGlobalFix, NullAddressIsIgnored) {
  MMGlobalFixFree(nullptr);
  EXPECT_EQ(MMGlobalFixReAlloc(nullptr, 8), nullptr);
}

TEST(MMAllocLargest, GivesTheFirstSizeUnlocked) {
  // The fill value shows that the call really stores a size; 63488 is 62 * 1024.
  VMWord size = 0xa5a5;
  VMHandle h = MMAllocLargest(&size);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(size, 63488);
  EXPECT_GE(GlobalSize(h), 63488u);
  EXPECT_EQ(lockCount(h), 0u);
  EXPECT_NE(GlobalLock(h), nullptr);  // movable: the caller locks it
  GlobalUnlock(h);
  GlobalFree(h);
}

TEST(MMResizeHandle, ResizesOrReportsNoResize) {
  EXPECT_EQ(MMResizeHandle(nullptr, 16), VME_NORESIZE);

  VMHandle h = GlobalAlloc(GMEM_MOVEABLE, 4);
  ASSERT_NE(h, nullptr);
  std::memcpy(GlobalLock(h), "abcd", 4);
  GlobalUnlock(h);

  // The failing call gets a copy of the handle, so h stays valid for comparison and for the
  // successful resize below.
  VMHandle kept = h;
  EXPECT_EQ(MMResizeHandle(&kept, 0xFFFFFFF0u), VME_NORESIZE);
  EXPECT_EQ(kept, h);

  // The handle goes in by address, and the checks below use whatever h holds after the call.
  EXPECT_EQ(MMResizeHandle(&h, 100000), VME_OK);
  EXPECT_GE(GlobalSize(h), 100000u);
  EXPECT_EQ(lockCount(h), 0u);
  EXPECT_EQ(0, std::memcmp(GlobalLock(h), "abcd", 4));
  GlobalUnlock(h);
  GlobalFree(h);

  VMHandle none = nullptr;
  EXPECT_EQ(MMResizeHandle(&none, 16), VME_NORESIZE);
  EXPECT_EQ(none, nullptr);
}

TEST(MMGetPointer, LeavesTheLockCountAsItWas) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 32);
  ASSERT_NE(h, nullptr);
  void *locked = GlobalLock(h);
  EXPECT_EQ(MMGetPointer(h), locked);
  EXPECT_EQ(lockCount(h), 1u);
  GlobalUnlock(h);
  // Nothing runs between the unlock and this call that would move the block, so the earlier
  // address still serves for comparison.
  EXPECT_EQ(MMGetPointer(h), locked);
  EXPECT_EQ(lockCount(h), 0u);
  GlobalFree(h);
  EXPECT_EQ(MMGetPointer(nullptr), nullptr);
}

// ---- Cases with the platform failed or stood in for (the hooks) ----

using MemBlockFaults = rel::Hooked;

// A fixed block whose resize fails at any of its platform calls: null, and
// the old block as it was (allocated, locked once, its handle in its
// header, its bytes in place), nothing else held.  One that succeeds keeps
// the bytes.
TEST_F(MemBlockFaults, FixedBlockWhoseResizeFailsIsLeftAsItWas) {
  for (long n = 1;; ++n) {
    auto *p = static_cast<unsigned char *>(MMGlobalFixAlloc(100));
    ASSERT_NE(p, nullptr);
    std::memset(p, 0x5a, 100);
    HGLOBAL h;
    std::memcpy(&h, p - 4, 4);
    rel::beginLedger();
    rel::arm(n, "GlobalAlloc,GlobalReAlloc,GlobalLock");
    auto *q = static_cast<unsigned char *>(MMGlobalFixReAlloc(p, 3000));
    bool fired = rel::fired() != nullptr;
    rel::disarm();
    if (q == nullptr) {
      EXPECT_TRUE(fired) << n;
      EXPECT_EQ(GlobalFlags(h), 1u) << n;  // a live block, locked once
      HGLOBAL header;
      std::memcpy(&header, p - 4, 4);
      EXPECT_EQ(header, h) << n;
      for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0x5a) << n << " byte " << i;
      EXPECT_TRUE(rel::heldResources().empty()) << n << ": " << rel::heldResources().front();
      MMGlobalFixFree(p);
    } else {
      for (int i = 0; i < 100; ++i) ASSERT_EQ(q[i], 0x5a) << n << " byte " << i;
      MMGlobalFixFree(q);
    }
    if (!fired) break;
  }
}

}  // namespace
