// CreateCanvasBitmap: a 24-bit top-down DIB section described from FilterHeap memory.
#include "filter/canvas_bitmap.h"

#include "filter/filter_heap.h"

HBITMAP CreateCanvasBitmap(int32_t width, int32_t height, uint16_t bitCount, void** pixels,
                           HDC dc) {
    // The bitmap header and one colour entry, which stays zero.
    BITMAPINFO* info = static_cast<BITMAPINFO*>(
        HeapAlloc(FilterHeap, HEAP_ZERO_MEMORY, sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD)));
    if (!info)
        return nullptr;
    // A negative height asks for rows from the top down. The magnitude is taken in 64 bits
    // so that the most negative value cannot overflow.
    int64_t magnitude = height < 0 ? -int64_t(height) : int64_t(height);
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = width;
    info->bmiHeader.biHeight = magnitude > INT32_MAX ? INT32_MIN : -int32_t(magnitude);
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = bitCount;
    info->bmiHeader.biCompression = BI_RGB;
    HBITMAP bitmap = CreateDIBSection(dc, info, DIB_RGB_COLORS, pixels, nullptr, 0);
    HeapFree(FilterHeap, 0, info);
    return bitmap;
}
