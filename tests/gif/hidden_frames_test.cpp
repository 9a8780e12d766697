// Frames hidden by later ones: which frames FindHiddenFrames finds (hand-picked cases and
// the slow pixel-by-pixel search on generated streams), the index bound of a frame's data
// against what the decoder gives, and that ComposeFrames neither decodes nor allocates
// for a hidden frame.
#include "gif/compositor.h"
#include "gif/frame_role.h"
#include "gif/gif_memory.h"
#include "gif/hidden_frames.h"
#include "gif/lzw_decoder.h"

#include "tests/support/covered_streams.h"
#include "tests/support/gif_builder.h"
#include "tests/support/image_data_frame.h"
#include "tests/support/parsed_stream.h"
#include "tests/support/seeded_random.h"
#include "tests/support/test_heap.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// One frame of a fixture: its rectangle, disposal, transparent index (-1: none), local
// table size (0: the global table) and minimum code size.
struct Shape {
    uint32_t left, top, width, height;
    uint32_t disposal;
    int32_t transparent;
    uint32_t localCount;
    uint32_t minCodeSize;
    bool interlaced;
};

// A stream of the shapes on a screen of width x height with a global table of
// globalCount entries (0: none); the image data is index 0 throughout.
Bytes StreamOf(uint32_t width, uint32_t height, uint32_t globalCount,
               const std::vector<Shape>& shapes) {
    Bytes out;
    uint32_t bits = 0;
    while (globalCount > (2u << bits))
        bits++;
    PutHeader(out, width, height, uint8_t(globalCount ? 0x80 | bits : 0));
    if (globalCount)
        PutColourTable(out, globalCount);
    for (const Shape& s : shapes) {
        PutGraphicControl(out, uint8_t((s.disposal << 2) | (s.transparent >= 0 ? 1 : 0)),
                          uint8_t(s.transparent >= 0 ? s.transparent : 0));
        uint32_t localBits = 0;
        while (s.localCount > (2u << localBits))
            localBits++;
        PutImageDescriptor(
            out, s.left, s.top, s.width, s.height,
            uint8_t((s.localCount ? 0x80 | localBits : 0) | (s.interlaced ? 0x40 : 0)));
        if (s.localCount)
            PutColourTable(out, s.localCount);
        out.push_back(uint8_t(s.minCodeSize));
        const uint32_t size = s.minCodeSize % 12;
        PutSubBlocks(out, PackCodes(LzwCodesAtWidths({1u << size, 0, (1u << size) + 1}, size)));
    }
    out.push_back(0x3B);
    return out;
}

// A stream and its frame list, which points into it.
typedef ParsedStream Parsed;

std::string Flags(const uint8_t* hidden, size_t frames) {
    std::string text;
    for (size_t i = 0; i < frames; i++)
        text += hidden && hidden[i] ? 'H' : '.';
    return text;
}

TEST(HiddenFrames, HandPickedCases) {
    // Opaque: no transparency, the palette's own code size; every case on a 8 x 6 screen
    // with a 16-entry global table unless it says otherwise. H marks a hidden frame.
    const Shape full = {0, 0, 8, 6, 0, -1, 0, 4, false};
    const Shape left = {0, 0, 4, 6, 1, -1, 0, 4, false};
    const Shape right = {4, 0, 4, 6, 1, -1, 0, 4, false};
    const Shape narrowRight = {5, 0, 3, 6, 1, -1, 0, 4, false};
    const Shape small = {2, 2, 3, 2, 1, -1, 0, 4, false};
    const Shape smallLeft = {1, 1, 2, 3, 1, -1, 0, 4, false};
    auto with = [](Shape s, void (*change)(Shape*)) {
        change(&s);
        return s;
    };
    struct Case {
        const char* what;
        std::vector<Shape> shapes;
        int32_t fillFlag;
        uint32_t globalCount;
        const char* expected;
    };
    const Case cases[] = {
        {"full opaque frames hide all before the last", {full, full, full, full}, 1, 16, "HHH."},
        {"a single frame", {full}, 1, 16, "."},
        {"a later transparent frame hides nothing",
         {full, with(full, [](Shape* s) { s->transparent = 3; })},
         1,
         16,
         ".."},
        {"a transparent index beyond the palette draws every index",
         {full, with(full, [](Shape* s) { s->transparent = 16; })},
         1,
         16,
         "H."},
        {"a transparent index beyond the code size draws every index",
         {full, with(full, [](Shape* s) { s->transparent = 200; })},
         1,
         256,
         "H."},
        {"a code size above the palette can give undrawn indices",
         {full, with(full, [](Shape* s) { s->minCodeSize = 5; })},
         1,
         16,
         ".."},
        {"a code size below the palette is fine",
         {full, with(full, [](Shape* s) { s->minCodeSize = 2; })},
         1,
         16,
         "H."},
        {"code sizes 0 and 1 give indices 0 and 0..1",
         {full, with(full, [](Shape* s) { s->minCodeSize = 0; }), full,
          with(full, [](Shape* s) { s->minCodeSize = 1; })},
         1,
         2,
         "HHH."},
        {"a code size above 11 gives index 0 only",
         {full, with(full, [](Shape* s) { s->minCodeSize = 12; })},
         1,
         2,
         "H."},
        {"code size 9 gives one-byte indices: 256 entries draw them all",
         {full, with(full, [](Shape* s) { s->minCodeSize = 9; })},
         1,
         256,
         "H."},
        {"code size 9 with fewer entries does not",
         {full, with(full, [](Shape* s) { s->minCodeSize = 9; })},
         1,
         128,
         ".."},
        {"two halves hide the frame before them", {full, left, right}, 1, 16, "H.."},
        {"halves with a column left open", {full, left, narrowRight}, 1, 16, "..."},
        {"a half hides what lies inside it", {smallLeft, left, right}, 1, 16, "H.."},
        {"covering frames before a frame do not hide it", {full, small}, 1, 16, ".."},
        {"the white fill of a later disposal-2 frame covers",
         {small,
          with(full,
               [](Shape* s) {
                   s->disposal = 2;
                   s->transparent = 1;
               }),
          with(small, [](Shape* s) { s->transparent = 1; })},
         1,
         16,
         "H.."},
        {"without the fill flag disposal 2 leaves nothing",
         {small,
          with(full,
               [](Shape* s) {
                   s->disposal = 2;
                   s->transparent = 1;
               }),
          with(small, [](Shape* s) { s->transparent = 1; })},
         0,
         16,
         "..."},
        {"a disposal-2 fill is hidden by a later frame",
         {with(small, [](Shape* s) { s->disposal = 2; }), full},
         1,
         16,
         "H."},
        {"a later disposal-3 frame covers nothing",
         {small, with(full, [](Shape* s) { s->disposal = 3; }),
          with(small, [](Shape* s) { s->left = 0; })},
         1,
         16,
         "..."},
        {"the last frame draws whatever its disposal",
         {small, with(full, [](Shape* s) { s->disposal = 3; })},
         1,
         16,
         "H."},
        {"a local table decides the entries",
         {full,
          with(full,
               [](Shape* s) {
                   s->localCount = 4;
                   s->minCodeSize = 2;
               }),
          with(full,
               [](Shape* s) {
                   s->localCount = 4;
                   s->minCodeSize = 3;
               })},
         1,
         16,
         "H.."},
        {"an interlaced opaque frame covers",
         {full, with(full, [](Shape* s) { s->interlaced = true; })},
         1,
         16,
         "H."},
        {"an empty frame covers nothing and is not hidden",
         {full, with(full, [](Shape* s) { s->width = 0; }), small},
         1,
         16,
         "..."},
        {"without any palette no frame is drawn", {full, full}, 1, 0, ".."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Parsed parsed(StreamOf(8, 6, c.globalCount, c.shapes));
        uint8_t* const hidden =
            FindHiddenFrames(parsed.frames, 8, 6, parsed.palette, parsed.count, c.fillFlag);
        EXPECT_EQ(Flags(hidden, c.shapes.size()), c.expected);
        GifMemFree(hidden);
    }
}

TEST(HiddenFrames, AFrameThatDoesNotFitTheCanvasCoversNothing) {
    // On a canvas smaller than the frames, which the conversion never passes, the
    // second frame is refused: it draws nothing, so the first stays seen.
    const Shape small = {2, 2, 3, 2, 0, -1, 0, 4, false};
    const Shape full = {0, 0, 8, 6, 0, -1, 0, 4, false};
    const Parsed parsed(StreamOf(8, 6, 16, {small, full}));
    uint8_t* hidden = FindHiddenFrames(parsed.frames, 8, 5, parsed.palette, parsed.count, 1);
    EXPECT_EQ(Flags(hidden, 2), "..");
    GifMemFree(hidden);
    hidden = FindHiddenFrames(parsed.frames, 8, 6, parsed.palette, parsed.count, 1);
    EXPECT_EQ(Flags(hidden, 2), "H.");
    GifMemFree(hidden);
}

TEST(HiddenFrames, TheIndexLimitBoundsWhatTheDecoderGives) {
    // For every minimum code size, hostile code values (every code up to 4095, clear and
    // end codes among them) give no index at or above the limit, and the largest
    // literal gives the index just below it.
    SeededRandom rng(18);
    for (uint32_t size = 0; size < 14; size++) {
        SCOPED_TRACE("minimum code size " + std::to_string(size));
        const uint32_t width = size % 12;
        const uint32_t clear = 1u << width;
        for (int round = 0; round < 20; round++) {
            std::vector<uint32_t> values = {clear, round == 0 ? clear - 1 : 0};
            for (int i = 0; i < 400; i++)
                values.push_back(rng.Below(4096) % (round < 10 ? clear + 2 + uint32_t(i) : 4096));
            Bytes chain;
            PutSubBlocks(chain, PackCodes(LzwCodesAtWidths(values, width)));
            ImageDataFrame frame;
            SetUpImageDataFrame(&frame, chain, size, 64, 16, false);
            const uint32_t limit = FrameIndexLimit(&frame.frame);
            std::vector<uint8_t> indices(64 * 16);
            RowCursor cursor = StartRowCursor(indices.data(), 64, 16, 0);
            DecodeFrame(&frame.frame, &cursor);
            uint32_t largest = 0;
            for (uint8_t index : indices)
                largest = std::max<uint32_t>(largest, index);
            ASSERT_LT(largest, limit) << "round " << round;
            if (round == 0) {
                EXPECT_EQ(largest, limit - 1);
            }
        }
    }
}

TEST(HiddenFrames, GeneratedStreamsAgreeWithThePixelSearch) {
    SeededRandom rng(1802);
    int withHidden = 0;
    for (int i = 0; i < 4000; i++) {
        std::vector<uint8_t> choices(20 + rng.Below(200));
        for (uint8_t& b : choices)
            b = uint8_t(rng.Bits());
        Bytes stream = CoveredStreamFromChoices(choices.data(), choices.size());
        if (i % 2 == 1 && !stream.empty())
            stream[13 + rng.Below(stream.size() - 13)] ^= uint8_t(1u << rng.Below(8));
        Difference difference;
        int hidden = 0;
        ASSERT_TRUE(
            CompareHiddenFrames(stream.data(), stream.size(), 1u << 16, &difference, &hidden))
            << "stream " << i << ": " << difference.what;
        withHidden += hidden > 0;
    }
    // The streams are made to hide frames: the agreement must not come from finding none.
    EXPECT_GT(withHidden, 1000);
}

TEST(HiddenFrames, AHiddenFrameIsNotDecoded) {
    // Transparent frames that an opaque last frame covers: their image data is never
    // read, so that taking it away (a null address, which a decoder would fault on)
    // changes nothing.
    const Shape full = {0, 0, 8, 6, 0, -1, 0, 4, false};
    Shape seeThrough = full;
    seeThrough.transparent = 0;
    for (size_t before : {size_t(1), size_t(5), size_t(12)}) {
        SCOPED_TRACE(before);
        std::vector<Shape> shapes;
        for (uint32_t i = 0; i < before; i++) {
            Shape growing = seeThrough;
            growing.width = i < 8 ? i + 1 : 8;
            growing.height = i < 8 ? 1 : i - 6;
            shapes.push_back(growing);
        }
        shapes.push_back(full);
        const Parsed parsed(StreamOf(8, 6, 16, shapes));
        std::vector<uint8_t> want(CanvasStride(8) * 6), got(CanvasStride(8) * 6);
        EXPECT_EQ(ComposeFrames(parsed.frames, 8, 6, want.data(), parsed.palette, parsed.count, 1),
                  GIF_STATUS_OK);
        for (GifFrame* frame = parsed.frames; frame->next; frame = frame->next)
            frame->imageData = nullptr;
        EXPECT_EQ(ComposeFrames(parsed.frames, 8, 6, got.data(), parsed.palette, parsed.count, 1),
                  GIF_STATUS_OK);
        EXPECT_EQ(got, want);
    }
}

TEST(HiddenFrames, AFailedAllocationOfTheSearchSkipsNothing) {
    // Two frames hidden by the third: when the search's memory cannot be had, every
    // frame is drawn, through the one strip, and the picture is the same as when they are
    // skipped.
    const Shape full = {0, 0, 8, 6, 0, -1, 0, 4, false};
    const Shape small = {1, 1, 2, 2, 0, -1, 4, 2, false};
    const Shape top = {0, 0, 8, 4, 0, -1, 0, 4, false};
    const Parsed parsed(StreamOf(8, 6, 16, {small, top, full}));
    std::vector<uint8_t> skipped(CanvasStride(8) * 6, 1), drawn(CanvasStride(8) * 6, 2);
    const int64_t before = TestHeapAllocations();
    EXPECT_EQ(ComposeFrames(parsed.frames, 8, 6, skipped.data(), parsed.palette, parsed.count, 1),
              GIF_STATUS_OK);
    // The search's three blocks and the strip.
    EXPECT_EQ(TestHeapAllocations() - before, 4);
    for (int64_t fail = 0; fail < 3; fail++) {
        SCOPED_TRACE("allocation " + std::to_string(fail) + " of the search fails");
        TestHeapFailAfter(fail);
        uint8_t* const alone =
            FindHiddenFrames(parsed.frames, 8, 6, parsed.palette, parsed.count, 1);
        TestHeapFailAfter(-1);
        EXPECT_EQ(alone, nullptr);
        const int64_t start = TestHeapAllocations();
        TestHeapFailAfter(fail);
        EXPECT_EQ(ComposeFrames(parsed.frames, 8, 6, drawn.data(), parsed.palette, parsed.count, 1),
                  GIF_STATUS_OK);
        TestHeapFailAfter(-1);
        EXPECT_EQ(drawn, skipped);
        // The strip besides the search's blocks that were had.
        EXPECT_EQ(TestHeapAllocations() - start, fail + 1);
    }
}

} // namespace
