// Drawing a frame's indices onto the canvas: the frame's palette turned once into a
// table of canvas pixels (blue, green, red) per index, and the row loops that use it.
#ifndef GIF_FRAME_COLOURS_H
#define GIF_FRAME_COLOURS_H

#include <cstddef>
#include <cstdint>

// The canvas pixel of each of the 256 indices in four bytes, so that a pixel is one
// load: blue, green, red, and a fourth byte that is 0 for an index that is drawn and
// 0xFF for one that is not, so that a group of pixels is tested with their words.
// Four zero words follow the 256, so that the table can serve as the literal strings of
// a decoder that copies 16 bytes at a time (DecodeFrameToWords).
struct FrameColours {
    uint32_t pixel[256 + 4];
    int everyIndexDrawn; // 1 when all 256 indices are drawn
};

// What a FrameColours was built from, so that a frame with the same palette and
// transparency reuses the table of the frame before it.
struct FrameColoursKey {
    const uint8_t* palette;
    uint32_t count;
    int32_t transparent;
    int undrawnAsWhite;
};

// Fills colours from palette (count entries of red, green, blue): index i is drawn when
// it is below count (unsigned) and differs from transparent. When undrawnAsWhite is
// non-zero the indices that are not drawn get white pixels, and the table then draws
// every index: for a frame that goes onto a canvas known to be white beneath it.
void BuildFrameColours(FrameColours* colours, const FrameColoursKey* key);

// Writes the three-byte pixel of each of the 256 indices to bytes, one after another,
// for decoding straight into the canvas (768 bytes).
void PackFramePixels(const FrameColours* colours, uint8_t* bytes);

// Writes the pixels of width indices (at least 1) to the canvas row at pixels, every
// index drawn. Writes exactly 3 x width bytes.
void DrawRowOfEveryIndex(uint8_t* pixels, const uint8_t* indices, size_t width,
                         const FrameColours* colours);

// The same, leaving the pixels of indices that are not drawn as they are.
void DrawRowOfDrawnIndices(uint8_t* pixels, const uint8_t* indices, size_t width,
                           const FrameColours* colours);

// Draws height rows of width table words (four bytes each, as FrameColours holds them,
// rows one after another) to canvas rows stride bytes apart from pixels on, leaving the
// pixels of words marked as not drawn alone: four pixels at a time with a test of their
// marks, on every processor (word_rows.h picks the fastest drawer).
void DrawRowsOfDrawnWordsInFours(uint8_t* pixels, size_t stride, const uint8_t* words, size_t width,
                                 size_t height);

#endif
