// Canvas compositor: the walk over the frame list, each frame along its role, its plan,
// its decoding and its drawing through its palette; the clipped rectangle fill and the
// fallback palette. Frames are decoded in data order by the fast decoder, straight into
// the canvas when they write every pixel of their rectangle and their rows lie end to
// end there, otherwise through one working strip into colour table words (transparent
// frames) or indices, each piece of a row drawn at its place as it is finished; the
// white background is written only where the first drawn frame does not cover it.
#include "gif/compositor.h"

#include <cstdint>
#include <cstring>

#include "gif/default_palette.h"
#include "gif/frame_colours.h"
#include "gif/word_rows.h"
#include "gif/gif_memory.h"
#include "gif/hidden_frames.h"
#include "gif/frame_decoding.h"
#include "gif/frame_role.h"
#include "gif/lzw_fast_decoder.h"

namespace {

const FillColour kWhite = {255, 255, 255};

// Address of canvas pixel (x, y); both lie inside the canvas.
uint8_t* CanvasPixel(uint8_t* canvas, size_t stride, int32_t x, int32_t y) {
    return canvas + size_t(y) * stride + 3 * size_t(x);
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

// A frame whose rows are one run of canvas bytes (the full canvas width, with no padding
// at the row ends, not interlaced) can be decoded straight into the canvas as pixels. It
// is, only when it writes every pixel of its rectangle: then, should the fast decoder
// leave its data to the stepwise one part way, the restart writes over every pixel the
// fast one wrote, and nothing of that is left.
int DecodesIntoCanvas(const GifFrame* frame, int32_t canvasWidth, int writesEveryPixel) {
    return writesEveryPixel && !frame->interlaced && FrameLeft(frame) == 0 &&
           FrameWidth(frame) == canvasWidth && CanvasStride(canvasWidth) == 3 * size_t(canvasWidth);
}

// Words take four bytes a unit: a transparent frame is decoded into them when they fit
// the strip whole, beside the row held back for data that goes past the frame's end. A
// larger one is decoded into indices, whose strings the strip holds four times as many
// of when it is reused: the strings of sparse frames (long runs of the transparent
// index) would soon fill it as words.
int WordsFitStrip(const GifFrame* frame) {
    const size_t width = size_t(FrameWidth(frame));
    const size_t units = width * size_t(FrameHeight(frame));
    return units + width <= kFrameStripBytes / 4;
}

// How a drawn frame's units are decoded: straight into the canvas, or through the strip
// as table words or as indices. writesEveryPixel as PlanFrame has it.
FrameTargetKind KindOfFrame(const GifFrame* frame, int32_t canvasWidth, int writesEveryPixel) {
    if (DecodesIntoCanvas(frame, canvasWidth, writesEveryPixel))
        return FRAME_TO_PIXELS;
    return !writesEveryPixel && WordsFitStrip(frame) ? FRAME_TO_WORDS : FRAME_TO_INDICES;
}

// The strip bytes a frame of kind needs to be decoded as in the largest strip: the
// stepwise decoder's two rows, and through the strip the whole frame and the room of
// its longest string, so that no room is made, no row is held back and no copy is
// exact for want of room.
uint64_t StripBytesOfFrame(const GifFrame* frame, FrameTargetKind kind) {
    const uint64_t width = uint64_t(FrameWidth(frame));
    const uint64_t rows = 2 * width;
    if (kind == FRAME_TO_PIXELS)
        return rows;
    const size_t unitBytes = kind == FRAME_TO_WORDS ? 4 : 1;
    const uint64_t whole =
        unitBytes * width * uint64_t(FrameHeight(frame)) + uint64_t(StringRoom(unitBytes));
    return whole > rows ? whole : rows;
}

// Where the pieces of a frame's rows are drawn: the canvas at the frame's place, with
// the frame's colour table; every index the frame's data can give is drawn when
// writesEveryPixel is set.
struct FrameOnCanvas {
    uint8_t* canvas;
    size_t stride;
    int32_t left;
    int32_t top;
    const FrameColours* colours;
    int writesEveryPixel;
};

void DrawPiece(void* context, uint32_t row, uint32_t column, const uint8_t* units, uint32_t count,
               uint32_t rows, int words) {
    const FrameOnCanvas* f = static_cast<const FrameOnCanvas*>(context);
    uint8_t* pixels =
        CanvasPixel(f->canvas, f->stride, f->left + int32_t(column), f->top + int32_t(row));
    if (words) {
        DrawRowsOfDrawnWords(pixels, f->stride, units, count, rows);
        return;
    }
    for (uint32_t y = 0; y < rows; y++, pixels += f->stride, units += count) {
        if (f->writesEveryPixel)
            DrawRowOfEveryIndex(pixels, units, count, f->colours);
        else
            DrawRowOfDrawnIndices(pixels, units, count, f->colours);
    }
}

// Draws the indices of a frame that has passed CheckFrameOnCanvas, in display order, as
// one piece of all its rows.
void DrawFrame(uint8_t* canvas, int32_t canvasWidth, const uint8_t* indices, const GifFrame* frame,
               const FrameColours* colours) {
    FrameOnCanvas onCanvas = {canvas,  CanvasStride(canvasWidth), FrameLeft(frame), FrameTop(frame),
                              colours, colours->everyIndexDrawn};
    DrawPiece(&onCanvas, 0, 0, indices, uint32_t(FrameWidth(frame)), uint32_t(FrameHeight(frame)),
              0);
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

// Whitens the canvas around the rectangle of a drawn frame, which lies inside it.
void FillAroundFrame(uint8_t* canvas, int32_t canvasWidth, int32_t canvasHeight,
                     const FrameRole* role) {
    const CanvasRect rect = {role->left, role->top, role->right, role->bottom};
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
    int32_t fillFlag;
    const uint8_t* hidden; // 1 for each frame left out, by position; or null
    uint8_t* strip;        // the working strip, taken for the first frame with pixels
    size_t stripBytes;
    void* stripBlock; // the block of working memory the strip lies in
};

// The strip's size for the frames from frame (at position) on, which nothing has been
// drawn before: kFrameStripBytes, or less when every frame to be drawn needs less (a
// heap may map a block of kFrameStripBytes afresh on every call: Wine 8's does from
// about 122 KB on). Each frame is then decoded as it would be in the largest strip.
size_t StripBytesFrom(const Composition* c, const GifFrame* frame, size_t position) {
    uint64_t bytes = 1;
    int whitePending = c->whitePending;
    for (; frame; frame = frame->next, position++) {
        if (c->hidden && c->hidden[position])
            continue;
        const FrameRole role =
            RoleOfFrame(frame, c->width, c->height, c->palette, c->count, c->fillFlag);
        if (role.action != FRAME_DRAWN)
            continue;
        // Over the white not yet written, every index is drawn (BuildFrameColours).
        const int writesEveryPixel = role.writesEveryPixel || whitePending;
        whitePending = 0;
        const uint64_t need =
            StripBytesOfFrame(frame, KindOfFrame(frame, c->width, writesEveryPixel));
        if (need >= kFrameStripBytes)
            return kFrameStripBytes;
        if (need > bytes)
            bytes = need;
    }
    return size_t(bytes);
}

// The strip starts at a page's start, so that where it lies in its page is the same on
// every call whatever block the heap hands out: at the place the heap gave a small
// block, the native build decoded the benchmark's sprites 20 % more slowly.
const size_t kStripAlignment = 4096;

// One strip serves every frame, whatever its size: taken for the first frame that has
// pixels, whichever decoder takes it, so that running short of memory ends the picture
// at that frame and no later one. 0 when it cannot be had.
int TakeStrip(Composition* c, const GifFrame* frame, size_t position) {
    if (!c->stripBlock) {
        c->stripBytes = StripBytesFrom(c, frame, position);
        c->stripBlock = GifMemAlloc(c->stripBytes + kStripAlignment, 0);
        if (!c->stripBlock)
            return 0;
        const size_t offset =
            size_t(kStripAlignment - reinterpret_cast<uintptr_t>(c->stripBlock) % kStripAlignment);
        c->strip = static_cast<uint8_t*>(c->stripBlock) + offset % kStripAlignment;
    }
    return 1;
}

// How a drawn frame is decoded and drawn: its target, and the canvas and colour table its
// pieces are drawn with. It stays in place while the frame is decoded.
struct FramePlan {
    FrameTarget target;
    FrameOnCanvas onCanvas;
    uint8_t literalPixels[3 * 256 + kLiteralPixelsSlack];
};

// Plans a drawn frame by the fastest way that fits: straight into the canvas, or through
// the strip into table words or indices. The first frame drawn goes over a canvas that
// is white and not yet written, so its undrawn indices are drawn as white and it writes
// every pixel.
void PlanFrame(Composition* c, const GifFrame* frame, const FrameRole* role, FramePlan* plan) {
    const FrameColours* colours =
        ColoursFor(&c->cache, role->palette, role->entries, frame, c->whitePending);
    const int writesEveryPixel = role->writesEveryPixel || colours->everyIndexDrawn;
    const size_t stride = CanvasStride(c->width);
    plan->onCanvas = {c->canvas, stride, role->left, role->top, colours, writesEveryPixel};
    const FrameTargetKind kind = KindOfFrame(frame, c->width, writesEveryPixel);
    plan->target = {FRAME_TO_INDICES,
                    nullptr,
                    nullptr,
                    c->strip,
                    c->stripBytes,
                    writesEveryPixel,
                    {DrawPiece, &plan->onCanvas}};
    if (kind == FRAME_TO_PIXELS) {
        PackFramePixels(colours, plan->literalPixels);
        plan->target.kind = FRAME_TO_PIXELS;
        plan->target.out = CanvasPixel(c->canvas, stride, 0, role->top);
        plan->target.literals = plan->literalPixels;
    } else if (kind == FRAME_TO_WORDS) {
        // The table's own words, with the zero words after them as the slack.
        static_assert(sizeof(colours->pixel) >= 4 * 256 + kLiteralPixelsSlack,
                      "the words of the table have the slack of literal strings");
        plan->target.kind = FRAME_TO_WORDS;
        plan->target.literals = reinterpret_cast<const uint8_t*>(colours->pixel);
        PrefetchUnderFrame(c->canvas, c->width, frame);
    }
}

// A frame with pixels, refused or drawn, as its role says: its status, or
// GIF_STATUS_MEMORY when the strip cannot be had. A drawn frame goes on from its role to
// its plan, is decoded by the plan's target and drawn piece by piece as it is decoded.
GifStatus ComposeFrame(Composition* c, const GifFrame* frame, size_t position,
                       const FrameRole* role) {
    if (!TakeStrip(c, frame, position))
        return GIF_STATUS_MEMORY;
    if (role->action != FRAME_DRAWN)
        return role->status;
    FramePlan plan;
    PlanFrame(c, frame, role, &plan);
    DecodeFrameInto(frame, &plan.target);
    if (c->whitePending)
        FillAroundFrame(c->canvas, c->width, c->height, role);
    c->whitePending = 0;
    return GIF_STATUS_OK;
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
    c.fillFlag = fillFlag;
    c.strip = nullptr;
    c.stripBytes = 0;
    c.stripBlock = nullptr;
    GifStatus result = GIF_STATUS_OK;
    // Frames that later ones cover wholly change nothing in the picture, and only the
    // last frame's status reaches the caller, so they are neither decoded nor drawn.
    uint8_t* const hidden =
        FindHiddenFrames(frames, canvasWidth, canvasHeight, palette, count, fillFlag);
    c.hidden = hidden;
    size_t position = 0;
    for (const GifFrame* frame = frames; frame; frame = frame->next, position++) {
        if (hidden && hidden[position])
            continue;
        const FrameRole role =
            RoleOfFrame(frame, canvasWidth, canvasHeight, palette, count, fillFlag);
        switch (role.action) {
        case FRAME_PASSED_OVER:
            break;
        case FRAME_FILLED:
            // While the white background is still to be written the fill changes nothing.
            if (!c.whitePending)
                FillCanvasRect(canvas, canvasWidth, canvasHeight,
                               CanvasRect{role.left, role.top, role.right, role.bottom}, kWhite);
            break;
        case FRAME_CHECKED:
            result = role.status;
            break;
        case FRAME_REFUSED:
        case FRAME_DRAWN:
            // Only the last frame's refusal reaches the caller; an earlier refused frame
            // simply leaves no mark.
            result = ComposeFrame(&c, frame, position, &role);
            break;
        }
        // Running out of memory ends the picture.
        if (result == GIF_STATUS_MEMORY)
            break;
    }
    GifMemFree(c.stripBlock);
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
    const GifStatus status = CheckFrameOnCanvas(frame, canvasWidth, canvasHeight, &palette, &count);
    if (status != GIF_STATUS_OK)
        return status;
    if (FrameWidth(frame) == 0 || FrameHeight(frame) == 0)
        return GIF_STATUS_OK; // nothing to draw, and an empty frame may come without indices
    ColoursCache cache;
    cache.built = 0;
    DrawFrame(canvas, canvasWidth, indices, frame, ColoursFor(&cache, palette, count, frame, 0));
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
