// ConvertBufToBmp through the loaded module: the record, the canvas, palettes, the
// fill rule, top-down rows, the wait cursor, faults on unreadable buffers, threads.
#include "tests/filter/module_test_fixture.h"
#include "tests/filter/platform_calls.h"

#include "tests/support/cursor_count.h"
#include "tests/support/edge_buffer.h"
#include "tests/support/gif_builder.h"
#include "tests/support/leading_clear.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "platform/platform_testing.h"
#endif

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

const int32_t kUntouched = 0x5A5A5A5A;

// A decoded picture copied out of the bitmap, with the record's fields.
struct Picture {
    FilterStatus status;
    BmpResult record;
    std::vector<uint8_t> bgr; // width * 3 bytes a row, no padding
};

size_t Stride(int32_t width) {
    return size_t((int64_t(width) * 24 + 31) / 32 * 4);
}

// The pixels of the bitmap a conversion handed out, checked against its record.
std::vector<uint8_t> BitmapPixels(const BmpResult& record) {
    std::vector<uint8_t> bgr;
    DIBSECTION section = {};
    EXPECT_EQ(GetObjectA(record.bitmap, sizeof(section), &section), int(sizeof(section)));
    EXPECT_EQ(section.dsBm.bmBitsPixel, 24);
    EXPECT_EQ(section.dsBm.bmWidth, record.width);
    EXPECT_EQ(section.dsBm.bmHeight, record.height);
    EXPECT_EQ(size_t(section.dsBm.bmWidthBytes), Stride(record.width));
    const uint8_t* bits = static_cast<const uint8_t*>(section.dsBm.bmBits);
    if (!bits)
        return bgr;
    for (int32_t y = 0; y < record.height; y++) {
        const uint8_t* row = bits + size_t(y) * Stride(record.width);
        bgr.insert(bgr.end(), row, row + size_t(record.width) * 3);
    }
    return bgr;
}

Picture Convert(const Bytes& bytes) {
    Bytes exact(bytes.begin(), bytes.end());
    Picture picture = {};
    picture.status = LoadedFilter().convertBufToBmp(
        &picture.record, exact.empty() ? nullptr : exact.data(), uint32_t(exact.size()));
    if (picture.status == FLT_OK && picture.record.bitmap) {
        picture.bgr = BitmapPixels(picture.record);
        ReleaseHostBitmap(picture.record.bitmap);
    }
    return picture;
}

// Blue, green, red of pixel (x, y).
std::vector<uint8_t> Pixel(const Picture& picture, int32_t x, int32_t y) {
    size_t at = (size_t(y) * size_t(picture.record.width) + size_t(x)) * 3;
    return {picture.bgr[at], picture.bgr[at + 1], picture.bgr[at + 2]};
}

const std::vector<uint8_t> kWhite = {255, 255, 255};

// Entry i of the builder's default tables as canvas bytes: blue, green, red.
std::vector<uint8_t> BuilderBgr(uint32_t i) {
    const BuilderRgb colour = BuilderColour(i);
    return {colour.blue, colour.green, colour.red};
}

// One frame filled with a single index, LZW-coded at minimum code size 2.
void PutFilledFrame(Bytes& out, uint32_t left, uint32_t top, uint32_t w, uint32_t h, uint8_t index,
                    uint8_t packed = 0) {
    PutImageDescriptor(out, left, top, w, h, packed);
    if (packed & 0x80)
        PutColourTable(out, 1u << ((packed & 7) + 1));
    out.push_back(2);
    PutSubBlocks(out, LzwEncode(Bytes(size_t(w) * h, index), 2));
}

typedef ModuleTest ConvertBufToBmpTest;

TEST_F(ConvertBufToBmpTest, CanvasIsTheScreenGrownToEveryFrame) {
    Bytes inside;
    PutHeader(inside, 8, 6, 0x81);
    PutColourTable(inside, 4);
    PutFilledFrame(inside, 1, 1, 3, 2, 2);
    inside.push_back(0x3B);
    Picture a = Convert(inside);
    ASSERT_EQ(a.status, FLT_OK);
    EXPECT_EQ(a.record.width, 8);
    EXPECT_EQ(a.record.height, 6);
    EXPECT_EQ(a.record.resolution, 96);
    EXPECT_EQ(Pixel(a, 1, 1), BuilderBgr(2));
    EXPECT_EQ(Pixel(a, 3, 2), BuilderBgr(2));
    EXPECT_EQ(Pixel(a, 0, 0), kWhite);
    EXPECT_EQ(Pixel(a, 4, 1), kWhite);
    EXPECT_EQ(Pixel(a, 1, 3), kWhite);

    Bytes beyond;
    PutHeader(beyond, 4, 4, 0x81);
    PutColourTable(beyond, 4);
    PutFilledFrame(beyond, 3, 2, 5, 3, 1);
    beyond.push_back(0x3B);
    Picture b = Convert(beyond);
    ASSERT_EQ(b.status, FLT_OK);
    EXPECT_EQ(b.record.width, 8);
    EXPECT_EQ(b.record.height, 5);
    EXPECT_EQ(Pixel(b, 7, 4), BuilderBgr(1));
    EXPECT_EQ(Pixel(b, 2, 4), kWhite) << "outside every frame stays white";
    EXPECT_EQ(Pixel(b, 7, 1), kWhite);
}

TEST_F(ConvertBufToBmpTest, RowsRunFromTheTopDown) {
    // Four rows of indices 0, 1, 2, 3 in a 3 x 4 frame.
    Bytes indices;
    for (uint8_t row = 0; row < 4; row++)
        indices.insert(indices.end(), 3, row);
    Bytes bytes;
    PutHeader(bytes, 3, 4, 0x81);
    PutColourTable(bytes, 4);
    PutImageDescriptor(bytes, 0, 0, 3, 4, 0);
    bytes.push_back(2);
    PutSubBlocks(bytes, LzwEncode(indices, 2));
    bytes.push_back(0x3B);
    Picture p = Convert(bytes);
    ASSERT_EQ(p.status, FLT_OK);
    for (int32_t y = 0; y < 4; y++)
        EXPECT_EQ(Pixel(p, 2, y), BuilderBgr(uint32_t(y))) << y;
}

TEST_F(ConvertBufToBmpTest, FramesWithoutALeadingClearCodeDrawAsWithOne) {
    // A 6 x 4 picture of three frames: a whole opaque one, a transparent 3 x 2 one (index
    // 0 transparent) and a row of 6 at the bottom, interlaced.
    const uint32_t kW = 6, kH = 4;
    Bytes whole(kW * kH);
    for (uint32_t i = 0; i < kW * kH; i++)
        whole[i] = uint8_t((i % kW + i / kW) % 4);
    const Bytes patch = {1, 0, 3, 2, 2, 0};
    const Bytes bottom = {3, 3, 1, 1, 2, 2};
    Bytes gif;
    PutHeader(gif, kW, kH, 0x81);
    PutColourTable(gif, 4);
    PutImageDescriptor(gif, 0, 0, kW, kH, 0);
    gif.push_back(2);
    PutSubBlocks(gif, LzwEncode(whole, 2));
    PutGraphicControl(gif, 0x05, 0); // disposal 1, transparent index 0
    PutImageDescriptor(gif, 2, 1, 3, 2, 0);
    gif.push_back(2);
    PutSubBlocks(gif, LzwEncode(patch, 2));
    PutImageDescriptor(gif, 0, 3, kW, 1, 0x40);
    gif.push_back(2);
    PutSubBlocks(gif, LzwEncode(bottom, 2));
    gif.push_back(0x3B);

    Bytes expected = whole;
    for (uint32_t i = 0; i < patch.size(); i++)
        if (patch[i] != 0)
            expected[(1 + i / 3) * kW + 2 + i % 3] = patch[i];
    std::copy(bottom.begin(), bottom.end(), expected.begin() + 3 * kW);

    // Every frame without it; the first and the last without it, the middle one with it.
    for (size_t step : {size_t(1), size_t(2)}) {
        SCOPED_TRACE("clear code taken out of every frame " + std::to_string(step));
        Bytes stripped;
        ASSERT_EQ(StripLeadingClearCodes(gif, step, &stripped), step == 1 ? 3 : 2);
        Picture picture = Convert(stripped);
        ASSERT_EQ(picture.status, FLT_OK);
        for (uint32_t y = 0; y < kH; y++)
            for (uint32_t x = 0; x < kW; x++)
                EXPECT_EQ(Pixel(picture, int32_t(x), int32_t(y)), BuilderBgr(expected[y * kW + x]))
                    << x << ", " << y;
    }
}

TEST_F(ConvertBufToBmpTest, StatusesOfBadStreams) {
    struct Case {
        const char* what;
        Bytes bytes;
        FilterStatus status;
    };
    Bytes header;
    PutHeader(header, 5, 5, 0);
    Bytes noImage = header;
    noImage.push_back(0x3B);
    Bytes cut = header;
    PutFilledFrame(cut, 0, 0, 2, 2, 1);
    Bytes valid;
    PutHeader(valid, 5, 5, 0x81);
    PutColourTable(valid, 4);
    PutFilledFrame(valid, 0, 0, 2, 2, 1);
    valid.push_back(0x3B);
    const Case cases[] = {
        {"one byte", Bytes{0x47}, FLT_ERR_FORMAT},
        {"twelve bytes", Bytes(header.begin(), header.begin() + 12), FLT_ERR_FORMAT},
        {"not a GIF", Bytes(40, 'z'), FLT_ERR_FORMAT},
        {"header and trailer, no image", noImage, FLT_ERR_FORMAT},
        {"no trailer", cut, FLT_ERR_FORMAT},
        {"a valid stream, for contrast", valid, FLT_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Picture p = Convert(c.bytes);
        EXPECT_EQ(p.status, c.status);
        if (c.status != FLT_OK) {
            EXPECT_EQ(p.record.bitmap, nullptr);
            EXPECT_EQ(p.record.width, 0);
            EXPECT_EQ(p.record.height, 0);
            EXPECT_EQ(p.record.resolution, 0);
        }
    }
}

TEST_F(ConvertBufToBmpTest, RefusedArgumentsLeaveTheRecordAlone) {
    Bytes bytes = MakeSimpleGif(2, 2, Bytes{0, 1, 1, 0}, 2);
    EXPECT_EQ(LoadedFilter().convertBufToBmp(nullptr, bytes.data(), uint32_t(bytes.size())),
              FLT_ERR_ARGS);
    HBITMAP foreign = reinterpret_cast<HBITMAP>(0x4321);
    BmpResult record = {foreign, kUntouched, kUntouched, kUntouched};
    EXPECT_EQ(LoadedFilter().convertBufToBmp(&record, nullptr, 100), FLT_ERR_ARGS);
    EXPECT_EQ(LoadedFilter().convertBufToBmp(&record, bytes.data(), 0), FLT_ERR_ARGS);
    EXPECT_EQ(record.bitmap, foreign);
    EXPECT_EQ(record.width, kUntouched);
    EXPECT_EQ(record.height, kUntouched);
    EXPECT_EQ(record.resolution, kUntouched);
}

TEST_F(ConvertBufToBmpTest, PalettesLocalGlobalAndFallback) {
    // No global table: a frame with a local table uses it; one without gets the fallback
    // palette, whose entry 21 is blue 51 and entry 56 red 51.
    Bytes bytes;
    PutHeader(bytes, 4, 2, 0);
    PutFilledFrame(bytes, 0, 0, 2, 2, 3, 0x81);
    PutImageDescriptor(bytes, 2, 0, 2, 2, 0);
    bytes.push_back(6);
    PutSubBlocks(bytes, LzwEncode(Bytes{21, 56, 56, 21}, 6));
    bytes.push_back(0x3B);
    Picture p = Convert(bytes);
    ASSERT_EQ(p.status, FLT_OK);
    EXPECT_EQ(Pixel(p, 0, 0), BuilderBgr(3));
    EXPECT_EQ(Pixel(p, 2, 0), (std::vector<uint8_t>{51, 0, 0}));
    EXPECT_EQ(Pixel(p, 3, 0), (std::vector<uint8_t>{0, 0, 51}));

    // A global table serves frames without a local one; a local one wins where given.
    Bytes mixed;
    PutHeader(mixed, 4, 2, 0x81);
    PutColourTable(mixed, 4, Bytes{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120});
    PutFilledFrame(mixed, 0, 0, 2, 2, 1);
    PutFilledFrame(mixed, 2, 0, 2, 2, 1, 0x81);
    mixed.push_back(0x3B);
    Picture q = Convert(mixed);
    ASSERT_EQ(q.status, FLT_OK);
    EXPECT_EQ(Pixel(q, 0, 0), (std::vector<uint8_t>{60, 50, 40}));
    EXPECT_EQ(Pixel(q, 2, 0), BuilderBgr(1));
}

TEST_F(ConvertBufToBmpTest, DisposalTwoFillsWhiteOnlyWithAGlobalTable) {
    // Frame 1 covers the canvas with index 1; frame 2 (disposal 2) paints 2 x 2 with
    // index 2; frame 3 paints one pixel elsewhere. The 2 x 2 area is white exactly when
    // the stream has a global table, also when the fallback palette is used otherwise.
    for (int global = 0; global < 2; global++) {
        SCOPED_TRACE(global ? "global table" : "fallback palette");
        Bytes bytes;
        PutHeader(bytes, 4, 4, global ? 0x81 : 0x00);
        if (global)
            PutColourTable(bytes, 4);
        PutFilledFrame(bytes, 0, 0, 4, 4, 1);
        PutGraphicControl(bytes, 0x08, 0);
        PutFilledFrame(bytes, 0, 0, 2, 2, 2);
        PutFilledFrame(bytes, 3, 3, 1, 1, 3);
        bytes.push_back(0x3B);
        Picture p = Convert(bytes);
        ASSERT_EQ(p.status, FLT_OK);
        std::vector<uint8_t> one = global ? BuilderBgr(1) : std::vector<uint8_t>{13, 13, 13};
        EXPECT_EQ(Pixel(p, 0, 0), global ? kWhite : one);
        EXPECT_EQ(Pixel(p, 1, 1), global ? kWhite : one);
        EXPECT_EQ(Pixel(p, 2, 2), one);
    }
}

// The cursor's display count seen when the conversion creates its bitmap.
int g_baseCount = 0;
int g_countInside = -1;

void WatchConversion(const char* call) {
    if (std::strcmp(call, "CreateDIBSection") == 0)
        g_countInside = CursorDisplayCount() - g_baseCount;
}

TEST_F(ConvertBufToBmpTest, EachCallRaisesTheCursorCountOnceInside) {
    g_baseCount = CursorDisplayCount();
    ObserveModuleCalls(WatchConversion);
    Bytes good = MakeSimpleGif(3, 3, Bytes(9, 1), 2);
    EXPECT_EQ(Convert(good).status, FLT_OK);
    ObserveModuleCalls(nullptr);
    EXPECT_EQ(g_countInside, 1);
    // Failed calls restore count and cursor too (checked in TearDown).
    EXPECT_EQ(Convert(Bytes(30, 0)).status, FLT_ERR_FORMAT);
    BmpResult record = {};
    EXPECT_EQ(LoadedFilter().convertBufToBmp(&record, nullptr, 0), FLT_ERR_ARGS);
}

TEST_F(ConvertBufToBmpTest, HugeCanvasIsRefusedAsMemory) {
    Bytes bytes;
    PutHeader(bytes, 65535, 65535, 0x81);
    PutColourTable(bytes, 4);
    PutFilledFrame(bytes, 0, 0, 1, 1, 1);
    bytes.push_back(0x3B);
    Picture p = Convert(bytes);
    EXPECT_EQ(p.status, FLT_ERR_MEMORY);
    EXPECT_EQ(p.record.bitmap, nullptr);
    EXPECT_EQ(p.record.width, 65535);
    EXPECT_EQ(p.record.height, 65535);
    EXPECT_EQ(p.record.resolution, 96);
}

TEST_F(ConvertBufToBmpTest, ABufferRunningIntoAnUnreadablePageIsAFault) {
    // A valid start of a stream that ends where a no-access page begins; the size the
    // caller claims runs on into that page, so the walk faults there.
    const Bytes start = StreamStoppingInAComment();
    EdgeBuffer edge = MapEdgeBuffer(start.size());
    ASSERT_NE(edge.bytes, nullptr);
    std::memcpy(edge.bytes, start.data(), start.size());
    for (int i = 0; i < 10000; i++) {
        BmpResult record = {};
        ASSERT_EQ(LoadedFilter().convertBufToBmp(&record, edge.bytes, uint32_t(start.size() + 64)),
                  FLT_ERR_FAULT);
        ASSERT_EQ(record.bitmap, nullptr);
    }
    UnmapEdgeBuffer(&edge);
}

// The record a conversion writes, made read-only once the conversion makes its bitmap.
EdgeBuffer g_recordToFreeze;

void FreezeRecordWhenTheBitmapIsMade(const char* call) {
    if (std::strcmp(call, "CreateDIBSection") == 0) {
        EXPECT_TRUE(MakeBufferReadOnly(g_recordToFreeze, true));
    }
}

TEST_F(ConvertBufToBmpTest, ARecordThatCannotTakeTheBitmapIsAFaultAndKeepsNone) {
    // The record takes its first fields, then can no longer be written when the
    // bitmap is to be handed over in it.
    g_recordToFreeze = MapBufferAfterReadOnlyPage(sizeof(BmpResult));
    ASSERT_NE(g_recordToFreeze.bytes, nullptr);
    BmpResult* record = reinterpret_cast<BmpResult*>(g_recordToFreeze.bytes);
    const Bytes gif = MakeSimpleGif(5, 4, Bytes(20, 1), 2);
    const LiveObjects before = LiveModuleObjects();
    ObserveModuleCalls(FreezeRecordWhenTheBitmapIsMade);
    const FilterStatus status =
        LoadedFilter().convertBufToBmp(record, gif.data(), uint32_t(gif.size()));
    ObserveModuleCalls(nullptr);
    EXPECT_EQ(status, FLT_ERR_FAULT);
    EXPECT_EQ(LiveModuleObjects().bitmaps, before.bitmaps) << "the bitmap it could not take";
    EXPECT_EQ(record->bitmap, nullptr);
    EXPECT_EQ(record->width, 5);
    EXPECT_EQ(record->height, 4);
    EXPECT_EQ(record->resolution, 96);
    EXPECT_TRUE(MakeBufferReadOnly(g_recordToFreeze, false));
    UnmapEdgeBuffer(&g_recordToFreeze);
}

TEST_F(ConvertBufToBmpTest, EightThreadsGiveIdenticalPictures) {
    Bytes indices(200 * 150);
    for (size_t i = 0; i < indices.size(); i++)
        indices[i] = uint8_t((i * 2654435761u) >> 24);
    Bytes bytes = MakeSimpleGif(200, 150, indices, 8, true);
    Picture reference = Convert(bytes);
    ASSERT_EQ(reference.status, FLT_OK);
    std::vector<int> same(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++) {
        threads.emplace_back([&, t] {
            int ok = 1;
            for (int round = 0; round < 10; round++) {
                Picture p = Convert(bytes);
                ok &= p.status == FLT_OK && p.bgr == reference.bgr;
            }
            same[size_t(t)] = ok;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int ok : same)
        EXPECT_EQ(ok, 1);
}

#ifndef _WIN32
// Platform calls made to fail on purpose, natively: every call that one good conversion
// makes (they come from its recording, as in the import's table), one at a time, and
// the status and record each failure gives. The working memory of a conversion of a
// stream without colour tables is taken in this order: the frame record, the fallback
// palette, the bitmap description, the index buffer.
TEST_F(ConvertBufToBmpTest, PlatformFailures) {
    struct Case {
        const char* call;
        uint32_t skip;
        FilterStatus status;
        bool sizeSet; // width, height and resolution were set before the failure
    };
    const Case cases[] = {
        {"LoadCursorA", 0, FLT_OK, true},        // the wait cursor
        {"HeapAlloc", 0, FLT_ERR_MEMORY, false}, // the frame record
        {"HeapAlloc", 1, FLT_ERR_ARGS, false},   // the fallback palette
        {"HeapAlloc", 2, FLT_ERR_MEMORY, true},  // the bitmap description
        {"CreateDIBSection", 0, FLT_ERR_MEMORY, true},
        {"CreateDIBSection.pixels", 0, FLT_ERR_MEMORY, true},
        {"HeapAlloc", 3, FLT_ERR_MEMORY, true}, // the index buffer
    };
    Bytes bytes;
    PutHeader(bytes, 6, 5, 0);
    PutFilledFrame(bytes, 0, 0, 6, 5, 2);
    bytes.push_back(0x3B);
    BmpResult goodRecord = {};
    StartRecordingPlatformCalls();
    const FilterStatus goodStatus =
        LoadedFilter().convertBufToBmp(&goodRecord, bytes.data(), uint32_t(bytes.size()));
    const std::vector<PlatformCall> made = StopRecordingPlatformCalls();
    ASSERT_EQ(goodStatus, FLT_OK);
    const std::vector<uint8_t> goodPixels = BitmapPixels(goodRecord);
    ReleaseHostBitmap(goodRecord.bitmap);
    ExpectEveryCallHasOneCase(made, cases);

    for (const PlatformCall& call : made) {
        SCOPED_TRACE(PlatformCallName(call));
        const Case* c = FindCase(cases, call);
        if (!c)
            continue;
        int64_t bitmaps = PlatformLiveBitmaps();
        PlatformFailCall(c->call, c->skip);
        BmpResult record = {};
        FilterStatus status =
            LoadedFilter().convertBufToBmp(&record, bytes.data(), uint32_t(bytes.size()));
        EXPECT_EQ(PlatformClearFailures(), 0) << "the call was not made";
        EXPECT_EQ(status, c->status);
        EXPECT_EQ(record.width, c->sizeSet ? 6 : 0);
        EXPECT_EQ(record.resolution, c->sizeSet ? 96 : 0);
        if (status == FLT_OK) {
            EXPECT_EQ(BitmapPixels(record), goodPixels);
            ReleaseHostBitmap(record.bitmap);
        } else {
            EXPECT_EQ(record.bitmap, nullptr);
        }
        EXPECT_EQ(PlatformLiveBitmaps(), bitmaps) << "no bitmap of a failed call survives";
    }
}
#endif

} // namespace
