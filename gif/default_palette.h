// The 256 colours of the fallback palette, which the metafile palette repeats: 20 greys,
// the 6 x 6 x 6 colour cube (red slowest, blue fastest), then black.
#ifndef GIF_DEFAULT_PALETTE_H
#define GIF_DEFAULT_PALETTE_H

#include <cstdint>

enum { DEFAULT_PALETTE_ENTRIES = 256 };

// Red, green and blue of entry 0..255 of the fallback palette.
void DefaultPaletteColour(int entry, uint8_t* red, uint8_t* green, uint8_t* blue);

#endif
