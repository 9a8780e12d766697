// Choosing the decoder of a frame, cutting its output into row pieces, and completing
// what the data leaves short.
#include "gif/frame_decoding.h"

#include <cstring>

#include "gif/interlace.h"
#include "gif/lzw_decoder.h"
#include "gif/lzw_fast_decoder.h"

namespace {

// Writes count copies of the unit of bytes bytes at unit to out.
void FillUnits(uint8_t* out, size_t count, const uint8_t* unit, size_t bytes) {
    for (size_t i = 0; i < count; i++, out += bytes)
        std::memcpy(out, unit, bytes);
}

// A frame's units in data order, cut into pieces of display rows. The data row that
// further data would be written over (row 0, or the last one of an interlaced frame) is
// kept in held until the frame is decoded, unless drawing over it changes nothing.
struct RowPieces {
    const FrameTarget* target;
    size_t unitBytes;
    uint32_t width;
    uint32_t height;
    uint32_t interlaced;
    uint8_t* held;    // width units, or null
    uint32_t heldRow; // the data row kept in held
};

void TakeRun(void* context, const uint8_t* units, size_t first, size_t count) {
    const RowPieces* p = static_cast<const RowPieces*>(context);
    const FramePieces* pieces = &p->target->pieces;
    const int words = p->unitBytes == 4;
    size_t row = first / p->width;
    uint32_t column = uint32_t(first % p->width);
    while (count > 0) {
        // Whole rows that follow each other on the canvas go in one piece.
        if (column == 0 && !p->interlaced && count >= p->width && !(p->held && row == p->heldRow)) {
            size_t rows = count / p->width;
            if (p->held && p->heldRow > row && p->heldRow < row + rows)
                rows = p->heldRow - row;
            pieces->draw(pieces->context, uint32_t(row), 0, units, p->width, uint32_t(rows), words);
            units += p->unitBytes * p->width * rows;
            count -= p->width * rows;
            row += rows;
            continue;
        }
        const uint32_t n = count < p->width - column ? uint32_t(count) : p->width - column;
        if (p->held && row == p->heldRow)
            std::memcpy(p->held + p->unitBytes * column, units, p->unitBytes * n);
        else
            pieces->draw(pieces->context,
                         p->interlaced ? DisplayRowOfDataRow(uint32_t(row), p->height)
                                       : uint32_t(row),
                         column, units, n, 1, words);
        units += p->unitBytes * n;
        count -= n;
        column = 0;
        row++;
    }
}

// The stepwise decoder's rows, whole rows of indices in display order.
struct IndexRowPieces {
    const FrameTarget* target;
    uint32_t width;
};

void TakeIndexRow(void* context, uint32_t row, const uint8_t* indices) {
    const IndexRowPieces* p = static_cast<const IndexRowPieces*>(context);
    p->target->pieces.draw(p->target->pieces.context, row, 0, indices, p->width, 1, 0);
}

// Through the strip by the fast decoder: FAST_DECODED when every unit of the frame has
// been handed on (those the data never reached as index 0's).
FastDecoding DecodeThroughStrip(const GifFrame* frame, const FrameTarget* target) {
    const uint32_t width = uint32_t(FrameWidth(frame));
    const uint32_t height = uint32_t(FrameHeight(frame));
    const size_t units = size_t(width) * height;
    const int words = target->kind == FRAME_TO_WORDS;
    RowPieces pieces = {target, size_t(words ? 4 : 1), width, height, frame->interlaced, nullptr,
                        0};
    uint8_t* strip = target->strip;
    size_t stripBytes = target->stripBytes;
    // A frame that fits the strip whole is handed on only once its data has ended, when
    // it can no longer be left to the stepwise decoder: nothing need be held back.
    if (!target->drawsOver && units > stripBytes / pieces.unitBytes) {
        const size_t heldBytes = pieces.unitBytes * width;
        if (heldBytes >= stripBytes)
            return FAST_DECLINED;
        pieces.held = strip;
        pieces.heldRow = frame->interlaced ? height - 1 : 0;
        strip += heldBytes;
        stripBytes -= heldBytes;
    }
    const UnitRuns runs = {TakeRun, &pieces};
    const uint8_t* literals = words ? target->literals : nullptr;
    size_t produced = 0;
    if (DecodeFrameThroughStrip(frame, literals, strip, stripBytes, units, &runs, &produced) !=
        FAST_DECODED)
        return FAST_DECLINED;
    // A begun row is completed with index 0, and so are the rows never reached.
    static const uint8_t kZero[4] = {0, 0, 0, 0};
    const uint8_t* zero = words ? target->literals : kZero;
    const size_t left = units - produced;
    const size_t chunk =
        left < stripBytes / pieces.unitBytes ? left : stripBytes / pieces.unitBytes;
    FillUnits(strip, chunk, zero, pieces.unitBytes);
    while (produced < units) {
        const size_t n = units - produced < chunk ? units - produced : chunk;
        TakeRun(&pieces, strip, produced, n);
        produced += n;
    }
    if (pieces.held) {
        pieces.held = nullptr;
        TakeRun(&pieces, target->strip, size_t(pieces.heldRow) * width, width);
    }
    return FAST_DECODED;
}

} // namespace

void DecodeFrameInto(const GifFrame* frame, const FrameTarget* target) {
    const size_t units = size_t(FrameWidth(frame)) * size_t(FrameHeight(frame));
    if (target->kind == FRAME_TO_PIXELS) {
        size_t produced = 0;
        if (DecodeFrameToPixels(frame, target->literals, target->out, units, &produced) ==
            FAST_DECODED) {
            FillUnits(target->out + 3 * produced, units - produced, target->literals, 3);
            return;
        }
    } else if (DecodeThroughStrip(frame, target) == FAST_DECODED) {
        return;
    }
    // The fast decoder declined (a minimum code size below 2, a code past the next free
    // one, more indices than the frame holds, or strings that the strip cannot hold): the
    // stepwise decoder, which takes any data, decodes the frame from its start, row by
    // row. What the fast one drew before is drawn again the same, or wholly over.
    IndexRowPieces pieces = {target, uint32_t(FrameWidth(frame))};
    const IndexRows rows = {TakeIndexRow, &pieces};
    DecodeFrameRows(frame, target->strip, &rows);
}
