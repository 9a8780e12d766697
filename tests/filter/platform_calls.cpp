/*
 * Logs platform calls in order, numbering each among calls of its own name, through an observer
 * callback whose log and counters share one mutex.
 */
#include "tests/filter/platform_calls.h"

#ifndef _WIN32

#include "platform/platform_testing.h"

#include <map>
#include <mutex>

namespace {

std::mutex g_lock;
std::vector<PlatformCall> g_calls;
std::map<std::string, uint32_t> g_seen;

void RecordCall(const char* name) {
    std::lock_guard<std::mutex> guard(g_lock);
    // A new name starts at zero, so three HeapAlloc calls get skips 0, 1 and 2.
    g_calls.push_back(PlatformCall{name, g_seen[name]++});
}

} // namespace

void StartRecordingPlatformCalls() {
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_calls.clear();
        g_seen.clear();
    }
    PlatformSetCallObserver(RecordCall);
}

std::vector<PlatformCall> StopRecordingPlatformCalls() {
    PlatformSetCallObserver(nullptr);
    std::lock_guard<std::mutex> guard(g_lock);
    return g_calls;
}

std::string PlatformCallName(const PlatformCall& call) {
    return call.name + " #" + std::to_string(call.skip);
}

#endif
