// The limits of GIF's LZW codes, shared by both decoders.
#ifndef GIF_LZW_LIMITS_H
#define GIF_LZW_LIMITS_H

#include <cstddef>
#include <cstdint>

// Codes are at most 12 bits wide, so a table has 4096 codes.
const uint32_t kLzwMaxCodeWidth = 12;
const uint32_t kLzwTableCodes = 4096;
// Above this minimum code size the clear code would lie at 4096 or beyond, outside
// every table: such data gives no pixels.
const uint32_t kLzwMaxMinCodeSize = 11;

// No string of well-formed data is longer than the table has codes; a decoder that
// writes a code's string before its entry is made may write one index more.
const size_t kLzwLongestString = kLzwTableCodes + 1;

#endif
