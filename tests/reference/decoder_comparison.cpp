// The decoding core against its reference, input by input: the same indices, cursors,
// canvases and statuses, or a description of the first difference.
#include "tests/reference/decoder_comparison.h"

#include "gif/compositor.h"
#include "gif/gif_memory.h"
#include "gif/lzw_decoder.h"
#include "tests/reference/reference_compositor.h"
#include "tests/reference/reference_lzw_decoder.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Filler bytes of the buffers before the decoders and compositors run: different for
// the two index buffers, so that an index left unwritten shows as a difference.
const uint8_t kFastFill = 0xA5;
const uint8_t kReferenceFill = 0x5A;
// Both canvases get the same byte, unlike the index buffers: bytes that neither compositor writes,
// such as row padding, must come out equal.
const uint8_t kCanvasFill = 0x3C;
const FillColour kWhite = {255, 255, 255};

// Returns 0 in all cases, so a caller can report a difference and fail in one statement. Text
// longer than the 200-byte array is cut off and still terminated.
int Differ(Difference* difference, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(difference->what, sizeof(difference->what), format, args);
    va_end(args);
    return 0;
}

RowCursor CursorOver(uint8_t* indices, const GifFrame* frame) {
    return StartRowCursor(indices, FrameWidth(frame), FrameHeight(frame), frame->interlaced);
}

// The two cursors run over different buffers, so rowStart is compared as an offset from the buffer
// and not as an address.
int CursorsAgree(const RowCursor& fast, const RowCursor& reference) {
    return fast.row == reference.row && fast.pass == reference.pass &&
           fast.rowStep == reference.rowStep && fast.done == reference.done &&
           fast.rowStart - fast.buffer == reference.rowStart - reference.buffer;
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
    // 37 is odd, so the 256 entries are all different: they start 11, 48, 85, and entry 7 is 270
    // cut to 14.
    uint8_t pattern[256];
    for (size_t i = 0; i < sizeof(pattern); i++)
        pattern[i] = uint8_t(i * 37 + 11);
    // The last copy is shortened to what is left: 600 bytes take 256, 256 and 88.
    for (size_t at = 0; at < bytes; at += sizeof(pattern))
        std::memcpy(canvas + at, pattern,
                    bytes - at < sizeof(pattern) ? bytes - at : sizeof(pattern));
}

// PutFrameOnCanvas against the reference for one frame, its indices and a palette.
int CompareDrawing(const GifFrame* frame, const uint8_t* indices, int32_t canvasWidth,
                   int32_t canvasHeight, const uint8_t* palette, int32_t count, uint8_t* fast,
                   uint8_t* reference, size_t bytes, Difference* difference) {
    // The canvases are shared by all the drawings, so both are patterned afresh here; otherwise
    // the result of the drawing before would show through.
    FillPattern(fast, bytes);
    FillPattern(reference, bytes);
    const GifStatus fastStatus =
        PutFrameOnCanvas(fast, indices, canvasWidth, canvasHeight, frame, palette, count);
    const GifStatus referenceStatus = ReferencePutFrameOnCanvas(
        reference, indices, canvasWidth, canvasHeight, frame, palette, count);
    if (fastStatus != referenceStatus)
        return Differ(difference, "PutFrameOnCanvas gives %u, the reference %u",
                      unsigned(fastStatus), unsigned(referenceStatus));
    // The whole canvas is compared, not just the frame's rectangle, so a write outside the frame
    // shows up too.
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
        // Decoding is compared first, in buffers of its own. The drawing below then starts from
        // one set of indices for both sides, so a difference there comes from the drawing.
        if (!CompareFrameDecoding(frame, difference))
            return 0;
        const size_t size = size_t(FrameWidth(frame)) * size_t(FrameHeight(frame));
        // An empty frame asks for 1 byte, because malloc(0) may return null and would look like a
        // lack of memory.
        uint8_t* indices = static_cast<uint8_t*>(std::malloc(size ? size : 1));
        if (!indices)
            return 1; // no memory for the comparison: nothing more to compare
        RowCursor cursor = CursorOver(indices, frame);
        // The buffer is not cleared beforehand: the reference decoder sets the rows that the data
        // never reached to 0, so the drawing reads no undefined indices.
        ReferenceDecodeFrame(frame, &cursor);
        // The second drawing, with a null palette and count 0, is skipped when the first one
        // differs, which keeps the first description.
        int same = CompareDrawing(frame, indices, canvasWidth, canvasHeight, palette, count, fast,
                                  reference, bytes, difference) &&
                   CompareDrawing(frame, indices, canvasWidth, canvasHeight, nullptr, 0, fast,
                                  reference, bytes, difference);
        std::free(indices);
        if (!same) {
            // Differ writes into the same array that holds the text to be quoted, so the text is
            // copied out first; formatting a buffer into itself is undefined.
            char what[sizeof(difference->what)];
            std::memcpy(what, difference->what, sizeof(what));
            return Differ(difference, "frame %d: %s", number, what);
        }
    }
    return 1;
}

} // namespace

int CompareFrameDecoding(const GifFrame* frame, Difference* difference) {
    // Cleared at the start, so an earlier description cannot be taken for a result of this call.
    difference->what[0] = 0;
    const size_t size = size_t(FrameWidth(frame)) * size_t(FrameHeight(frame));
    uint8_t* fast = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    uint8_t* reference = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    // Stays 1 when a buffer cannot be allocated: a lack of memory is not reported as a difference.
    int same = 1;
    if (fast && reference) {
        std::memset(fast, kFastFill, size);
        std::memset(reference, kReferenceFill, size);
        RowCursor fastCursor = CursorOver(fast, frame);
        RowCursor referenceCursor = CursorOver(reference, frame);
        const GifStatus fastStatus = DecodeFrame(frame, &fastCursor);
        const GifStatus referenceStatus = ReferenceDecodeFrame(frame, &referenceCursor);
        // Worked out before the statuses are compared, but reported after them: a status
        // difference comes first, then the indices, then the cursors.
        const size_t at = FirstDifference(fast, reference, size);
        if (fastStatus != referenceStatus)
            same = Differ(difference, "DecodeFrame gives %u, the reference %u",
                          unsigned(fastStatus), unsigned(referenceStatus));
        else if (at != size)
            same = Differ(difference,
                          "DecodeFrame of a %d x %d frame (M %u, %s) differs at index %zu: %u, "
                          "the reference %u",
                          FrameWidth(frame), FrameHeight(frame), unsigned(frame->lzwCodeSize),
                          frame->interlaced ? "interlaced" : "not interlaced", at,
                          unsigned(fast[at]), unsigned(reference[at]));
        else if (!CursorsAgree(fastCursor, referenceCursor))
            same = Differ(difference,
                          "DecodeFrame leaves the cursor at row %d pass %u done %u, the "
                          "reference at row %d pass %u done %u",
                          fastCursor.row, fastCursor.pass, fastCursor.done, referenceCursor.row,
                          referenceCursor.pass, referenceCursor.done);
    }
    // When just one allocation succeeded the other pointer is null, which free accepts.
    std::free(fast);
    std::free(reference);
    return same;
}

int CompareStreamDecoding(const uint8_t* buffer, size_t size, uint64_t maxCanvasPixels,
                          Difference* difference, int* compared) {
    difference->what[0] = 0;
    // Set to 0 before the first early return, so a caller can tell a stream that was skipped from
    // one that agreed; both return 1.
    if (compared)
        *compared = 0;
    const uint8_t* header = nullptr;
    const uint8_t* palette = nullptr;
    int32_t count = 0;
    GifFrame* frames = nullptr;
    // The size test has to come before the cast: 2^32 + 10 bytes would otherwise be parsed as 10.
    // frames starts as null, so the cleanup has a defined value even when the parser is not
    // called.
    if (size > UINT32_MAX ||
        !ParseGifStream(buffer, uint32_t(size), &header, &palette, &count, &frames) || !frames) {
        FreeFrameList(frames);
        return 1;
    }
    // Width and height of the logical screen are little-endian pairs: bytes 0x40, 0x01 give 64 +
    // 256 = 320.
    CanvasSize canvasSize = {header[6] | (header[7] << 8), header[8] | (header[9] << 8)};
    GrowCanvasToFrames(&canvasSize, frames);
    // Summed in 64 bits over all frames, since many frames can share a small canvas and each is
    // decoded several times here.
    uint64_t framePixels = 0;
    for (const GifFrame* frame = frames; frame; frame = frame->next)
        framePixels += uint64_t(FrameWidth(frame)) * uint64_t(FrameHeight(frame));
    const uint64_t canvasPixels = uint64_t(canvasSize.width) * uint64_t(canvasSize.height);
    // The limits are inclusive. With a maximum of 1,000,000 the canvas may have that many pixels
    // and the frames together 4,000,000.
    if (canvasPixels > maxCanvasPixels || framePixels > 4 * maxCanvasPixels) {
        FreeFrameList(frames);
        return 1;
    }

    // As the conversion does it: the fill flag with a global table, the fallback palette
    // without one.
    const int32_t fillFlag = palette ? 1 : 0;
    // Kept apart from palette, because only a table built here may be released at the end, never
    // one that the parser returned.
    uint8_t* fallback = nullptr;
    // The fill flag above was taken before palette can change, so it stays 0 for a stream that
    // gets the fallback.
    if (count == 0 && NeedsDefaultPalette(frames)) {
        fallback = BuildDefaultPalette();
        palette = fallback;
        // If the fallback cannot be built, the count stays 0 and matches the null palette.
        count = fallback ? 256 : 0;
    }
    const size_t bytes = CanvasStride(canvasSize.width) * size_t(canvasSize.height);
    uint8_t* fast = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    uint8_t* reference = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    int same = 1;
    if (fast && reference) {
        // Set only once both canvases exist, so running out of memory counts as not compared.
        if (compared)
            *compared = 1;
        std::memset(fast, kCanvasFill, bytes);
        std::memset(reference, kCanvasFill, bytes);
        const GifStatus fastStatus = ComposeFrames(frames, canvasSize.width, canvasSize.height,
                                                   fast, palette, count, fillFlag, header);
        const GifStatus referenceStatus =
            ReferenceComposeFrames(frames, canvasSize.width, canvasSize.height, reference, palette,
                                   count, fillFlag, header);
        // Padding bytes are part of the comparison. The message divides the offset by the stride
        // to name the row: byte 100 with a stride of 48 is in row 2.
        const size_t at = FirstDifference(fast, reference, bytes);
        if (fastStatus != referenceStatus)
            same = Differ(difference, "ComposeFrames gives %u, the reference %u",
                          unsigned(fastStatus), unsigned(referenceStatus));
        else if (at != bytes)
            same = Differ(
                difference, "ComposeFrames on a %d x %d canvas differs at byte %zu (row %zu)",
                canvasSize.width, canvasSize.height, at, at / CanvasStride(canvasSize.width));
        else
            same = CompareFrames(frames, canvasSize.width, canvasSize.height, palette, count, fast,
                                 reference, bytes, difference);
        // Both canvases are equal when this point is reached with same still 1, so the fills can
        // start on them without a reset. Each further fill also starts from equal canvases, since
        // the loop stops at the first difference.
        if (same && canvasSize.width > 0 && canvasSize.height > 0) {
            // The disposal fill of every frame's rectangle, clipped as the fill clips it.
            for (const GifFrame* frame = frames; frame && same; frame = frame->next) {
                // Right and bottom are inclusive, hence the - 1: a frame at left 2 with width 3
                // ends at column 4.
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
    // Every path that got as far as allocating ends here. The frame list goes last because the
    // comparisons above walk it.
    std::free(fast);
    std::free(reference);
    GifMemFree(fallback);
    FreeFrameList(frames);
    return same;
}
