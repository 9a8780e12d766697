// The choice of the word drawer.
#include "gif/word_rows.h"

#include "gif/frame_colours.h"
#include "gif/shuffled_word_rows.h"

// A single row is passed on as a block of height 1, where the stride of 0 is harmless because only
// row 0 is addressed. The processor is asked once per call, before any row is drawn.
void DrawRowOfDrawnWords(uint8_t* pixels, const uint8_t* words, size_t width) {
    DrawRowsOfDrawnWords(pixels, 0, words, width, 1);
}

void DrawRowsOfDrawnWords(uint8_t* pixels, size_t stride, const uint8_t* words, size_t width,
                          size_t height) {
    if (ShuffledWordRowsAvailable())
        DrawRowsOfDrawnWordsShuffled(pixels, stride, words, width, height);
    else
        DrawRowsOfDrawnWordsInFours(pixels, stride, words, width, height);
}
