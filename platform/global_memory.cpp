// Global memory blocks: GlobalAlloc, GlobalLock, GlobalUnlock, GlobalFree, GlobalSize.
// A fixed block is its own address; a movable block is a handle to a record that holds
// the address and a lock count. Handles are remembered in a set so that the two kinds
// can be told apart and stale handles refused.
#include "platform/win32_subset.h"

#include "platform/address_budget.h"
#include "platform/test_seam.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

struct GlobalBlock {
    void* memory; // null for a movable block of 0 bytes
    SIZE_T size;
    unsigned lockCount;
    bool moveable;
};

const SIZE_T kLargestBlock = 0x7FFFFFFF; // as for heap blocks: no more in a 32-bit process

std::mutex g_lock;
std::unordered_map<void*, GlobalBlock> g_blocks; // keyed by the handle given out
std::atomic<int64_t> g_liveGlobals{0};

// Movable handles are the addresses of small tokens, never of the memory itself.
void* NewHandleToken() {
    return std::malloc(1);
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    if (PlatformShouldFail("GlobalAlloc") || bytes > kLargestBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    bool moveable = (flags & GMEM_MOVEABLE) != 0;
    void* memory = nullptr;
    if (!TakeAddressSpace(bytes)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (bytes || !moveable) {
        memory = std::malloc(bytes ? bytes : 1);
        if (!memory) {
            GiveAddressSpace(bytes);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        if (flags & GMEM_ZEROINIT)
            std::memset(memory, 0, bytes);
    }
    void* handle = moveable ? NewHandleToken() : memory;
    std::lock_guard<std::mutex> guard(g_lock);
    g_blocks[handle] = GlobalBlock{memory, bytes, 0, moveable};
    g_liveGlobals++;
    return handle;
}

LPVOID GlobalLock(HGLOBAL handle) {
    if (PlatformShouldFail("GlobalLock")) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(g_lock);
    auto found = g_blocks.find(handle);
    if (found == g_blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    GlobalBlock& block = found->second;
    if (!block.moveable)
        return block.memory;
    if (!block.memory)
        return nullptr; // a movable block of 0 bytes has no memory to lock
    block.lockCount++;
    return block.memory;
}

BOOL GlobalUnlock(HGLOBAL handle) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto found = g_blocks.find(handle);
    if (found == g_blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    GlobalBlock& block = found->second;
    if (!block.moveable || block.lockCount == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    block.lockCount--;
    if (block.lockCount == 0) {
        SetLastError(NO_ERROR);
        return FALSE;
    }
    return TRUE;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto found = g_blocks.find(handle);
    if (found == g_blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return handle;
    }
    std::free(found->second.memory);
    GiveAddressSpace(found->second.size);
    if (found->second.moveable)
        std::free(handle);
    g_blocks.erase(found);
    g_liveGlobals--;
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL handle) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto found = g_blocks.find(handle);
    if (found == g_blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return found->second.size;
}

int64_t PlatformLiveGlobalBlocks(void) {
    return g_liveGlobals.load();
}
