// The 256 colours of the filter's fallback palette (red, green, blue each), written out
// as data so that tests compare against fixed values, not against the filter's formula.
#ifndef TESTS_SUPPORT_FALLBACK_PALETTE_H
#define TESTS_SUPPORT_FALLBACK_PALETTE_H

#include <cstdint>

// 20 greys from black to white, the 6 x 6 x 6 cube (red slowest, levels 0, 51, ... 255),
// then 20 black entries.
extern const uint8_t kFallbackPalette[256 * 3];

#endif
