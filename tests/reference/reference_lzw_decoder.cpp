// The reference LZW frame decoder, as first written: reads variable-width codes from a
// frame's sub-blocks, expands each through the prefix chains of a 4096-code table onto
// an output stack and writes the indices one by one through the row cursor.
#include "tests/reference/reference_lzw_decoder.h"

#include <cstddef>
#include <cstring>

namespace {

const uint32_t kMaxCodeWidth = 12;
const uint32_t kStackSize = 4096;
// Above this the clear code would lie at 4096 or beyond, outside every table.
const uint32_t kMaxMinCodeSize = 11;

// First row and row step of each pass of the GIF interlaced order.
struct InterlacePass {
    int32_t firstRow;
    int32_t rowStep;
};
const InterlacePass kInterlacePasses[4] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

// Entry n cuts a code to its n low bits.
const uint32_t kCodeMasks[kMaxCodeWidth + 1] = {0x000, 0x001, 0x003, 0x007, 0x00F, 0x01F, 0x03F,
                                                0x07F, 0x0FF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};

// Where the next index goes, and how many are still wanted in the current row.
struct RowWriter {
    RowCursor* cursor;
    uint8_t* out;
    uint32_t countdown;
    uint32_t width;
};

// Takes the sub-block at the input position into the block buffer with one copy.
// Returns 0 when the length byte is the block terminator: the data has ended, and
// nothing after it is ever read.
int RefillBlock(ReferenceLzwDecoder* decoder) {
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

uint8_t TakeByte(ReferenceLzwDecoder* decoder) {
    decoder->bytesLeft--;
    return *decoder->blockRead++;
}

void EmitIndex(RowWriter* writer, uint8_t index) {
    *writer->out++ = index;
    if (--writer->countdown == 0) {
        ReferenceNextRow(writer->cursor);
        writer->out = writer->cursor->rowStart;
        writer->countdown = writer->width;
    }
}

// Completes a begun row with index 0, then sets every row that the data never
// reached to index 0 as well, so that no byte of the uncleared index buffer is left
// undefined. Clearing only these rows costs a complete frame nothing; clearing the
// whole buffer up front measured as an extra pass of 0.03 to 0.16 ms a megapixel
// (cached or fresh memory) against 6 to 12 ms of decoding: up to 2%, spent on every
// frame for the few that are cut short.
void FinishFrame(RowWriter* writer) {
    RowCursor* cursor = writer->cursor;
    if (writer->countdown != writer->width) {
        std::memset(writer->out, 0, writer->countdown);
        ReferenceNextRow(cursor);
    }
    // Non-interlaced rows at or past height are the wrap onto row 0: all rows were
    // written. Interlaced, the cursor's row is unwritten until the passes are done.
    while (!cursor->done && cursor->row < cursor->height) {
        std::memset(cursor->rowStart, 0, writer->width);
        ReferenceNextRow(cursor);
    }
}

// Pushes the string of code onto the output stack above depth entries, last index
// first, and returns the new depth, or 0 when the string would overflow the stack
// (only a prefix chain that loops, from damaged data, can do that). *first receives
// the string's first index.
uint32_t PushString(ReferenceLzwDecoder* decoder, uint32_t depth, uint32_t code,
                    uint32_t firstTableCode, uint32_t* first) {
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

} // namespace

GifStatus ReferenceDecodeFrame(const GifFrame* frame, RowCursor* cursor) {
    ReferenceLzwDecoder decoder;
    std::memset(&decoder, 0, sizeof(decoder));

    RowWriter writer;
    writer.cursor = cursor;
    writer.out = cursor->rowStart;
    writer.width = uint32_t(FrameWidth(frame));
    writer.countdown = writer.width;
    // An empty frame has no index buffer to write to; its data is not read.
    if (writer.width == 0 || cursor->height <= 0)
        return GIF_STATUS_OK;

    const uint32_t minCodeSize = frame->lzwCodeSize;
    if (minCodeSize > kMaxMinCodeSize) {
        // Codes of such a size do not fit the 12-bit tables: no pixels at all.
        FinishFrame(&writer);
        return GIF_STATUS_OK;
    }
    decoder.minCodeSize = int32_t(minCodeSize);
    decoder.codeWidth = minCodeSize + 1;
    decoder.endCode = int32_t((1u << minCodeSize) + 1);
    decoder.input = frame->imageData;

    const uint32_t clearCode = 1u << minCodeSize;
    const uint32_t endCode = clearCode + 1;
    const uint32_t firstTableCode = clearCode + 2;
    uint32_t nextFree = firstTableCode;
    uint32_t codeLimit = 1u << (minCodeSize + 1);
    uint32_t oldCode = 0;
    uint32_t firstIndex = 0;

    // A leading clear code is optional: data without one is read as if it came first,
    // and the state above is the one a clear code sets.
    uint32_t code = clearCode;
    for (;;) {
        if (code == endCode)
            break;

        if (code == clearCode) {
            // The tables are not erased: new entries overwrite the old ones.
            decoder.codeWidth = minCodeSize + 1;
            codeLimit = 1u << (minCodeSize + 1);
            nextFree = firstTableCode;
            // There might be a run of clear codes: they act as one.
            do {
                code = ReferenceReadCode(&decoder);
            } while (code == clearCode);
            if (code == endCode)
                break;
            // No string can follow a clear code yet: a table code there is index 0.
            if (code >= firstTableCode)
                code = 0;
            EmitIndex(&writer, uint8_t(code));
            oldCode = code;
            firstIndex = code;
            code = ReferenceReadCode(&decoder);
            continue;
        }

        // A code not yet in the table (the one about to be made, or any larger one)
        // stands for the old code's string followed by the first index.
        uint32_t depth = 0;
        uint32_t stringCode = code;
        if (code >= nextFree) {
            decoder.stack[depth++] = uint8_t(firstIndex);
            stringCode = oldCode;
        }
        uint32_t first = 0;
        depth = PushString(&decoder, depth, stringCode, firstTableCode, &first);
        if (depth == 0)
            break; // a looping chain: the frame ends here as at an end code

        if (nextFree < codeLimit) {
            decoder.suffix[nextFree] = uint8_t(first);
            decoder.prefix[nextFree] = int32_t(oldCode);
            firstIndex = first;
            nextFree++;
            oldCode = code; // as read, also when it lay beyond the table
        }
        // Minimum code sizes 0 and 1 start with the first table code at the limit: the
        // width grows there even though no entry was made. A full table stays at 12.
        if (nextFree >= codeLimit && decoder.codeWidth < kMaxCodeWidth) {
            decoder.codeWidth++;
            codeLimit <<= 1;
        }

        while (depth > 0)
            EmitIndex(&writer, decoder.stack[--depth]);
        code = ReferenceReadCode(&decoder);
    }
    FinishFrame(&writer);
    return GIF_STATUS_OK;
}

uint32_t ReferenceReadCode(ReferenceLzwDecoder* decoder) {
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

GifStatus ReferenceNextRow(RowCursor* cursor) {
    if (cursor->done)
        return GIF_STATUS_OK;
    if (!cursor->interlaced) {
        // Saturating: only absurd amounts of data could pass 2^31 rows, but they must
        // not overflow the row number.
        if (cursor->row < INT32_MAX)
            cursor->row++;
        if (cursor->row < cursor->height)
            cursor->rowStart += cursor->stride;
        else
            cursor->rowStart = cursor->buffer; // further rows go over row 0
        return GIF_STATUS_OK;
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
    return GIF_STATUS_OK;
}
