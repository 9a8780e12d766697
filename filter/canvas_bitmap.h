// The DIB section whose pixel memory serves as the compositor's canvas.
#ifndef FILTER_CANVAS_BITMAP_H
#define FILTER_CANVAS_BITMAP_H

#include "filter/win32.h"

#include <cstdint>

// Creates an uncompressed DIB section of width x |height| pixels at bitCount bits per
// pixel with rows from the top down, for the device context dc (or none). The address
// of its pixels goes to *pixels. Returns the bitmap, or null when its description cannot
// be allocated (then *pixels is not written) or the platform refuses it.
HBITMAP CreateCanvasBitmap(int32_t width, int32_t height, uint16_t bitCount, void** pixels, HDC dc);

#endif
