// Block transfers: BitBlt between memory device contexts or into a metafile device
// context, and the pixel copy with clipping and bit-count conversion behind it.
#include "platform/gdi_objects.h"

#include "platform/test_seam.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Holds one pixel between reading and writing, so that ReadPixel and WritePixel meet in 24-bit
// colour and no pair of bit counts needs its own conversion. The members follow the byte order of
// DIB pixels: blue, green, red.
struct Colour {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
};

// Does no bounds check: x must lie inside the row, which the clipping in CopyPixels ensures. A bit
// count without a case reads as black.
Colour ReadPixel(const PixelView& view, const uint8_t* row, int64_t x) {
    Colour colour = {0, 0, 0};
    unsigned index = 0;
    switch (view.bitCount) {
    case 24:
    case 32: {
        // A 32-bit pixel is 4 bytes apart from the next, and its fourth byte is ignored.
        const uint8_t* pixel = row + x * (view.bitCount / 8);
        return Colour{pixel[0], pixel[1], pixel[2]};
    }
    case 8:
        index = row[x];
        break;
    case 4:
        // The left pixel of each pair sits in the high four bits: x = 3 reads the low half of
        // row[1], x = 2 the high half.
        index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
        break;
    case 1:
        // The leftmost pixel is the top bit: x = 10 takes row[1] shifted right by 5.
        index = (row[x / 8] >> (7 - x % 8)) & 1;
        break;
    default:
        return colour;
    }
    // An index beyond the colour table draws black.
    if (view.colours && index < view.colourCount) {
        const RGBQUAD& entry = view.colours[index];
        colour = Colour{entry.rgbBlue, entry.rgbGreen, entry.rgbRed};
    }
    return colour;
}

// Targets are 24-bit DIB sections or the monochrome stock bitmap, where a pixel of the
// background colour (white) becomes 1 and any other 0.
void WritePixel(const PixelView& view, uint8_t* row, int64_t x, Colour colour) {
    if (view.bitCount == 24) {
        uint8_t* pixel = row + x * 3;
        pixel[0] = colour.blue;
        pixel[1] = colour.green;
        pixel[2] = colour.red;
    } else if (view.bitCount == 1) {
        // Only this pixel's bit may change, since its seven neighbours share the byte: x = 10
        // gives mask 0x20 in row[1].
        uint8_t bit = uint8_t(0x80 >> (x % 8));
        if (colour.blue == 0xFF && colour.green == 0xFF && colour.red == 0xFF)
            row[x / 8] = uint8_t(row[x / 8] | bit);
        else
            row[x / 8] = uint8_t(row[x / 8] & ~bit);
    }
}

// Expects a rectangle already clipped to both views and, where both are the same bitmap, a source
// that was set aside. Rows go from top to bottom, so a destination lying lower in the same bitmap
// would overwrite source rows before they are read.
void CopyRows(const PixelView& target, int64_t x, int64_t y, const PixelView& source,
              int64_t sourceX, int64_t sourceY, int64_t width, int64_t height) {
    for (int64_t row = 0; row < height; row++) {
        uint8_t* to = target.top + (y + row) * target.step;
        const uint8_t* from = source.top + (sourceY + row) * source.step;
        // Equal 24-bit layouts need no conversion, so the whole span moves at once; other pairs go
        // pixel by pixel.
        if (target.bitCount == 24 && source.bitCount == 24) {
            std::memmove(to + x * 3, from + sourceX * 3, size_t(width) * 3);
            continue;
        }
        for (int64_t column = 0; column < width; column++)
            WritePixel(target, to, x + column, ReadPixel(source, from, sourceX + column));
    }
}

} // namespace

// With x = 10 and an extent of -3, x becomes 8 and the extent 3, which covers 8, 9 and 10. The
// source moves by the same amount, so pixels stay paired and the image is not mirrored.
void NormaliseExtent(int64_t* x, int64_t* sourceX, int64_t* extent) {
    if (*extent >= 0)
        return;
    *x += *extent + 1;
    *sourceX += *extent + 1;
    *extent = -*extent;
}

void CopyPixels(const PixelView& target, int64_t x, int64_t y, const PixelView& source,
                int64_t sourceX, int64_t sourceY, int64_t width, int64_t height) {
    // What is cut from the left of the target must be skipped in the source too: x = -2, sourceX =
    // 0, width = 5 becomes x = 0, sourceX = 2, width = 3.
    if (x < 0) {
        sourceX -= x;
        width += x;
        x = 0;
    }
    if (y < 0) {
        sourceY -= y;
        height += y;
        y = 0;
    }
    // The same cut seen from the source. It can only raise x, so the target's left edge, settled
    // above, stays valid.
    if (sourceX < 0) {
        x -= sourceX;
        width += sourceX;
        sourceX = 0;
    }
    if (sourceY < 0) {
        y -= sourceY;
        height += sourceY;
        sourceY = 0;
    }
    // Trims the right edge to whichever view ends first. A rectangle wholly outside either view
    // leaves a width or height of zero or less.
    width = std::min({width, int64_t(target.width) - x, int64_t(source.width) - sourceX});
    height = std::min({height, int64_t(target.height) - y, int64_t(source.height) - sourceY});
    if (width <= 0 || height <= 0)
        return;
    if (target.top != source.top) {
        CopyRows(target, x, y, source, sourceX, sourceY, width, height);
        return;
    }
    // Within one bitmap the rectangles may overlap: copy the source rows aside first.
    size_t rowBytes = size_t(source.step < 0 ? -source.step : source.step);
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(rowBytes * size_t(height)));
    if (!copy)
        return;
    for (int64_t row = 0; row < height; row++)
        std::memcpy(copy + size_t(row) * rowBytes, source.top + (sourceY + row) * source.step,
                    rowBytes);
    PixelView aside = source;
    // The copy holds whole rows starting with the first one needed, in top-down order. That is why
    // the source row below is 0 while sourceX is kept.
    aside.top = copy;
    aside.step = ptrdiff_t(rowBytes);
    CopyRows(target, x, y, aside, sourceX, 0, width, height);
    std::free(copy);
}

BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop) {
    std::lock_guard<std::mutex> guard(GdiMutex());
    if (PlatformShouldFail("BitBlt"))
        return FALSE;
    GdiObject* target = GdiFind(dc);
    // Only a memory device context can be read from, while the target may also be a metafile.
    GdiObject* from = GdiFindKind(source, GDI_MEMORY_DC);
    if (!target || !from || rop != SRCCOPY)
        return FALSE;
    // The device context keeps a handle, not a pointer, so the bitmap is looked up again for each
    // call.
    GdiObject* sourceBitmap = GdiFindKind(from->dc.bitmap, GDI_BITMAP);
    if (!sourceBitmap)
        return FALSE;
    // The recorder gets the coordinates as passed in: no window origin is applied and negative
    // extents stay negative.
    if (target->kind == GDI_METAFILE_DC)
        return RecordDibBitBlt(&target->recorder, &sourceBitmap->bitmap, x, y, width, height,
                               sourceX, sourceY, rop)
                   ? TRUE
                   : FALSE;
    if (target->kind != GDI_MEMORY_DC)
        return FALSE;
    GdiObject* targetBitmap = GdiFindKind(target->dc.bitmap, GDI_BITMAP);
    if (!targetBitmap)
        return FALSE;
    // Logical to device coordinates under MM_TEXT: only the window origins move them.
    int64_t deviceX = int64_t(x) - target->dc.windowOrg.x;
    int64_t deviceY = int64_t(y) - target->dc.windowOrg.y;
    int64_t fromX = int64_t(sourceX) - from->dc.windowOrg.x;
    int64_t fromY = int64_t(sourceY) - from->dc.windowOrg.y;
    int64_t extentX = width;
    int64_t extentY = height;
    NormaliseExtent(&deviceX, &fromX, &extentX);
    NormaliseExtent(&deviceY, &fromY, &extentY);
    CopyPixels(BitmapView(&targetBitmap->bitmap), deviceX, deviceY,
               BitmapView(&sourceBitmap->bitmap), fromX, fromY, extentX, extentY);
    return TRUE;
}
