// The address-space budget of our platform layer (native only): heap blocks, global
// blocks, DIB section pixels and metafile bytes draw on one budget, a block that would
// pass it fails as the real call fails when memory runs out, and freeing gives it back.
#ifndef _WIN32

#include "tests/support/platform_api.h"

#include <gtest/gtest.h>

namespace {

const uint64_t kBudget = uint64_t(64) << 20;

class AddressBudget : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        previous_ = PlatformSetAddressBudget(kBudget);
        start_ = PlatformAddressSpaceInUse();
    }
    void TearDown() override {
        EXPECT_EQ(PlatformAddressSpaceInUse(), start_) << "everything was given back";
        PlatformSetAddressBudget(previous_);
        PlatformTest::TearDown();
    }
    uint64_t previous_ = 0;
    uint64_t start_ = 0;
};

// A top-down 24-bit DIB section of width x height, or null.
HBITMAP MakeSection(int32_t width, int32_t height) {
    uint8_t* bits = nullptr;
    return MakeDib(width, -height, &bits);
}

TEST_F(AddressBudget, BlocksThatWouldPassItFailAndFreedOnesAreGivenBack) {
    const uint64_t room = kBudget - start_;
    HANDLE heap = HeapCreate(0, 1, 0);
    ASSERT_NE(heap, nullptr);
    // Most of the room in one heap block; then nothing of the kinds below fits.
    void* block = HeapAlloc(heap, 0, SIZE_T(room - (uint64_t(1) << 20)));
    ASSERT_NE(block, nullptr);

    SetLastError(NO_ERROR);
    EXPECT_EQ(HeapAlloc(heap, 0, 2u << 20), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    SetLastError(NO_ERROR);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 2u << 20), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(MakeSection(1024, 1024), nullptr) << "3 MB of pixels";
    HBITMAP small = MakeSection(100, 100);
    EXPECT_NE(small, nullptr) << "30 KB of pixels still fit";

    // A metafile's bytes count too: a transfer of the 3 MB picture cannot be recorded.
    HeapFree(heap, 0, block);
    HBITMAP large = MakeSection(1024, 1024);
    ASSERT_NE(large, nullptr);
    block = HeapAlloc(heap, 0, SIZE_T(kBudget - PlatformAddressSpaceInUse() - (2u << 20)));
    ASSERT_NE(block, nullptr);
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(source, large);
    HDC recording = CreateMetaFileA(nullptr);
    ASSERT_NE(recording, nullptr);
    EXPECT_FALSE(BitBlt(recording, 0, 0, 1024, 1024, source, 0, 0, SRCCOPY));
    HeapFree(heap, 0, block);
    EXPECT_TRUE(BitBlt(recording, 0, 0, 1024, 1024, source, 0, 0, SRCCOPY));
    HMETAFILE metafile = CloseMetaFile(recording);
    EXPECT_NE(metafile, nullptr);
    EXPECT_GT(PlatformAddressSpaceInUse(), start_ + 2 * (3u << 20)) << "pixels and recording";

    DeleteMetaFile(metafile);
    SelectObject(source, previous);
    DeleteDC(source);
    DeleteObject(large);
    DeleteObject(small);
    EXPECT_TRUE(HeapDestroy(heap));
}

TEST_F(AddressBudget, TheDefaultIsTheTwoGigabytesOfA32BitProcess) {
    EXPECT_EQ(PlatformSetAddressBudget(0), kBudget);
    EXPECT_EQ(PlatformSetAddressBudget(kBudget), uint64_t(1) << 31);
}

} // namespace

#endif
