// The one place that picks how a frame's image data is decoded: into canvas pixels,
// colour table words or palette indices by the fast decoder (lzw_fast_decoder.h), and by
// the stepwise decoder (lzw_decoder.h) into indices in display order for the data the
// fast one leaves to it. Either way the result is the same picture.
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

// Where a frame goes. units is the frame's width x height. For pixels, out is the
// canvas run (3 x units bytes) and literals the pixel of every index 0 to 255 with
// kLiteralPixelsSlack bytes after; for words, out holds 4 x (units + kDecodeRoom) bytes
// and literals the word of every index with the same slack; for indices, out holds
// units + kDecodeRoom bytes. indices receives the stepwise decoder's indices when the
// fast decoder leaves the data: units + kDecodeRoom bytes (for words and indices it may
// be out itself).
struct FrameTarget {
    FrameTargetKind kind;
    uint8_t* out;
    const uint8_t* literals;
    uint8_t* indices;
    size_t units;
};

// How the decoded frame came out.
enum DecodedForm {
    DECODED_IN_TARGET,                // out holds the units in data order (an interlaced
                                      // frame's rows in the order of its passes), those
                                      // the data never reached as index 0's
    DECODED_INDICES_IN_DISPLAY_ORDER, // indices holds the frame's indices in display
                                      // order, every byte set
};

// Decodes the frame's image data (its sub-block chain must lie whole in the buffer) into
// target, of a frame of at least one pixel.
DecodedForm DecodeFrameInto(const GifFrame* frame, const FrameTarget* target);

#endif
