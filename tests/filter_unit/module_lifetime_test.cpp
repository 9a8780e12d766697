// The filter layer linked in directly, with platform calls made to fail on purpose:
// heap creation at attach, and the global block of GetFilterInfo.
#include "filter/dll_main.h"
#include "filter/filter_api.h"
#include "filter/filter_heap.h"
#include "platform/platform_testing.h"

#include "tests/support/gif_builder.h"

#include <gtest/gtest.h>

namespace {

// Attaches the filter before each test and detaches it after. The block counts are taken once the
// heap exists, so whatever attaching allocates is not mistaken for a leak.
class FilterUnitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr));
        heapBlocks = PlatformLiveHeapBlocks();
        globalBlocks = PlatformLiveGlobalBlocks();
    }
    void TearDown() override {
        // Returns how many armed failures were still unused, and disarms them so that none reaches
        // the next test.
        EXPECT_EQ(PlatformClearFailures(), 0) << "a failure was armed for a call that never came";
        // Compared before the detach, since destroying the heap would take leaked blocks with it
        // and hide them.
        EXPECT_EQ(PlatformLiveHeapBlocks(), heapBlocks);
        EXPECT_EQ(PlatformLiveGlobalBlocks(), globalBlocks);
        EXPECT_TRUE(DllMain(nullptr, DLL_PROCESS_DETACH, nullptr));
        EXPECT_EQ(FilterHeap, nullptr);
    }
    int64_t heapBlocks = 0;
    int64_t globalBlocks = 0;
};

TEST(ModuleLifetime, AttachCreatesAndDetachDestroysTheHeap) {
    int64_t heaps = PlatformLiveHeaps();
    ASSERT_TRUE(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr));
    EXPECT_NE(FilterHeap, nullptr);
    EXPECT_EQ(PlatformLiveHeaps(), heaps + 1);
    // Thread notifications must leave the process-wide heap in place.
    EXPECT_TRUE(DllMain(nullptr, DLL_THREAD_ATTACH, nullptr));
    EXPECT_TRUE(DllMain(nullptr, DLL_THREAD_DETACH, nullptr));
    EXPECT_NE(FilterHeap, nullptr);
    EXPECT_TRUE(DllMain(nullptr, DLL_PROCESS_DETACH, nullptr));
    EXPECT_EQ(FilterHeap, nullptr);
    EXPECT_EQ(PlatformLiveHeaps(), heaps);
}

// Uses no fixture, because SetUp asserts that attaching succeeds.
TEST(ModuleLifetime, FailedHeapCreationFailsTheLoad) {
    PlatformFailCall("HeapCreate", 0);
    EXPECT_FALSE(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr));
    EXPECT_EQ(FilterHeap, nullptr);
    // The detach that still follows finds no heap and does nothing.
    EXPECT_TRUE(DllMain(nullptr, DLL_PROCESS_DETACH, nullptr));
    EXPECT_EQ(PlatformClearFailures(), 0) << "a failure was armed for a call that never came";
}

TEST_F(FilterUnitTest, GetFilterInfoWhenTheBlockCannotBeAllocated) {
    // A marker that is only compared, never used as a handle: finding it unchanged proves that the
    // failing call did not write its output.
    HGLOBAL block = reinterpret_cast<HGLOBAL>(0x1234);
    PlatformFailCall("GlobalAlloc", 0);
    EXPECT_EQ(GetFilterInfo(0, nullptr, &block, 0), 0);
    EXPECT_EQ(block, reinterpret_cast<HGLOBAL>(0x1234));
}

// Here the allocation succeeds and only the lock fails, so the export already owns a block that it
// must give back.
TEST_F(FilterUnitTest, GetFilterInfoWhenTheBlockCannotBeLockedFreesIt) {
    HGLOBAL block = reinterpret_cast<HGLOBAL>(0x1234);
    PlatformFailCall("GlobalLock", 0);
    EXPECT_EQ(GetFilterInfo(0, nullptr, &block, 0), 0);
    EXPECT_EQ(block, reinterpret_cast<HGLOBAL>(0x1234));
    // TearDown checks that no global block is left behind.
}

TEST_F(FilterUnitTest, GetImageInfoAsksForNoMemory) {
    Bytes bytes;
    PutHeader(bytes, 10, 10, 0);
    // Both frames are 5 wide, so their right edges are 25 and 45. The 10-wide canvas must grow to
    // 45, while its height stays 10 because the frames end at row 5.
    for (uint32_t left : {20u, 40u}) {
        PutImageDescriptor(bytes, left, 0, 5, 5, 0);
        bytes.push_back(2);
        PutSubBlocks(bytes, Bytes{0x4C, 0x01});
    }
    bytes.push_back(0x3B);
    // Whichever heap block were refused, the canvas is grown over every frame: the walk
    // records none of them.
    for (uint32_t skip : {0u, 1u}) {
        SCOPED_TRACE(skip);
        int32_t size[2] = {0, 0};
        int32_t resolution = 0;
        const int64_t blocks = PlatformLiveHeapBlocks();
        PlatformFailCall("HeapAlloc", skip);
        EXPECT_EQ(GetImageInfo(bytes.data(), uint32_t(bytes.size()), size, &resolution), FLT_OK);
        // The count is 1 because the armed failure was never used up. Clearing it here also lets
        // the next round start afresh and TearDown find none.
        EXPECT_EQ(PlatformClearFailures(), 1) << "no heap block was asked for";
        EXPECT_EQ(size[0], 45);
        EXPECT_EQ(size[1], 10);
        EXPECT_EQ(resolution, 96);
        EXPECT_EQ(PlatformLiveHeapBlocks(), blocks);
    }
}

} // namespace
