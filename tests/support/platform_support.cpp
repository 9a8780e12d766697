// Helpers of the platform tests: recognisable pixels for DIB sections, metafile bytes,
// and the leak-checking fixture.
#include "tests/support/platform_api.h"

void FillPixels(uint8_t* bits, int32_t width, int32_t height, uint8_t tag) {
    size_t stride = DibStride(width);
    for (int32_t y = 0; y < height; y++) {
        for (int32_t x = 0; x < width; x++) {
            uint8_t* pixel = bits + size_t(y) * stride + size_t(x) * 3;
            pixel[0] = uint8_t(x + 1);
            pixel[1] = uint8_t(y + 1);
            // Blue and green wrap after 255, so red carries the higher bits of x and y. With tag
            // 7, pixel (300, 2) gets blue 45, green 3, red 8, while (44, 2) gets 45, 3, 7.
            pixel[2] = uint8_t(tag + (x >> 8) + (y >> 8) * 16);
        }
    }
}

Bytes MetafileBytes(HMETAFILE metafile) {
    // A null buffer asks only for the size; 0 means failure and gives an empty result.
    UINT size = GetMetaFileBitsEx(metafile, 0, nullptr);
    Bytes bytes(size);
    if (size) {
        EXPECT_EQ(GetMetaFileBitsEx(metafile, size, bytes.data()), size);
    }
    return bytes;
}

void PlatformTest::SetUp() {
    before_ = SnapshotLiveObjects();
}

void PlatformTest::TearDown() {
#ifndef _WIN32
    // Clearing comes first, so an armed failure cannot carry over into the next test even when the
    // checks below fail.
    EXPECT_EQ(PlatformClearFailures(), 0) << "a failure was armed for a call that never came";
    const LiveObjects after = SnapshotLiveObjects();
    EXPECT_EQ(LiveObjectsChange(before_, after), "") << "objects left alive or lost";
    EXPECT_EQ(after.gdiObjects, before_.bitmaps + before_.palettes + before_.memoryDcs +
                                    before_.metafileDcs + before_.metafiles)
        << "the GDI objects are the sum of their kinds";
#endif
}
