// Failure injection for platform calls: a countdown per call kind.
#include "platform/platform_testing.h"

#include <atomic>

namespace {

// -1: no failure pending; n >= 0: succeed n more times, then fail once.
std::atomic<int64_t> g_countdown[PLATFORM_CALL_COUNT];

struct CountdownInit {
    CountdownInit() {
        for (auto& c : g_countdown)
            c.store(-1);
    }
} g_countdownInit;

} // namespace

void PlatformFailCall(PlatformCall call, uint32_t skip) {
    g_countdown[call].store(int64_t(skip));
}

void PlatformClearFailures(void) {
    for (auto& c : g_countdown)
        c.store(-1);
}

int PlatformShouldFail(PlatformCall call) {
    int64_t current = g_countdown[call].load();
    while (current >= 0) {
        if (g_countdown[call].compare_exchange_weak(current, current - 1))
            return current == 0;
    }
    return 0;
}
