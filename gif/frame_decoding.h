// The one place that picks how a frame's image data is decoded: into canvas pixels by
// the fast decoder (lzw_fast_decoder.h) straight into the canvas, or into colour table
// words or palette indices through a working strip of bounded size, whose rows are drawn
// as they are finished; and by the stepwise decoder (lzw_decoder.h) row by row for the
// data the fast one leaves to it. Either way the result is the same picture.
#ifndef GIF_FRAME_DECODING_H
#define GIF_FRAME_DECODING_H

#include "gif/gif_stream.h"

#include <cstddef>
#include <cstdint>

// What the caller wants the frame's units to be.
enum FrameTargetKind {
    FRAME_TO_PIXELS,  // three-byte canvas pixels, written to a run of canvas bytes
    FRAME_TO_WORDS,   // four-byte colour table words (pixel and drawn mark)
    FRAME_TO_INDICES, // one-byte palette indices
};

// The largest working strip of one composition, taken once and used by every frame in
// turn: below the size at which the Windows heap maps a block afresh for every
// allocation (about 512 KB), so that its pages stay in place from call to call. A
// composition whose frames all need less takes less (compositor.cpp).
const size_t kFrameStripBytes = 240 * 1024;

// Takes pieces of frame rows: count units from column column on of each of rows display
// rows from row row down, at units, the pieces one after another. words tells the units:
// four-byte table words, or one-byte indices. The units stay in place only during the
// call.
struct FramePieces {
    void (*draw)(void* context, uint32_t row, uint32_t column, const uint8_t* units, uint32_t count,
                 uint32_t rows, int words);
    void* context;
};

// Where a frame goes. For pixels, out is the frame's run of canvas bytes (3 x width x
// height) and literals the pixel of every index 0 to 255 with kLiteralPixelsSlack bytes
// after; for words, literals is the word of every index with the same slack. strip is
// the working strip, stripBytes long, at least 2 x the frame width bytes. pieces takes
// what is not written to out. drawsOver is set when a piece drawn over one drawn before
// leaves what the later one alone would (every index drawn): then a row the data writes
// again need not be held back.
struct FrameTarget {
    FrameTargetKind kind;
    uint8_t* out;
    const uint8_t* literals;
    uint8_t* strip;
    size_t stripBytes;
    int drawsOver;
    FramePieces pieces;
};

// Decodes the frame's image data (its sub-block chain must lie whole in the buffer) into
// target, of a frame of at least one pixel: for pixels into out when the fast decoder
// takes the data; otherwise every row goes to pieces, those the data never reaches as
// index 0's, each pixel in one piece at most once that counts: a row handed on again
// later (when the fast decoder leaves the data to the stepwise one part way) is handed
// on with the same units, or is wholly overwritten as drawsOver allows.
void DecodeFrameInto(const GifFrame* frame, const FrameTarget* target);

#endif
