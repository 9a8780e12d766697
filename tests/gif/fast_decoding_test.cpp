// The pieces of the fast decoding road on their own: which data the fast decoder takes
// and which it hands back to the stepwise decoder, the interlaced row order and the
// in-place move into it, and the palette table with its row loops, which must write
// exactly the drawn pixels of a row and nothing beside it.
#include "gif/frame_colours.h"
#include "gif/word_rows.h"
#include "gif/interlace.h"
#include "gif/lzw_decoder.h"
#include "gif/lzw_fast_decoder.h"
#include "gif/shuffled_word_rows.h"

#include "tests/support/gif_builder.h"
#include "tests/support/image_data_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Show(const Bytes& bytes) {
    std::string text;
    for (uint8_t b : bytes)
        text += std::to_string(b) + " ";
    return text;
}

// A frame over codes of the given values packed at their widths, in sub-blocks of 3
// bytes. Its size is not the decoder's to read: the capacity passed with it bounds the
// output.
void SetUpFrame(ImageDataFrame* t, uint32_t minCodeSize, const std::vector<uint32_t>& values) {
    Bytes chain;
    PutSubBlocks(chain, PackCodes(LzwCodesAtWidths(values, minCodeSize % 12)), 3);
    SetUpImageDataFrame(t, chain, minCodeSize, 0, 0, false);
}

TEST(LzwFastDecoder, TakesWhatItCanAndHandsBackTheRest) {
    struct Case {
        const char* what;
        uint32_t minCodeSize;
        std::vector<uint32_t> values;
        size_t capacity;
        FastDecoding taken;
        Bytes indices; // when decoded
    };
    const Case cases[] = {
        {"strings after a clear code",
         2,
         {4, 1, 6, 2, 7, 5},
         8,
         FAST_DECODED,
         {1, 1, 1, 2, 1, 1, 2}},
        {"no leading clear code: read as if one came first",
         2,
         {1, 6, 5},
         3,
         FAST_DECODED,
         {1, 1, 1}},
        {"no leading clear code, a table code first",
         2,
         {6, 1, 6, 5},
         4,
         FAST_DECODED,
         {0, 1, 0, 1}},
        {"exactly as many indices as the frame holds",
         3,
         {8, 3, 10, 9},
         3,
         FAST_DECODED,
         {3, 3, 3}},
        {"no end code: the zero bits of the last byte are codes 0",
         2,
         {4, 2, 2},
         4,
         FAST_DECODED,
         {2, 2, 0, 0}},
        {"a clear code then the end code", 2, {4, 5}, 4, FAST_DECODED, {}},
        {"minimum code size 12: no indices", 12, {1, 2}, 4, FAST_DECODED, {}},
        {"one index more than the frame holds", 2, {4, 1, 6, 5}, 2, FAST_DECLINED, {}},
        {"a code beyond the next free code", 2, {4, 1, 7, 5}, 4, FAST_DECLINED, {}},
        {"minimum code size 1", 1, {2, 1, 0, 3}, 4, FAST_DECLINED, {}},
        {"minimum code size 0", 0, {1, 0, 2}, 4, FAST_DECLINED, {}},
    };
    for (const Case& c : cases) {
        // Alike in a buffer of exactly the frame's size and in one with room after it.
        for (size_t room : {size_t(0), kDecodeRoom}) {
            SCOPED_TRACE(std::string(c.what) + (room ? ", with room" : ""));
            ImageDataFrame t;
            SetUpFrame(&t, c.minCodeSize, c.values);
            Bytes out(c.capacity + room, 0xEE);
            size_t produced = 99;
            const FastDecoding taken =
                DecodeFrameInDataOrder(&t.frame, out.data(), c.capacity, room, &produced);
            EXPECT_EQ(taken, c.taken);
            if (taken == FAST_DECODED && c.taken == FAST_DECODED) {
                EXPECT_EQ(Show(Bytes(out.begin(), out.begin() + long(produced))), Show(c.indices));
            }
        }
    }
}

TEST(LzwFastDecoder, LongStringsNearTheEndOfTheOutput) {
    // A run of one index grows strings of 1, 2, 3, ... indices; each frame size ends the
    // run at another place in a string, so the last copies run near the end of the
    // output, where the copy's slack no longer fits.
    for (size_t size :
         {size_t(1), size_t(15), size_t(16), size_t(17), size_t(200), size_t(4200), size_t(9000)}) {
        SCOPED_TRACE(size);
        Bytes chain;
        PutSubBlocks(chain, LzwEncode(Bytes(size, 3), 2));
        ImageDataFrame t;
        SetUpImageDataFrame(&t, chain, 2, 0, 0, false);
        for (size_t room : {size_t(0), kDecodeRoom}) {
            SCOPED_TRACE(room);
            Bytes out(size + room, 0xEE);
            size_t produced = 0;
            ASSERT_EQ(DecodeFrameInDataOrder(&t.frame, out.data(), size, room, &produced),
                      FAST_DECODED);
            EXPECT_EQ(produced, size);
            EXPECT_EQ(Show(Bytes(out.begin(), out.begin() + long(size))), Show(Bytes(size, 3)));
            // A frame one index smaller holds fewer indices than the data gives, also when
            // the last string would fit into the room.
            EXPECT_EQ(DecodeFrameInDataOrder(&t.frame, out.data(), size - 1, room, &produced),
                      FAST_DECLINED);
        }
    }
}

TEST(Interlace, DataRowsOfDisplayRowsAndTheMoveIntoDisplayOrder) {
    // Heights around each pass's first row and step, and one tall enough for the move
    // to go over several stripes of columns.
    for (uint32_t height : {1u, 2u, 3u, 4u, 5u, 8u, 9u, 10u, 16u, 17u, 29u, 1000u}) {
        for (uint32_t width : {1u, 3u, 1500u}) {
            if (height == 1000 && width == 1500)
                continue;
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
            const std::vector<uint32_t> order = InterlacedRowOrder(height);
            for (uint32_t dataRow = 0; dataRow < height; dataRow++)
                ASSERT_EQ(DataRowOfDisplayRow(order[dataRow], height), dataRow);
            // Data row r holds bytes r * 7 + column: after the move, display row y
            // holds the bytes of the data row it comes from.
            Bytes rows(size_t(width) * height);
            for (uint32_t r = 0; r < height; r++)
                for (uint32_t x = 0; x < width; x++)
                    rows[size_t(r) * width + x] = uint8_t(r * 7 + x);
            ReorderInterlacedRows(rows.data(), width, height);
            for (uint32_t dataRow = 0; dataRow < height; dataRow++) {
                const uint32_t y = order[dataRow];
                for (uint32_t x = 0; x < width; x++)
                    ASSERT_EQ(rows[size_t(y) * width + x], uint8_t(dataRow * 7 + x))
                        << "display row " << y << " column " << x;
            }
        }
    }
}

TEST(FrameColours, RowsWriteExactlyTheDrawnPixels) {
    // A palette of 6 entries (entry i: red 10 + i, green 20 + i, blue 30 + i) and rows of
    // indices with transparent and out-of-palette ones in every position of a group of
    // four; the canvas around the row must stay as it was.
    Bytes palette;
    for (uint8_t i = 0; i < 6; i++) {
        palette.push_back(uint8_t(10 + i));
        palette.push_back(uint8_t(20 + i));
        palette.push_back(uint8_t(30 + i));
    }
    struct Case {
        const char* what;
        uint32_t count;
        int32_t transparent;
        int undrawnAsWhite;
        Bytes indices;
    };
    const Case cases[] = {
        {"all drawn", 6, -1, 0, {0, 1, 2, 3, 4, 5, 0, 1, 2}},
        {"transparent in every place", 6, 2, 0, {2, 1, 2, 3, 2, 2, 2, 2, 1, 2, 3}},
        {"edges beside drawn and undrawn pixels", 6, 2, 0, {1, 1, 2, 3, 3, 3, 3, 2, 2, 1, 1, 1, 1}},
        {"indices beyond the palette", 6, -1, 0, {7, 1, 255, 6, 5, 5, 5, 5, 9}},
        {"transparent beyond the palette draws the rest", 6, 200, 0, {200, 1, 2, 3, 4}},
        {"nothing drawn", 6, 0, 0, {0, 9, 0, 9, 0, 0, 0, 0}},
        {"one pixel, not drawn", 6, 4, 0, {4}},
        {"one pixel, drawn", 6, 4, 0, {3}},
        {"undrawn become white", 6, 1, 1, {1, 0, 1, 8, 2}},
        {"a 256-entry palette and no transparency", 256, -1, 0, {255, 0, 128, 7}},
        {"a stretch of the transparent index up to a group with drawn pixels",
         6,
         2,
         0,
         {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 3, 4, 2, 2, 2, 2, 2, 2, 2, 2}},
        {"a stretch beyond the palette to the row's end", 6, -1, 0, {1, 2, 3, 4, 9, 9, 9,
                                                                     9, 9, 9, 9, 9, 9, 9,
                                                                     9, 9, 9, 9, 9, 9, 9}},
        {"stretches of two undrawn indices side by side", 6, 2, 0, {2, 2, 2, 2, 2, 2, 2, 2,
                                                                    7, 7, 7, 7, 7, 7, 7, 7,
                                                                    5, 2, 2, 2, 2, 1}},
    };
    Bytes wide = palette;
    for (int i = 6; i < 256; i++) {
        wide.push_back(uint8_t(i));
        wide.push_back(uint8_t(255 - i));
        wide.push_back(uint8_t(i / 2));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes& colours = c.count == 256 ? wide : palette;
        FrameColours table;
        const FrameColoursKey key = {colours.data(), c.count, c.transparent, c.undrawnAsWhite};
        BuildFrameColours(&table, &key);
        const size_t width = c.indices.size();
        // Three guard bytes on each side of the row.
        Bytes canvas(3 * width + 6);
        for (size_t i = 0; i < canvas.size(); i++)
            canvas[i] = uint8_t(0xC0 + i);
        Bytes expected = canvas;
        for (size_t x = 0; x < width; x++) {
            const uint8_t index = c.indices[x];
            const bool drawn = index < c.count && int32_t(index) != c.transparent;
            uint8_t* pixel = &expected[3 + 3 * x];
            if (drawn) {
                pixel[0] = colours[3 * index + 2];
                pixel[1] = colours[3 * index + 1];
                pixel[2] = colours[3 * index];
            } else if (c.undrawnAsWhite) {
                pixel[0] = pixel[1] = pixel[2] = 255;
            }
        }
        // Every index is drawn only with 256 entries and no transparent one, or over white.
        EXPECT_EQ(table.everyIndexDrawn != 0,
                  c.undrawnAsWhite || (c.count == 256 && c.transparent < 0));
        const Bytes untouched = canvas;
        if (table.everyIndexDrawn)
            DrawRowOfEveryIndex(canvas.data() + 3, c.indices.data(), width, &table);
        else
            DrawRowOfDrawnIndices(canvas.data() + 3, c.indices.data(), width, &table);
        EXPECT_EQ(Show(canvas), Show(expected));
        // The same row as the table's words, as a transparent frame is decoded into them:
        // alone, and twice over as two rows of a canvas by each way of drawing words.
        Bytes words(8 * width);
        for (size_t x = 0; x < 2 * width; x++)
            std::memcpy(&words[4 * x], &table.pixel[c.indices[x % width]], 4);
        Bytes fromWords = untouched;
        DrawRowOfDrawnWords(fromWords.data() + 3, words.data(), width);
        EXPECT_EQ(Show(fromWords), Show(expected));
        Bytes twoRows = untouched;
        twoRows.insert(twoRows.end(), untouched.begin(), untouched.end());
        Bytes twoExpected = expected;
        twoExpected.insert(twoExpected.end(), expected.begin(), expected.end());
        using WordRows = void (*)(uint8_t*, size_t, const uint8_t*, size_t, size_t);
        std::vector<WordRows> drawers = {DrawRowsOfDrawnWords, DrawRowsOfDrawnWordsInFours};
        if (ShuffledWordRowsAvailable())
            drawers.push_back(DrawRowsOfDrawnWordsShuffled);
        for (WordRows draw : drawers) {
            Bytes rows = twoRows;
            draw(rows.data() + 3, untouched.size(), words.data(), width, 2);
            EXPECT_EQ(Show(rows), Show(twoExpected));
        }
        if (!table.everyIndexDrawn)
            continue;
        // The general loop gives the same on a table that draws every index.
        Bytes again(expected.size());
        for (size_t i = 0; i < again.size(); i++)
            again[i] = uint8_t(0xC0 + i);
        DrawRowOfDrawnIndices(again.data() + 3, c.indices.data(), width, &table);
        EXPECT_EQ(Show(again), Show(expected));
    }
}

// The code values of data whose strings stay short: after each clear code a literal,
// then codes chosen at random from the literals and every code made so far (the next
// free one too), perClear codes a clear, codes codes in all, then the end code.
std::vector<uint32_t> ShortTables(uint32_t seed, size_t codes, uint32_t perClear) {
    const uint32_t clear = 4, firstTableCode = 6; // a minimum code size of 2
    std::vector<uint32_t> values;
    uint32_t state = seed, nextFree = firstTableCode;
    auto next = [&state]() {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    for (size_t i = 0; i < codes; i++) {
        if (i % perClear == 0) {
            values.push_back(clear);
            values.push_back(next() % 4);
            nextFree = firstTableCode;
            continue;
        }
        const uint32_t pick = next() % (4 + nextFree - firstTableCode + 1);
        values.push_back(pick < 4 ? pick : firstTableCode + pick - 4);
        nextFree++;
    }
    values.push_back(clear + 1);
    return values;
}

// The units a strip decode hands on, in data order, and whether each came once.
struct CollectedRuns {
    Bytes units;
    size_t next;
    bool inOrder;
};

void CollectRun(void* context, const uint8_t* units, size_t first, size_t count) {
    CollectedRuns* c = static_cast<CollectedRuns*>(context);
    c->inOrder = c->inOrder && first == c->next;
    c->units.insert(c->units.end(), units, units + count);
    c->next = first + count;
}

TEST(LzwFastDecoder, StringsCarryOverTheStripsEndAtEveryOffset) {
    // A frame many times the strip, whose strings the strip's end cuts at every place:
    // strips one byte apart over more than the longest string, each giving the stepwise
    // decoder's indices, every unit handed on once and in order. A strip that cannot hold
    // the strings the table refers to next to the longest string declines.
    ImageDataFrame t;
    Bytes chain;
    PutSubBlocks(chain, PackCodes(LzwCodesAtWidths(ShortTables(7, 6000, 40), 2)), 200);
    const uint32_t width = 97, height = 300;
    SetUpImageDataFrame(&t, chain, 2, width, height, false);
    Bytes want(size_t(width) * height);
    RowCursor cursor = StartRowCursor(want.data(), int32_t(width), int32_t(height), 0);
    DecodeFrame(&t.frame, &cursor);
    const size_t longest = 4097 + 16;
    for (size_t extra = 0; extra < 400; extra++) {
        SCOPED_TRACE(extra);
        Bytes strip(longest + 600 + extra + 64, 0xA5);
        const size_t stripBytes = strip.size() - 64;
        CollectedRuns runs = {Bytes(), 0, true};
        const UnitRuns take = {CollectRun, &runs};
        size_t produced = 0;
        ASSERT_EQ(DecodeFrameThroughStrip(&t.frame, nullptr, strip.data(), stripBytes, want.size(),
                                          &take, &produced),
                  FAST_DECODED);
        EXPECT_TRUE(runs.inOrder);
        ASSERT_EQ(produced, runs.units.size());
        EXPECT_TRUE(std::equal(runs.units.begin(), runs.units.end(), want.begin()));
        for (size_t at = stripBytes; at < strip.size(); at++)
            ASSERT_EQ(strip[at], 0xA5) << "written past the strip";
    }
    // Too small for the strings of a table of 40 codes besides the longest string.
    Bytes small(longest + 20);
    CollectedRuns runs = {Bytes(), 0, true};
    const UnitRuns take = {CollectRun, &runs};
    size_t produced = 0;
    EXPECT_EQ(DecodeFrameThroughStrip(&t.frame, nullptr, small.data(), small.size(), want.size(),
                                      &take, &produced),
              FAST_DECLINED);
}

} // namespace
