// The reference canvas compositor: the disposal walk over the frame list, one index
// buffer per drawn frame decoded by the stepwise decoder, drawing pixel by pixel through
// the palette, and the clipped rectangle fill. The product has no such straightforward
// form (ComposeFrames decodes into the canvas, into table words or into indices and
// draws rows several pixels at a time), so the differential tests compare it with this.
#include "tests/support/reference_compositor.h"

#include "gif/gif_memory.h"
#include "gif/lzw_decoder.h"

namespace {

const FillColour kWhite = {255, 255, 255};

// Address of canvas pixel (x, y); both lie inside the canvas.
uint8_t* CanvasPixel(uint8_t* canvas, size_t stride, int32_t x, int32_t y) {
    return canvas + size_t(y) * stride + 3 * size_t(x);
}

CanvasRect FrameRect(const GifFrame* frame) {
    CanvasRect rect;
    rect.left = FrameLeft(frame);
    rect.top = FrameTop(frame);
    rect.right = rect.left + FrameWidth(frame) - 1;
    rect.bottom = rect.top + FrameHeight(frame) - 1;
    return rect;
}

} // namespace

GifStatus ReferenceComposeFrames(const GifFrame* frames, int32_t canvasWidth, int32_t canvasHeight,
                                 uint8_t* canvas, const uint8_t* palette, int32_t count,
                                 int32_t fillFlag) {
    if (!frames || !canvas)
        return GIF_STATUS_INTERNAL;

    GifStatus result = GIF_STATUS_OK;
    // The logical screen's background colour plays no part: the picture starts white.
    if (canvasWidth > 0 && canvasHeight > 0) {
        CanvasRect whole = {0, 0, canvasWidth - 1, canvasHeight - 1};
        ReferenceFillCanvasRect(canvas, canvasWidth, canvasHeight, whole, kWhite);
    }

    for (const GifFrame* frame = frames; frame; frame = frame->next) {
        // A frame that is disposed of before the next one leaves no mark, so it is not
        // decoded; the last frame is always drawn.
        if (frame->next && frame->disposalMethod == kDisposeToPrevious)
            continue;
        if (frame->next && frame->disposalMethod == kDisposeToBackground) {
            if (fillFlag)
                ReferenceFillCanvasRect(canvas, canvasWidth, canvasHeight, FrameRect(frame),
                                        kWhite);
            continue;
        }

        const uint8_t* framePalette = palette;
        int32_t frameCount = count;
        if (frame->localPaletteCount != 0) {
            framePalette = nullptr; // PutFrameOnCanvas takes the local colour table
            frameCount = 0;
        }

        // An empty frame has nothing to decode; it is only checked against the canvas.
        const size_t size = size_t(FrameWidth(frame)) * size_t(FrameHeight(frame));
        if (size == 0) {
            result = ReferencePutFrameOnCanvas(canvas, nullptr, canvasWidth, canvasHeight, frame,
                                               framePalette, frameCount);
            continue;
        }
        // Not cleared: the decoder sets every byte, also of rows the data never reaches.
        uint8_t* indices = static_cast<uint8_t*>(GifMemAlloc(size, 0));
        if (!indices)
            return GIF_STATUS_MEMORY;
        RowCursor cursor =
            StartRowCursor(indices, FrameWidth(frame), FrameHeight(frame), frame->interlaced);
        DecodeFrame(frame, &cursor);
        // Only the last frame's refusal reaches the caller; an earlier refused frame
        // simply leaves no mark.
        result = ReferencePutFrameOnCanvas(canvas, indices, canvasWidth, canvasHeight, frame,
                                           framePalette, frameCount);
        GifMemFree(indices);
    }
    return result;
}

GifStatus ReferencePutFrameOnCanvas(uint8_t* canvas, const uint8_t* indices, int32_t canvasWidth,
                                    int32_t canvasHeight, const GifFrame* frame,
                                    const uint8_t* palette, int32_t count) {
    if (!canvas || !frame)
        return GIF_STATUS_INTERNAL;
    if (!palette) {
        palette = frame->localPalette;
        count = frame->localPaletteCount;
        if (!palette)
            return GIF_STATUS_FORMAT;
    }
    if (count == 0)
        return GIF_STATUS_FORMAT;

    const int32_t left = FrameLeft(frame);
    const int32_t top = FrameTop(frame);
    const int32_t width = FrameWidth(frame);
    const int32_t height = FrameHeight(frame);
    if (left + width > canvasWidth || top + height > canvasHeight)
        return GIF_STATUS_FORMAT;
    if (width == 0 || height == 0)
        return GIF_STATUS_OK; // nothing to draw, and an empty frame may come without indices

    const size_t stride = CanvasStride(canvasWidth);
    const uint32_t entries = uint32_t(count);
    // The transparent index is a signed 16-bit value: -1 (none given) matches no index.
    const int32_t transparent = frame->transparentIndex;
    for (int32_t y = 0; y < height; y++) {
        const uint8_t* row = indices + size_t(y) * size_t(width);
        uint8_t* pixel = CanvasPixel(canvas, stride, left, top + y);
        for (int32_t x = 0; x < width; x++, pixel += 3) {
            const uint8_t index = row[x];
            if (index >= entries || index == transparent)
                continue;
            const uint8_t* entry = palette + 3 * size_t(index);
            pixel[0] = entry[2];
            pixel[1] = entry[1];
            pixel[2] = entry[0];
        }
    }
    return GIF_STATUS_OK;
}

void ReferenceFillCanvasRect(uint8_t* canvas, int32_t canvasWidth, int32_t canvasHeight,
                             CanvasRect rect, FillColour colour) {
    // A pixel is written when it lies inside both the rectangle (its edges included) and
    // the canvas: every canvas pixel is asked, none outside the canvas is ever formed.
    if (!canvas)
        return;
    const size_t stride = CanvasStride(canvasWidth);
    for (int32_t y = 0; y < canvasHeight; y++) {
        if (y < rect.top || y > rect.bottom)
            continue;
        for (int32_t x = 0; x < canvasWidth; x++) {
            if (x < rect.left || x > rect.right)
                continue;
            uint8_t* pixel = CanvasPixel(canvas, stride, x, y);
            pixel[0] = colour.blue;
            pixel[1] = colour.green;
            pixel[2] = colour.red;
        }
    }
}
