// The straightforward LZW frame decoder, kept as the reference that the fast decoder of
// gif/lzw_decoder is tested against: one prefix-chain walk per code onto an output
// stack, one byte at a time. Built into the tests and the differential fuzz target only.
#ifndef TESTS_REFERENCE_REFERENCE_LZW_DECODER_H
#define TESTS_REFERENCE_REFERENCE_LZW_DECODER_H

#include "gif/gif_status.h"
#include "gif/gif_stream.h"
#include "gif/lzw_decoder.h"

#include <cstdint>

// Working state of one frame's decoding, zeroed in full at the start of every frame.
// A code can be split over up to three sub-blocks: the block buffer holds a copy of the
// current one, and the current byte keeps its unconsumed high bits for the next code.
struct ReferenceLzwDecoder {
    int32_t minCodeSize;
    uint32_t codeWidth;       // bits per code now, minCodeSize + 1 to 12
    int32_t endCode;          // also what ReferenceReadCode returns once the data has ended
    uint32_t bytesLeft;       // bytes of the block buffer not yet taken
    uint32_t bitsLeft;        // 0..8 unconsumed (highest) bits of the current byte
    uint8_t stack[4096];      // indices of one expanded string, last index at the bottom
    uint8_t suffix[4096];     // last index of each table code's string
    int32_t prefix[4096];     // code that each table code extends by its suffix
    const uint8_t* blockRead; // next byte to take from the block buffer
    uint8_t block[256];       // copy of the current data sub-block
    uint8_t currentByte;
    const uint8_t* input; // next unread byte of the image data in the GIF buffer
    uint32_t ended;       // a block terminator has been consumed
};

// Decodes the frame's image data into the index buffer through cursor, exactly as
// DecodeFrame must: a begun row is completed with index 0 and rows the data never
// reaches become index 0; a minimum code size above 11 gives all index 0; a string that
// would overflow the output stack ends the frame; an empty frame is left alone. GIF_STATUS_OK.
GifStatus ReferenceDecodeFrame(const GifFrame* frame, RowCursor* cursor);

// The next code of at most codeWidth bits, or the end code once the data has ended.
uint32_t ReferenceReadCode(ReferenceLzwDecoder* decoder);

// Moves the cursor to the next row in display order. Always GIF_STATUS_OK.
GifStatus ReferenceNextRow(RowCursor* cursor);

#endif
