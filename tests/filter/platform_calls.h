// The platform calls an export makes that can be made to fail, as recorded natively
// through the platform layer's call observer: the cases of a table of failures come
// from one good call, so that a call the export starts to make cannot go untested.
#ifndef TESTS_FILTER_PLATFORM_CALLS_H
#define TESTS_FILTER_PLATFORM_CALLS_H

#ifndef _WIN32

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// One call: its name and how many calls of that name came before it in the work, so
// that PlatformFailCall(name, skip) makes exactly this one fail.
struct PlatformCall {
    std::string name;
    uint32_t skip;
};

// Starts recording the calls of this process; StopRecordingPlatformCalls ends it and
// gives them in order. Recording replaces any call observer that was set.
void StartRecordingPlatformCalls();
std::vector<PlatformCall> StopRecordingPlatformCalls();

// "HeapAlloc #2" and the like, for messages.
std::string PlatformCallName(const PlatformCall& call);

// The row of a table of cases (records with call and skip) for call, or null.
template <typename Case, size_t N>
const Case* FindCase(const Case (&cases)[N], const PlatformCall& call) {
    for (const Case& c : cases) {
        if (call.name == c.call && call.skip == c.skip)
            return &c;
    }
    return nullptr;
}

// Every call made has exactly one row, and every row is a call that was made.
template <typename Case, size_t N>
void ExpectEveryCallHasOneCase(const std::vector<PlatformCall>& made, const Case (&cases)[N]) {
    for (const PlatformCall& call : made)
        EXPECT_NE(FindCase(cases, call), nullptr) << "no case for " << PlatformCallName(call);
    for (const Case& c : cases) {
        size_t rows = 0, calls = 0;
        for (const Case& other : cases)
            rows += std::strcmp(other.call, c.call) == 0 && other.skip == c.skip;
        for (const PlatformCall& call : made)
            calls += call.name == c.call && call.skip == c.skip;
        EXPECT_EQ(rows, 1u) << c.call << " #" << c.skip << " has more than one row";
        EXPECT_EQ(calls, 1u) << c.call << " #" << c.skip << " is not a call the work makes";
    }
}

#endif

#endif
