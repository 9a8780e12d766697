// Drawing rows of colour table words onto the canvas by the fastest drawer this
// processor runs: byte shuffles (shuffled_word_rows.h) where it has them, else the
// portable drawer of frame_colours.h. Both give the same pixels.
#ifndef GIF_WORD_ROWS_H
#define GIF_WORD_ROWS_H

#include <cstddef>
#include <cstdint>

// Draws a row of width table words (four bytes each, as FrameColours holds them) to the
// canvas row at pixels: the pixels of words marked as not drawn are left alone.
void DrawRowOfDrawnWords(uint8_t* pixels, const uint8_t* words, size_t width);

// The same for height rows of words one after another, drawn to canvas rows stride
// bytes apart from pixels on.
void DrawRowsOfDrawnWords(uint8_t* pixels, size_t stride, const uint8_t* words, size_t width,
                          size_t height);

#endif
