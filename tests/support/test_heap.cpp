// Test implementation of the core's memory seam.
#include "tests/support/test_heap.h"

#include "gif/gif_memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {
std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_allocations{0};
std::atomic<int64_t> g_failCountdown{-1};
} // namespace

void TestHeapFailAfter(int64_t skip) {
    g_failCountdown.store(skip);
}

int64_t TestHeapLiveBlocks() {
    return g_live.load();
}

int64_t TestHeapAllocations() {
    return g_allocations.load();
}

void* GifMemAlloc(size_t size, int zeroed) {
    int64_t countdown = g_failCountdown.load();
    while (countdown >= 0) {
        // The exchange lets one thread claim each step; on failure it reloads countdown and the
        // loop tries again. After TestHeapFailAfter(2), two calls take 2 to 1 and 1 to 0 and
        // succeed, the third takes 0 to -1 and fails, and later calls skip the loop.
        if (g_failCountdown.compare_exchange_weak(countdown, countdown - 1)) {
            if (countdown == 0)
                return nullptr;
            break;
        }
    }
    // malloc(0) may return null, which would look like a failure.
    void* block = std::malloc(size ? size : 1);
    if (!block)
        return nullptr;
    std::memset(block, zeroed ? 0 : TEST_HEAP_FILL, size);
    g_live++;
    g_allocations++;
    return block;
}

void GifMemFree(void* block) {
    if (!block)
        return;
    g_live--;
    std::free(block);
}
