// Canvas compositor: the disposal walk over the frame list, drawing of decoded frames
// through their palettes, the clipped rectangle fill and the fallback palette. Frames
// are decoded in data order by the fast decoder, straight into the canvas when they are
// opaque and their rows lie end to end there, otherwise into indices (or, for small
// transparent frames, colour table words) drawn row by row in display order; the white
// background is written only where the first drawn frame does not cover it.
#include "gif/compositor.h"

#include <cstring>

#include "gif/default_palette.h"
#include "gif/frame_colours.h"
#include "gif/word_rows.h"
#include "gif/gif_memory.h"
#include "gif/hidden_frames.h"
#include "gif/interlace.h"
#include "gif/frame_decoding.h"
#include "gif/lzw_fast_decoder.h"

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

// The tests of PutFrameOnCanvas before anything is drawn: resolves a null palette to the
// frame's local colour table and checks that the frame fits the canvas.
GifStatus CheckFrame(const GifFrame* frame, int32_t canvasWidth, int32_t canvasHeight,
                     const uint8_t** palette, int32_t* count) {
    if (!*palette) {
        *palette = frame->localPalette;
        *count = frame->localPaletteCount;
        if (!*palette)
            return GIF_STATUS_FORMAT;
    }
    if (*count == 0)
        return GIF_STATUS_FORMAT;
    if (FrameLeft(frame) + FrameWidth(frame) > canvasWidth ||
        FrameTop(frame) + FrameHeight(frame) > canvasHeight)
        return GIF_STATUS_FORMAT;
    return GIF_STATUS_OK;
}

// The colour table of the frame drawn last, kept so that the next frame with the same
// palette and transparency (the common case in an animation) does not build it again.
struct ColoursCache {
    FrameColours colours;
    FrameColoursKey key;
    int built;
};

const FrameColours* ColoursFor(ColoursCache* cache, const uint8_t* palette, int32_t count,
                               const GifFrame* frame, int overWhite) {
    const FrameColoursKey key = {palette, uint32_t(count), frame->transparentIndex, overWhite};
    if (!cache->built || cache->key.palette != key.palette || cache->key.count != key.count ||
        cache->key.transparent != key.transparent ||
        cache->key.undrawnAsWhite != key.undrawnAsWhite) {
        BuildFrameColours(&cache->colours, &key);
        cache->key = key;
        cache->built = 1;
    }
    return &cache->colours;
}

// An opaque frame whose rows are one run of canvas bytes (the full canvas width, with
// no padding at the row ends, not interlaced) can be decoded straight into the canvas
// as pixels, every one of which it writes.
int DecodesIntoCanvas(const GifFrame* frame, int32_t canvasWidth, const FrameColours* colours) {
    return colours->everyIndexDrawn && !frame->interlaced && FrameLeft(frame) == 0 &&
           FrameWidth(frame) == canvasWidth && CanvasStride(canvasWidth) == 3 * size_t(canvasWidth);
}

// A transparent frame of at most this many pixels is decoded into table words, four
// bytes an index, from which drawing needs no colour table; larger ones keep to one
// byte an index, so that their memory stays what it was.
const size_t kWordFramePixels = size_t(1) << 16;

// Draws a frame of at least one pixel that has passed CheckFrame. Its indices are in
// display order, or, when dataOrder is set for an interlaced frame, in the order of the
// passes; with words set they are table words of four bytes (always in data order).
// With overWhite set every pixel of the frame is written, those of indices that are not
// drawn in white: the canvas beneath is white and not yet written.
void DrawFrame(uint8_t* canvas, int32_t canvasWidth, const uint8_t* indices, const GifFrame* frame,
               const FrameColours* colours, int dataOrder, int words) {
    const size_t stride = CanvasStride(canvasWidth);
    const int32_t left = FrameLeft(frame);
    const int32_t top = FrameTop(frame);
    const uint32_t width = uint32_t(FrameWidth(frame));
    const uint32_t height = uint32_t(FrameHeight(frame));
    // Canvas rows are written top to bottom also for a frame whose indices come in the
    // order of the interlace passes: their data rows are read out of order instead, which
    // keeps the writes to the larger canvas sequential.
    const int passes = dataOrder && frame->interlaced;
    if (words && !passes) {
        DrawRowsOfDrawnWords(CanvasPixel(canvas, stride, left, top), stride, indices, width,
                             height);
        return;
    }
    for (uint32_t y = 0; y < height; y++) {
        const uint32_t row = passes ? DataRowOfDisplayRow(y, height) : y;
        uint8_t* pixels = CanvasPixel(canvas, stride, left, top + int32_t(y));
        if (words) {
            DrawRowOfDrawnWords(pixels, indices + 4 * size_t(row) * width, width);
            continue;
        }
        const uint8_t* rowIndices = indices + size_t(row) * width;
        if (colours->everyIndexDrawn)
            DrawRowOfEveryIndex(pixels, rowIndices, width, colours);
        else
            DrawRowOfDrawnIndices(pixels, rowIndices, width, colours);
    }
}

// Canvas bytes of a frame asked for ahead of its decoding, at most this many.
const size_t kPrefetchBytes = 16384;

// Asks the processor for the canvas bytes under the frame's first rows (a hint that
// changes nothing), so that they are at hand when the frame is drawn after its data is
// decoded: drawing table words merges each group of pixels with the canvas beneath, and
// a small frame's rectangle is seldom in the cache.
inline __attribute__((always_inline)) void PrefetchUnderFrame(uint8_t* canvas, int32_t canvasWidth,
                                                              const GifFrame* frame) {
    const size_t stride = CanvasStride(canvasWidth);
    const size_t rowBytes = 3 * size_t(FrameWidth(frame));
    size_t asked = 0;
    for (int32_t y = 0; y < FrameHeight(frame) && asked < kPrefetchBytes; y++, asked += rowBytes) {
        const uint8_t* const row =
            CanvasPixel(canvas, stride, FrameLeft(frame), FrameTop(frame) + y);
        for (size_t at = 0; at < rowBytes; at += 64)
            __builtin_prefetch(row + at, 1);
        __builtin_prefetch(row + rowBytes - 1, 1);
    }
}

// Decodes a frame that has passed CheckFrame and draws it, by the fastest way that fits:
// straight into the canvas, into table words (when buffer holds them), or into indices.
// buffer holds size + kDecodeRoom bytes, four times that with wordsFit set.
void DecodeAndDraw(uint8_t* canvas, int32_t canvasWidth, const GifFrame* frame, uint8_t* buffer,
                   size_t size, int wordsFit, const FrameColours* colours) {
    uint8_t literalPixels[3 * 256 + kLiteralPixelsSlack];
    FrameTarget target = {FRAME_TO_INDICES, buffer, nullptr, buffer, size};
    if (DecodesIntoCanvas(frame, canvasWidth, colours)) {
        PackFramePixels(colours, literalPixels);
        target.kind = FRAME_TO_PIXELS;
        target.out = CanvasPixel(canvas, CanvasStride(canvasWidth), 0, FrameTop(frame));
        target.literals = literalPixels;
    } else if (wordsFit && !colours->everyIndexDrawn) {
        // The table's own words, with the zero words after them as the slack.
        target.kind = FRAME_TO_WORDS;
        target.literals = reinterpret_cast<const uint8_t*>(colours->pixel);
        PrefetchUnderFrame(canvas, canvasWidth, frame);
    }
    if (DecodeFrameInto(frame, &target) == DECODED_INDICES_IN_DISPLAY_ORDER) {
        DrawFrame(canvas, canvasWidth, buffer, frame, colours, 0, 0);
        return;
    }
    if (target.kind != FRAME_TO_PIXELS)
        DrawFrame(canvas, canvasWidth, buffer, frame, colours, 1, target.kind == FRAME_TO_WORDS);
}

// Whitens the canvas around the frame's rectangle, which lies inside it.
void FillAroundFrame(uint8_t* canvas, int32_t canvasWidth, int32_t canvasHeight,
                     const GifFrame* frame) {
    const CanvasRect rect = FrameRect(frame);
    FillCanvasRect(canvas, canvasWidth, canvasHeight,
                   CanvasRect{0, 0, canvasWidth - 1, rect.top - 1}, kWhite);
    FillCanvasRect(canvas, canvasWidth, canvasHeight,
                   CanvasRect{0, rect.bottom + 1, canvasWidth - 1, canvasHeight - 1}, kWhite);
    FillCanvasRect(canvas, canvasWidth, canvasHeight,
                   CanvasRect{0, rect.top, rect.left - 1, rect.bottom}, kWhite);
    FillCanvasRect(canvas, canvasWidth, canvasHeight,
                   CanvasRect{rect.right + 1, rect.top, canvasWidth - 1, rect.bottom}, kWhite);
}

void FillWholeCanvas(uint8_t* canvas, int32_t canvasWidth, int32_t canvasHeight) {
    if (canvasWidth > 0 && canvasHeight > 0)
        FillCanvasRect(canvas, canvasWidth, canvasHeight,
                       CanvasRect{0, 0, canvasWidth - 1, canvasHeight - 1}, kWhite);
}

// The state of one composition: the canvas, the shared palette, whether the white
// background is still to be written, and the colour table of the frame drawn last.
struct Composition {
    uint8_t* canvas;
    int32_t width;
    int32_t height;
    const uint8_t* palette;
    int32_t count;
    int whitePending;
    ColoursCache cache;
    uint8_t* buffer; // the index buffer, kept from frame to frame
    size_t bufferBytes;
};

// Decodes and draws one frame that leaves a mark: its status (that of the checks against
// the canvas, or GIF_STATUS_MEMORY when its buffer cannot be had).
GifStatus ComposeFrame(Composition* c, const GifFrame* frame) {
    const uint8_t* framePalette = c->palette;
    int32_t frameCount = c->count;
    if (frame->localPaletteCount != 0) {
        framePalette = nullptr; // the frame's local colour table
        frameCount = 0;
    }
    // An empty frame has nothing to decode; it is only checked against the canvas.
    const size_t size = size_t(FrameWidth(frame)) * size_t(FrameHeight(frame));
    if (size == 0)
        return PutFrameOnCanvas(c->canvas, nullptr, c->width, c->height, frame, framePalette,
                                frameCount);
    // Not cleared: the decoders set every byte, also of rows the data never reaches.
    // The room after the indices spares the fast decoder its exact copies at the end
    // (a frame holds at most 65535 x 65535 indices, so the sum cannot wrap). A small
    // frame with a transparent index gets room for its words. Taken also for a frame
    // decoded straight into the canvas, which needs it only when its data goes to the
    // stepwise decoder: so that running short of memory always ends the picture at the
    // same frame, whichever decoder takes it. The buffer of an earlier frame serves when
    // it is large enough: a heap may hand every new block out as fresh pages (the Windows
    // heap does so under Wine), which an animation would otherwise pay for every frame.
    // A larger one replaces it, the old one given back first, so that no more memory is
    // held at once than the largest frame needs.
    const int wordsFit = frame->transparentIndex >= 0 && size <= kWordFramePixels;
    const size_t bytes = (wordsFit ? 4 : 1) * (size + kDecodeRoom);
    if (bytes > c->bufferBytes) {
        GifMemFree(c->buffer);
        c->bufferBytes = 0;
        c->buffer = static_cast<uint8_t*>(GifMemAlloc(bytes, 0));
        if (!c->buffer)
            return GIF_STATUS_MEMORY;
        c->bufferBytes = bytes;
    }
    const GifStatus status = CheckFrame(frame, c->width, c->height, &framePalette, &frameCount);
    if (status == GIF_STATUS_OK) {
        DecodeAndDraw(c->canvas, c->width, frame, c->buffer, size, wordsFit,
                      ColoursFor(&c->cache, framePalette, frameCount, frame, c->whitePending));
        if (c->whitePending)
            FillAroundFrame(c->canvas, c->width, c->height, frame);
        c->whitePending = 0;
    }
    return status;
}

} // namespace

size_t CanvasStride(int32_t width) {
    if (width <= 0)
        return 0;
    return size_t(((uint64_t(width) * 24 + 31) / 32) * 4);
}

GifStatus ComposeFrames(const GifFrame* frames, int32_t canvasWidth, int32_t canvasHeight,
                        uint8_t* canvas, const uint8_t* palette, int32_t count, int32_t fillFlag) {
    if (!frames || !canvas)
        return GIF_STATUS_INTERNAL;

    Composition c;
    c.canvas = canvas;
    c.width = canvasWidth;
    c.height = canvasHeight;
    c.palette = palette;
    c.count = count;
    // The picture starts white (the logical screen's background colour plays no part),
    // but the white is written late: the first frame drawn writes every pixel of its
    // rectangle, white where its indices are not drawn, and the white goes around it.
    c.whitePending = 1;
    c.cache.built = 0;
    c.buffer = nullptr;
    c.bufferBytes = 0;
    GifStatus result = GIF_STATUS_OK;
    // Frames that later ones cover wholly change nothing in the picture, and only the
    // last frame's status reaches the caller, so they are neither decoded nor drawn.
    uint8_t* const hidden =
        FindHiddenFrames(frames, canvasWidth, canvasHeight, palette, count, fillFlag);
    size_t position = 0;
    for (const GifFrame* frame = frames; frame; frame = frame->next, position++) {
        if (hidden && hidden[position])
            continue;
        // A frame that is disposed of before the next one leaves no mark, so it is not
        // decoded; the last frame is always drawn.
        if (frame->next && frame->disposalMethod == kDisposeToPrevious)
            continue;
        if (frame->next && frame->disposalMethod == kDisposeToBackground) {
            if (fillFlag && !c.whitePending)
                FillCanvasRect(canvas, canvasWidth, canvasHeight, FrameRect(frame), kWhite);
            continue;
        }
        // Only the last frame's refusal reaches the caller; an earlier refused frame
        // simply leaves no mark. Running out of memory ends the picture.
        result = ComposeFrame(&c, frame);
        if (result == GIF_STATUS_MEMORY)
            break;
    }
    GifMemFree(c.buffer);
    GifMemFree(hidden);
    if (c.whitePending)
        FillWholeCanvas(canvas, canvasWidth, canvasHeight);
    return result;
}

GifStatus PutFrameOnCanvas(uint8_t* canvas, const uint8_t* indices, int32_t canvasWidth,
                           int32_t canvasHeight, const GifFrame* frame, const uint8_t* palette,
                           int32_t count) {
    if (!canvas || !frame)
        return GIF_STATUS_INTERNAL;
    const GifStatus status = CheckFrame(frame, canvasWidth, canvasHeight, &palette, &count);
    if (status != GIF_STATUS_OK)
        return status;
    if (FrameWidth(frame) == 0 || FrameHeight(frame) == 0)
        return GIF_STATUS_OK; // nothing to draw, and an empty frame may come without indices
    ColoursCache cache;
    cache.built = 0;
    DrawFrame(canvas, canvasWidth, indices, frame, ColoursFor(&cache, palette, count, frame, 0), 0,
              0);
    return GIF_STATUS_OK;
}

void FillCanvasRect(uint8_t* canvas, int32_t canvasWidth, int32_t canvasHeight, CanvasRect rect,
                    FillColour colour) {
    if (!canvas || canvasWidth == 0 || canvasHeight == 0)
        return;
    if (rect.top >= canvasHeight || rect.left >= canvasWidth || rect.right < rect.left ||
        rect.bottom < rect.top)
        return;
    if (rect.right > canvasWidth - 1)
        rect.right = canvasWidth - 1;
    if (rect.bottom > canvasHeight - 1)
        rect.bottom = canvasHeight - 1;
    // No caller passes negative edges; clipping them as well keeps every write inside
    // the canvas whatever the arguments.
    if (rect.left < 0)
        rect.left = 0;
    if (rect.top < 0)
        rect.top = 0;
    if (rect.right < rect.left || rect.bottom < rect.top)
        return;

    // The first row pixel by pixel, the others as copies of it.
    const size_t stride = CanvasStride(canvasWidth);
    const size_t rowBytes = 3 * size_t(rect.right - rect.left + 1);
    uint8_t* const first = CanvasPixel(canvas, stride, rect.left, rect.top);
    for (size_t at = 0; at < rowBytes; at += 3) {
        first[at] = colour.blue;
        first[at + 1] = colour.green;
        first[at + 2] = colour.red;
    }
    for (int32_t y = rect.top + 1; y <= rect.bottom; y++)
        std::memcpy(CanvasPixel(canvas, stride, rect.left, y), first, rowBytes);
}

uint8_t* BuildDefaultPalette() {
    uint8_t* palette = static_cast<uint8_t*>(GifMemAlloc(3 * DEFAULT_PALETTE_ENTRIES, 0));
    if (!palette)
        return nullptr;
    for (int entry = 0; entry < DEFAULT_PALETTE_ENTRIES; entry++)
        DefaultPaletteColour(entry, &palette[3 * entry], &palette[3 * entry + 1],
                             &palette[3 * entry + 2]);
    return palette;
}
