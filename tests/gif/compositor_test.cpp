// Canvas compositor: disposal walk and status rules, palette choice and transparency,
// frame bounds, the clipped rectangle fill, canvas strides and the fallback palette.
#include "gif/compositor.h"

#include "gif/default_palette.h"
#include "gif/gif_memory.h"
#include "tests/support/fallback_palette.h"
#include "tests/support/gif_builder.h"
#include "tests/support/parsed_stream.h"
#include "tests/support/test_heap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

const uint8_t kUntouched = 0x33;

struct Rgb {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

bool operator==(const Rgb& a, const Rgb& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ")";
}

const Rgb kWhite = {255, 255, 255};

// Canvas pixel memory of exactly stride x height bytes, every byte kUntouched at first.
struct Canvas {
    int32_t width;
    int32_t height;
    size_t stride;
    std::vector<uint8_t> bytes;

    Canvas(int32_t w, int32_t h)
        : width(w), height(h), stride(CanvasStride(w)),
          bytes(CanvasStride(w) * size_t(h > 0 ? h : 0) + (w > 0 && h > 0 ? 0 : 1), kUntouched) {}

    uint8_t* data() {
        return bytes.data();
    }
    Rgb At(int32_t x, int32_t y) const {
        const uint8_t* p = &bytes[size_t(y) * stride + 3 * size_t(x)];
        return Rgb{p[2], p[1], p[0]};
    }
    bool Untouched() const {
        for (uint8_t b : bytes) {
            if (b != kUntouched)
                return false;
        }
        return true;
    }
};

// The colour of entry i of the colour tables the fixtures write: globals as the builder
// writes them, local tables with a colour set of their own.
Rgb GlobalColour(uint32_t i) {
    const BuilderRgb colour = BuilderColour(i);
    return Rgb{colour.red, colour.green, colour.blue};
}
Rgb LocalColour(uint32_t i) {
    return Rgb{uint8_t(200 - i), uint8_t(i * 3), uint8_t(90 + i)};
}
Bytes LocalTable(uint32_t count) {
    Bytes colours;
    for (uint32_t i = 0; i < count; i++) {
        Rgb c = LocalColour(i);
        colours.insert(colours.end(), {c.red, c.green, c.blue});
    }
    return colours;
}

// One image of a fixture stream: all pixels of one index unless indices are given.
struct Image {
    uint32_t left;
    uint32_t top;
    uint32_t width;
    uint32_t height;
    uint8_t index;
    int disposal;        // -1: no graphic control extension
    int transparent;     // -1: none
    uint32_t localCount; // 0: no local colour table
    Bytes indices;       // in display order; overrides index
    bool interlaced;
    size_t dataLimit; // keep only this many bytes of LZW data (0: all)
};

Image Plain(uint32_t left, uint32_t top, uint32_t width, uint32_t height, uint8_t index,
            int disposal = -1) {
    Image image = {left, top, width, height, index, disposal, -1, 0, Bytes(), false, 0};
    return image;
}

// A stream with a 256-entry global colour table (unless globalCount says otherwise)
// and the given images.
Bytes MakeStream(uint32_t width, uint32_t height, const std::vector<Image>& images,
                 uint32_t globalCount = 256) {
    Bytes out;
    uint8_t packed = 0;
    if (globalCount != 0) {
        uint8_t bits = 0;
        while ((2u << bits) < globalCount)
            bits++;
        packed = uint8_t(0x80 | bits);
    }
    PutHeader(out, width, height, packed);
    if (globalCount != 0)
        PutColourTable(out, globalCount);
    for (const Image& image : images) {
        if (image.disposal >= 0 || image.transparent >= 0) {
            uint8_t control = uint8_t((image.disposal < 0 ? 0 : image.disposal) << 2);
            if (image.transparent >= 0)
                control |= 1;
            PutGraphicControl(out, control, uint8_t(image.transparent < 0 ? 0 : image.transparent));
        }
        uint8_t imagePacked = image.interlaced ? 0x40 : 0;
        if (image.localCount != 0) {
            uint8_t bits = 0;
            while ((2u << bits) < image.localCount)
                bits++;
            imagePacked = uint8_t(imagePacked | 0x80 | bits);
        }
        PutImageDescriptor(out, image.left, image.top, image.width, image.height, imagePacked);
        if (image.localCount != 0)
            PutColourTable(out, image.localCount, LocalTable(image.localCount));
        Bytes indices = image.indices;
        if (indices.empty())
            indices.assign(size_t(image.width) * image.height, image.index);
        out.push_back(8);
        Bytes data = LzwEncode(indices, 8);
        if (image.dataLimit != 0 && image.dataLimit < data.size())
            data.resize(image.dataLimit);
        PutSubBlocks(out, data);
    }
    out.push_back(0x3B);
    return out;
}

typedef ParsedStream Parsed;

class CompositorTest : public ::testing::Test {
  protected:
    void TearDown() override {
        TestHeapFailAfter(-1);
        EXPECT_EQ(TestHeapLiveBlocks(), 0) << "working memory leaked";
    }

    GifStatus Compose(const Parsed& parsed, Canvas* canvas, int32_t fillFlag = 1) {
        return ComposeFrames(parsed.frames, canvas->width, canvas->height, canvas->data(),
                             parsed.palette, parsed.count, fillFlag);
    }
};

TEST_F(CompositorTest, MissingArgumentsAreInternalErrorsAndLeaveTheCanvasAlone) {
    Parsed parsed(MakeStream(4, 4, {Plain(0, 0, 4, 4, 1)}));
    Canvas canvas(4, 4);
    EXPECT_EQ(ComposeFrames(nullptr, 4, 4, canvas.data(), parsed.palette, 256, 1),
              GIF_STATUS_INTERNAL);
    EXPECT_EQ(ComposeFrames(parsed.frames, 4, 4, nullptr, parsed.palette, 256, 1),
              GIF_STATUS_INTERNAL);
    EXPECT_TRUE(canvas.Untouched());
    EXPECT_EQ(
        PutFrameOnCanvas(nullptr, Bytes(16, 1).data(), 4, 4, parsed.frames, parsed.palette, 256),
        GIF_STATUS_INTERNAL);
    EXPECT_EQ(
        PutFrameOnCanvas(canvas.data(), Bytes(16, 1).data(), 4, 4, nullptr, parsed.palette, 256),
        GIF_STATUS_INTERNAL);
    EXPECT_TRUE(canvas.Untouched());
}

// Three frames: A covers the canvas, B a 2 x 2 square at (1, 1) with the disposal under
// test, C the last pixel. What shows in B's square tells what B's disposal did.
TEST_F(CompositorTest, DisposalDecidesWhetherAFrameLeavesAMark) {
    struct Case {
        int disposal;
        int32_t fillFlag;
        const char* shows; // "B", "A" or "white"
    };
    const Case cases[] = {
        {-1, 1, "B"}, {0, 1, "B"},     {1, 0, "B"}, {4, 1, "B"}, {5, 0, "B"}, {6, 1, "B"},
        {7, 1, "B"},  {2, 1, "white"}, {2, 0, "A"}, {3, 1, "A"}, {3, 0, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("disposal " + std::to_string(c.disposal) + ", fill flag " +
                     std::to_string(c.fillFlag));
        Parsed parsed(MakeStream(
            4, 4,
            {Plain(0, 0, 4, 4, 10), Plain(1, 1, 2, 2, 20, c.disposal), Plain(3, 3, 1, 1, 30)}));
        Canvas canvas(4, 4);
        ASSERT_EQ(Compose(parsed, &canvas, c.fillFlag), GIF_STATUS_OK);
        Rgb expected = std::string(c.shows) == "B"   ? GlobalColour(20)
                       : std::string(c.shows) == "A" ? GlobalColour(10)
                                                     : kWhite;
        for (int32_t y = 0; y < 4; y++) {
            for (int32_t x = 0; x < 4; x++) {
                SCOPED_TRACE("pixel " + std::to_string(x) + ", " + std::to_string(y));
                bool inB = x >= 1 && x <= 2 && y >= 1 && y <= 2;
                Rgb want = x == 3 && y == 3 ? GlobalColour(30) : inB ? expected : GlobalColour(10);
                EXPECT_EQ(canvas.At(x, y), want);
            }
        }
    }
}

TEST_F(CompositorTest, TheLastFrameIsDrawnWhateverItsDisposal) {
    for (int disposal = 0; disposal < 8; disposal++) {
        SCOPED_TRACE(disposal);
        Parsed parsed(MakeStream(3, 2, {Plain(1, 0, 2, 2, 7, disposal)}));
        Canvas canvas(3, 2);
        ASSERT_EQ(Compose(parsed, &canvas), GIF_STATUS_OK);
        EXPECT_EQ(canvas.At(0, 0), kWhite);
        EXPECT_EQ(canvas.At(0, 1), kWhite);
        EXPECT_EQ(canvas.At(1, 0), GlobalColour(7));
        EXPECT_EQ(canvas.At(2, 1), GlobalColour(7));
    }
}

TEST_F(CompositorTest, FramesThatLeaveNoMarkAreNotDecoded) {
    // Only one index buffer may be allocated: the last frame's. Were the first frame
    // decoded, the last one's allocation would be the one that fails.
    for (int disposal : {2, 3}) {
        SCOPED_TRACE(disposal);
        Parsed parsed(MakeStream(4, 4, {Plain(0, 0, 4, 4, 10, disposal), Plain(0, 0, 1, 1, 30)}));
        Canvas canvas(4, 4);
        TestHeapFailAfter(1);
        EXPECT_EQ(Compose(parsed, &canvas), GIF_STATUS_OK);
        TestHeapFailAfter(-1);
        EXPECT_EQ(canvas.At(0, 0), GlobalColour(30));
        EXPECT_EQ(canvas.At(3, 3), kWhite);
    }
}

TEST_F(CompositorTest, DisposalFillIsClippedToTheCanvas) {
    // The canvas is smaller than the frames here, which the caller normally prevents:
    // the fill of B stays inside the canvas and off the row padding.
    Parsed parsed(
        MakeStream(5, 5, {Plain(0, 0, 5, 3, 10), Plain(2, 1, 6, 6, 20, 2), Plain(0, 0, 1, 1, 30)}));
    Canvas canvas(5, 3); // stride 16: one byte of padding per row
    ASSERT_EQ(Compose(parsed, &canvas), GIF_STATUS_OK);
    for (int32_t y = 0; y < 3; y++) {
        for (int32_t x = 0; x < 5; x++) {
            SCOPED_TRACE("pixel " + std::to_string(x) + ", " + std::to_string(y));
            Rgb want = x == 0 && y == 0   ? GlobalColour(30)
                       : x >= 2 && y >= 1 ? kWhite
                                          : GlobalColour(10);
            EXPECT_EQ(canvas.At(x, y), want);
        }
        EXPECT_EQ(canvas.bytes[size_t(y) * canvas.stride + 15], kUntouched);
    }
}

TEST_F(CompositorTest, TransparentPixelsKeepTheColourBeneath) {
    // The first frame is transparent over the white background, the second over the
    // first frame.
    Image first = Plain(0, 0, 4, 1, 0);
    first.indices = {5, 1, 5, 2};
    first.transparent = 5;
    Image second = Plain(0, 0, 4, 1, 0);
    second.indices = {3, 5, 5, 5};
    second.transparent = 5;
    Parsed parsed(MakeStream(4, 1, {first, second}));
    Canvas canvas(4, 1);
    ASSERT_EQ(Compose(parsed, &canvas), GIF_STATUS_OK);
    EXPECT_EQ(canvas.At(0, 0), GlobalColour(3));
    EXPECT_EQ(canvas.At(1, 0), GlobalColour(1));
    EXPECT_EQ(canvas.At(2, 0), kWhite);
    EXPECT_EQ(canvas.At(3, 0), GlobalColour(2));
}

TEST_F(CompositorTest, PaletteChoiceAndIndicesBeyondIt) {
    // A local table wins over the global one; an index past the local table's four
    // entries keeps the colour beneath, without an error; areas no frame covers stay
    // white, whatever background colour the logical screen names.
    Image local = Plain(0, 0, 3, 1, 0);
    local.indices = {1, 7, 3};
    local.localCount = 4;
    Image global = Plain(0, 1, 3, 1, 0);
    global.indices = {1, 7, 3};
    Bytes stream = MakeStream(4, 3, {Plain(0, 0, 3, 1, 9), local, global});
    stream[11] = 4; // background colour index
    Parsed parsed(stream);
    Canvas canvas(4, 3);
    ASSERT_EQ(Compose(parsed, &canvas), GIF_STATUS_OK);
    EXPECT_EQ(canvas.At(0, 0), LocalColour(1));
    EXPECT_EQ(canvas.At(1, 0), GlobalColour(9));
    EXPECT_EQ(canvas.At(2, 0), LocalColour(3));
    EXPECT_EQ(canvas.At(0, 1), GlobalColour(1));
    EXPECT_EQ(canvas.At(1, 1), GlobalColour(7));
    EXPECT_EQ(canvas.At(2, 1), GlobalColour(3));
    for (int32_t y = 0; y < 3; y++)
        EXPECT_EQ(canvas.At(3, y), kWhite);
    for (int32_t x = 0; x < 3; x++)
        EXPECT_EQ(canvas.At(x, 2), kWhite);
}

TEST_F(CompositorTest, RowsTheDataNeverReachesShowEntryZero) {
    // Image data cut short: the index buffer comes unzeroed (0xA5) from the test heap,
    // and none of that may reach the canvas. The literals 1 to 12 (or, cut inside a
    // code, its low bits) fill what the data reaches, index 0 the rest.
    Image image = Plain(0, 0, 3, 4, 0);
    image.indices = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    Bytes full = LzwEncode(image.indices, 8);
    for (size_t limit = 1; limit < full.size(); limit++) {
        SCOPED_TRACE("data cut to " + std::to_string(limit) + " bytes");
        image.dataLimit = limit;
        Parsed parsed(MakeStream(3, 4, {image}));
        Canvas canvas(3, 4);
        ASSERT_EQ(Compose(parsed, &canvas), GIF_STATUS_OK);
        int zeros = 0;
        for (int32_t y = 0; y < 4; y++) {
            for (int32_t x = 0; x < 3; x++) {
                Rgb got = canvas.At(x, y);
                bool known = false;
                for (uint32_t k = 0; k <= 12; k++)
                    known = known || got == GlobalColour(k);
                EXPECT_TRUE(known) << "pixel " << x << ", " << y << ": " << got;
                zeros += got == GlobalColour(0);
            }
        }
        // 9-bit codes after the clear code, the last one possibly partial: pixels past
        // what the first limit bytes hold are index 0.
        int reached = int((limit * 8 + 8) / 9) - 1;
        EXPECT_GE(zeros, 12 - reached);
    }
}

TEST_F(CompositorTest, InterlacedFramesAreDrawnInDisplayOrder) {
    // Data rows come in the order 0, 4, 2, 1, 3 for 5 rows.
    Image image = Plain(0, 0, 2, 5, 0);
    image.interlaced = true;
    image.indices = {10, 10, 14, 14, 12, 12, 11, 11, 13, 13};
    Parsed parsed(MakeStream(2, 5, {image}));
    Canvas canvas(2, 5);
    ASSERT_EQ(Compose(parsed, &canvas), GIF_STATUS_OK);
    for (int32_t y = 0; y < 5; y++)
        EXPECT_EQ(canvas.At(1, y), GlobalColour(uint32_t(10 + y))) << "row " << y;
}

TEST_F(CompositorTest, FramesPastTheCanvasEdgeAreRefusedUntouched) {
    struct Case {
        uint32_t left, top, width, height;
        GifStatus expected;
    };
    const Case cases[] = {
        {10, 0, 10, 3, GIF_STATUS_OK},
        {10, 0, 11, 3, GIF_STATUS_FORMAT},
        {0, 2, 20, 3, GIF_STATUS_OK},
        {0, 2, 20, 4, GIF_STATUS_FORMAT},
        {19, 4, 1, 1, GIF_STATUS_OK},
        {20, 0, 1, 1, GIF_STATUS_FORMAT},
        {20, 0, 0, 3, GIF_STATUS_OK},
        {21, 0, 0, 3, GIF_STATUS_FORMAT},
        {0, 5, 4, 0, GIF_STATUS_OK},
        {0, 6, 4, 0, GIF_STATUS_FORMAT},
        {65535, 0, 65535, 1, GIF_STATUS_FORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + ", " + std::to_string(c.top) + ", " +
                     std::to_string(c.width) + " x " + std::to_string(c.height));
        Bytes descriptor;
        PutImageDescriptor(descriptor, c.left, c.top, c.width, c.height, 0);
        GifFrame frame = {};
        frame.descriptor = descriptor.data() + 1;
        frame.transparentIndex = -1;
        Bytes indices(size_t(c.width) * c.height, 4);
        Canvas canvas(20, 5);
        Bytes palette;
        PutColourTable(palette, 256);
        EXPECT_EQ(
            PutFrameOnCanvas(canvas.data(), indices.data(), 20, 5, &frame, palette.data(), 256),
            c.expected);
        if (c.expected != GIF_STATUS_OK || c.width == 0 || c.height == 0) {
            EXPECT_TRUE(canvas.Untouched());
        } else {
            EXPECT_EQ(canvas.At(int32_t(c.left), int32_t(c.top)), GlobalColour(4));
            EXPECT_EQ(canvas.At(int32_t(c.left + c.width - 1), int32_t(c.top + c.height - 1)),
                      GlobalColour(4));
        }
    }
}

TEST_F(CompositorTest, PaletteTestsOfPutFrameOnCanvas) {
    Bytes descriptor;
    PutImageDescriptor(descriptor, 0, 0, 3, 1, 0);
    const Bytes indices = {0, 200, 255};
    Bytes palette;
    PutColourTable(palette, 256);
    Bytes local = LocalTable(2);
    struct Case {
        const char* what;
        bool givePalette;
        int32_t count;
        bool localTable;
        int16_t transparent;
        GifStatus expected;
        bool drawn[3];
    };
    const Case cases[] = {
        {"no palette and no local table", false, 256, false, -1, GIF_STATUS_FORMAT, {}},
        {"an entry count of 0", true, 0, false, -1, GIF_STATUS_FORMAT, {}},
        {"a local table of 2 entries; the count argument is dropped",
         false,
         256,
         true,
         -1,
         GIF_STATUS_OK,
         {true, false, false}},
        {"a negative count compares as a huge unsigned one",
         true,
         -1,
         false,
         -1,
         GIF_STATUS_OK,
         {true, true, true}},
        {"indices not below the count are skipped",
         true,
         201,
         false,
         -1,
         GIF_STATUS_OK,
         {true, true, false}},
        {"transparent -1 matches no index, not even 255",
         true,
         256,
         false,
         -1,
         GIF_STATUS_OK,
         {true, true, true}},
        {"transparent 255", true, 256, false, 255, GIF_STATUS_OK, {true, true, false}},
        {"transparent 0", true, 256, false, 0, GIF_STATUS_OK, {false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GifFrame frame = {};
        frame.descriptor = descriptor.data() + 1;
        frame.transparentIndex = c.transparent;
        if (c.localTable) {
            frame.localPalette = local.data();
            frame.localPaletteCount = 2;
        }
        Canvas canvas(3, 1);
        EXPECT_EQ(PutFrameOnCanvas(canvas.data(), indices.data(), 3, 1, &frame,
                                   c.givePalette ? palette.data() : nullptr, c.count),
                  c.expected);
        if (c.expected != GIF_STATUS_OK) {
            EXPECT_TRUE(canvas.Untouched());
            continue;
        }
        for (int32_t x = 0; x < 3; x++) {
            SCOPED_TRACE(x);
            const uint8_t* bytes = &canvas.bytes[3 * size_t(x)];
            if (!c.drawn[x]) {
                EXPECT_EQ(bytes[0], kUntouched);
                EXPECT_EQ(bytes[1], kUntouched);
                EXPECT_EQ(bytes[2], kUntouched);
                continue;
            }
            Rgb want =
                c.localTable ? LocalColour(indices[size_t(x)]) : GlobalColour(indices[size_t(x)]);
            // Canvas bytes run blue, green, red.
            EXPECT_EQ(bytes[0], want.blue);
            EXPECT_EQ(bytes[1], want.green);
            EXPECT_EQ(bytes[2], want.red);
        }
    }
}

TEST_F(CompositorTest, OnlyTheLastFramesRefusalIsReported) {
    // Without a palette for ComposeFrames, a frame without a local table is refused.
    struct Case {
        const char* what;
        int refused; // which of the three frames has no local table
        GifStatus expected;
    };
    const Case cases[] = {
        {"first refused", 0, GIF_STATUS_OK},
        {"second refused", 1, GIF_STATUS_OK},
        {"third refused", 2, GIF_STATUS_FORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Image> images = {Plain(0, 0, 1, 1, 1), Plain(1, 0, 1, 1, 2),
                                     Plain(2, 0, 1, 1, 3)};
        for (int i = 0; i < 3; i++)
            images[size_t(i)].localCount = i == c.refused ? 0 : 4;
        Parsed parsed(MakeStream(3, 1, images, 0));
        Canvas canvas(3, 1);
        EXPECT_EQ(ComposeFrames(parsed.frames, 3, 1, canvas.data(), nullptr, 0, 0), c.expected);
        for (int32_t x = 0; x < 3; x++) {
            EXPECT_EQ(canvas.At(x, 0), x == c.refused ? kWhite : LocalColour(uint32_t(x + 1)))
                << "pixel " << x;
        }
    }
}

TEST_F(CompositorTest, MemoryFailureStopsAtOnce) {
    // The strip is taken for the first frame with pixels, whichever decoder takes it (an
    // opaque frame that spans the canvas goes straight into it, a transparent one through
    // the strip): when it cannot be had, nothing is drawn.
    Image empty = Plain(0, 0, 0, 1, 3);
    Image second = Plain(1, 0, 1, 1, 2);
    second.transparent = 7;
    for (const Image& first : {Plain(0, 0, 2, 1, 1), second}) {
        Parsed parsed(MakeStream(2, 1, {first, empty}));
        Canvas canvas(2, 1);
        TestHeapFailAfter(0);
        EXPECT_EQ(Compose(parsed, &canvas), GIF_STATUS_MEMORY);
        TestHeapFailAfter(-1);
        EXPECT_EQ(canvas.At(0, 0), kWhite);
        EXPECT_EQ(canvas.At(1, 0), kWhite);
    }
}

TEST_F(CompositorTest, OneIndexBufferServesFramesThatFitIt) {
    // A frame no larger than one before it takes no memory of its own: a failure of the
    // allocation after the first frame's does not reach them.
    Parsed parsed(
        MakeStream(3, 1, {Plain(0, 0, 3, 1, 1), Plain(1, 0, 1, 1, 2), Plain(2, 0, 1, 1, 3)}));
    Canvas canvas(3, 1);
    const int64_t live = TestHeapLiveBlocks();
    TestHeapFailAfter(1);
    EXPECT_EQ(Compose(parsed, &canvas), GIF_STATUS_OK);
    TestHeapFailAfter(-1);
    EXPECT_EQ(canvas.At(0, 0), GlobalColour(1));
    EXPECT_EQ(canvas.At(1, 0), GlobalColour(2));
    EXPECT_EQ(canvas.At(2, 0), GlobalColour(3));
    EXPECT_EQ(TestHeapLiveBlocks(), live) << "the buffer is given back at the end";
}

TEST_F(CompositorTest, EmptyFramesAndCanvases) {
    // A frame of no pixels draws nothing and allocates nothing; the one before it stays.
    Parsed parsed(MakeStream(3, 1, {Plain(0, 0, 3, 1, 6), Plain(1, 0, 0, 1, 2)}));
    Canvas canvas(3, 1);
    TestHeapFailAfter(1);
    EXPECT_EQ(Compose(parsed, &canvas), GIF_STATUS_OK);
    TestHeapFailAfter(-1);
    EXPECT_EQ(canvas.At(1, 0), GlobalColour(6));

    // A canvas without pixels: the background fill writes nothing, and a frame of
    // pixels cannot fit.
    for (int32_t width : {0, 3}) {
        SCOPED_TRACE(width);
        Canvas empty(width, width == 0 ? 1 : 0);
        EXPECT_EQ(ComposeFrames(parsed.frames, empty.width, empty.height, empty.data(),
                                parsed.palette, parsed.count, 1),
                  GIF_STATUS_FORMAT);
        EXPECT_TRUE(empty.Untouched());
    }
}

TEST_F(CompositorTest, FillCanvasRectClipsAndKeepsColourOrder) {
    struct Case {
        const char* what;
        CanvasRect rect;
        int32_t x0, y0, x1, y1; // expected filled square, inclusive; x1 < x0: nothing
    };
    const Case cases[] = {
        {"inside", {2, 3, 4, 7}, 2, 3, 4, 7},
        {"clipped right and bottom", {5, 5, 100, 100}, 5, 5, 9, 9},
        {"right before left", {0, 0, -1, 5}, 0, 0, -1, -1},
        {"bottom before top", {0, 5, 3, 4}, 0, 0, -1, -1},
        {"left at the right edge", {10, 0, 12, 5}, 0, 0, -1, -1},
        {"top at the bottom edge", {0, 10, 3, 12}, 0, 0, -1, -1},
        {"negative left and top are clipped too", {-4, -2, 1, 0}, 0, 0, 1, 0},
        {"whole canvas", {0, 0, 9, 9}, 0, 0, 9, 9},
        {"one pixel", {9, 9, 9, 9}, 9, 9, 9, 9},
    };
    const FillColour red = {255, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas canvas(10, 10); // stride 32: two bytes of padding per row
        FillCanvasRect(canvas.data(), 10, 10, c.rect, red);
        for (size_t at = 0; at < canvas.bytes.size(); at++) {
            int32_t y = int32_t(at / canvas.stride);
            int32_t x = int32_t(at % canvas.stride / 3);
            bool pixel = at % canvas.stride < 30;
            bool filled = pixel && x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
            // Red lies in memory as blue 0, green 0, red 255.
            uint8_t want = !filled ? kUntouched : (at % canvas.stride % 3 == 2 ? 255 : 0);
            ASSERT_EQ(canvas.bytes[at], want) << "byte " << at;
        }
    }
    // No canvas, or a canvas of no width or height: nothing happens.
    FillCanvasRect(nullptr, 10, 10, CanvasRect{0, 0, 9, 9}, red);
    Canvas canvas(10, 10);
    FillCanvasRect(canvas.data(), 0, 10, CanvasRect{0, 0, 9, 9}, red);
    FillCanvasRect(canvas.data(), 10, 0, CanvasRect{0, 0, 9, 9}, red);
    FillCanvasRect(canvas.data(), -5, 10, CanvasRect{-9, 0, 9, 9}, red);
    EXPECT_TRUE(canvas.Untouched());
}

TEST(CanvasStride, RowsArePaddedToFourBytes) {
    struct Case {
        int32_t width;
        size_t stride;
    };
    const Case cases[] = {{1, 4},   {2, 8}, {3, 12},          {4, 12},        {5, 16},
                          {10, 32}, {0, 0}, {131070, 393212}, {65535, 196608}};
    for (const Case& c : cases)
        EXPECT_EQ(CanvasStride(c.width), c.stride) << "width " << c.width;
}

TEST(CanvasOffsets, PixelsBeyondTwoGigabytesAreAddressed) {
    if (sizeof(void*) < 8)
        GTEST_SKIP() << "a canvas past 2^31 bytes needs a 64-bit address space";
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer would shadow the whole 2 GiB allocation";
#endif
    // 20000 x 36000 pixels: the last row starts 2,159,940,000 bytes in. Only the frame's
    // pixels are written, so the allocation's pages are hardly touched.
    const int32_t width = 20000;
    const int32_t height = 36000;
    const size_t size = CanvasStride(width) * size_t(height);
    uint8_t* canvas = static_cast<uint8_t*>(std::malloc(size));
    if (!canvas)
        GTEST_SKIP() << "no memory for the canvas";
    Bytes descriptor;
    PutImageDescriptor(descriptor, width - 2, height - 1, 2, 1, 0);
    GifFrame frame = {};
    frame.descriptor = descriptor.data() + 1;
    frame.transparentIndex = -1;
    const uint8_t indices[2] = {1, 0};
    const uint8_t palette[6] = {10, 20, 30, 40, 50, 60};
    EXPECT_EQ(PutFrameOnCanvas(canvas, indices, width, height, &frame, palette, 2), GIF_STATUS_OK);
    const uint8_t* last = canvas + size - CanvasStride(width) + 3 * size_t(width - 2);
    EXPECT_EQ(last[0], 60);
    EXPECT_EQ(last[2], 40);
    EXPECT_EQ(last[3], 30);
    EXPECT_EQ(last[5], 10);
    std::free(canvas);
}

TEST_F(CompositorTest, FallbackPalette) {
    uint8_t* palette = BuildDefaultPalette();
    ASSERT_NE(palette, nullptr);
    struct Case {
        int entry;
        Rgb colour;
    };
    const Case cases[] = {
        {0, {0, 0, 0}},
        {1, {13, 13, 13}},
        {2, {26, 26, 26}},
        {3, {40, 40, 40}},
        {10, {134, 134, 134}},
        {18, {241, 241, 241}},
        {19, {255, 255, 255}},
        {20, {0, 0, 0}},
        {21, {0, 0, 51}},
        {25, {0, 0, 255}},
        {26, {0, 51, 0}},
        {56, {51, 0, 0}},
        {20 + 36 * 3 + 6 * 4 + 2, {153, 204, 102}},
        {235, {255, 255, 255}},
        {236, {0, 0, 0}},
        {255, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const uint8_t* entry = palette + 3 * c.entry;
        EXPECT_EQ((Rgb{entry[0], entry[1], entry[2]}), c.colour) << "entry " << c.entry;
    }
    // Every entry as data, in the palette and in the colours the metafile palette takes.
    EXPECT_EQ(std::memcmp(palette, kFallbackPalette, sizeof kFallbackPalette), 0);
    for (int i = 0; i < 256; i++) {
        SCOPED_TRACE("entry " + std::to_string(i));
        const uint8_t* want = kFallbackPalette + 3 * i;
        Rgb shared;
        DefaultPaletteColour(i, &shared.red, &shared.green, &shared.blue);
        EXPECT_EQ(shared, (Rgb{want[0], want[1], want[2]}));
    }
    GifMemFree(palette);

    TestHeapFailAfter(0);
    EXPECT_EQ(BuildDefaultPalette(), nullptr);
}

} // namespace
