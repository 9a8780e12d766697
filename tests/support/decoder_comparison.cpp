// The decoding core's fast paths against its straightforward forms, input by input: the
// same indices, canvases and statuses, or a description of the first difference.
#include "tests/support/decoder_comparison.h"

#include "gif/compositor.h"
#include "gif/gif_picture.h"
#include "gif/gif_memory.h"
#include "gif/frame_decoding.h"
#include "gif/interlace.h"
#include "gif/lzw_decoder.h"
#include "gif/lzw_fast_decoder.h"
#include "tests/support/reference_compositor.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Filler bytes of the buffers before the decoders and compositors run: different for
// the two index buffers, so that an index left unwritten shows as a difference.
const uint8_t kFastFill = 0xA5;
const uint8_t kReferenceFill = 0x5A;
const uint8_t kCanvasFill = 0x3C;
const size_t kGuardBytes = 64;
const FillColour kWhite = {255, 255, 255};

RowCursor CursorOver(uint8_t* indices, const GifFrame* frame) {
    return StartRowCursor(indices, FrameWidth(frame), FrameHeight(frame), frame->interlaced);
}

// size when the bytes agree. One memcmp first: the byte loop only runs on a difference.
size_t FirstDifference(const uint8_t* a, const uint8_t* b, size_t size) {
    if (std::memcmp(a, b, size) == 0)
        return size;
    size_t at = 0;
    while (at < size && a[at] == b[at])
        at++;
    return at;
}

// A canvas pattern that no palette colour is likely to match everywhere.
void FillPattern(uint8_t* canvas, size_t bytes) {
    uint8_t pattern[256];
    for (size_t i = 0; i < sizeof(pattern); i++)
        pattern[i] = uint8_t(i * 37 + 11);
    for (size_t at = 0; at < bytes; at += sizeof(pattern))
        std::memcpy(canvas + at, pattern,
                    bytes - at < sizeof(pattern) ? bytes - at : sizeof(pattern));
}

// PutFrameOnCanvas against the reference for one frame, its indices and a palette.
int CompareDrawing(const GifFrame* frame, const uint8_t* indices, int32_t canvasWidth,
                   int32_t canvasHeight, const uint8_t* palette, int32_t count, uint8_t* fast,
                   uint8_t* reference, size_t bytes, Difference* difference) {
    FillPattern(fast, bytes);
    FillPattern(reference, bytes);
    const GifStatus fastStatus =
        PutFrameOnCanvas(fast, indices, canvasWidth, canvasHeight, frame, palette, count);
    const GifStatus referenceStatus = ReferencePutFrameOnCanvas(
        reference, indices, canvasWidth, canvasHeight, frame, palette, count);
    if (fastStatus != referenceStatus)
        return Differ(difference, "PutFrameOnCanvas gives %u, the reference %u",
                      unsigned(fastStatus), unsigned(referenceStatus));
    const size_t at = FirstDifference(fast, reference, bytes);
    if (at != bytes)
        return Differ(difference, "PutFrameOnCanvas differs at canvas byte %zu of %zu", at, bytes);
    return 1;
}

// The frames of a parsed stream, one after the other: decoding, then drawing with the
// given palette and with none.
int CompareFrames(const GifFrame* frames, int32_t canvasWidth, int32_t canvasHeight,
                  const uint8_t* palette, int32_t count, uint8_t* fast, uint8_t* reference,
                  size_t bytes, Difference* difference) {
    int number = 0;
    for (const GifFrame* frame = frames; frame; frame = frame->next, number++) {
        if (!CompareFrameDecoding(frame, difference))
            return 0;
        const size_t size = size_t(FrameWidth(frame)) * size_t(FrameHeight(frame));
        uint8_t* indices = static_cast<uint8_t*>(std::malloc(size ? size : 1));
        if (!indices)
            return 1; // no memory for the comparison: nothing more to compare
        RowCursor cursor = CursorOver(indices, frame);
        DecodeFrame(frame, &cursor);
        int same = CompareDrawing(frame, indices, canvasWidth, canvasHeight, palette, count, fast,
                                  reference, bytes, difference) &&
                   CompareDrawing(frame, indices, canvasWidth, canvasHeight, nullptr, 0, fast,
                                  reference, bytes, difference);
        std::free(indices);
        if (!same) {
            char what[sizeof(difference->what)];
            std::memcpy(what, difference->what, sizeof(what));
            return Differ(difference, "frame %d: %s", number, what);
        }
    }
    return 1;
}

// The literal units of the words and pixels targets: index i's unit starts with i, so
// that a unit read back names its index, and its other bytes are checked as well.
struct Literals {
    uint8_t words[4 * 256 + kLiteralPixelsSlack];
    uint8_t pixels[3 * 256 + kLiteralPixelsSlack];
};

Literals MakeLiterals() {
    Literals literals = {};
    for (int i = 0; i < 256; i++) {
        const uint8_t unit[4] = {uint8_t(i), uint8_t(i ^ 0x5A), uint8_t(0x33 + i), 0};
        std::memcpy(literals.words + 4 * i, unit, 4);
        std::memcpy(literals.pixels + 3 * i, unit, 3);
    }
    return literals;
}

// What the pieces of one decoding left: each pixel's index in display order, whether it
// was drawn, and the first piece that broke the rules (a unit that is no index's, a piece
// outside the frame, a pixel drawn again with another index where that counts).
struct Collected {
    const Literals* literals;
    uint32_t width;
    uint32_t height;
    int drawsOver;
    std::vector<uint8_t> indices;
    std::vector<uint8_t> drawn;
    Difference* difference;
    int broken;
};

void CollectRow(Collected* c, uint32_t row, uint32_t column, const uint8_t* units, uint32_t count,
                int words) {
    if (row >= c->height || column > c->width || count > c->width - column || count == 0) {
        c->broken = !Differ(c->difference, "a piece of %u at row %u, column %u lies outside",
                            unsigned(count), unsigned(row), unsigned(column));
        return;
    }
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t* unit = units + (words ? 4 * size_t(i) : size_t(i));
        if (words && std::memcmp(unit, c->literals->words + 4 * size_t(unit[0]), 4) != 0) {
            c->broken = !Differ(c->difference, "row %u, column %u: a word that is no index's",
                                unsigned(row), unsigned(column + i));
            return;
        }
        const size_t at = size_t(row) * c->width + column + i;
        if (c->drawn[at] && !c->drawsOver && c->indices[at] != unit[0]) {
            c->broken = !Differ(c->difference, "row %u, column %u drawn again with another index",
                                unsigned(row), unsigned(column + i));
            return;
        }
        c->indices[at] = unit[0];
        c->drawn[at] = 1;
    }
}

void CollectPiece(void* context, uint32_t row, uint32_t column, const uint8_t* units,
                  uint32_t count, uint32_t rows, int words) {
    Collected* c = static_cast<Collected*>(context);
    if (rows == 0 && !c->broken)
        c->broken = !Differ(c->difference, "a piece of no rows at row %u", unsigned(row));
    for (uint32_t y = 0; y < rows && !c->broken; y++)
        CollectRow(c, row + y, column, units + size_t(y) * count * (words ? 4 : 1), count, words);
}

// DecodeThroughTarget with the literal units given.
int DecodeWithLiterals(const GifFrame* frame, FrameTargetKind kind, const Literals& literals,
                       size_t stripBytes, int drawsOver, std::vector<uint8_t>* indices,
                       Difference* difference) {
    const uint32_t width = uint32_t(FrameWidth(frame)), height = uint32_t(FrameHeight(frame));
    const size_t size = size_t(width) * height;
    // The strip and the canvas run of exactly the product's sizes, each with guard bytes
    // after it that no decoder may write (AddressSanitizer aside, a write past them shows
    // there).
    const size_t outBytes = kind == FRAME_TO_PIXELS ? 3 * size : 0;
    std::vector<uint8_t> out(outBytes + kGuardBytes, kFastFill);
    std::vector<uint8_t> strip(stripBytes + kGuardBytes, kFastFill);
    Collected collected = {&literals,
                           width,
                           height,
                           drawsOver,
                           std::vector<uint8_t>(size, 0),
                           std::vector<uint8_t>(size, 0),
                           difference,
                           0};
    FrameTarget target = {
        kind, out.data(), nullptr, strip.data(), stripBytes, drawsOver, {CollectPiece, &collected}};
    if (kind == FRAME_TO_WORDS)
        target.literals = literals.words;
    if (kind == FRAME_TO_PIXELS)
        target.literals = literals.pixels;
    DecodeFrameInto(frame, &target);
    if (collected.broken)
        return 0;
    for (size_t at = 0; at < kGuardBytes; at++) {
        if (out[outBytes + at] != kFastFill || strip[stripBytes + at] != kFastFill)
            return Differ(difference, "%s wrote past the end of its buffers", TargetName(kind));
    }
    size_t drawn = 0;
    for (uint8_t d : collected.drawn)
        drawn += d;
    if (drawn == size) {
        *indices = collected.indices;
        return 1;
    }
    if (kind != FRAME_TO_PIXELS || drawn != 0)
        return Differ(difference, "%s drew %zu of %zu pixels", TargetName(kind), drawn, size);
    // Straight into the canvas run: read the pixels back, in data order.
    indices->resize(size);
    for (size_t i = 0; i < size; i++) {
        const uint8_t* unit = out.data() + 3 * i;
        (*indices)[i] = unit[0];
        if (std::memcmp(unit, literals.pixels + 3 * size_t(unit[0]), 3) != 0)
            return Differ(difference, "%s: unit %zu is no index's", TargetName(kind), i);
    }
    if (frame->interlaced)
        ReorderInterlacedRows(indices->data(), width, height);
    return 1;
}

} // namespace

int Differ(Difference* difference, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(difference->what, sizeof(difference->what), format, args);
    va_end(args);
    return 0;
}

int DecodeThroughTarget(const GifFrame* frame, FrameTargetKind kind, size_t stripBytes,
                        int drawsOver, std::vector<uint8_t>* indices, Difference* difference) {
    difference->what[0] = 0;
    return DecodeWithLiterals(frame, kind, MakeLiterals(), stripBytes, drawsOver, indices,
                              difference);
}

const char* TargetName(FrameTargetKind kind) {
    return kind == FRAME_TO_PIXELS  ? "DecodeFrameInto pixels"
           : kind == FRAME_TO_WORDS ? "DecodeFrameInto words"
                                    : "DecodeFrameInto indices";
}

int CompareFrameDecoding(const GifFrame* frame, Difference* difference) {
    difference->what[0] = 0;
    const size_t size = size_t(FrameWidth(frame)) * size_t(FrameHeight(frame));
    if (size == 0)
        return 1; // no pixel to decode: the fast paths are not asked
    std::vector<uint8_t> want(size, kReferenceFill);
    RowCursor cursor =
        StartRowCursor(want.data(), FrameWidth(frame), FrameHeight(frame), frame->interlaced);
    DecodeFrame(frame, &cursor);
    const Literals literals = MakeLiterals();
    const FrameTargetKind kinds[] = {FRAME_TO_INDICES, FRAME_TO_WORDS, FRAME_TO_PIXELS};
    // The product's strip, and one so small that it is reused many times over even by a
    // small frame: what the strings the table refers to leave of it, or nothing, so
    // that the stepwise decoder takes over.
    const size_t strips[] = {kFrameStripBytes, 2 * size_t(FrameWidth(frame)) + 4 * 4160};
    for (FrameTargetKind kind : kinds) {
        for (size_t stripBytes : strips) {
            for (int drawsOver = 0; drawsOver < 2; drawsOver++) {
                std::vector<uint8_t> got;
                if (!DecodeWithLiterals(frame, kind, literals, stripBytes, drawsOver, &got,
                                        difference))
                    return 0;
                const size_t at = FirstDifference(got.data(), want.data(), size);
                if (at != size)
                    return Differ(difference,
                                  "%s (strip %zu, %s) of a %d x %d frame (M %u, %s) differs from "
                                  "DecodeFrame at index %zu: %u, DecodeFrame %u",
                                  TargetName(kind), stripBytes,
                                  drawsOver ? "drawn over" : "held back", FrameWidth(frame),
                                  FrameHeight(frame), unsigned(frame->lzwCodeSize),
                                  frame->interlaced ? "interlaced" : "not interlaced", at,
                                  unsigned(got[at]), unsigned(want[at]));
            }
        }
    }
    return 1;
}

int CompareStreamDecoding(const uint8_t* buffer, size_t size, uint64_t maxCanvasPixels,
                          Difference* difference, int* compared) {
    difference->what[0] = 0;
    if (compared)
        *compared = 0;
    // Through the conversion's own entry: a stream it refuses is not compared.
    GifPicture picture;
    if (size > UINT32_MAX || PrepareGifPicture(buffer, uint32_t(size), &picture) != GIF_STATUS_OK) {
        ReleaseGifPicture(&picture);
        return 1;
    }
    const uint8_t* palette = picture.palette;
    const int32_t count = picture.paletteCount;
    const GifFrame* frames = picture.stream.frames;
    const CanvasSize canvasSize = picture.stream.canvas;
    uint64_t framePixels = 0;
    for (const GifFrame* frame = frames; frame; frame = frame->next)
        framePixels += uint64_t(FrameWidth(frame)) * uint64_t(FrameHeight(frame));
    const uint64_t canvasPixels = uint64_t(canvasSize.width) * uint64_t(canvasSize.height);
    if (canvasPixels > maxCanvasPixels || framePixels > 4 * maxCanvasPixels) {
        ReleaseGifPicture(&picture);
        return 1;
    }
    // The reference applies the rule for disposal-2 frames itself: they are filled white
    // when the stream has a global colour table.
    const int32_t referenceFill = picture.stream.globalPalette ? 1 : 0;
    const size_t bytes = CanvasStride(canvasSize.width) * size_t(canvasSize.height);
    uint8_t* fast = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    uint8_t* reference = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    int same = 1;
    if (fast && reference) {
        if (compared)
            *compared = 1;
        std::memset(fast, kCanvasFill, bytes);
        std::memset(reference, kCanvasFill, bytes);
        const GifStatus fastStatus = ComposeGifPicture(&picture, fast);
        const GifStatus referenceStatus = ReferenceComposeFrames(
            frames, canvasSize.width, canvasSize.height, reference, palette, count, referenceFill);
        const size_t at = FirstDifference(fast, reference, bytes);
        if (fastStatus != referenceStatus)
            same = Differ(difference, "ComposeGifPicture gives %u, the reference %u",
                          unsigned(fastStatus), unsigned(referenceStatus));
        else if (at != bytes)
            same = Differ(
                difference, "ComposeGifPicture on a %d x %d canvas differs at byte %zu (row %zu)",
                canvasSize.width, canvasSize.height, at, at / CanvasStride(canvasSize.width));
        else
            same = CompareFrames(frames, canvasSize.width, canvasSize.height, palette, count, fast,
                                 reference, bytes, difference);
        if (same && canvasSize.width > 0 && canvasSize.height > 0) {
            // The disposal fill of every frame's rectangle, clipped as the fill clips it.
            for (const GifFrame* frame = frames; frame && same; frame = frame->next) {
                const CanvasRect rect = {FrameLeft(frame), FrameTop(frame),
                                         FrameLeft(frame) + FrameWidth(frame) - 1,
                                         FrameTop(frame) + FrameHeight(frame) - 1};
                FillCanvasRect(fast, canvasSize.width, canvasSize.height, rect, kWhite);
                ReferenceFillCanvasRect(reference, canvasSize.width, canvasSize.height, rect,
                                        kWhite);
                const size_t fillAt = FirstDifference(fast, reference, bytes);
                if (fillAt != bytes)
                    same = Differ(difference, "FillCanvasRect differs at canvas byte %zu", fillAt);
            }
        }
    }
    std::free(fast);
    std::free(reference);
    ReleaseGifPicture(&picture);
    return same;
}
