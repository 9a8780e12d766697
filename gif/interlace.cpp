// The interlaced row order: the data row of each display row, and the in-place move of
// a frame's rows from data order into display order.
#include "gif/interlace.h"

#include <cstddef>
#include <cstring>

const InterlacePass kInterlacePasses[4] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

namespace {

// Rows moved at once: a stripe of the frame's columns.
const size_t kStripeBytes = 1024;
const uint32_t kMaxRows = 65536;

// Rows that pass `pass` holds in a frame of height rows.
uint32_t RowsInPass(uint32_t pass, uint32_t height) {
    const uint32_t first = uint32_t(kInterlacePasses[pass].firstRow);
    const uint32_t step = uint32_t(kInterlacePasses[pass].rowStep);
    return height > first ? (height - first + step - 1) / step : 0;
}

} // namespace

uint32_t DataRowOfDisplayRow(uint32_t displayRow, uint32_t height) {
    uint32_t pass = 3;
    if (displayRow % 8 == 0)
        pass = 0;
    else if (displayRow % 8 == 4)
        pass = 1;
    else if (displayRow % 4 == 2)
        pass = 2;
    uint32_t before = 0;
    for (uint32_t p = 0; p < pass; p++)
        before += RowsInPass(p, height);
    return before + (displayRow - uint32_t(kInterlacePasses[pass].firstRow)) /
                        uint32_t(kInterlacePasses[pass].rowStep);
}

uint32_t DisplayRowOfDataRow(uint32_t dataRow, uint32_t height) {
    uint32_t pass = 0;
    while (pass < 3 && dataRow >= RowsInPass(pass, height))
        dataRow -= RowsInPass(pass++, height);
    return uint32_t(kInterlacePasses[pass].firstRow) +
           dataRow * uint32_t(kInterlacePasses[pass].rowStep);
}

void ReorderInterlacedRows(uint8_t* rows, uint32_t width, uint32_t height) {
    if (height < 3 || height > kMaxRows)
        return; // one or two rows come in display order already
    uint32_t placed[kMaxRows / 32];
    uint8_t held[kStripeBytes];
    // Each cycle of the permutation is followed once per stripe of columns: the stripe
    // of its first row is held aside, every other row's stripe moves into the place it
    // belongs, and the held one goes last.
    for (size_t column = 0; column < width; column += kStripeBytes) {
        const size_t bytes = width - column < kStripeBytes ? width - column : kStripeBytes;
        std::memset(placed, 0, sizeof(uint32_t) * ((height + 31) / 32));
        for (uint32_t start = 0; start < height; start++) {
            if (placed[start / 32] & (1u << (start % 32)))
                continue;
            uint8_t* const startRow = rows + size_t(start) * width + column;
            std::memcpy(held, startRow, bytes);
            uint32_t at = start;
            for (;;) {
                placed[at / 32] |= 1u << (at % 32);
                const uint32_t from = DataRowOfDisplayRow(at, height);
                uint8_t* const to = rows + size_t(at) * width + column;
                if (from == start) {
                    std::memcpy(to, held, bytes);
                    break;
                }
                std::memcpy(to, rows + size_t(from) * width + column, bytes);
                at = from;
            }
        }
    }
}
