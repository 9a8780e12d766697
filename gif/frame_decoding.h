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

// Where a frame goes. units is the frame's width x height. out holds
// FrameTargetBytes(kind, units) bytes: for pixels the canvas run itself, with literals
// the pixel of every index 0 to 255 and kLiteralPixelsSlack bytes after; for words,
// literals is the word of every index with the same slack. indices receives the
// stepwise decoder's indices when the fast decoder leaves the data: FrameIndexBytes
// bytes (for words and indices it may be out itself).
struct FrameTarget {
    FrameTargetKind kind;
    uint8_t* out;
    const uint8_t* literals;
    uint8_t* indices;
    size_t units;
};

// Bytes of a target's out buffer: for pixels exactly the frame's run of canvas bytes,
// 3 x units, since nothing past it may be written; for words 4 x (units + kDecodeRoom)
// and for indices units + kDecodeRoom, the room sparing the fast decoder its byte-by-byte
// copies at the end.
size_t FrameTargetBytes(FrameTargetKind kind, size_t units);

// Bytes of the buffer that takes the stepwise decoder's indices: units, one a pixel.
size_t FrameIndexBytes(size_t units);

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
