// Test controls of our Linux platform layer: make a chosen call fail, and count what
// is alive, so that failure paths and leaks can be checked natively. They live in the
// win32emu_testing library, which only the tests link; the shipped layer exports none
// of them and reaches them through test_seam.h.
#ifndef PLATFORM_PLATFORM_TESTING_H
#define PLATFORM_PLATFORM_TESTING_H

#include <cstdint>

// Lets the next `skip` calls of the platform function named `call` (for example
// "HeapAlloc") succeed, then makes exactly one fail as the real call fails.
void PlatformFailCall(const char* call, uint32_t skip);

// Cancels every pending failure and returns how many of them never fired: a test that
// armed a failure for a call that was never made can tell.
int PlatformClearFailures(void);

// Called by each platform function that can be made to fail, with its own name:
// 1 when this call must fail.
int PlatformShouldFail(const char* call);

// Called on entry to every platform call that can be made to fail, with its name, on
// the calling thread; null stops it. For tests that need to act at a chosen moment
// inside an export (for example, while a file is open).
typedef void (*PlatformCallObserver)(const char* call);
void PlatformSetCallObserver(PlatformCallObserver observer);

// Blocks handed out by HeapAlloc and not yet freed, over all heaps.
int64_t PlatformLiveHeapBlocks(void);

// Heaps created and not yet destroyed.
int64_t PlatformLiveHeaps(void);

// Global memory blocks allocated and not yet freed.
int64_t PlatformLiveGlobalBlocks(void);

// Graphics objects created and not yet deleted, by kind and in all: DIB sections,
// palettes, memory device contexts, metafile device contexts (open recordings) and
// metafiles. Stock objects are not counted.
int64_t PlatformLiveBitmaps(void);
int64_t PlatformLivePalettes(void);
int64_t PlatformLiveMemoryDcs(void);
int64_t PlatformLiveMetafileDcs(void);
int64_t PlatformLiveMetafiles(void);
int64_t PlatformLiveGdiObjects(void);

// File handles opened by CreateFileA and not yet closed.
int64_t PlatformLiveFileHandles(void);

// Sets the address-space budget that heap blocks, global blocks, DIB section pixels and
// metafile bytes share (0: the default, 2 GiB, as a 32-bit process has) and returns the
// one that was set. A block that would pass it is refused as when memory runs out.
uint64_t PlatformSetAddressBudget(uint64_t bytes);

// Bytes of the budget in use now.
uint64_t PlatformAddressSpaceInUse(void);

#endif
