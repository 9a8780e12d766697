// GetImageInfo through the loaded module: argument rules, optional outputs, canvas
// growth and the statuses of bad streams.
#include "tests/support/loaded_filter.h"

#include "tests/support/gif_builder.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Pre-filled into the outputs before a call, so an output that still holds it was not written. No
// expected size or resolution here equals it.
const int32_t kUntouched = 0x5A5A5A5A;

struct Info {
    FilterStatus status;
    int32_t size[2];
    int32_t resolution;
};

// Copies the stream so that a read past its end leaves the allocation, fills the outputs with the
// sentinel, then calls the export. An output the caller does not want goes in as null and keeps
// the sentinel; an empty stream goes in as a null pointer with size 0.
Info GetInfo(const Bytes& bytes, bool wantSize = true, bool wantResolution = true) {
    Bytes exact(bytes.begin(), bytes.end()); // ends exactly at the end of its allocation
    Info info = {0, {kUntouched, kUntouched}, kUntouched};
    info.status = LoadedFilter().getImageInfo(
        exact.empty() ? nullptr : exact.data(), uint32_t(exact.size()),
        wantSize ? info.size : nullptr, wantResolution ? &info.resolution : nullptr);
    return info;
}

// With the default packed byte the 13-byte header announces no global colour table. A caller that
// sets 0x80 must append the table next, before the first image.
Bytes Header(uint32_t width, uint32_t height, uint8_t packed = 0) {
    Bytes out;
    PutHeader(out, width, height, packed);
    return out;
}

// The same two data bytes serve whatever the frame size. With minimum code size 2 they hold the
// 3-bit codes 4 (clear), 1 and 5 (end), so a single pixel. The size tests still expect FLT_OK for
// larger frames, so they rest on descriptors, not on decoded pixels.
void PutImage(Bytes& out, uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
    PutImageDescriptor(out, left, top, width, height, 0);
    out.push_back(2);
    PutSubBlocks(out, Bytes{0x4C, 0x01});
}

TEST(GetImageInfo, TableOfStreams) {
    struct Case {
        const char* what;
        Bytes bytes;
        FilterStatus status;
        int32_t width, height, resolution;
    };
    Bytes trailerOnly = Header(100, 50);
    trailerOnly.push_back(0x3B);
    Bytes grown = Header(100, 50);
    PutImage(grown, 90, 0, 20, 10);
    // Copied before the trailer goes onto grown, so the two streams differ in that last byte
    // alone.
    Bytes noTrailer = grown;
    grown.push_back(0x3B);
    Bytes strayEnd = noTrailer;
    strayEnd.push_back(0x0A);
    Bytes empty0 = Header(0, 0);
    empty0.push_back(0x3B);
    // 0x80 announces a global table with size bits 0, which means two entries, as appended next.
    Bytes twoFrames = Header(10, 10, 0x80);
    PutColourTable(twoFrames, 2);
    PutImage(twoFrames, 5, 8, 10, 10);
    PutImage(twoFrames, 30, 1, 1, 1);
    twoFrames.push_back(0x3B);
    Bytes notGif = Bytes(20, 'x');
    Bytes big = Header(65535, 65535);
    PutImage(big, 65535, 65535, 65535, 65535);
    big.push_back(0x3B);

    // Each side is the larger of the screen and the furthest frame edge: 90 + 20 gives 110, while
    // height stays 50; two frames give max(10, 15, 31) = 31 by max(10, 18, 2) = 18. The largest
    // case, 65535 + 65535 = 131070, needs more than 16 bits. FLT_ERR_ARGS leaves the outputs
    // alone, whereas FLT_ERR_FORMAT sets them to 0.
    const Case cases[] = {
        {"12 bytes", Bytes(trailerOnly.begin(), trailerOnly.begin() + 12), FLT_ERR_ARGS, kUntouched,
         kUntouched, kUntouched},
        {"a 13-byte header alone", Header(100, 50), FLT_ERR_FORMAT, 0, 0, 0},
        {"header and trailer", trailerOnly, FLT_OK, 100, 50, 96},
        {"a frame beyond the screen", grown, FLT_OK, 110, 50, 96},
        {"no trailer after the last image", noTrailer, FLT_ERR_FORMAT, 0, 0, 0},
        {"one stray byte after the last image", strayEnd, FLT_OK, 110, 50, 96},
        {"a 0 x 0 screen with no image", empty0, FLT_OK, 0, 0, 96},
        {"two frames grow both ways", twoFrames, FLT_OK, 31, 18, 96},
        {"not a GIF", notGif, FLT_ERR_FORMAT, 0, 0, 0},
        {"largest descriptor values", big, FLT_OK, 131070, 131070, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Info info = GetInfo(c.bytes);
        EXPECT_EQ(info.status, c.status);
        EXPECT_EQ(info.size[0], c.width);
        EXPECT_EQ(info.size[1], c.height);
        EXPECT_EQ(info.resolution, c.resolution);
    }
}

TEST(GetImageInfo, NullBufferOrZeroSizeLeavesOutputsUntouched) {
    int32_t size[2] = {kUntouched, kUntouched};
    int32_t resolution = kUntouched;
    // A real address, so that only the zero size can cause the second refusal.
    uint8_t byte = 0x47;
    EXPECT_EQ(LoadedFilter().getImageInfo(nullptr, 100, size, &resolution), FLT_ERR_ARGS);
    EXPECT_EQ(LoadedFilter().getImageInfo(&byte, 0, size, &resolution), FLT_ERR_ARGS);
    EXPECT_EQ(size[0], kUntouched);
    EXPECT_EQ(size[1], kUntouched);
    EXPECT_EQ(resolution, kUntouched);
}

TEST(GetImageInfo, OptionalOutputs) {
    Bytes valid = Header(7, 9);
    valid.push_back(0x3B);
    // Without outputs nothing is parsed at all: even a non-GIF passes.
    EXPECT_EQ(GetInfo(Bytes(13, 0xEE), false, false).status, FLT_OK);

    Info resolutionOnly = GetInfo(valid, false, true);
    EXPECT_EQ(resolutionOnly.status, FLT_OK);
    EXPECT_EQ(resolutionOnly.resolution, 96);
    EXPECT_EQ(resolutionOnly.size[0], kUntouched);

    // Asking for the resolution alone is enough to have the stream checked, so bad data fails here
    // and zeroes it.
    Info badResolutionOnly = GetInfo(Bytes(20, 'x'), false, true);
    EXPECT_EQ(badResolutionOnly.status, FLT_ERR_FORMAT);
    EXPECT_EQ(badResolutionOnly.resolution, 0);

    Info sizeOnly = GetInfo(valid, true, false);
    EXPECT_EQ(sizeOnly.status, FLT_OK);
    EXPECT_EQ(sizeOnly.size[0], 7);
    EXPECT_EQ(sizeOnly.size[1], 9);
    EXPECT_EQ(sizeOnly.resolution, kUntouched);
}

TEST(GetImageInfo, EveryCutOfAFileGivesAStatus) {
    Bytes bytes = MakeSimpleGif(16, 8, Bytes(128, 3), 2, true);
    for (size_t size = 0; size <= bytes.size(); size++) {
        SCOPED_TRACE(size);
        Info info = GetInfo(Bytes(bytes.begin(), bytes.begin() + long(size)));
        // Under 13 bytes, the length of the header, the size itself is refused. From there on
        // every cut is a format error, including the one that loses only the trailer.
        FilterStatus expected =
            size < 13 ? FLT_ERR_ARGS : (size == bytes.size() ? FLT_OK : FLT_ERR_FORMAT);
        EXPECT_EQ(info.status, expected);
    }
}

TEST(GetImageInfo, ConcurrentCallsAgree) {
    Bytes bytes = Header(300, 200);
    // The last columns and rows reached are 399 and 249, so 3 x 3 frames grow the 300 x 200 screen
    // to 402 x 252.
    for (int i = 0; i < 2000; i++)
        PutImage(bytes, uint32_t(i % 400), uint32_t(i % 250), 3, 3);
    bytes.push_back(0x3B);
    std::vector<std::thread> threads;
    // Sized before any thread starts, so it never reallocates; each thread writes only its own
    // int, which needs no lock, and the values are read after the joins.
    std::vector<int> good(8, 0);
    for (int t = 0; t < 8; t++) {
        // t is captured by value because the loop changes it while threads run.
        threads.emplace_back([&bytes, &good, t] {
            int ok = 1;
            for (int round = 0; round < 20; round++) {
                Info info = GetInfo(bytes);
                ok &= info.status == FLT_OK && info.size[0] == 402 && info.size[1] == 252;
            }
            good[size_t(t)] = ok;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int ok : good)
        EXPECT_EQ(ok, 1);
}

} // namespace
