// Failure injection for platform calls: a countdown per named call.
#include "platform/platform_testing.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

struct PendingFailure {
    const char* call;  // a name given by a test; tests pass string literals
    int64_t countdown; // succeed this many more times, then fail once
};

const int kMaxPending = 32;
std::mutex g_lock;
PendingFailure g_pending[kMaxPending];
int g_pendingCount = 0;
std::atomic<int> g_anyPending{0}; // keeps the common case, no failure asked, lock-free
std::atomic<PlatformCallObserver> g_observer{nullptr};

} // namespace

void PlatformFailCall(const char* call, uint32_t skip) {
    std::lock_guard<std::mutex> guard(g_lock);
    for (int i = 0; i < g_pendingCount; i++) {
        if (std::strcmp(g_pending[i].call, call) == 0) {
            g_pending[i].countdown = skip;
            return;
        }
    }
    if (g_pendingCount < kMaxPending) {
        g_pending[g_pendingCount++] = PendingFailure{call, int64_t(skip)};
        g_anyPending.store(1);
    }
}

int PlatformClearFailures(void) {
    std::lock_guard<std::mutex> guard(g_lock);
    const int unfired = g_pendingCount; // a failure that fired is dropped from the list
    g_pendingCount = 0;
    g_anyPending.store(0);
    return unfired;
}

void PlatformSetCallObserver(PlatformCallObserver observer) {
    g_observer.store(observer);
}

int PlatformShouldFail(const char* call) {
    if (PlatformCallObserver observer = g_observer.load())
        observer(call);
    if (!g_anyPending.load())
        return 0;
    std::lock_guard<std::mutex> guard(g_lock);
    for (int i = 0; i < g_pendingCount; i++) {
        PendingFailure& pending = g_pending[i];
        if (std::strcmp(pending.call, call) != 0)
            continue;
        if (pending.countdown > 0) {
            pending.countdown--;
            return 0;
        }
        // Fired: drop it so that later calls succeed again.
        pending = g_pending[--g_pendingCount];
        if (g_pendingCount == 0)
            g_anyPending.store(0);
        return 1;
    }
    return 0;
}
