// Rows of colour table words drawn four pixels at a time: a group's 16 bytes of words
// become its 12 canvas bytes by one byte shuffle, the bytes of pixels that are not drawn
// are taken from the canvas by a mask made of the words' marks, and the group is written
// back as one 8-byte and one 4-byte store. Undrawn pixels are rewritten with the bytes
// they had; nothing outside the rows' pixels is read or written.
#include "gif/shuffled_word_rows.h"

#include <cstring>

#include "gif/frame_colours.h"

#if defined(__x86_64__) || defined(__i386__)

#include <tmmintrin.h>

// Asked afresh on every call, at the cost of a few instructions a frame: a cached local
// static would need a thread-safe guard, which pulls the C++ runtime's locks, threads
// library and exception pool into the module, none of which it frees when unloaded.
int ShuffledWordRowsAvailable() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
}

__attribute__((target("ssse3"))) void DrawRowsOfDrawnWordsShuffled(uint8_t* pixels, size_t stride,
                                                                   const uint8_t* words,
                                                                   size_t width, size_t height) {
    // Bytes 0 to 2 of each word in turn; the last four lanes are zero.
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    for (size_t y = 0; y < height; y++) {
        // Each row's address from the first, so that none is formed past the last row.
        const uint8_t* const rowWords = words + 4 * width * y;
        uint8_t* at = pixels + stride * y;
        size_t x = 0;
        for (; width - x >= 4; x += 4, at += 12) {
            const __m128i group =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowWords + 4 * x));
            // A mark of 0xFF (not drawn) has its top bit set: all ones over that pixel.
            const __m128i keep = _mm_shuffle_epi8(_mm_srai_epi32(group, 31), pack);
            const __m128i drawn = _mm_shuffle_epi8(group, pack);
            uint32_t last;
            std::memcpy(&last, at + 8, 4);
            const __m128i canvas =
                _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)),
                                   _mm_cvtsi32_si128(int(last)));
            const __m128i merged =
                _mm_or_si128(_mm_and_si128(keep, canvas), _mm_andnot_si128(keep, drawn));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(at), merged);
            last = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(merged, 8)));
            std::memcpy(at + 8, &last, 4);
        }
        if (x < width)
            DrawRowsOfDrawnWordsInFours(at, 0, rowWords + 4 * x, width - x, 1);
    }
}

#else

int ShuffledWordRowsAvailable() {
    return 0;
}

void DrawRowsOfDrawnWordsShuffled(uint8_t* pixels, size_t stride, const uint8_t* words,
                                  size_t width, size_t height) {
    DrawRowsOfDrawnWordsInFours(pixels, stride, words, width, height);
}

#endif
