// LZW frame decoder: expands one frame's image data into palette indices, row after
// row in display order, through a row cursor that applies the interlaced order.
#ifndef GIF_LZW_DECODER_H
#define GIF_LZW_DECODER_H

#include "gif/gif_stream.h"
#include "gif/lzw_limits.h"

#include <cstdint>

// The row writer over one frame's index buffer (width x height bytes, row 0 at the
// top), as StartRowCursor sets it up: buffer and rowStart at the first byte, row 0,
// pass 0, rowStep 8, stride the frame width, height the frame height, interlaced from
// the frame, done 0. While done is clear, rowStart is buffer + stride * row whenever row is
// below height; in the non-interlaced order rowStart is buffer once row has reached
// height, so further rows are written over row 0.
struct RowCursor {
    uint8_t* buffer;
    uint8_t* rowStart;
    int32_t row;
    uint32_t pass;   // interlace pass 0..3; 4 once the passes are over
    int32_t rowStep; // row step of the current pass
    int32_t stride;  // bytes per row: the frame width
    int32_t height;  // rows of the frame
    uint32_t interlaced;
    uint32_t done; // set when the fourth pass has ended: the cursor moves no more
};

// Working state of one frame's decoding, zeroed in full at the start of every frame.
// A code can be split over up to three sub-blocks: the block buffer holds a copy of the
// current one, and the current byte keeps its unconsumed high bits for the next code.
struct LzwDecoder {
    int32_t minCodeSize;
    uint32_t codeWidth;             // bits per code now, minCodeSize + 1 to kLzwMaxCodeWidth
    int32_t endCode;                // also what ReadCode returns once the data has ended
    uint32_t bytesLeft;             // bytes of the block buffer not yet taken
    uint32_t bitsLeft;              // 0..8 unconsumed (highest) bits of the current byte
    uint8_t stack[kLzwTableCodes];  // indices of one expanded string, last index at the bottom
    uint8_t suffix[kLzwTableCodes]; // last index of each table code's string
    int32_t prefix[kLzwTableCodes]; // code that each table code extends by its suffix
    const uint8_t* blockRead;       // next byte to take from the block buffer
    uint8_t block[256];             // copy of the current data sub-block
    uint8_t currentByte;
    const uint8_t* input; // next unread byte of the image data in the GIF buffer
    uint32_t ended;       // a block terminator has been consumed
};

// Decodes the frame's image data (width from its descriptor, lzwCodeSize, imageData)
// into the index buffer through cursor, one table step per index: each code's string is
// expanded from its prefix chain onto the output stack and written index by index, the
// rows moved by NextRow. The straightforward decoder: it takes any data and any cursor,
// and the fast decoders (lzw_fast_decoder.h) give the same indices for the data they
// take. Reads nothing past the frame's block terminator. Every byte of the buffer is
// set: a begun row is completed with index 0, and rows the data never reaches become
// index 0 too. A minimum code size above 11 gives no pixels (all index 0); a string that
// would overflow the output stack (a looping chain in damaged data) ends the frame there
// as an end code would. A frame of width 0 or height 0 is left alone, its data unread.
// Damaged data gives damaged indices, not a status, so there is none to return.
void DecodeFrame(const GifFrame* frame, RowCursor* cursor);

// Takes one finished row of a frame decoded without an index buffer: width indices of
// display row row. They stay in place only during the call.
struct IndexRows {
    void (*take)(void* context, uint32_t row, const uint8_t* indices);
    void* context;
};

// Decodes as DecodeFrame does, with no index buffer of the frame's size: rows holds 2 x
// width bytes, and each row of the frame is handed to take once, with the indices that
// DecodeFrame leaves in it, in the order the data finishes them. The row that more data
// than the frame holds is written over (row 0, or the last row of the interlaced order)
// is handed on last, as the data leaves it.
void DecodeFrameRows(const GifFrame* frame, uint8_t* rows, const IndexRows* take);

// The next code of at most codeWidth bits, or the end code once the data has ended.
uint32_t ReadCode(LzwDecoder* decoder);

// Moves the cursor to the next row in display order.
void NextRow(RowCursor* cursor);

// The cursor at the top of an index buffer of width x height, in the first interlace
// pass: how every caller of DecodeFrame sets it up.
RowCursor StartRowCursor(uint8_t* buffer, int32_t width, int32_t height, uint32_t interlaced);

#endif
