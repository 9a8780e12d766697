// Test implementation of the core's memory seam.
#include "tests/support/test_heap.h"

#include "gif/gif_memory.h"

#include <atomic>
#include <cstdlib>
#include <cstdint>
#include <cstring>

namespace {
std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_allocations{0};
// Allocations still to succeed before the one that fails; negative means no failure is armed.
std::atomic<int64_t> g_failCountdown{-1};
std::atomic<int64_t> g_liveBytes{0};
std::atomic<int64_t> g_peakBytes{0};

// Each block starts with its size, in a header that keeps the block's alignment.
const size_t kHeader = 16;

// A failed exchange reloads peak, so the loop ends once this value is stored or another thread has
// stored one at least as high.
void RaisePeak(int64_t live) {
    int64_t peak = g_peakBytes.load();
    while (live > peak && !g_peakBytes.compare_exchange_weak(peak, live)) {
    }
}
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

int64_t TestHeapLiveBytes() {
    return g_liveBytes.load();
}

int64_t TestHeapPeakBytes() {
    return g_peakBytes.load();
}

void TestHeapResetPeak() {
    g_peakBytes.store(g_liveBytes.load());
}

void* GifMemAlloc(size_t size, int zeroed) {
    int64_t countdown = g_failCountdown.load();
    // With 2 armed, two calls take it to 1 and 0 and succeed; the third takes it to -1 and returns
    // null, and later calls succeed again.
    while (countdown >= 0) {
        if (g_failCountdown.compare_exchange_weak(countdown, countdown - 1)) {
            if (countdown == 0)
                return nullptr;
            break;
        }
    }
    // A request for 0 bytes still gets one byte after the header, so the returned pointer lies
    // inside the allocation.
    uint8_t* const whole = static_cast<uint8_t*>(std::malloc(kHeader + (size ? size : 1)));
    if (!whole)
        return nullptr;
    std::memcpy(whole, &size, sizeof(size));
    uint8_t* const block = whole + kHeader;
    std::memset(block, zeroed ? 0 : TEST_HEAP_FILL, size);
    g_live++;
    g_allocations++;
    // The atomic addition yields the new total, which is what the peak is compared with.
    RaisePeak(g_liveBytes += int64_t(size));
    return block;
}

void GifMemFree(void* block) {
    if (!block)
        return;
    // Steps back to the header, so block must be a pointer that GifMemAlloc returned.
    uint8_t* const whole = static_cast<uint8_t*>(block) - kHeader;
    size_t size;
    std::memcpy(&size, whole, sizeof(size));
    g_live--;
    g_liveBytes -= int64_t(size);
    std::free(whole);
}
