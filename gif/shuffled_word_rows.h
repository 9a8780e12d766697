// Drawing rows of colour table words with the processor's byte shuffles (SSSE3 on x86),
// where it has them: four pixels a step, merged with the canvas by their drawn marks
// without a branch, which on sprite edges beats a test per pixel.
#ifndef GIF_SHUFFLED_WORD_ROWS_H
#define GIF_SHUFFLED_WORD_ROWS_H

#include <cstddef>
#include <cstdint>

// 1 when this processor can run DrawRowsOfDrawnWordsShuffled; asked of the processor
// afresh on every call (the .cpp says why).
int ShuffledWordRowsAvailable();

// Draws as DrawRowsOfDrawnWords does, with the same result. Only where
// ShuffledWordRowsAvailable() gives 1.
void DrawRowsOfDrawnWordsShuffled(uint8_t* pixels, size_t stride, const uint8_t* words,
                                  size_t width, size_t height);

#endif
