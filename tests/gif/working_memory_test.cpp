// The most working memory the compositor holds at once, whatever the picture's size:
// over the benchmark's files and large made ones, measured on the counting test heap,
// less what the hidden-frame search holds for its frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <vector>

#include "gif/compositor.h"
#include "gif/frame_decoding.h"
#include "gif/gif_memory.h"
#include "gif/gif_picture.h"
#include "gif/hidden_frames.h"
#include "tests/support/bench_gifs.h"
#include "tests/support/gif_builder.h"
#include "tests/support/test_heap.h"

namespace {

// The bound the working memory keeps to, frame records and the hidden-frame search's
// memory aside.
const int64_t kWorkingMemoryBound = 256 * 1024;

struct MadeFrame {
    uint32_t left, top, width, height;
    int transparent; // -1 for none
    bool interlaced;
};

// A stream of width x height with a 4-entry global table whose frames write runs of
// indices 0 to 3 (index 0 the transparent one where a frame has one).
Bytes MadeStream(uint32_t width, uint32_t height, const std::vector<MadeFrame>& frames) {
    Bytes gif;
    PutHeader(gif, width, height, 0x81);
    PutColourTable(gif, 4);
    for (const MadeFrame& f : frames) {
        if (f.transparent >= 0)
            PutGraphicControl(gif, 0x05, uint8_t(f.transparent));
        PutImageDescriptor(gif, f.left, f.top, f.width, f.height, f.interlaced ? 0x40 : 0);
        gif.push_back(2);
        const Bytes indices = {0, 1, 2, 3, 1, 0, 2};
        PutSubBlocks(gif, PackCodes(LzwCodesAtWidths(
                              LzwRunsOfIndices(uint64_t(f.width) * f.height, 2, indices, 60), 2)));
    }
    gif.push_back(0x3B);
    return gif;
}

std::vector<BenchGif> LargeMadeGifs() {
    std::vector<BenchGif> gifs;
    gifs.push_back(
        {"10000 x 10000 interlaced", MadeStream(10000, 10000, {{0, 0, 10000, 10000, -1, true}})});
    gifs.push_back({"10000 x 10000 transparent over 4000 x 3000",
                    MadeStream(10000, 10000,
                               {{0, 0, 4000, 3000, -1, false}, {0, 0, 10000, 10000, 0, false}})});
    gifs.push_back(
        {"20000 x 100",
         MadeStream(20000, 100, {{0, 0, 20000, 100, -1, false}, {0, 0, 20000, 100, 0, false}})});
    std::vector<MadeFrame> animation;
    for (uint32_t i = 0; i < 1000; i++)
        animation.push_back({(i * 37) % 300, (i * 53) % 300, 100 + i % 100, 100 + (i * 7) % 100,
                             i == 0 ? -1 : 0, i % 3 == 0});
    gifs.push_back({"1000 frames", MadeStream(400, 400, animation)});
    return gifs;
}

// The most bytes the composition of gif holds at once beyond its frame records, with
// the hidden-frame search's first block refused (so that it holds nothing and skips
// nothing) when the search takes any.
int64_t WorkingMemory(const Bytes& gif) {
    GifPicture picture;
    EXPECT_EQ(PrepareGifPicture(gif.data(), uint32_t(gif.size()), &picture), GIF_STATUS_OK);
    const CanvasSize canvas = picture.stream.canvas;
    const int64_t allocations = TestHeapAllocations();
    GifMemFree(FindHiddenFrames(picture.stream.frames, canvas.width, canvas.height, picture.palette,
                                picture.paletteCount, picture.fillsDisposedFrames ? 1 : 0));
    const bool searchTakesMemory = TestHeapAllocations() != allocations;
    std::vector<uint8_t> pixels(CanvasStride(canvas.width) * size_t(canvas.height));
    TestHeapResetPeak();
    const int64_t before = TestHeapLiveBytes();
    if (searchTakesMemory)
        TestHeapFailAfter(0);
    EXPECT_EQ(ComposeGifPicture(&picture, pixels.data()), GIF_STATUS_OK);
    TestHeapFailAfter(-1);
    const int64_t working = TestHeapPeakBytes() - before;
    ReleaseGifPicture(&picture);
    return working;
}

TEST(WorkingMemory, StaysWithinItsBoundWhateverThePicture) {
    std::vector<BenchGif> gifs = BenchGifs();
    for (BenchGif& made : LargeMadeGifs())
        gifs.push_back(std::move(made));
    for (const BenchGif& gif : gifs) {
        const int64_t working = WorkingMemory(gif.bytes);
        EXPECT_LE(working, kWorkingMemoryBound) << gif.name;
        std::cout << gif.name << ": " << working << " bytes of working memory\n";
    }
}

// Frames that all need little take a strip below the size from which a heap may map
// each block afresh (Wine 8's does from about 122 KB on); one frame that needs the
// largest strip takes it.
TEST(WorkingMemory, TheStripIsAsLargeAsTheFramesNeed) {
    const int64_t kSmall = 120 * 1024;
    std::vector<MadeFrame> sprites = {{0, 0, 640, 480, -1, false}};
    for (uint32_t i = 0; i < 20; i++)
        sprites.push_back({i * 30, i * 20, 40, 40, 0, false});
    struct Case {
        const char* name;
        Bytes gif;
        bool small;
    } cases[] = {
        {"2000 x 100 into the canvas", MadeStream(2000, 100, {{0, 0, 2000, 100, -1, false}}), true},
        {"40 x 40 transparent frames over 640 x 480", MadeStream(640, 480, sprites), true},
        {"1000 x 1000 interlaced", MadeStream(1000, 1000, {{0, 0, 1000, 1000, -1, true}}), false},
    };
    for (const Case& c : cases) {
        const int64_t working = WorkingMemory(c.gif);
        if (c.small)
            EXPECT_LT(working, kSmall) << c.name;
        else
            EXPECT_GE(working, int64_t(kFrameStripBytes)) << c.name;
    }
}

} // namespace
