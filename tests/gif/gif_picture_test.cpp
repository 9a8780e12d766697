// The core's entry: what PrepareGifPicture makes of a stream (statuses, the palette of
// frames without a local table, the fill rule, its memory) and what ComposeGifPicture
// draws with it.
#include "gif/compositor.h"
#include "gif/gif_picture.h"

#include "tests/support/fallback_palette.h"
#include "tests/support/gif_builder.h"
#include "tests/support/test_heap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class GifPictureTest : public ::testing::Test {
  protected:
    void TearDown() override {
        TestHeapFailAfter(-1);
        EXPECT_EQ(TestHeapLiveBlocks(), 0) << "working memory leaked";
    }
};

// A frame of w x h at (left, top), all index 1, with a local table of four entries when
// local is set.
void PutFrame(Bytes& out, uint32_t left, uint32_t top, uint32_t w, uint32_t h, bool local) {
    PutImageDescriptor(out, left, top, w, h, local ? 0x81 : 0x00);
    if (local)
        PutColourTable(out, 4);
    out.push_back(2);
    PutSubBlocks(out, LzwEncode(Bytes(size_t(w) * h, 1), 2));
}

TEST_F(GifPictureTest, StatusesPalettesAndTheFillRule) {
    struct Case {
        const char* what;
        uint8_t screenPacked; // 0x81: a global table of four entries
        std::vector<bool> localTables;
        int64_t failingAllocation; // -1: none
        GifStatus status;
        bool fallback; // the fallback palette serves the frames without a local table
        bool fills;    // disposal-2 frames are filled
    };
    const Case cases[] = {
        {"a global table", 0x81, {false, true}, -1, GIF_STATUS_OK, false, true},
        {"local tables only", 0x00, {true, true}, -1, GIF_STATUS_OK, false, false},
        {"a frame without any table", 0x00, {true, false}, -1, GIF_STATUS_OK, true, false},
        {"no image at all", 0x81, {}, -1, GIF_STATUS_FORMAT, false, false},
        {"the first frame record missing", 0x81, {false}, 0, GIF_STATUS_MEMORY, false, false},
        {"the second frame record missing", 0x00, {true, true}, 1, GIF_STATUS_MEMORY, false, false},
        {"the fallback palette missing",
         0x00,
         {false},
         1,
         GIF_STATUS_NO_FALLBACK_PALETTE,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes;
        PutHeader(bytes, 6, 4, c.screenPacked);
        if (c.screenPacked & 0x80)
            PutColourTable(bytes, 4);
        for (bool local : c.localTables)
            PutFrame(bytes, 0, 0, 2, 2, local);
        bytes.push_back(0x3B);
        GifPicture picture;
        TestHeapFailAfter(c.failingAllocation);
        EXPECT_EQ(PrepareGifPicture(bytes.data(), uint32_t(bytes.size()), &picture), c.status);
        TestHeapFailAfter(-1);
        if (c.status == GIF_STATUS_OK) {
            EXPECT_EQ(picture.fillsDisposedFrames, c.fills);
            EXPECT_EQ(picture.stream.canvas.width, 6);
            if (c.fallback) {
                ASSERT_NE(picture.fallbackPalette, nullptr);
                EXPECT_EQ(picture.palette, picture.fallbackPalette);
                EXPECT_EQ(picture.paletteCount, 256);
                EXPECT_EQ(std::memcmp(picture.palette, kFallbackPalette, 768), 0);
            } else {
                EXPECT_EQ(picture.fallbackPalette, nullptr);
                EXPECT_EQ(picture.palette, picture.stream.globalPalette);
                EXPECT_EQ(picture.paletteCount, picture.stream.globalCount);
            }
        }
        ReleaseGifPicture(&picture);
        EXPECT_EQ(picture.fallbackPalette, nullptr);
        EXPECT_EQ(picture.stream.frames, nullptr);
    }
    // Not a GIF: nothing is walked.
    Bytes text(20, 'x');
    GifPicture picture;
    EXPECT_EQ(PrepareGifPicture(text.data(), uint32_t(text.size()), &picture), GIF_STATUS_FORMAT);
    ReleaseGifPicture(&picture);
}

// A disposal-2 frame over a first frame, then a one-pixel frame: the disposed frame's
// rectangle is white with a global table, and keeps the first frame without one.
TEST_F(GifPictureTest, DisposalTwoFillsWhiteOnlyWithAGlobalTable) {
    for (bool global : {true, false}) {
        SCOPED_TRACE(global ? "global table" : "local tables");
        Bytes bytes;
        PutHeader(bytes, 4, 1, global ? 0x81 : 0x00);
        if (global)
            PutColourTable(bytes, 4);
        PutFrame(bytes, 0, 0, 4, 1, !global);
        PutGraphicControl(bytes, 0x08, 0); // disposal 2
        PutFrame(bytes, 0, 0, 2, 1, !global);
        PutFrame(bytes, 3, 0, 1, 1, !global);
        bytes.push_back(0x3B);
        GifPicture picture;
        ASSERT_EQ(PrepareGifPicture(bytes.data(), uint32_t(bytes.size()), &picture), GIF_STATUS_OK);
        std::vector<uint8_t> canvas(CanvasStride(4), 0x77);
        EXPECT_EQ(ComposeGifPicture(&picture, canvas.data()), GIF_STATUS_OK);
        // Index 1 of the builder's tables; the disposed rectangle covers pixels 0 and 1.
        const uint8_t* colour = bytes.data() + 13 + (global ? 3 : 0);
        if (!global)
            colour = bytes.data() + 13 + 10 + 3; // the first frame's local table
        for (int x = 0; x < 4; x++) {
            SCOPED_TRACE(x);
            const bool white = global && x < 2;
            EXPECT_EQ(canvas[3 * size_t(x)], white ? 255 : colour[2]);
            EXPECT_EQ(canvas[3 * size_t(x) + 1], white ? 255 : colour[1]);
            EXPECT_EQ(canvas[3 * size_t(x) + 2], white ? 255 : colour[0]);
        }
        ReleaseGifPicture(&picture);
    }
}

} // namespace
