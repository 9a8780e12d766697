// LZW frame decoder: code reading across sub-blocks, table rules after clear codes and
// beyond the table, row order (plain and interlaced), overflow and shortfall of
// pixels, damaged data, and round trips through the test encoder.
#include "gif/lzw_decoder.h"

#include "tests/support/seeded_random.h"
#include "tests/support/decoder_comparison.h"
#include "tests/support/gif_builder.h"
#include "tests/support/image_data_frame.h"
#include "tests/support/test_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint32_t> Values;

RowCursor CursorOver(uint8_t* buffer, uint32_t width, uint32_t height, bool interlaced) {
    return StartRowCursor(buffer, int32_t(width), int32_t(height), interlaced ? 1 : 0);
}

// Decodes chain as a width x height frame into an index buffer of exactly that size,
// first filled with fill. The same frame also goes through the paths the compositor
// takes (DecodeFrameInto into indices, table words and canvas pixels, through strips
// large and small), each of which must give the same indices: so every fixed
// expectation of a test that decodes through here pins all of them.
Bytes DecodeChain(const Bytes& chain, uint32_t minCodeSize, uint32_t width, uint32_t height,
                  bool interlaced = false, uint8_t fill = TEST_HEAP_FILL) {
    ImageDataFrame t;
    SetUpImageDataFrame(&t, chain, minCodeSize, width, height, interlaced);
    size_t size = size_t(width) * height;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]);
    std::memset(buffer.get(), fill, size);
    RowCursor cursor = CursorOver(buffer.get(), width, height, interlaced);
    DecodeFrame(&t.frame, &cursor);
    const Bytes decoded(buffer.get(), buffer.get() + size);
    if (size == 0 || chain.empty())
        return decoded;
    Difference difference;
    EXPECT_TRUE(CompareFrameDecoding(&t.frame, &difference)) << difference.what;
    return decoded;
}

// Code values packed at the widths the decoder reads them, in one chain.
Bytes ChainOf(const Values& values, uint32_t minCodeSize, size_t chunk = 255) {
    Bytes chain;
    PutSubBlocks(chain, PackCodes(LzwCodesAtWidths(values, minCodeSize)), chunk);
    return chain;
}

// Row r of data is all index tags[r]; gives the indices in data order.
Bytes TaggedRows(const Bytes& tags, uint32_t width) {
    Bytes indices;
    for (uint8_t tag : tags)
        indices.insert(indices.end(), width, tag);
    return indices;
}

// Indices of a display image reordered into the order in which its data rows come.
Bytes DataOrder(const Bytes& display, uint32_t width, uint32_t height, bool interlaced) {
    if (!interlaced)
        return display;
    Bytes data;
    for (uint32_t row : InterlacedRowOrder(height))
        data.insert(data.end(), display.begin() + long(row * width),
                    display.begin() + long((row + 1) * width));
    return data;
}

typedef SeededRandom Rng;

// Random indices below 2^bits, in runs, so that long strings and full tables occur.
Bytes RandomImage(Rng* rng, size_t size, uint32_t bits) {
    Bytes image(size);
    uint32_t maxRun = 1 + rng->Below(12);
    for (size_t at = 0; at < size;) {
        uint8_t value = uint8_t(rng->Bits() & ((1u << bits) - 1));
        size_t run = 1 + rng->Below(maxRun);
        for (; run > 0 && at < size; run--)
            image[at++] = value;
    }
    return image;
}

std::string Show(const Bytes& bytes) {
    std::string text;
    for (uint8_t b : bytes)
        text += std::to_string(b) + " ";
    return text;
}

TEST(LzwReadCode, CodesRunAcrossBytesAndSubBlocks) {
    // Widths 1 to 12, 78 bits: the last byte keeps 2 zero bits after the last code.
    std::vector<LzwCode> codes;
    for (uint32_t w = 1; w <= 12; w++)
        codes.push_back({(0xA5Bu * w) & ((1u << w) - 1), w});
    Bytes packed = PackCodes(codes);
    ASSERT_EQ(packed.size(), 10u);
    for (size_t chunk : {size_t(1), size_t(2), size_t(3), size_t(5), size_t(255)}) {
        SCOPED_TRACE("sub-blocks of " + std::to_string(chunk));
        ImageDataFrame t;
        Bytes chain;
        PutSubBlocks(chain, packed, chunk);
        SetUpImageDataFrame(&t, chain, 2, 1, 1, false);
        LzwDecoder decoder;
        std::memset(&decoder, 0, sizeof(decoder));
        decoder.endCode = 0x1FFF; // no code of 12 bits can read as this
        decoder.input = t.data.get();
        for (const LzwCode& code : codes) {
            decoder.codeWidth = code.width;
            EXPECT_EQ(ReadCode(&decoder), code.value) << "width " << code.width;
        }
        // The 2 bits left in the last byte come as a partial code, then the data ends.
        decoder.codeWidth = 12;
        EXPECT_EQ(ReadCode(&decoder), 0u);
        EXPECT_EQ(ReadCode(&decoder), 0x1FFFu);
        EXPECT_EQ(ReadCode(&decoder), 0x1FFFu);
    }
}

TEST(LzwReadCode, DataEndingInsideOrBetweenCodes) {
    struct Case {
        const char* what;
        Bytes chain;
        uint32_t width;
        Values expected; // 0x1FFF: the end code
    };
    const Case cases[] = {
        {"terminator where a code begins", {1, 0xC3, 0}, 8, {0xC3, 0x1FFF, 0x1FFF}},
        {"terminator inside a code gives the bits so far", {1, 0xFF, 0}, 12, {0xFF, 0x1FFF}},
        {"a code over two sub-blocks, then the zero bits left as a partial code",
         {1, 0x34, 1, 0x02, 0},
         12,
         {0x234, 0, 0x1FFF}},
        {"codes over two sub-blocks each",
         {1, 0xAB, 1, 0xCD, 1, 0xEF, 0},
         12,
         {0xDAB, 0xEFC, 0x1FFF}},
        {"bits left in the last byte", {1, 0xB5, 0}, 3, {5, 6, 2, 0x1FFF}},
        {"only a terminator", {0}, 9, {0x1FFF, 0x1FFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageDataFrame t;
        SetUpImageDataFrame(&t, c.chain, 2, 1, 1, false);
        LzwDecoder decoder;
        std::memset(&decoder, 0, sizeof(decoder));
        decoder.endCode = 0x1FFF;
        decoder.codeWidth = c.width;
        decoder.input = t.data.get();
        for (uint32_t value : c.expected)
            EXPECT_EQ(ReadCode(&decoder), value);
        // Nothing after the terminator was taken.
        EXPECT_EQ(decoder.input, t.data.get() + c.chain.size());
    }
}

// Code sequences with known indices; widths follow the decoder's growth rule. Every
// buffer starts filled with 0xA5, so a pixel left unwritten shows.
TEST(LzwDecodeFrame, CodeSequences) {
    struct Case {
        const char* what;
        uint32_t minCodeSize;
        uint32_t width;
        uint32_t height;
        Values codes;
        Bytes expected;
    };
    const Case cases[] = {
        {"no leading clear code: read as if one came first", 2, 3, 1, {1, 6, 5}, {1, 1, 1}},
        {"no leading clear code, a table code first is index 0",
         2,
         4,
         1,
         {6, 1, 6, 5},
         {0, 1, 0, 1}},
        {"after a clear the next free code repeats the first", 2, 3, 1, {4, 1, 6, 5}, {1, 1, 1}},
        {"a code beyond the next free code", 2, 3, 1, {4, 1, 7, 5}, {1, 1, 1}},
        {"a run of clear codes acts as one", 2, 1, 1, {4, 4, 4, 2, 5}, {2}},
        {"the code after a run of clears starts the strings",
         2,
         3,
         1,
         {4, 4, 4, 2, 6, 5},
         {2, 2, 2}},
        {"a table code after a clear is index 0", 2, 4, 1, {4, 6, 1, 6, 5}, {0, 1, 0, 1}},
        {"width grows after the fourth code", 2, 4, 1, {4, 0, 1, 2, 3, 5}, {0, 1, 2, 3}},
        {"the old code becomes a code read beyond the table; unset entries are 0",
         2,
         10,
         1,
         {4, 1, 2, 3, 12, 8, 9, 5},
         {1, 2, 3, 3, 3, 3, 3, 0, 0, 3}},
        {"a clear code leaves old entries in place",
         2,
         9,
         1,
         {4, 1, 2, 3, 4, 3, 7, 7, 5},
         {1, 2, 3, 3, 3, 3, 2, 3, 3}},
        {"size 1: the first code after a clear makes no entry",
         1,
         5,
         1,
         {2, 1, 0, 1, 4, 3},
         {1, 0, 1, 1, 1}},
        {"size 1 without a leading clear code reads as with one",
         1,
         5,
         1,
         {1, 0, 1, 4, 3},
         {1, 0, 1, 1, 1}},
        {"size 0: width grows from 1 bit", 0, 4, 1, {1, 0, 0, 3, 2}, {0, 0, 0, 0}},
        {"size 0 without a leading clear code", 0, 4, 1, {0, 0, 3, 2}, {0, 0, 0, 0}},
        {"size 11: 12-bit literals give their low 8 bits",
         11,
         2,
         1,
         {2048, 300, 2047, 2049},
         {44, 255}},
        {"a looping prefix chain ends the frame there",
         2,
         8,
         2,
         {4, 1, 7, 6, 7, 2, 5},
         {1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"data stops 3 indices into a row of 10", 2, 10, 2, {4, 1, 2, 3, 5}, {1, 2, 3, 0, 0, 0, 0,
                                                                              0, 0, 0, 0, 0, 0, 0,
                                                                              0, 0, 0, 0, 0, 0}},
        {"only a clear code and the end code", 2, 2, 2, {4, 5}, {0, 0, 0, 0}},
        {"no end code: the terminator ends the data",
         2,
         4,
         2,
         {4, 3, 3, 3, 3},
         {3, 3, 3, 3, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes got = DecodeChain(ChainOf(c.codes, c.minCodeSize), c.minCodeSize, c.width, c.height);
        EXPECT_EQ(Show(got), Show(c.expected));
    }
}

TEST(LzwDecodeFrame, ImageDataOfOnlyATerminator) {
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "plain");
        EXPECT_EQ(Show(DecodeChain(Bytes{0}, 2, 3, 3, interlaced)), Show(Bytes(9, 0)));
    }
}

TEST(LzwDecodeFrame, MinimumCodeSizeAboveElevenGivesNoPixels) {
    // A clear code followed by the literal 1 at 13 bits, were such codes allowed.
    Bytes chain;
    PutSubBlocks(chain, PackCodes({{4096, 13}, {1, 13}, {4097, 13}}));
    for (uint32_t minCodeSize : {12u, 13u, 31u, 255u}) {
        SCOPED_TRACE(minCodeSize);
        EXPECT_EQ(Show(DecodeChain(chain, minCodeSize, 2, 2)), Show(Bytes(4, 0)));
    }
}

TEST(LzwDecodeFrame, EmptyFramesAreNeitherWrittenNorRead) {
    struct Case {
        uint32_t width;
        uint32_t height;
        bool interlaced;
    };
    const Case cases[] = {{0, 5, false}, {5, 0, false}, {0, 0, false}, {0, 5, true}, {5, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ImageDataFrame t;
        // No image data at all: reading it would fault.
        SetUpImageDataFrame(&t, Bytes(), 2, c.width, c.height, c.interlaced);
        uint8_t sentinel[8];
        std::memset(sentinel, 0x5A, sizeof(sentinel));
        RowCursor cursor = CursorOver(sentinel, c.width, c.height, c.interlaced);
        DecodeFrame(&t.frame, &cursor);
        EXPECT_EQ(Show(Bytes(sentinel, sentinel + 8)), Show(Bytes(8, 0x5A)));
    }
}

TEST(LzwNextRow, RowOrders) {
    struct Case {
        uint32_t height;
        std::vector<int32_t> interlaced;
    };
    const Case cases[] = {
        {1, {0}},
        {2, {0, 1}},
        {3, {0, 2, 1}},
        {4, {0, 2, 1, 3}},
        {5, {0, 4, 2, 1, 3}},
        {8, {0, 4, 2, 6, 1, 3, 5, 7}},
        {9, {0, 8, 4, 2, 6, 1, 3, 5, 7}},
        {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
        {16, {0, 8, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15}},
    };
    const int32_t stride = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE("height " + std::to_string(c.height));
        uint8_t buffer[3 * 16];
        RowCursor cursor = CursorOver(buffer, stride, c.height, true);
        std::vector<int32_t> rows;
        while (!cursor.done && rows.size() < 40) {
            rows.push_back(cursor.row);
            EXPECT_EQ(cursor.rowStart, buffer + stride * cursor.row);
            NextRow(&cursor);
        }
        EXPECT_EQ(rows, c.interlaced);
        // Once done, the cursor stays on the last row of the order.
        int32_t last = c.interlaced.back();
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(cursor.rowStart, buffer + stride * last);
            EXPECT_EQ(cursor.done, 1u);
            NextRow(&cursor);
        }

        // Not interlaced: top to bottom, then every further row over row 0.
        cursor = CursorOver(buffer, stride, c.height, false);
        for (int32_t row = 0; row < int32_t(c.height); row++) {
            EXPECT_EQ(cursor.row, row);
            EXPECT_EQ(cursor.rowStart, buffer + stride * row);
            NextRow(&cursor);
        }
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(cursor.rowStart, buffer);
            NextRow(&cursor);
        }
        EXPECT_EQ(cursor.done, 0u);
    }
}

// Rows of data tagged 1, 2, 3, ...: where each one lands shows the row order, and the
// extra rows of data show where pixels go that the frame has no room for.
TEST(LzwDecodeFrame, RowsOfDataLandInDisplayOrder) {
    struct Case {
        const char* what;
        bool interlaced;
        uint32_t height;
        uint32_t dataRows;     // whole rows of data
        uint32_t extraIndices; // then this many indices of one more row
        Bytes expectedTags;    // tag of each display row; 0 for index 0
    };
    const Case cases[] = {
        {"interlaced, 10 rows", true, 10, 10, 0, {1, 6, 4, 7, 3, 8, 5, 9, 2, 10}},
        {"interlaced, 16 rows",
         true,
         16,
         16,
         0,
         {1, 9, 5, 10, 3, 11, 6, 12, 2, 13, 7, 14, 4, 15, 8, 16}},
        {"interlaced, 12 rows of data in 10", true, 10, 12, 0, {1, 6, 4, 7, 3, 8, 5, 9, 2, 12}},
        {"interlaced, 4 rows of data in 10", true, 10, 4, 0, {1, 0, 4, 0, 3, 0, 0, 0, 2, 0}},
        {"plain, 5 rows of data in 3", false, 3, 5, 0, {5, 2, 3}},
        {"plain, 4 rows of data in 3: row 0 is not filled again", false, 3, 4, 0, {4, 2, 3}},
        {"plain, 2 rows of data in 4", false, 4, 2, 0, {1, 2, 0, 0}},
    };
    const uint32_t width = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes tags;
        for (uint32_t r = 1; r <= c.dataRows; r++)
            tags.push_back(uint8_t(r));
        Bytes chain;
        PutSubBlocks(chain, LzwEncode(TaggedRows(tags, width), 5));
        Bytes got = DecodeChain(chain, 5, width, c.height, c.interlaced);
        EXPECT_EQ(Show(got), Show(TaggedRows(c.expectedTags, width)));
    }
}

TEST(LzwDecodeFrame, AnIncompleteExtraRowIsCompletedWithZero) {
    // 2 whole rows of data more than the frame holds, then 2 indices of one more row.
    const uint32_t width = 4;
    Bytes data = TaggedRows({1, 2, 3, 4, 5}, width);
    data.push_back(6);
    data.push_back(6);
    Bytes chain;
    PutSubBlocks(chain, LzwEncode(data, 3));
    EXPECT_EQ(Show(DecodeChain(chain, 3, width, 3, false)),
              Show(Bytes{6, 6, 0, 0, 2, 2, 2, 2, 3, 3, 3, 3}));
    // Interlaced, 3 rows: order 0, 2, 1; extra rows go over row 1.
    EXPECT_EQ(Show(DecodeChain(chain, 3, width, 3, true)),
              Show(Bytes{1, 1, 1, 1, 6, 6, 0, 0, 2, 2, 2, 2}));
}

TEST(LzwDecodeFrame, BitsLeftAfterTheLastRowAreCodesOverRowZero) {
    // Without an end code, the zero bits that pad the last byte are read as codes 0,
    // written over row 0 from its start; the rest of row 0 becomes index 0.
    Rng rng(7);
    int padded = 0;
    for (int iteration = 0; iteration < 60; iteration++) {
        const uint32_t width = 1 + rng.Below(9);
        const uint32_t height = 2 + rng.Below(6);
        const uint32_t minCodeSize = 2 + rng.Below(3);
        Bytes image = RandomImage(&rng, width * height, minCodeSize);
        for (uint8_t& index : image)
            index = uint8_t(1 + index % ((1u << minCodeSize) - 1)); // never 0
        std::vector<LzwCode> codes = LzwEncodeCodes(image, minCodeSize);
        codes.pop_back(); // the end code
        uint32_t bits = 0;
        for (const LzwCode& code : codes)
            bits += code.width;
        Bytes chain;
        PutSubBlocks(chain, PackCodes(codes), 1 + rng.Below(255));
        Bytes expected = image;
        if (bits % 8 != 0) {
            std::fill(expected.begin(), expected.begin() + std::ptrdiff_t(width), 0);
            padded++;
        }
        SCOPED_TRACE("iteration " + std::to_string(iteration));
        EXPECT_EQ(Show(DecodeChain(chain, minCodeSize, width, height)), Show(expected));
    }
    // Both kinds must occur for the test to mean anything.
    EXPECT_GT(padded, 0);
    EXPECT_LT(padded, 60);
}

TEST(LzwDecodeFrame, FullTableFreezesUntilAClearCode) {
    // After a clear, 4091 literals cycling 1, 2, 3 fill codes 6 to 4095: code 6 + k is
    // the pair (literal k, literal k + 1). Further codes come at 12 bits from the frozen
    // table; a clear code then restarts at 3 bits with code 6 free again.
    const uint8_t cycle[3] = {1, 2, 3};
    Values codes = {4};
    Bytes expected;
    for (uint32_t k = 0; k < 4091; k++) {
        codes.push_back(cycle[k % 3]);
        expected.push_back(cycle[k % 3]);
    }
    for (uint32_t code : {4095u, 7u, 8u, 4095u}) {
        codes.push_back(code);
        uint32_t k = code - 6;
        expected.push_back(cycle[k % 3]);
        expected.push_back(cycle[(k + 1) % 3]);
    }
    codes.insert(codes.end(), {4, 1, 6, 5});
    expected.insert(expected.end(), {1, 1, 1});

    std::vector<LzwCode> packed = LzwCodesAtWidths(codes, 2);
    EXPECT_EQ(packed[4091].width, 12u);
    EXPECT_EQ(packed[4092].width, 12u); // the first code of the frozen table
    EXPECT_EQ(packed[4096].width, 12u); // the clear code
    EXPECT_EQ(packed[4098].width, 3u);
    Bytes chain;
    PutSubBlocks(chain, PackCodes(packed));
    Bytes got = DecodeChain(chain, 2, uint32_t(expected.size()), 1);
    EXPECT_EQ(got, expected);
}

TEST(LzwDecodeFrame, EverySubBlockSplitGivesTheSameIndices) {
    Rng rng(11);
    const uint32_t width = 61;
    const uint32_t height = 47;
    Bytes image = RandomImage(&rng, width * height, 8);
    Bytes data = LzwEncode(image, 8);
    for (size_t chunk = 1; chunk <= 255; chunk++) {
        SCOPED_TRACE("sub-blocks of " + std::to_string(chunk));
        Bytes chain;
        PutSubBlocks(chain, data, chunk);
        ASSERT_EQ(DecodeChain(chain, 8, width, height), image);
    }
    for (int iteration = 0; iteration < 50; iteration++) {
        SCOPED_TRACE("random split " + std::to_string(iteration));
        std::vector<size_t> lengths;
        for (int i = 0; i < 40; i++)
            lengths.push_back(1 + rng.Below(255));
        Bytes chain;
        PutSubBlocksSized(chain, data, lengths);
        ASSERT_EQ(DecodeChain(chain, 8, width, height), image);
    }
}

TEST(LzwDecodeFrame, RoundTripThroughTheEncoder) {
    Rng rng(2024);
    for (uint32_t minCodeSize = 2; minCodeSize <= 8; minCodeSize++) {
        for (bool interlaced : {false, true}) {
            for (int iteration = 0; iteration < 12; iteration++) {
                // Now and then a frame large enough to fill the table several times.
                uint32_t width = 1 + rng.Below((iteration == 0 ? 300 : 70));
                uint32_t height = 1 + rng.Below((iteration == 0 ? 200 : 70));
                SCOPED_TRACE("size " + std::to_string(minCodeSize) + ", " + std::to_string(width) +
                             " x " + std::to_string(height) + (interlaced ? " interlaced" : ""));
                Bytes image = RandomImage(&rng, size_t(width) * height, minCodeSize);
                Bytes chain;
                PutSubBlocks(chain,
                             LzwEncode(DataOrder(image, width, height, interlaced), minCodeSize),
                             1 + rng.Below(255));
                ASSERT_EQ(DecodeChain(chain, minCodeSize, width, height, interlaced), image);
            }
        }
    }
}

// Damaged data of every kind over random frame sizes, with image data and index buffer
// of exact size: the decoder must stay inside both (run under AddressSanitizer) and set
// every byte, whatever the buffer held before.
TEST(LzwDecodeFrame, DamagedDataStaysInBoundsAndIsDeterministic) {
    Rng rng(99);
    for (int iteration = 0; iteration < 3000; iteration++) {
        const uint32_t width = rng.Below(40);
        const uint32_t height = rng.Below(40);
        const bool interlaced = rng.Below(2) == 0;
        uint32_t minCodeSize = rng.Below(13);
        if (rng.Below(20) == 0)
            minCodeSize = 13 + rng.Below(243);
        Bytes data;
        switch (rng.Below(3)) {
        case 0: // random bytes
            data.resize(rng.Below(600));
            for (uint8_t& b : data)
                b = uint8_t(rng.Bits());
            break;
        case 1: { // a valid encoding with bits flipped and a random cut
            uint32_t bits = 2 + rng.Below(7);
            data = LzwEncode(RandomImage(&rng, size_t(width) * height + rng.Below(50), bits), bits);
            for (int flips = int(rng.Below(8)); flips > 0 && !data.empty(); flips--)
                data[rng.Below(data.size())] ^= uint8_t(1u << (rng.Below(8)));
            data.resize(data.size() - (data.empty() ? 0 : rng.Below(data.size())));
            break;
        }
        default: { // codes beyond the table, which can build looping chains
            uint32_t size = minCodeSize < 2 ? 2 : (minCodeSize > 8 ? 8 : minCodeSize);
            Values values;
            // Packed at the width of the moment, so mostly codes the table lacks.
            for (int i = int(rng.Below(400)); i > 0; i--)
                values.push_back(rng.Below(3) == 0 ? rng.Below(4096) : rng.Below((1u << size)));
            data = PackCodes(LzwCodesAtWidths(values, size));
            break;
        }
        }
        std::vector<size_t> lengths;
        for (int i = 0; i < 8; i++)
            lengths.push_back(1 + rng.Below(255));
        Bytes chain;
        PutSubBlocksSized(chain, data, lengths);
        SCOPED_TRACE("iteration " + std::to_string(iteration) + ": " + std::to_string(width) +
                     " x " + std::to_string(height) + ", size " + std::to_string(minCodeSize));
        Bytes first = DecodeChain(chain, minCodeSize, width, height, interlaced, 0xA5);
        Bytes second = DecodeChain(chain, minCodeSize, width, height, interlaced, 0x5A);
        ASSERT_EQ(first, second);
    }
}

} // namespace
