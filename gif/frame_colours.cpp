// Palette to canvas pixels: the per-index pixel table of a frame and the row loops. A
// pixel is written as a four-byte store whose spare byte the next pixel overwrites; the
// last one of a run takes three bytes, so that nothing past the run is touched.
#include "gif/frame_colours.h"

#include <cstring>

namespace {

uint32_t Load4(const uint8_t* at) {
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

void Store4(uint8_t* at, uint32_t value) {
    std::memcpy(at, &value, 4);
}

void Store3(uint8_t* at, uint32_t value) {
    std::memcpy(at, &value, 3);
}

// Four bytes in memory order as one word, whatever the machine's byte order.
uint32_t Word(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    const uint8_t bytes[4] = {b0, b1, b2, b3};
    return Load4(bytes);
}

// The fourth byte of the pixel of an index that is not drawn.
const uint8_t kNotDrawn = 0xFF;

int IsDrawn(uint32_t pixel) {
    return (pixel & Word(0, 0, 0, kNotDrawn)) == 0;
}

// Writes a drawn pixel as four bytes, the fourth being the byte already there: for a
// pixel with another of the same row after it, one store where three bytes take two.
void StoreKeepingNext(uint8_t* at, uint32_t drawnPixel) {
    Store4(at, drawnPixel | Word(0, 0, 0, at[3]));
}

// Writes a drawn pixel that has another pixel of its row after it, whose word is next,
// as four bytes: the fourth is the byte already there, unless the next pixel is drawn
// and will be written over it.
void StoreBefore(uint8_t* at, uint32_t drawnPixel, uint32_t next) {
    if (IsDrawn(next))
        Store4(at, drawnPixel);
    else
        StoreKeepingNext(at, drawnPixel);
}

// Draws the four pixels of the units at at, each drawn or not. With open set the byte
// after them is a pixel's of the same row, whose unit follows theirs, and may be read
// and written back; when that pixel is drawn (to be written after these) the last
// pixel's fourth byte need not be kept. Its word is read only then.
template <bool open, size_t unitBytes, typename PixelOf>
inline __attribute__((always_inline)) void DrawFour(uint8_t* pixels, const uint8_t* at,
                                                    PixelOf pixelOf) {
    const uint32_t notDrawn = Word(0, 0, 0, kNotDrawn);
    const uint32_t p0 = pixelOf(at);
    const uint32_t p1 = pixelOf(at + unitBytes);
    const uint32_t p2 = pixelOf(at + 2 * unitBytes);
    const uint32_t p3 = pixelOf(at + 3 * unitBytes);
    if (((p0 | p1 | p2 | p3) & notDrawn) == 0) {
        Store4(pixels, p0);
        Store4(pixels + 3, p1);
        Store4(pixels + 6, p2);
        if (open)
            StoreBefore(pixels + 9, p3, pixelOf(at + 4 * unitBytes));
        else
            Store3(pixels + 9, p3);
    } else if ((p0 & p1 & p2 & p3 & notDrawn) == 0) {
        if (IsDrawn(p0))
            StoreBefore(pixels, p0, p1);
        if (IsDrawn(p1))
            StoreBefore(pixels + 3, p1, p2);
        if (IsDrawn(p2))
            StoreBefore(pixels + 6, p2, p3);
        if (IsDrawn(p3)) {
            if (open)
                StoreBefore(pixels + 9, p3, pixelOf(at + 4 * unitBytes));
            else
                Store3(pixels + 9, p3);
        }
    }
}

// Draws a row of width pixels from their units (unitBytes each, from units on), whose
// words pixelOf gives, four at a time: a group that is drawn whole (the inside of a
// sprite) or not at all (its transparent surroundings) takes one test; only groups at
// the edges test their pixels one by one. (Choosing each byte by a mask in plain integer
// code is slower on sprite animations than these branches, docs/speed.md; with byte
// shuffles it is faster, gif/shuffled_word_rows.cpp.) Every group but the row's last has
// a pixel of the row after it, so all its pixels are written as four bytes.
// skipUndrawn(at, end) gives the end of the groups from at on that are drawn not at all
// (at itself when that group is drawn), in a loop of its own with as few values as it
// can, and the loop over groups keeps only the units' address and its end: with a
// column count and the canvas address beside them, 32-bit x86 kept those on the stack,
// and each group of a transparent stretch waited for the stores of the one before.
template <size_t unitBytes, typename PixelOf, typename SkipUndrawn>
void DrawRowOfDrawn(uint8_t* pixels, const uint8_t* units, size_t width, PixelOf pixelOf,
                    SkipUndrawn skipUndrawn) {
    if (width == 0)
        return;
    const size_t groups = (width - 1) / 4;
    const uint8_t* at = units;
    const uint8_t* const groupsEnd = units + unitBytes * 4 * groups;
    while (at != groupsEnd) {
        const uint8_t* const past = skipUndrawn(at, groupsEnd);
        if (past != at) {
            at = past;
            continue;
        }
        DrawFour<true, unitBytes>(pixels + size_t(at - units) / unitBytes * 3, at, pixelOf);
        at += 4 * unitBytes;
    }
    pixels += 12 * groups;
    const size_t left = width - 4 * groups;
    if (left == 4) {
        DrawFour<false, unitBytes>(pixels, at, pixelOf);
        return;
    }
    for (size_t x = 0; x < left; x++, at += unitBytes, pixels += 3) {
        const uint32_t p = pixelOf(at);
        if (IsDrawn(p))
            Store3(pixels, p);
    }
}

} // namespace

void BuildFrameColours(FrameColours* colours, const FrameColoursKey* key) {
    // Drawn as white over a white canvas, or not drawn at all.
    const uint32_t undrawnPixel =
        key->undrawnAsWhite ? Word(0xFF, 0xFF, 0xFF, 0) : Word(0, 0, 0, kNotDrawn);
    const uint32_t drawnCount = key->count < 256 ? key->count : 256;
    const uint8_t* entry = key->palette;
    for (uint32_t i = 0; i < drawnCount; i++, entry += 3)
        colours->pixel[i] = Word(entry[2], entry[1], entry[0], 0);
    for (uint32_t i = drawnCount; i < 256; i++)
        colours->pixel[i] = undrawnPixel;
    // The transparent index is a signed 16-bit value: -1 (none given) matches no index.
    int someUndrawn = drawnCount < 256;
    if (key->transparent >= 0 && key->transparent < int32_t(drawnCount)) {
        colours->pixel[key->transparent] = undrawnPixel;
        someUndrawn = 1;
    }
    colours->everyIndexDrawn = !someUndrawn || key->undrawnAsWhite;
    for (uint32_t i = 256; i < 256 + 4; i++)
        colours->pixel[i] = 0;
}

void PackFramePixels(const FrameColours* colours, uint8_t* bytes) {
    for (int i = 0; i < 256; i++)
        Store3(bytes + 3 * i, colours->pixel[i]);
}

void DrawRowOfEveryIndex(uint8_t* pixels, const uint8_t* indices, size_t width,
                         const FrameColours* colours) {
    const uint32_t* pixel = colours->pixel;
    size_t x = 0;
    for (; x + 4 < width; x += 4, pixels += 12) {
        Store4(pixels, pixel[indices[x]]);
        Store4(pixels + 3, pixel[indices[x + 1]]);
        Store4(pixels + 6, pixel[indices[x + 2]]);
        Store4(pixels + 9, pixel[indices[x + 3]]);
    }
    for (; x + 1 < width; x++, pixels += 3)
        Store4(pixels, pixel[indices[x]]);
    Store3(pixels, pixel[indices[x]]);
}

void DrawRowOfDrawnIndices(uint8_t* pixels, const uint8_t* indices, size_t width,
                           const FrameColours* colours) {
    const uint32_t* pixel = colours->pixel;
    DrawRowOfDrawn<1>(
        pixels, indices, width, [=](const uint8_t* at) { return pixel[*at]; },
        // A stretch of one index that is not drawn (the transparent one): four equal
        // indices, one load of the table, then a load and a test a group.
        [=](const uint8_t* at, const uint8_t* end) {
            const uint32_t four = Load4(at);
            if (four != (four & 0xFF) * 0x01010101u || IsDrawn(pixel[four & 0xFF]))
                return at;
            do
                at += 4;
            while (at != end && Load4(at) == four);
            return at;
        });
}

void DrawRowsOfDrawnWordsInFours(uint8_t* pixels, size_t stride, const uint8_t* words, size_t width,
                                 size_t height) {
    // Each row's address from the first, so that none is formed past the last row.
    for (size_t y = 0; y < height; y++) {
        DrawRowOfDrawn<4>(
            pixels + stride * y, words + 4 * width * y, width,
            [](const uint8_t* at) { return Load4(at); },
            [](const uint8_t* at, const uint8_t* end) {
                while (at != end &&
                       !IsDrawn(Load4(at) & Load4(at + 4) & Load4(at + 8) & Load4(at + 12)))
                    at += 16;
                return at;
            });
    }
}
