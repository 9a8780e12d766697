// The tests' side of the seam into the platform layer (platform/test_seam.h): the layer
// connects when it is loaded and hands over its counters and budget, which the controls
// of platform_testing.h read and set through it; the failure hook goes back to it.
#include "platform/test_seam.h"

#include <cstdio>
#include <cstdlib>

namespace {

const PlatformLayerState* g_layer = nullptr;
const PlatformTestHooks kHooks = {PlatformShouldFail};

// A program that links these controls loads the layer too, so the layer has connected
// by the time a test reads a counter; if not, the counts would be meaningless.
const PlatformLayerState& Layer() {
    if (!g_layer) {
        std::fprintf(stderr, "the platform layer never connected to its test controls\n");
        std::abort();
    }
    return *g_layer;
}

} // namespace

extern "C" const PlatformTestHooks* PlatformTestingConnect(const PlatformLayerState* layer) {
    g_layer = layer;
    return &kHooks;
}

int64_t PlatformLiveHeapBlocks(void) {
    return Layer().liveHeapBlocks();
}

int64_t PlatformLiveHeaps(void) {
    return Layer().liveHeaps();
}

int64_t PlatformLiveGlobalBlocks(void) {
    return Layer().liveGlobalBlocks();
}

int64_t PlatformLiveBitmaps(void) {
    return Layer().liveBitmaps();
}

int64_t PlatformLivePalettes(void) {
    return Layer().livePalettes();
}

int64_t PlatformLiveMemoryDcs(void) {
    return Layer().liveMemoryDcs();
}

int64_t PlatformLiveMetafileDcs(void) {
    return Layer().liveMetafileDcs();
}

int64_t PlatformLiveMetafiles(void) {
    return Layer().liveMetafiles();
}

int64_t PlatformLiveGdiObjects(void) {
    return Layer().liveGdiObjects();
}

int64_t PlatformLiveFileHandles(void) {
    return Layer().liveFileHandles();
}

uint64_t PlatformSetAddressBudget(uint64_t bytes) {
    return Layer().setAddressBudget(bytes);
}

uint64_t PlatformAddressSpaceInUse(void) {
    return Layer().addressSpaceInUse();
}
