// The one way in for the tests' controls of our platform layer (platform/testing/, a
// library that only the tests link). The shipped layer exports none of those controls:
// when a program links them, their library defines PlatformTestingConnect, which the
// layer finds through a weak reference when it is loaded, hands its own counters and
// budget to, and from then on asks whether a call must fail. In any other program the
// reference is null and every call takes its normal way.
#ifndef PLATFORM_TEST_SEAM_H
#define PLATFORM_TEST_SEAM_H

#include "platform/platform_testing.h"

// The layer's own counters and budget, as the tests' controls read and set them. The
// layer defines them under the names that platform_testing.h declares, hidden.
struct PlatformLayerState {
    int64_t (*liveHeapBlocks)(void);
    int64_t (*liveHeaps)(void);
    int64_t (*liveGlobalBlocks)(void);
    int64_t (*liveBitmaps)(void);
    int64_t (*livePalettes)(void);
    int64_t (*liveMemoryDcs)(void);
    int64_t (*liveMetafileDcs)(void);
    int64_t (*liveMetafiles)(void);
    int64_t (*liveGdiObjects)(void);
    int64_t (*liveFileHandles)(void);
    uint64_t (*setAddressBudget)(uint64_t bytes);
    uint64_t (*addressSpaceInUse)(void);
};

// What the tests' controls hand back: asked by each call that can be made to fail, with
// its name; 1 when this call must fail.
struct PlatformTestHooks {
    int (*shouldFail)(const char* call);
};

extern "C" const PlatformTestHooks* PlatformTestingConnect(const PlatformLayerState* layer)
    __attribute__((weak, visibility("default")));

#endif
