// The four-pass interlaced row order of GIF: which row of data each row of the frame
// comes from and where each row of data goes, for the decoders that write rows in data
// order.
#ifndef GIF_INTERLACE_H
#define GIF_INTERLACE_H

#include <cstdint>

// First row and row step of each pass, in the order the passes come.
struct InterlacePass {
    int32_t firstRow;
    int32_t rowStep;
};
extern const InterlacePass kInterlacePasses[4];

// The data row that display row displayRow of a frame of height rows comes from, in
// the interlaced order; displayRow and the result lie in 0 to height - 1.
uint32_t DataRowOfDisplayRow(uint32_t displayRow, uint32_t height);

// The display row that data row dataRow of a frame of height rows goes to, in the
// interlaced order; dataRow and the result lie in 0 to height - 1.
uint32_t DisplayRowOfDataRow(uint32_t dataRow, uint32_t height);

// Moves the height rows of width bytes at rows from data order into display order, in
// place, with no memory beyond a few kilobytes of stack.
void ReorderInterlacedRows(uint8_t* rows, uint32_t width, uint32_t height);

#endif
