// A long run in one process: more than ten thousand mixed calls of the exports, good,
// damaged and faulting ones, each of which must repeat the outcome of its first call;
// afterwards the process's memory in use, its handles, the module's heap blocks and GDI
// objects, the platform's files and global blocks and the cursor's display count are
// where they stood after a warm-up round.
#include "tests/filter/module_test_fixture.h"

#include "tests/hostile/hostile_support.h"
#include "tests/hostile/mixed_calls.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

typedef ModuleTest Soak;

const size_t kLeastCalls = 10000;
// Enough rounds for the C runtime's own caches of freed blocks to fill up.
const int kWarmUpRounds = 60;

TEST_F(Soak, TenThousandMixedCallsLeaveTheProcessAsItWas) {
    MixedCalls calls;
    ASSERT_TRUE(PrepareMixedCalls(&calls, "soak"));
    const size_t perRound = MixedCallCount(calls);
    std::vector<std::string> first(perRound);
    for (size_t i = 0; i < perRound; i++)
        first[i] = MakeMixedCall(calls, i);
    for (const std::string& outcome : first)
        EXPECT_EQ(outcome.find("WRONG"), std::string::npos) << outcome;
    for (int round = 1; round < kWarmUpRounds; round++) {
        for (size_t i = 0; i < perRound; i++)
            MakeMixedCall(calls, i);
    }

    const ProcessFigures before = MeasureProcess();
    size_t made = 0, differing = 0;
    std::string firstDifference;
    // Successive rounds start at different calls, so that each call follows many others.
    for (size_t round = 0; made < kLeastCalls; round++) {
        for (size_t k = 0; k < perRound; k++) {
            size_t i = (k + round * 7) % perRound;
            std::string outcome = MakeMixedCall(calls, i);
            made++;
            if (outcome != first[i] && differing++ == 0)
                firstDifference = outcome + " instead of " + first[i];
        }
    }
    const ProcessFigures after = MeasureProcess();
    std::printf("%zu calls\nbefore: %s\nafter:  %s\n", made, Describe(before).c_str(),
                Describe(after).c_str());
    EXPECT_EQ(differing, 0u) << firstDifference;
    EXPECT_EQ(after.bytesInUse, before.bytesInUse);
    EXPECT_EQ(after.handles, before.handles);
    EXPECT_EQ(LiveObjectsChange(before.live, after.live), "");
    EXPECT_EQ(after.cursorCount, before.cursorCount);
    ReleaseMixedCalls(&calls);
}

} // namespace
