// Sixteen threads making the mixed calls at once, through the loaded module: every call
// must give exactly the outcome it gave on one thread, and nothing may be left behind.
// Natively this also runs under ThreadSanitizer.
#include "tests/filter/module_test_fixture.h"

#include "tests/hostile/mixed_calls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

typedef ModuleTest Concurrency;

const int kThreads = 16;
const int kRounds = 4;

TEST_F(Concurrency, SixteenThreadsGiveTheSingleThreadedResults) {
    MixedCalls calls;
    ASSERT_TRUE(PrepareMixedCalls(&calls, "threads"));
    const size_t perRound = MixedCallCount(calls);
    std::vector<std::string> single(perRound);
    for (size_t i = 0; i < perRound; i++) {
        single[i] = MakeMixedCall(calls, i);
        EXPECT_EQ(single[i].find("WRONG"), std::string::npos) << single[i];
    }

    std::vector<size_t> differing(kThreads, 0);
    std::vector<std::string> firstDifference(kThreads);
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&, t] {
            // All threads start together, each at another call of the round.
            waiting--;
            while (waiting.load() > 0)
                std::this_thread::yield();
            for (size_t k = 0; k < perRound * kRounds; k++) {
                size_t i = (k + size_t(t) * 5) % perRound;
                std::string outcome = MakeMixedCall(calls, i);
                if (outcome != single[i] && differing[size_t(t)]++ == 0)
                    firstDifference[size_t(t)] = outcome + " instead of " + single[i];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; t++)
        EXPECT_EQ(differing[size_t(t)], 0u) << "thread " << t << ": " << firstDifference[size_t(t)];
    ReleaseMixedCalls(&calls);
}

} // namespace
