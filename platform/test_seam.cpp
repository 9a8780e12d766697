// The layer's side of the tests' controls: connected once, when the library is loaded,
// before any module that rests on it starts.
#include "platform/test_seam.h"

namespace {

const PlatformLayerState kLayerState = {
    PlatformLiveHeapBlocks,  PlatformLiveHeaps,        PlatformLiveGlobalBlocks,
    PlatformLiveBitmaps,     PlatformLivePalettes,     PlatformLiveMemoryDcs,
    PlatformLiveMetafileDcs, PlatformLiveMetafiles,    PlatformLiveGdiObjects,
    PlatformLiveFileHandles, PlatformSetAddressBudget, PlatformAddressSpaceInUse};

// Null unless a program links the tests' controls.
const PlatformTestHooks* g_hooks = nullptr;

__attribute__((constructor)) void ConnectTestControls() {
    if (PlatformTestingConnect)
        g_hooks = PlatformTestingConnect(&kLayerState);
}

} // namespace

int PlatformShouldFail(const char* call) {
    return g_hooks && g_hooks->shouldFail(call);
}
