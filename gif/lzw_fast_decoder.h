// The fast LZW decoder: expands one frame's codes in the order the data sends its rows,
// into indices, canvas pixels or colour table words, copying each string from where it
// last appeared in the output several bytes at a time, with codes read from sub-blocks
// stripped into a window.
#ifndef GIF_LZW_FAST_DECODER_H
#define GIF_LZW_FAST_DECODER_H

#include "gif/gif_stream.h"
#include "gif/lzw_limits.h"

#include <cstddef>
#include <cstdint>

// What the fast decoder made of a frame's data: decoded it whole, or declined it and
// left it to the stepwise decoder.
enum FastDecoding { FAST_DECODED, FAST_DECLINED };

// Bytes moved by one step of a string copy: a copy may read and write this much past its
// string, so every copy source has this much slack.
const size_t kCopyStep = 16;

// Bytes that a string of units of unitBytes each may need: the longest string and one
// copy step.
constexpr size_t StringRoom(size_t unitBytes) {
    return unitBytes * kLzwLongestString + kCopyStep;
}

// Bytes after an index buffer that spare DecodeFrameInDataOrder its byte-by-byte copies
// at the end of a frame: the room of one string of indices.
const size_t kDecodeRoom = StringRoom(1);

// Decodes the frame's image data (lzwCodeSize and imageData; the sub-block chain must
// lie whole in the buffer, up to its terminator) into out, capacity bytes, as one run of
// indices in data order: an interlaced frame's rows come in the order of its passes.
// Writes only inside out and the room bytes after it (any number; with kDecodeRoom or
// more no string is copied byte by byte), and reads nothing past the terminator.
// Returns FAST_DECODED when the data ended within capacity: *produced indices stand at
// the start of out, every later byte is unspecified, and the indices are those the
// stepwise decoder gives. A minimum code size above 11 is decoded with no indices.
// Returns FAST_DECLINED, with out unspecified, for data that is left to the stepwise
// decoder: a minimum code size below 2, a code beyond the next free code, or more
// indices than capacity holds.
FastDecoding DecodeFrameInDataOrder(const GifFrame* frame, uint8_t* out, size_t capacity,
                                    size_t room, size_t* produced);

// Readable bytes that must follow the last literal pixel of DecodeFrameToPixels.
const size_t kLiteralPixelsSlack = kCopyStep;

// The same decoding, writing each index as its three-byte pixel: literalPixels holds the
// pixel of every index 0 to 255, three bytes each, then kLiteralPixelsSlack more bytes.
// capacity and *produced count pixels; out holds 3 x capacity bytes, all of which may be
// written, and nothing past them is. For an opaque frame that is one run of canvas bytes.
FastDecoding DecodeFrameToPixels(const GifFrame* frame, const uint8_t* literalPixels, uint8_t* out,
                                 size_t capacity, size_t* produced);

// Takes a run of decoded units in data order: count units, those of the frame from unit
// first on, at units. The units stay in place only during the call.
struct UnitRuns {
    void (*take)(void* context, const uint8_t* units, size_t first, size_t count);
    void* context;
};

// The same decoding through a strip of stripBytes bytes, reused as the frame goes on:
// each run of units written is handed to runs before the strip is reused, in data order
// and each unit once, with the strings the table still refers to moved to the strip's
// start. With literalWords (the word of every index 0 to 255, then kLiteralPixelsSlack
// more readable bytes) a unit is that four-byte word, otherwise one index. capacity and
// *produced count the frame's units. Writes only inside the strip. FAST_DECODED when the
// data ended within capacity: *produced units, exactly those the stepwise decoder gives,
// were handed on. FAST_DECLINED as DecodeFrameInDataOrder declines, and also when the
// strings that the table refers to leave the strip no room for the longest string; the
// units handed on before are still those the stepwise decoder gives.
FastDecoding DecodeFrameThroughStrip(const GifFrame* frame, const uint8_t* literalWords,
                                     uint8_t* strip, size_t stripBytes, size_t capacity,
                                     const UnitRuns* runs, size_t* produced);

#endif
