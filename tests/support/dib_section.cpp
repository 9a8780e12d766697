// 24-bit DIB sections for the tests and the fuzz targets.
#include "tests/support/dib_section.h"

#include <cstring>

// Makes uncompressed 24-bit bitmaps whose pixel memory the caller can reach directly, and works
// out their row size. The sign of height goes through unchanged, so the caller picks the row order
// with it.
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
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    *bits = static_cast<uint8_t*>(pixels);
    return bitmap;
}

// Adding 31 rounds up to whole 32-bit words: width 3 gives 72 bits, 3 words, 12 bytes.
size_t DibStride(int32_t width) {
    return ((size_t(width) * 24 + 31) / 32) * 4;
}
