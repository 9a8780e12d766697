// The benchmark's GIF files, written with our own GIF writer, the same bytes on every
// run: shared by the program that writes them for the benchmark and the tests that
// measure the core on them.
#ifndef TESTS_SUPPORT_BENCH_GIFS_H
#define TESTS_SUPPORT_BENCH_GIFS_H

#include "tests/support/gif_builder.h"

#include <vector>

// One file of the set: its name (photo, interlaced, ...) and bytes.
struct BenchGif {
    const char* name;
    Bytes bytes;
};

// The files of the benchmark's table, in its order: a large photo-like still, the same
// interlaced, a 200-frame animation with local palettes, a 1-bit still, a flat-graphics
// still, a sprite animation of small transparent frames, the animation again without
// leading clear codes (as some encoders write it), an animation of large mostly
// transparent frames and one of many small transparent frames.
std::vector<BenchGif> BenchGifs();

// The small picture of the benchmark's fixed-cost figures, not in the table.
Bytes BenchIcon();

#endif
