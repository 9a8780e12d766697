// LZW frame decoder, stepwise: one table step per index, written through the row
// cursor in display order; the code reader; the cursor.
#include "gif/lzw_decoder.h"

#include <cstring>

#include "gif/interlace.h"
#include "gif/lzw_limits.h"

namespace {

// No string of the table is longer than the table has codes.
const uint32_t kStackSize = kLzwTableCodes;

// Entry n cuts a code to its n low bits.
const uint32_t kCodeMasks[kLzwMaxCodeWidth + 1] = {0x000, 0x001, 0x003, 0x007, 0x00F, 0x01F, 0x03F,
                                                   0x07F, 0x0FF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};

// Where the next index goes, and how many are still wanted in the current row. Without
// an index buffer the cursor moves over one row, each finished row is handed to rows,
// and the row that further data is written over is kept in held until the end.
struct RowWriter {
    RowCursor* cursor;
    uint8_t* out;
    uint32_t countdown;
    uint32_t width;
    const IndexRows* rows;
    uint8_t* held;
    int32_t heldRow; // -1 while no row is held
};

// Ends the row being written and moves the cursor on.
void EndRow(RowWriter* writer) {
    RowCursor* cursor = writer->cursor;
    if (!writer->rows) {
        NextRow(cursor);
        return;
    }
    // Row 0, or the last row of the interlaced order, may be written again: it is
    // handed on once, at the end.
    const int32_t row = cursor->row;
    int held;
    if (!cursor->interlaced) {
        held = row == 0 || row >= cursor->height;
        NextRow(cursor);
    } else {
        held = cursor->done != 0;
        NextRow(cursor);
        held |= cursor->done != 0;
    }
    if (!held) {
        writer->rows->take(writer->rows->context, uint32_t(row), cursor->buffer);
        return;
    }
    std::memcpy(writer->held, cursor->buffer, writer->width);
    if (writer->heldRow < 0)
        writer->heldRow = cursor->interlaced ? row : 0;
}

// Takes the sub-block at the input position into the block buffer with one copy.
// Returns 0 when the length byte is the block terminator: the data has ended, and
// nothing after it is ever read.
int RefillBlock(LzwDecoder* decoder) {
    uint32_t length = *decoder->input++;
    if (length == 0) {
        decoder->ended = 1;
        return 0;
    }
    std::memcpy(decoder->block, decoder->input, length);
    decoder->input += length;
    decoder->bytesLeft = length;
    decoder->blockRead = decoder->block;
    return 1;
}

uint8_t TakeByte(LzwDecoder* decoder) {
    decoder->bytesLeft--;
    return *decoder->blockRead++;
}

void EmitIndex(RowWriter* writer, uint8_t index) {
    *writer->out++ = index;
    if (--writer->countdown == 0) {
        EndRow(writer);
        writer->out = writer->cursor->rowStart;
        writer->countdown = writer->width;
    }
}

// Completes a begun row with index 0, then sets every row that the data never
// reached to index 0 as well, so that no byte of the uncleared index buffer is left
// undefined. Clearing only these rows costs a complete frame nothing, where clearing
// the whole buffer up front would cost every frame a pass for the few that are cut
// short (docs/speed.md).
void FinishFrame(RowWriter* writer) {
    RowCursor* cursor = writer->cursor;
    if (writer->countdown != writer->width) {
        std::memset(writer->out, 0, writer->countdown);
        EndRow(writer);
    }
    // Non-interlaced rows at or past height are the wrap onto row 0: all rows were
    // written. Interlaced, the cursor's row is unwritten until the passes are done.
    while (!cursor->done && cursor->row < cursor->height) {
        std::memset(cursor->rowStart, 0, writer->width);
        EndRow(writer);
    }
    if (writer->rows && writer->heldRow >= 0)
        writer->rows->take(writer->rows->context, uint32_t(writer->heldRow), writer->held);
}

// Pushes the string of code onto the output stack above depth entries, last index
// first, and returns the new depth, or 0 when the string would overflow the stack
// (only a prefix chain that loops, from damaged data, can do that). *first receives
// the string's first index.
uint32_t PushString(LzwDecoder* decoder, uint32_t depth, uint32_t code, uint32_t firstTableCode,
                    uint32_t* first) {
    while (code >= firstTableCode) {
        if (depth == kStackSize)
            return 0;
        decoder->stack[depth++] = decoder->suffix[code];
        code = uint32_t(decoder->prefix[code]);
    }
    if (depth == kStackSize)
        return 0;
    decoder->stack[depth++] = uint8_t(code);
    *first = code;
    return depth;
}

// The string table's counters and the previous code, beside the decoder's tables.
struct TableState {
    uint32_t minCodeSize;
    uint32_t clearCode;
    uint32_t endCode;
    uint32_t firstTableCode;
    uint32_t nextFree;
    uint32_t codeLimit; // the code width grows when the next free code reaches it
    uint32_t oldCode;
    uint32_t firstIndex; // first index of the previous code's string
};

// After a clear code: the table starts again, and the next code that is not a clear
// code is a literal, which makes no entry. Returns the code after it, or the end code.
uint32_t RestartTable(LzwDecoder* decoder, TableState* t, RowWriter* writer) {
    // The tables are not erased: new entries overwrite the old ones.
    decoder->codeWidth = t->minCodeSize + 1;
    t->codeLimit = 1u << (t->minCodeSize + 1);
    t->nextFree = t->firstTableCode;
    // There might be a run of clear codes: they act as one.
    uint32_t code;
    do {
        code = ReadCode(decoder);
    } while (code == t->clearCode);
    if (code == t->endCode)
        return code;
    // No string can follow a clear code yet: a table code there is index 0.
    if (code >= t->firstTableCode)
        code = 0;
    EmitIndex(writer, uint8_t(code));
    t->oldCode = code;
    t->firstIndex = code;
    return ReadCode(decoder);
}

// Expands a code that is not a clear or end code, makes the table's next entry and
// writes the string. Returns 0 when its string would overflow the output stack.
int ExpandCode(LzwDecoder* decoder, TableState* t, RowWriter* writer, uint32_t code) {
    // A code not yet in the table (the one about to be made, or any larger one) stands
    // for the old code's string followed by the first index.
    uint32_t depth = 0;
    uint32_t stringCode = code;
    if (code >= t->nextFree) {
        decoder->stack[depth++] = uint8_t(t->firstIndex);
        stringCode = t->oldCode;
    }
    uint32_t first = 0;
    depth = PushString(decoder, depth, stringCode, t->firstTableCode, &first);
    if (depth == 0)
        return 0;
    if (t->nextFree < t->codeLimit) {
        decoder->suffix[t->nextFree] = uint8_t(first);
        decoder->prefix[t->nextFree] = int32_t(t->oldCode);
        t->firstIndex = first;
        t->nextFree++;
        t->oldCode = code; // as read, also when it lay beyond the table
    }
    // Minimum code sizes 0 and 1 start with the first table code at the limit: the width
    // grows there even though no entry was made. A full table stays at 12 bits.
    if (t->nextFree >= t->codeLimit && decoder->codeWidth < kLzwMaxCodeWidth) {
        decoder->codeWidth++;
        t->codeLimit <<= 1;
    }
    while (depth > 0)
        EmitIndex(writer, decoder->stack[--depth]);
    return 1;
}

// DecodeFrame over the writer's cursor.
void DecodeThroughWriter(const GifFrame* frame, RowWriter* w) {
    RowWriter& writer = *w;
    RowCursor* const cursor = writer.cursor;
    LzwDecoder decoder;
    std::memset(&decoder, 0, sizeof(decoder));
    writer.out = cursor->rowStart;
    writer.width = uint32_t(FrameWidth(frame));
    writer.countdown = writer.width;
    // An empty frame has no index buffer to write to; its data is not read.
    if (writer.width == 0 || cursor->height <= 0)
        return;

    const uint32_t minCodeSize = frame->lzwCodeSize;
    if (minCodeSize > kLzwMaxMinCodeSize) {
        // Codes of such a size do not fit the 12-bit tables: no pixels at all.
        FinishFrame(&writer);
        return;
    }
    decoder.minCodeSize = int32_t(minCodeSize);
    decoder.codeWidth = minCodeSize + 1;
    decoder.endCode = int32_t((1u << minCodeSize) + 1);
    decoder.input = frame->imageData;

    TableState table = {};
    table.minCodeSize = minCodeSize;
    table.clearCode = 1u << minCodeSize;
    table.endCode = table.clearCode + 1;
    table.firstTableCode = table.clearCode + 2;
    // A leading clear code is optional: data without one is read as if it came first.
    uint32_t code = table.clearCode;
    while (code != table.endCode) {
        if (code == table.clearCode) {
            code = RestartTable(&decoder, &table, &writer);
            continue;
        }
        if (!ExpandCode(&decoder, &table, &writer, code))
            break; // a looping chain: the frame ends here as at an end code
        code = ReadCode(&decoder);
    }
    FinishFrame(&writer);
}

} // namespace

void DecodeFrame(const GifFrame* frame, RowCursor* cursor) {
    RowWriter writer = {cursor, nullptr, 0, 0, nullptr, nullptr, -1};
    DecodeThroughWriter(frame, &writer);
}

void DecodeFrameRows(const GifFrame* frame, uint8_t* rows, const IndexRows* take) {
    // A cursor of stride 0 keeps every row at the start of rows.
    RowCursor cursor = StartRowCursor(rows, 0, FrameHeight(frame), frame->interlaced);
    RowWriter writer = {&cursor, nullptr, 0, 0, take, rows + FrameWidth(frame), -1};
    DecodeThroughWriter(frame, &writer);
}

uint32_t ReadCode(LzwDecoder* decoder) {
    const uint32_t endCode = uint32_t(decoder->endCode);
    if (decoder->ended)
        return endCode;
    if (decoder->bitsLeft == 0) {
        if (decoder->bytesLeft == 0 && !RefillBlock(decoder))
            return endCode;
        decoder->currentByte = TakeByte(decoder);
        decoder->bitsLeft = 8;
    }
    uint32_t value = uint32_t(decoder->currentByte) >> (8 - decoder->bitsLeft);
    while (decoder->codeWidth > decoder->bitsLeft) {
        if (decoder->bytesLeft == 0 && !RefillBlock(decoder)) {
            // A terminator inside a code: the bits gathered so far are one more code,
            // its missing high bits zero; it is already below 2^codeWidth.
            decoder->bitsLeft = 0;
            return value;
        }
        decoder->currentByte = TakeByte(decoder);
        value |= uint32_t(decoder->currentByte) << decoder->bitsLeft;
        decoder->bitsLeft += 8;
    }
    decoder->bitsLeft -= decoder->codeWidth;
    return value & kCodeMasks[decoder->codeWidth];
}

RowCursor StartRowCursor(uint8_t* buffer, int32_t width, int32_t height, uint32_t interlaced) {
    RowCursor cursor;
    cursor.buffer = buffer;
    cursor.rowStart = buffer;
    cursor.row = 0;
    cursor.pass = 0;
    cursor.rowStep = 8;
    cursor.stride = width;
    cursor.height = height;
    cursor.interlaced = interlaced;
    cursor.done = 0;
    return cursor;
}

void NextRow(RowCursor* cursor) {
    if (cursor->done)
        return;
    if (!cursor->interlaced) {
        // Saturating: only absurd amounts of data could pass 2^31 rows, but they must
        // not overflow the row number.
        if (cursor->row < INT32_MAX)
            cursor->row++;
        if (cursor->row < cursor->height)
            cursor->rowStart += cursor->stride;
        else
            cursor->rowStart = cursor->buffer; // further rows go over row 0
        return;
    }
    cursor->row += cursor->rowStep;
    while (cursor->row > cursor->height - 1) {
        cursor->pass++;
        if (cursor->pass > 3) {
            // The last row of the interlaced order keeps taking any further rows.
            cursor->done = 1;
            break;
        }
        cursor->row = kInterlacePasses[cursor->pass].firstRow;
        cursor->rowStep = kInterlacePasses[cursor->pass].rowStep;
    }
    if (!cursor->done)
        cursor->rowStart = cursor->buffer + size_t(cursor->stride) * size_t(cursor->row);
}
