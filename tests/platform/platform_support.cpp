// Helpers of the platform tests: DIB sections with recognisable pixels, metafile bytes,
// and the leak-checking fixture.
#include "tests/platform/platform_api.h"

#include <cstring>

// Makes 24-bit DIB sections, fills them with pixels that tell their position, reads a metafile's
// bytes and checks that tests leave no objects behind. MakeDib and FillPixels work as a pair: the
// pixel pointer from the first goes to the second, which relies on DibStride for the row length.
// The fixture stores the result of CountLive in SetUp and compares it with a new count in
// TearDown.
HBITMAP MakeDib(int32_t width, int32_t height, uint8_t** bits) {
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    // The pixels belong to the bitmap: the pointer handed out is good only until the bitmap is
    // deleted.
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    *bits = static_cast<uint8_t*>(pixels);
    return bitmap;
}

// Rows are rounded up to 4 bytes: 5 pixels are 120 bits, which gives 4 units of 32 bits, so 16
// bytes.
size_t DibStride(int32_t width) {
    return ((size_t(width) * 24 + 31) / 32) * 4;
}

void FillPixels(uint8_t* bits, int32_t width, int32_t height, uint8_t tag) {
    size_t stride = DibStride(width);
    for (int32_t y = 0; y < height; y++) {
        for (int32_t x = 0; x < width; x++) {
            uint8_t* pixel = bits + size_t(y) * stride + size_t(x) * 3;
            pixel[0] = uint8_t(x + 1);
            pixel[1] = uint8_t(y + 1);
            // The first two bytes repeat after 256 columns or rows; this one tells the repeats
            // apart. At x = 300, y = 2 the pixel is 45, 3, tag + 1.
            pixel[2] = uint8_t(tag + (x >> 8) + (y >> 8) * 16);
        }
    }
}

Bytes MetafileBytes(HMETAFILE metafile) {
    // The first call only asks for the size; when that is 0 the result is an empty vector.
    UINT size = GetMetaFileBitsEx(metafile, 0, nullptr);
    Bytes bytes(size);
    if (size) {
        EXPECT_EQ(GetMetaFileBitsEx(metafile, size, bytes.data()), size);
    }
    return bytes;
}

LiveCounts CountLive() {
#ifdef _WIN32
    // There are no live counters to ask on Windows, where TearDown checks nothing either.
    return LiveCounts{};
#else
    return LiveCounts{PlatformLiveBitmaps(),   PlatformLivePalettes(),
                      PlatformLiveMemoryDcs(), PlatformLiveMetafileDcs(),
                      PlatformLiveMetafiles(), PlatformLiveFileHandles()};
#endif
}

void PlatformTest::SetUp() {
    before_ = CountLive();
}

void PlatformTest::TearDown() {
#ifndef _WIN32
    PlatformClearFailures();
    LiveCounts after = CountLive();
    EXPECT_EQ(after.bitmaps, before_.bitmaps) << "bitmaps left alive";
    EXPECT_EQ(after.palettes, before_.palettes) << "palettes left alive";
    EXPECT_EQ(after.memoryDcs, before_.memoryDcs) << "memory device contexts left alive";
    EXPECT_EQ(after.metafileDcs, before_.metafileDcs) << "metafile device contexts left open";
    EXPECT_EQ(after.metafiles, before_.metafiles) << "metafiles left alive";
    EXPECT_EQ(after.files, before_.files) << "file handles left open";
    // File handles are left out of the sum because they are not GDI objects.
    EXPECT_EQ(PlatformLiveGdiObjects(), before_.bitmaps + before_.palettes + before_.memoryDcs +
                                            before_.metafileDcs + before_.metafiles);
#endif
}
