// The fast decoding core against the straightforward reference
// (tests/support/reference_compositor.cpp) on many generated inputs: frames of well-formed, damaged
// and hostile LZW data decoded through DecodeFrame, whole streams composed through ComposeFrames,
// the same streams mutated byte by byte, and runs in which an allocation fails. Every index buffer,
// cursor, canvas byte and status must be the same as the reference's.
#include "gif/compositor.h"
#include "gif/lzw_decoder.h"
#include "gif/lzw_fast_decoder.h"

#include "tests/support/seeded_random.h"
#include "tests/support/covered_streams.h"
#include "tests/support/decoder_comparison.h"
#include "tests/support/reference_compositor.h"
#include "tests/support/gif_builder.h"
#include "tests/support/image_data_frame.h"
#include "tests/support/parsed_stream.h"
#include "tests/support/test_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Canvases of the generated streams stay small; the limit only guards mutated headers.
const uint64_t kMaxCanvasPixels = 1u << 18;

typedef SeededRandom Rng;

// Indices below 2^bits: runs of one index (long strings), short repeated patterns or
// noise (short strings), so that tables fill at every speed.
Bytes RandomIndices(Rng* rng, size_t size, uint32_t bits) {
    Bytes indices(size);
    const uint32_t mask = (1u << bits) - 1;
    const uint32_t style = rng->Below(3);
    const uint32_t maxRun = 1 + rng->Below(style == 0 ? 400 : 6);
    Bytes pattern(1 + rng->Below(7));
    for (uint8_t& p : pattern)
        p = uint8_t(rng->Below(256) & mask);
    for (size_t at = 0; at < size;) {
        if (style == 2) {
            indices[at] = uint8_t((pattern[at % pattern.size()] + (rng->OneIn(9) ? 1 : 0)) & mask);
            at++;
            continue;
        }
        const uint8_t value = uint8_t(rng->Below(256) & mask);
        for (uint32_t run = 1 + rng->Below(maxRun); run > 0 && at < size; run--)
            indices[at++] = value;
    }
    return indices;
}

// Code values for any minimum code size 0 to 11: literals and table codes up to the
// next free code; when hostile, also codes beyond it, clear codes and end codes in the
// middle. Well-formed runs have a clear code only now and then, so that long ones fill
// the table and go on from the frozen one.
std::vector<uint32_t> RandomCodeValues(Rng* rng, uint32_t minCodeSize, size_t count, bool hostile) {
    const uint32_t clear = 1u << minCodeSize;
    std::vector<uint32_t> values;
    uint32_t nextFree = clear + 2;
    // The first code after a clear code makes no entry; a first code without one does.
    bool afterClear = !rng->OneIn(4);
    if (afterClear)
        values.push_back(clear);
    for (size_t i = 0; i < count; i++) {
        uint32_t value = 0;
        const uint32_t kind = rng->Below(hostile ? 100 : 85);
        if (kind < 40)
            value = rng->Below(clear);
        else if (kind < 85)
            value = clear + 2 + rng->Below(nextFree - clear - 2 + 1); // up to the next free
        else if (kind < 93)
            value = nextFree + rng->Below(4); // beyond the table
        else if (kind < 98)
            value = clear;
        else
            value = clear + 1; // an end code in the middle: the rest is never read
        if (!hostile && rng->OneIn(3000))
            value = clear;
        value = std::min(value, 4095u);
        if (value == clear) {
            nextFree = clear + 2;
            afterClear = true;
        } else if (afterClear) {
            afterClear = false;
        } else if (nextFree < 4096) {
            nextFree++;
        }
        values.push_back(value);
    }
    if (!rng->OneIn(3))
        values.push_back(clear + 1);
    return values;
}

// The image data of a frame of the given size: LZW of generated indices (with fewer or
// more of them than the frame holds now and then), or hostile code values, or noise;
// the end code or the last bytes sometimes cut off, then split into sub-blocks of
// random sizes.
Bytes RandomImageData(Rng* rng, uint32_t minCodeSize, uint32_t width, uint32_t height) {
    Bytes packed;
    const uint32_t kind = rng->Below(10);
    size_t pixels = size_t(width) * height;
    if (kind < 6 && minCodeSize >= 2 && minCodeSize <= 8) {
        if (rng->OneIn(4))
            pixels = rng->OneIn(2) ? pixels / 2 + rng->Below(5) : pixels + 1 + rng->Below(40);
        std::vector<LzwCode> codes =
            LzwEncodeCodes(RandomIndices(rng, pixels, minCodeSize), minCodeSize);
        if (rng->OneIn(5))
            codes.pop_back(); // no end code
        if (rng->OneIn(6))
            codes.erase(codes.begin()); // no leading clear code
        packed = PackCodes(codes);
    } else if (kind < 9) {
        const bool hostile = rng->OneIn(2);
        const size_t count = 1 + rng->Below(hostile ? (rng->OneIn(4) ? 6000 : 300) : 3000);
        packed = PackCodes(LzwCodesAtWidths(RandomCodeValues(rng, minCodeSize % 12, count, hostile),
                                            minCodeSize % 12));
    } else {
        packed.resize(rng->Below(200));
        for (uint8_t& b : packed)
            b = uint8_t(rng->Below(256));
    }
    if (!packed.empty() && rng->OneIn(8))
        packed.resize(rng->Below(uint32_t(packed.size())));
    std::vector<size_t> lengths;
    const uint32_t pieces = 1 + rng->Below(4);
    for (uint32_t i = 0; i < pieces; i++)
        lengths.push_back(rng->OneIn(3) ? 255 : 1 + rng->Below(255));
    Bytes chain;
    PutSubBlocksSized(chain, packed, lengths);
    return chain;
}

uint32_t RandomMinCodeSize(Rng* rng, uint32_t paletteBits) {
    const uint32_t kind = rng->Below(10);
    if (kind < 6)
        return std::max(2u, paletteBits);
    if (kind < 9)
        return 2 + rng->Below(7);
    return rng->Below(14); // 0 and 1, and sizes above 11
}

// A whole stream: logical screen, optional global table, one to five frames with
// graphic control (disposal, transparency), optional local tables, interlace, frames
// that reach past the logical screen, and the trailer. With rowsWhole set the screen
// is a multiple of 4 pixels wide and most frames span it from the left edge, so that
// their rows lie end to end in the canvas.
Bytes RandomStream(Rng* rng, bool rowsWhole) {
    Bytes out;
    const uint32_t screenWidth = rowsWhole ? 4 * (1 + rng->Below(12)) : rng->Below(48);
    const uint32_t screenHeight = rng->Below(48);
    const bool global = !rng->OneIn(3);
    const uint32_t globalBits = 1 + rng->Below(8);
    PutHeader(out, screenWidth, screenHeight, uint8_t(global ? 0x80 | (globalBits - 1) : 0));
    if (global)
        PutColourTable(out, 1u << globalBits);
    const uint32_t frames = 1 + rng->Below(5);
    for (uint32_t f = 0; f < frames; f++) {
        if (!rng->OneIn(4)) {
            const uint8_t transparentFlag = rng->OneIn(2) ? 1 : 0;
            PutGraphicControl(out, uint8_t((rng->Below(8) << 2) | transparentFlag),
                              uint8_t(rng->OneIn(2) ? rng->Below(8) : rng->Below(256)));
        }
        const bool spanning = rowsWhole && !rng->OneIn(4);
        uint32_t width = rng->OneIn(12) ? 0 : 1 + rng->Below(rng->OneIn(5) ? 90 : 40);
        const uint32_t height = rng->OneIn(12) ? 0 : 1 + rng->Below(rng->OneIn(5) ? 90 : 40);
        uint32_t left = rng->Below(screenWidth + 4);
        if (spanning) {
            width = screenWidth;
            left = 0;
        }
        const uint32_t top = rng->Below(screenHeight + 4);
        const bool local = rng->OneIn(3);
        const uint32_t localBits = 1 + rng->Below(8);
        const bool interlaced = rng->OneIn(3);
        PutImageDescriptor(out, left, top, width, height,
                           uint8_t((local ? 0x80 | (localBits - 1) : 0) | (interlaced ? 0x40 : 0)));
        if (local)
            PutColourTable(out, 1u << localBits);
        const uint32_t minCodeSize = RandomMinCodeSize(rng, local ? localBits : globalBits);
        out.push_back(uint8_t(minCodeSize));
        const Bytes data = RandomImageData(rng, minCodeSize, width, height);
        out.insert(out.end(), data.begin(), data.end());
    }
    out.push_back(0x3B);
    return out;
}

// A few bytes of the stream changed: flipped bits, new values, a byte dropped or
// doubled, or the stream cut short.
Bytes Mutate(Rng* rng, Bytes stream) {
    const uint32_t changes = 1 + rng->Below(4);
    for (uint32_t i = 0; i < changes && !stream.empty(); i++) {
        const size_t at = rng->Below(uint32_t(stream.size()));
        switch (rng->Below(5)) {
        case 0:
            stream[at] ^= uint8_t(1u << rng->Below(8));
            break;
        case 1:
            stream[at] = uint8_t(rng->Below(256));
            break;
        case 2:
            stream.erase(stream.begin() + long(at));
            break;
        case 3:
            stream.insert(stream.begin() + long(at), stream[at]);
            break;
        default:
            stream.resize(at + 1);
            break;
        }
    }
    return stream;
}

std::string Hex(const Bytes& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < bytes.size() && i < 400; i++) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

TEST(DecoderDifferential, FramesOfHandPickedShapes) {
    // Each case is a frame shape and a kind of data where the fast decoder takes a
    // different road from the reference, or hands the frame back to it.
    struct Case {
        const char* what;
        uint32_t width, height, minCodeSize;
        bool interlaced;
        std::vector<uint32_t> values; // code values packed at the decoder's widths
    };
    const Case cases[] = {
        {"first code a table code, no leading clear", 3, 2, 2, false, {6, 1, 7, 5}},
        {"code beyond the next free code", 4, 2, 2, false, {4, 1, 9, 2, 5}},
        {"minimum code size 0", 5, 1, 0, false, {1, 0, 3, 4, 0, 2}},
        {"minimum code size 1", 5, 3, 1, true, {2, 1, 4, 5, 0, 6, 7, 3}},
        {"minimum code size 12", 2, 2, 12, false, {1, 2}},
        {"more indices than the frame holds", 2, 2, 2, false, {4, 1, 6, 7, 8, 9, 10, 11, 5}},
        {"more rows than an interlaced frame holds", 2, 3, 2, true, {4, 1, 6, 7, 8, 9, 10, 5}},
        {"string ending exactly at the last index", 3, 1, 2, false, {4, 2, 6, 5}},
        {"a looping chain beyond the table", 8, 8, 2, false, {4, 1, 9, 9, 9, 9, 9, 9, 5}},
        {"only clear codes", 3, 3, 3, false, {8, 8, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes chain;
        PutSubBlocksSized(chain, PackCodes(LzwCodesAtWidths(c.values, c.minCodeSize % 12)),
                          {2, 255});
        ImageDataFrame t;
        SetUpImageDataFrame(&t, chain, c.minCodeSize, c.width, c.height, c.interlaced);
        Difference difference;
        EXPECT_TRUE(CompareFrameDecoding(&t.frame, &difference)) << difference.what;
    }
}

// Well-formed codes after a clear code that fill the table and go on from the frozen
// one, then (sometimes) a clear code and a few more: literals mostly, table codes whose
// strings stay short, and now and then the code about to be made, so that the output
// stays small. *indices receives how many indices they give.
std::vector<uint32_t> CodesThroughAFullTable(Rng* rng, uint32_t minCodeSize, size_t* indices) {
    const uint32_t clear = 1u << minCodeSize;
    std::vector<uint32_t> length(4096, 1);
    std::vector<uint32_t> values = {clear};
    uint32_t nextFree = clear + 2;
    uint32_t previous = rng->Below(clear);
    values.push_back(previous);
    *indices = 1;
    const uint32_t frozenCodes = 1 + rng->Below(600);
    const bool clearAfter = rng->OneIn(2);
    for (uint32_t frozen = 0; frozen < frozenCodes;) {
        uint32_t code = rng->Below(clear);
        const uint32_t kind = rng->Below(100);
        if (kind < 25 && nextFree > clear + 2) {
            const uint32_t candidate = clear + 2 + rng->Below(nextFree - clear - 2);
            if (length[candidate] <= 8)
                code = candidate;
        } else if (kind < 30 && nextFree < 4096 && length[previous] <= 8) {
            code = nextFree;
        }
        const uint32_t made = length[previous] + 1;
        *indices += code == nextFree ? made : length[code];
        if (nextFree < 4096)
            length[nextFree++] = made;
        else
            frozen++;
        values.push_back(code);
        previous = code;
    }
    if (clearAfter) {
        values.insert(values.end(), {clear, 1, clear + 2, 2});
        *indices += 4;
    }
    values.push_back(clear + 1);
    return values;
}

TEST(DecoderDifferential, FullTablesGoOnFrozenAsInTheReference) {
    Rng rng(4096);
    for (int i = 0; i < 40; i++) {
        const uint32_t minCodeSize = 2 + rng.Below(7);
        size_t indices = 0;
        const std::vector<uint32_t> values = CodesThroughAFullTable(&rng, minCodeSize, &indices);
        Bytes chain;
        PutSubBlocksSized(chain, PackCodes(LzwCodesAtWidths(values, minCodeSize)),
                          {1 + rng.Below(255)});
        // One row of exactly the indices, or rows of a frame with room to spare.
        const bool exact = rng.OneIn(2);
        const uint32_t width = exact ? uint32_t(indices) : 64;
        const uint32_t height = exact ? 1 : uint32_t(indices / 64 + 2);
        const bool interlaced = !exact && rng.OneIn(2);
        ImageDataFrame t;
        SetUpImageDataFrame(&t, chain, minCodeSize, width, height, interlaced);
        // The fast decoder must take this data itself, not hand it to the stepwise one.
        Bytes out(size_t(width) * height);
        size_t produced = 0;
        ASSERT_EQ(DecodeFrameInDataOrder(&t.frame, out.data(), out.size(), 0, &produced),
                  FAST_DECODED)
            << "frame " << i;
        EXPECT_EQ(produced, indices);
        Difference difference;
        ASSERT_TRUE(CompareFrameDecoding(&t.frame, &difference))
            << "frame " << i << ": " << difference.what;
    }
}

TEST(DecoderDifferential, RandomFramesDecodeAsTheReference) {
    Rng rng(20261222);
    for (int i = 0; i < 2000; i++) {
        const uint32_t width = 1 + rng.Below(rng.OneIn(6) ? 300 : 40);
        const uint32_t height = 1 + rng.Below(rng.OneIn(6) ? 200 : 40);
        const uint32_t minCodeSize = RandomMinCodeSize(&rng, 1 + rng.Below(8));
        // Drawn one after the other, so that every compiler makes the same frames.
        const Bytes chain = RandomImageData(&rng, minCodeSize, width, height);
        const bool interlaced = rng.OneIn(3);
        ImageDataFrame t;
        SetUpImageDataFrame(&t, chain, minCodeSize, width, height, interlaced);
        Difference difference;
        if (!CompareFrameDecoding(&t.frame, &difference)) {
            ADD_FAILURE() << "frame " << i << ": " << difference.what << "\nchain " << Hex(chain);
            return;
        }
    }
}

TEST(DecoderDifferential, RandomAndMutatedStreamsComposeAsTheReference) {
    Rng rng(7);
    int compared = 0;
    for (int i = 0; i < 3000; i++) {
        // Every other stream has frames whose rows run end to end in the canvas, which
        // are decoded straight into it when they are opaque.
        const Bytes stream = RandomStream(&rng, i % 2 == 1);
        for (int variant = 0; variant < 2; variant++) {
            const Bytes input = variant == 0 ? stream : Mutate(&rng, stream);
            Difference difference;
            int wasCompared = 0;
            if (!CompareStreamDecoding(input.data(), input.size(), kMaxCanvasPixels, &difference,
                                       &wasCompared)) {
                ADD_FAILURE() << "stream " << i << (variant ? " mutated" : "") << ": "
                              << difference.what << "\nbytes " << Hex(input);
                return;
            }
            compared += wasCompared;
        }
    }
    // Most generated streams parse; the comparison must not pass by skipping them.
    EXPECT_GT(compared, 3000);
}

TEST(DecoderDifferential, StreamsWithHiddenFramesComposeAsTheReference) {
    // Streams made to have frames that later ones hide (opaque frames over the screen,
    // its halves and quarters), with transparent, out-of-palette, interlaced and
    // disposal-2 and -3 frames among them, as made and mutated: ComposeFrames skips the
    // hidden frames, the reference draws every frame in order.
    Rng rng(1818);
    int withHidden = 0;
    for (int i = 0; i < 3000; i++) {
        Bytes choices(16 + rng.Below(240));
        for (uint8_t& b : choices)
            b = uint8_t(rng.Below(256));
        const Bytes stream = CoveredStreamFromChoices(choices.data(), choices.size());
        for (int variant = 0; variant < 2; variant++) {
            const Bytes input = variant == 0 ? stream : Mutate(&rng, stream);
            Difference difference;
            int hidden = 0;
            if (!CompareHiddenFrames(input.data(), input.size(), kMaxCanvasPixels, &difference,
                                     &hidden) ||
                !CompareStreamDecoding(input.data(), input.size(), kMaxCanvasPixels, &difference,
                                       nullptr)) {
                ADD_FAILURE() << "stream " << i << (variant ? " mutated" : "") << ": "
                              << difference.what << "\nbytes " << Hex(input);
                return;
            }
            withHidden += hidden > 0;
        }
    }
    // The comparison must not pass by hiding nothing.
    EXPECT_GT(withHidden, 1000);
}

// The code values of a frame of literals (minimum code size 2) with a clear code every
// 1000 codes: indices, and where beyond is set, a code past the next free one late in
// the data, once 500 literals follow a clear code.
std::vector<uint32_t> LiteralsWithACodeBeyond(const Bytes& indices, size_t beyond) {
    std::vector<uint32_t> values;
    for (size_t i = 0; i < indices.size(); i++) {
        if (i % 1000 == 0)
            values.push_back(4);
        values.push_back(indices[i]);
        // After the clear code and 501 literals the next free code is 506, at 9 bits.
        if (beyond && i >= beyond && i % 1000 == 500) {
            values.push_back(507);
            beyond = 0;
        }
    }
    values.push_back(5);
    return values;
}

TEST(DecoderDifferential, AFastDecodeThatDeclinesLateLeavesTheReferencePicture) {
    // A frame over an earlier one, larger than the strip, whose data the fast decoder
    // leaves to the stepwise one near its end (a code past the next free one, or more
    // rows than the frame holds) after it has written most of it: straight into the
    // canvas (opaque and the canvas's width), or through the strip with rows drawn
    // (interlaced, transparent). What the fast decoder wrote must leave no trace.
    const uint32_t width = 600, height = 450;
    struct Case {
        const char* what;
        bool transparent;
        bool interlaced;
        bool overflows; // else a code past the next free one
    };
    const Case cases[] = {
        {"straight into the canvas, a code past the table", false, false, false},
        {"straight into the canvas, more rows than the frame", false, false, true},
        {"interlaced, a code past the table", false, true, false},
        {"interlaced, more rows than the frame", false, true, true},
        {"transparent, a code past the table", true, false, false},
        {"transparent, more rows than the frame", true, false, true},
        {"transparent and interlaced, more rows than the frame", true, true, true},
    };
    Rng rng(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t pixels = size_t(width) * height;
        const Bytes indices = RandomIndices(&rng, c.overflows ? pixels + 5 * width / 2 : pixels, 2);
        Bytes frameData;
        PutSubBlocks(
            frameData,
            PackCodes(LzwCodesAtWidths(
                LiteralsWithACodeBeyond(indices, c.overflows ? 0 : pixels - 3 * width), 2)));
        Bytes stream;
        PutHeader(stream, width, height, 0x81);
        PutColourTable(stream, 4);
        PutImageDescriptor(stream, 0, 0, width, height, 0);
        stream.push_back(2);
        PutSubBlocks(stream, LzwEncode(RandomIndices(&rng, pixels, 2), 2));
        if (c.transparent)
            PutGraphicControl(stream, 0x01, 1);
        PutImageDescriptor(stream, 0, 0, width, height, c.interlaced ? 0x40 : 0);
        stream.push_back(2);
        stream.insert(stream.end(), frameData.begin(), frameData.end());
        stream.push_back(0x3B);
        const ParsedStream parsed(stream);
        ASSERT_NE(parsed.frames, nullptr);
        const GifFrame* declining = parsed.frames->next;
        ASSERT_NE(declining, nullptr);
        // The fast decoder does leave this data.
        std::vector<uint8_t> run(3 * pixels);
        uint8_t literals[3 * 256 + kLiteralPixelsSlack] = {};
        size_t produced = 0;
        EXPECT_EQ(DecodeFrameToPixels(declining, literals, run.data(), pixels, &produced),
                  FAST_DECLINED);
        const size_t bytes = CanvasStride(int32_t(width)) * height;
        Bytes fast(bytes, 0x3C), reference(bytes, 0x3C);
        const GifStatus fastStatus = ComposeFrames(parsed.frames, int32_t(width), int32_t(height),
                                                   fast.data(), parsed.palette, parsed.count, 1);
        const GifStatus referenceStatus =
            ReferenceComposeFrames(parsed.frames, int32_t(width), int32_t(height), reference.data(),
                                   parsed.palette, parsed.count, 1);
        EXPECT_EQ(fastStatus, GIF_STATUS_OK);
        EXPECT_EQ(referenceStatus, GIF_STATUS_OK);
        EXPECT_TRUE(fast == reference)
            << "first difference at byte "
            << std::mismatch(fast.begin(), fast.end(), reference.begin()).first - fast.begin();
    }
}

TEST(DecoderDifferential, AFailedAllocationLeavesTheSameCanvas) {
    // Three drawn frames of which the first covers the canvas: the first allocation
    // fails, which the reference makes for the first frame's index buffer and the
    // compositor for its strip, and every later one, which the reference makes for the
    // later frames while the compositor has none to make.
    Bytes stream;
    PutHeader(stream, 20, 10, 0x81);
    PutColourTable(stream, 4);
    const uint32_t rects[3][4] = {{0, 0, 20, 10}, {2, 1, 5, 4}, {10, 5, 7, 5}};
    Rng rng(3);
    for (const auto& r : rects) {
        PutGraphicControl(stream, &r == &rects[0] ? 0 : 1, 2);
        PutImageDescriptor(stream, r[0], r[1], r[2], r[3], 0);
        stream.push_back(2);
        PutSubBlocks(stream, LzwEncode(RandomIndices(&rng, size_t(r[2]) * r[3], 2), 2));
    }
    stream.push_back(0x3B);
    const ParsedStream parsed(stream);
    const uint8_t* palette = parsed.palette;
    const int32_t count = parsed.count;
    const GifFrame* frames = parsed.frames;
    const size_t bytes = CanvasStride(20) * 10;
    for (int64_t skip = 0; skip < 3; skip++) {
        SCOPED_TRACE("allocation " + std::to_string(skip) + " fails");
        Bytes fast(bytes, 0x3C), reference(bytes, 0x3C);
        TestHeapFailAfter(skip);
        const GifStatus fastStatus = ComposeFrames(frames, 20, 10, fast.data(), palette, count, 1);
        TestHeapFailAfter(skip);
        const GifStatus referenceStatus =
            ReferenceComposeFrames(frames, 20, 10, reference.data(), palette, count, 1);
        TestHeapFailAfter(-1);
        EXPECT_EQ(referenceStatus, GIF_STATUS_MEMORY);
        if (skip == 0) {
            EXPECT_EQ(fastStatus, GIF_STATUS_MEMORY);
            EXPECT_EQ(Hex(fast), Hex(reference));
        } else {
            Bytes whole(bytes, 0x3C);
            EXPECT_EQ(ReferenceComposeFrames(frames, 20, 10, whole.data(), palette, count, 1),
                      GIF_STATUS_OK);
            EXPECT_EQ(fastStatus, GIF_STATUS_OK);
            EXPECT_EQ(Hex(fast), Hex(whole));
        }
    }
}

// The fill against the rule, on rectangles whose edges lie before, on, inside and past
// every side of canvases of several shapes (row padding of 0 to 3 bytes, no pixels at
// all): every canvas byte, padding included, must be the same.
TEST(DecoderDifferential, FillCanvasRectClipsAsTheRuleSays) {
    const int32_t shapes[][2] = {{1, 1}, {3, 2}, {4, 3}, {10, 10}, {7, 1}, {0, 5}, {5, 0}, {-3, 4}};
    const FillColour colour = {200, 100, 50};
    for (const auto& shape : shapes) {
        const int32_t width = shape[0], height = shape[1];
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const size_t bytes = CanvasStride(width) * size_t(height > 0 ? height : 0);
        const int32_t xs[] = {INT32_MIN, -2, -1, 0, 1, width - 1, width, width + 3, INT32_MAX};
        const int32_t ys[] = {INT32_MIN, -1, 0, 1, height - 1, height, height + 2, INT32_MAX};
        for (int32_t left : xs)
            for (int32_t right : xs)
                for (int32_t top : ys)
                    for (int32_t bottom : ys) {
                        const CanvasRect rect = {left, top, right, bottom};
                        Bytes fast(bytes + 1, 0x3C), reference(bytes + 1, 0x3C);
                        FillCanvasRect(fast.data(), width, height, rect, colour);
                        ReferenceFillCanvasRect(reference.data(), width, height, rect, colour);
                        ASSERT_EQ(fast, reference) << "rectangle " << left << ", " << top << " to "
                                                   << right << ", " << bottom;
                    }
    }
}
} // namespace
