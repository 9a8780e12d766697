// Test controls of our Linux platform layer: make a chosen call fail, and count what
// is alive, so that failure paths and leaks can be checked natively.
#ifndef PLATFORM_PLATFORM_TESTING_H
#define PLATFORM_PLATFORM_TESTING_H

#include <cstdint>

enum PlatformCall {
    PLATFORM_HEAP_CREATE,
    PLATFORM_HEAP_ALLOC,
    PLATFORM_GLOBAL_ALLOC,
    PLATFORM_GLOBAL_LOCK,
    PLATFORM_CALL_COUNT
};

// Lets the next `skip` calls of `call` succeed, then makes exactly one fail.
void PlatformFailCall(PlatformCall call, uint32_t skip);

// Cancels every pending failure.
void PlatformClearFailures(void);

// Called by each platform function on entry: 1 when this call must fail.
int PlatformShouldFail(PlatformCall call);

// Blocks handed out by HeapAlloc and not yet freed, over all heaps.
int64_t PlatformLiveHeapBlocks(void);

// Heaps created and not yet destroyed.
int64_t PlatformLiveHeaps(void);

// Global memory blocks allocated and not yet freed.
int64_t PlatformLiveGlobalBlocks(void);

#endif
