// Bounds of time and memory through the loaded module: canvases and a file no 32-bit
// process can map, a hundred thousand frames, the largest expansion LZW data allows, long runs of
// extensions and sub-blocks, and every cut of a valid file. None of them may take more
// than a moment; CTest's per-test timeout catches a runaway, the checks here catch
// wrong results and leaks.
#include "tests/filter/module_test_fixture.h"

#include "tests/hostile/hostile_inputs.h"
#include "tests/hostile/hostile_support.h"
#include "tests/support/byte_files.h"
#include "tests/support/edge_buffer.h"
#include "tests/support/gif_builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

typedef ModuleTest Bounds;

// One frame of w x h pixels of a single index at minimum code size 2.
void PutFilledFrame(Bytes& out, uint32_t left, uint32_t top, uint32_t w, uint32_t h,
                    uint8_t index) {
    PutImageDescriptor(out, left, top, w, h, 0);
    out.push_back(2);
    PutSubBlocks(out, LzwEncode(Bytes(size_t(w) * h, index), 2));
}

// A frame whose data is a few codes only, whatever its size: clear, index 1, end.
void PutShortDataFrame(Bytes& out, uint32_t left, uint32_t top, uint32_t w, uint32_t h) {
    PutImageDescriptor(out, left, top, w, h, 0);
    out.push_back(2);
    PutSubBlocks(out, PackCodes({{4, 3}, {1, 3}, {5, 3}}));
}

// Imports bytes from a file named after the test (tests may run at once in one folder).
FilterStatus ImportStatus(const char* name, const Bytes& bytes, ImportOutcome* outcome = nullptr) {
    std::string path = WriteHostileFile(name, bytes);
    ImportOutcome imported = ImportFile(path);
    std::remove(path.c_str());
    if (outcome)
        *outcome = imported;
    return imported.status;
}

TEST_F(Bounds, CanvasesNo32BitProcessCanMapAreMemory) {
    struct Case {
        const char* what;
        uint32_t screenWidth, screenHeight;
        uint32_t left, top, width, height; // the one frame
        int32_t canvasWidth, canvasHeight;
    };
    const Case cases[] = {
        {"the largest screen", 65535, 65535, 0, 0, 1, 1, 65535, 65535},
        {"the largest frame on a 1 x 1 screen", 1, 1, 0, 0, 65535, 65535, 65535, 65535},
        {"a frame far out grows the canvas", 1, 1, 60000, 30000, 5535, 30000, 65535, 60000},
        // 196608 bytes a row times 21846 rows is 2^32 + 131072: a size taken in 32 bits
        // would wrap to 128 KiB.
        {"rows times stride wraps 32 bits", 65535, 21846, 0, 0, 2, 2, 65535, 21846},
#ifndef _WIN64
        // A 64-bit process has this; the ones above pass 4 GiB, which no DIB section
        // holds (its image size is a 32-bit field).
        {"2 GiB and 64 KiB", 16384, 43691, 0, 0, 2, 2, 16384, 43691},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes;
        PutHeader(bytes, c.screenWidth, c.screenHeight, 0x81);
        PutColourTable(bytes, 4);
        PutShortDataFrame(bytes, c.left, c.top, c.width, c.height);
        bytes.push_back(0x3B);
        ConvertOutcome converted = ConvertAndRead(bytes);
        EXPECT_EQ(converted.status, FLT_ERR_MEMORY);
        EXPECT_FALSE(converted.bitmapReturned);
        EXPECT_EQ(converted.width, c.canvasWidth);
        EXPECT_EQ(converted.height, c.canvasHeight);
        EXPECT_EQ(converted.resolution, 96);
        EXPECT_EQ(ImportStatus("unmappable", bytes), FLT_ERR_ARGS)
            << "a failed conversion inside an import";
    }
}

// Makes path a file of size bytes that takes no room on disk (a hole after a GIF start).
bool MakeSparseFile(const std::string& path, uint64_t size) {
    const std::string written =
        WriteHostileFile("sparse", MakeSimpleGif(2, 2, Bytes{0, 1, 1, 0}, 2));
    if (written != path)
        return false;
#ifdef _WIN32
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LONG high = LONG(size >> 32);
    bool made = SetFilePointer(file, LONG(size & 0xFFFFFFFFu), &high, FILE_BEGIN) !=
                    INVALID_SET_FILE_POINTER &&
                SetEndOfFile(file);
    CloseHandle(file);
    return made;
#else
    return truncate(path.c_str(), off_t(size)) == 0;
#endif
}

// A file of 3 GiB asks for a buffer no 32-bit process can have: refused at once, before
// any byte is read.
TEST_F(Bounds, AFileNo32BitProcessCanHoldIsMemory) {
#ifdef _WIN64
    GTEST_SKIP() << "a 64-bit process buffers a file of 3 GiB";
#endif
    const std::string path = "hostile_sparse.gif";
    ASSERT_TRUE(MakeSparseFile(path, 3ull << 30));
    ImportOutcome imported = ImportFile(path);
    EXPECT_EQ(imported.status, FLT_ERR_MEMORY);
    EXPECT_FALSE(imported.metafileReturned);
    EXPECT_EQ(imported.width, 0) << "no picture size was written";
    EXPECT_TRUE(CanOpenForWriting(path)) << "the file is closed again";
    std::remove(path.c_str());
}

// A hundred thousand 1 x 1 frames on a 64 x 64 canvas: frame i covers pixel i mod 4096
// with index i mod 4; those with i mod 5 = 0 have disposal 3 and draw nothing, those with
// i mod 7 = 0 disposal 2 and only fill their pixel white (the stream has a global table),
// unless they are the last. Each pixel must show what the last of them left there.
TEST_F(Bounds, AHundredThousandFrames) {
    const uint32_t kFrames = 100000;
    Bytes bytes;
    PutHeader(bytes, 64, 64, 0x81);
    PutColourTable(bytes, 4);
    std::vector<int> expected(64 * 64, -1); // -1: white
    for (uint32_t i = 0; i < kFrames; i++) {
        uint32_t pixel = i % 4096;
        bool last = i == kFrames - 1;
        uint8_t disposal = i % 5 == 0 ? 3 : i % 7 == 0 ? 2 : 1;
        if (disposal != 1)
            PutGraphicControl(bytes, uint8_t(disposal << 2), 0);
        PutFilledFrame(bytes, pixel % 64, pixel / 64, 1, 1, uint8_t(i % 4));
        if (last || disposal == 1)
            expected[pixel] = int(i % 4);
        else if (disposal == 2)
            expected[pixel] = -1;
    }
    bytes.push_back(0x3B);

    BmpResult record = {};
    ASSERT_EQ(LoadedFilter().convertBufToBmp(&record, bytes.data(), uint32_t(bytes.size())),
              FLT_OK);
    ASSERT_EQ(record.width, 64);
    ASSERT_EQ(record.height, 64);
    DIBSECTION section = {};
    ASSERT_EQ(GetObjectA(record.bitmap, sizeof(section), &section), int(sizeof(section)));
    const uint8_t* bits = static_cast<const uint8_t*>(section.dsBm.bmBits);
    int wrong = 0;
    for (uint32_t pixel = 0; pixel < 4096; pixel++) {
        const uint8_t* bgr = bits + (pixel / 64) * 192 + (pixel % 64) * 3;
        int index = expected[pixel];
        // The builder's table, as canvas bytes: blue, green, red.
        uint8_t want[3] = {255, 255, 255};
        if (index >= 0) {
            const BuilderRgb colour = BuilderColour(uint32_t(index));
            want[0] = colour.blue;
            want[1] = colour.green;
            want[2] = colour.red;
        }
        wrong += std::memcmp(bgr, want, 3) != 0;
    }
    EXPECT_EQ(wrong, 0) << "pixels that differ from the disposal rules";
    ReleaseHostBitmap(record.bitmap);

    int32_t size[2] = {0, 0};
    int32_t resolution = 0;
    EXPECT_EQ(LoadedFilter().getImageInfo(bytes.data(), uint32_t(bytes.size()), size, &resolution),
              FLT_OK);
    EXPECT_EQ(size[0], 64);
    EXPECT_EQ(size[1], 64);
    ImportOutcome imported = {};
    EXPECT_EQ(ImportStatus("frames", bytes, &imported), FLT_OK);
    EXPECT_EQ(imported.width, 64);
}

// Data that makes each code one index longer than the last (every code is the one about
// to be made, so it repeats the previous string and one more index) until the table is
// full, and then repeats the longest string, of 4091 indices, with each 12-bit code: far
// more than the frame holds. The decoder writes the rows past the end over its last row,
// so the cost is the indices the data makes. Every pixel is index 1 but for the end of
// the row left incomplete, which is filled with index 0.
const uint32_t kLongestRepeats = 20000; // 30 KB of codes making 9 * 10^7 indices

Bytes LongestExpansionData() {
    std::vector<uint32_t> values = {4, 1};
    for (uint32_t code = 6; code < 4096; code++)
        values.push_back(code);
    values.insert(values.end(), kLongestRepeats, 4095);
    values.push_back(5);
    return PackCodes(LzwCodesAtWidths(values, 2));
}

// The row that the rows past the end of the frame go to: row 0 in plain order, the last
// row of the fourth pass when interlaced.
uint32_t RowOfTheOverflow(uint32_t height, bool interlaced) {
    if (!interlaced)
        return 0;
    uint32_t last = 0;
    const uint32_t starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; pass++) {
        for (uint32_t row = starts[pass]; row < height; row += steps[pass])
            last = row;
    }
    return last;
}

TEST_F(Bounds, TheLargestLzwExpansion) {
    struct Case {
        const char* what;
        uint32_t width, height;
        bool interlaced;
    };
    const Case cases[] = {
        {"one pixel", 1, 1, false},           {"64 x 64", 64, 64, false},
        {"64 x 64 interlaced", 64, 64, true}, {"301 x 7", 301, 7, false},
        {"301 x 7 interlaced", 301, 7, true},
    };
    const Bytes data = LongestExpansionData();
    // 1 literal, strings of 2 to 4091 indices while the table fills, then the repeats.
    const uint64_t indices = 1 + (4091ull * 4092 / 2 - 1) + uint64_t(kLongestRepeats) * 4091;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes;
        PutHeader(bytes, c.width, c.height, 0x81);
        PutColourTable(bytes, 4, Bytes{0, 0, 0, 10, 20, 30, 0, 0, 0, 0, 0, 0});
        PutImageDescriptor(bytes, 0, 0, c.width, c.height, c.interlaced ? 0x40 : 0);
        bytes.push_back(2);
        PutSubBlocks(bytes, data);
        bytes.push_back(0x3B);
        BmpResult record = {};
        ASSERT_EQ(LoadedFilter().convertBufToBmp(&record, bytes.data(), uint32_t(bytes.size())),
                  FLT_OK);
        DIBSECTION section = {};
        ASSERT_EQ(GetObjectA(record.bitmap, sizeof(section), &section), int(sizeof(section)));
        const uint8_t* bits = static_cast<const uint8_t*>(section.dsBm.bmBits);
        const uint32_t paddedFrom = uint32_t(indices % c.width);
        const uint32_t paddedRow = RowOfTheOverflow(c.height, c.interlaced);
        int wrong = 0;
        for (uint32_t y = 0; y < c.height; y++) {
            for (uint32_t x = 0; x < c.width; x++) {
                const uint8_t* bgr = bits + y * uint32_t(section.dsBm.bmWidthBytes) + x * 3;
                bool padded = paddedFrom != 0 && y == paddedRow && x >= paddedFrom;
                wrong += padded ? bgr[0] != 0 || bgr[1] != 0 || bgr[2] != 0
                                : bgr[0] != 30 || bgr[1] != 20 || bgr[2] != 10;
            }
        }
        EXPECT_EQ(wrong, 0) << "pixels that are not index 1, or 0 at the end of the last row";
        ReleaseHostBitmap(record.bitmap);
    }
}

TEST_F(Bounds, LongRunsOfExtensionsAndSubBlocks) {
    Bytes head;
    PutHeader(head, 6, 6, 0x81);
    PutColourTable(head, 4);
    Bytes image;
    PutFilledFrame(image, 1, 1, 4, 4, 2);
    image.push_back(0x3B);
    Bytes plain = head;
    plain.insert(plain.end(), image.begin(), image.end());
    const ConvertOutcome reference = ConvertAndRead(plain);
    ASSERT_EQ(reference.status, FLT_OK);

    Bytes manyExtensions = head; // every kind of extension, 100,000 of them in a row
    const uint8_t labels[] = {0xF9, 0xFE, 0xFF, 0x01, 0x42};
    for (int i = 0; i < 100000; i++) {
        uint8_t label = labels[i % 5];
        if (label == 0xF9)
            PutGraphicControl(manyExtensions, 0x04, 0);
        else
            PutExtension(manyExtensions, label, Bytes(size_t(i % 13), uint8_t(i)));
    }
    Bytes manyWithImage = manyExtensions;
    manyWithImage.insert(manyWithImage.end(), image.begin(), image.end());

    Bytes tinySubBlocks = head; // one comment of a million one-byte sub-blocks
    tinySubBlocks.push_back(0x21);
    tinySubBlocks.push_back(0xFE);
    PutSubBlocks(tinySubBlocks, Bytes(1000000, 'z'), 1);
    tinySubBlocks.insert(tinySubBlocks.end(), image.begin(), image.end());

    Bytes lookalikes = head; // sub-block data that reads like blocks must stay data
    Bytes fake;
    for (int i = 0; i < 20000; i++) {
        const uint8_t pieces[] = {0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x21, 0xF9, 0x3B};
        fake.insert(fake.end(), pieces, pieces + sizeof(pieces));
    }
    PutExtension(lookalikes, 0xFF, fake);
    lookalikes.insert(lookalikes.end(), image.begin(), image.end());

    Bytes unterminated = manyExtensions; // the same run, and then nothing
    struct Case {
        const char* what;
        const Bytes& bytes;
        FilterStatus status;
    };
    const Case cases[] = {
        {"100,000 extensions before the image", manyWithImage, FLT_OK},
        {"a million one-byte sub-blocks", tinySubBlocks, FLT_OK},
        {"sub-blocks that look like blocks", lookalikes, FLT_OK},
        {"100,000 extensions and no image or trailer", unterminated, FLT_ERR_FORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConvertOutcome converted = ConvertAndRead(c.bytes);
        EXPECT_EQ(converted.status, c.status);
        if (c.status == FLT_OK) {
            EXPECT_EQ(converted.pixelDigest, reference.pixelDigest) << "the same picture";
        }
        int32_t size[2] = {0, 0};
        EXPECT_EQ(
            LoadedFilter().getImageInfo(c.bytes.data(), uint32_t(c.bytes.size()), size, nullptr),
            c.status);
        EXPECT_EQ(size[0], c.status == FLT_OK ? 6 : 0);
    }
}

// Each prefix of a multi-frame file with extensions, in a buffer that ends exactly where
// a no-access page begins, so that any read past the cut faults: only the whole file is
// a GIF, every shorter one is refused without a fault, and nothing is left behind.
TEST_F(Bounds, EveryCutOfAValidFile) {
    Bytes whole;
    for (const MixedGif& gif : MixedGifs()) {
        if (std::strcmp(gif.what, "disposal, transparency, grown canvas") == 0)
            whole = gif.bytes;
    }
    ASSERT_FALSE(whole.empty());
    whole.pop_back(); // a comment before the trailer, so that cuts fall inside one too
    PutExtension(whole, 0xFE, Bytes(40, 'c'));
    whole.push_back(0x3B);
    const ConvertOutcome full = ConvertAndRead(whole);
    ASSERT_EQ(full.status, FLT_OK);

    int wrongInfo = 0, wrongConvert = 0, wrongImport = 0, leaks = 0;
    std::string firstWrong; // the first cut lengths that went wrong, for the report
    std::string path = WriteHostileFile("cut", Bytes());
    for (size_t size = 0; size <= whole.size(); size++) {
        EdgeBuffer edge = MapEdgeBuffer(size);
        ASSERT_NE(edge.bytes, nullptr);
        std::memcpy(edge.bytes, whole.data(), size);
        int64_t blocks = LiveModuleHeapBlocks(), objects = LiveModuleGdiObjects();
        bool complete = size == whole.size();

        int32_t canvas[2] = {-1, -1};
        FilterStatus info =
            LoadedFilter().getImageInfo(edge.bytes, uint32_t(size), canvas, nullptr);
        FilterStatus wantInfo = size < 13 ? FLT_ERR_ARGS : complete ? FLT_OK : FLT_ERR_FORMAT;
        bool badInfo = info != wantInfo || (complete && canvas[0] != full.width);

        ConvertOutcome converted = ConvertAndRead(edge.bytes, uint32_t(size));
        bool badConvert = complete
                              ? !(converted == full)
                              : converted.status != (size == 0 ? FLT_ERR_ARGS : FLT_ERR_FORMAT);

        ASSERT_TRUE(WriteBytesToFile(path, whole.data(), size));
        bool badImport = ImportFile(path).status != (complete ? FLT_OK : FLT_ERR_ARGS);

        bool leaked = LiveModuleHeapBlocks() != blocks || LiveModuleGdiObjects() != objects;
        wrongInfo += badInfo;
        wrongConvert += badConvert;
        wrongImport += badImport;
        leaks += leaked;
        if ((badInfo || badConvert || badImport || leaked) && firstWrong.size() < 60)
            firstWrong += " " + std::to_string(size);
        UnmapEdgeBuffer(&edge);
    }
    std::remove(path.c_str());
    EXPECT_EQ(wrongInfo, 0) << "cuts with the wrong GetImageInfo status";
    EXPECT_EQ(wrongConvert, 0) << "cuts with the wrong ConvertBufToBmp outcome";
    EXPECT_EQ(wrongImport, 0) << "cuts with the wrong ImportGR status";
    EXPECT_EQ(leaks, 0) << "cuts that left working memory or graphics objects behind";
    EXPECT_EQ(firstWrong, "") << "of " << whole.size() << " bytes";
}

} // namespace
