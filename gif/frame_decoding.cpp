// Choosing the decoder of a frame, and completing what it leaves short.
#include "gif/frame_decoding.h"

#include <cstring>

#include "gif/lzw_decoder.h"
#include "gif/lzw_fast_decoder.h"

namespace {

// Writes count copies of the unit of bytes bytes at unit to out.
void FillUnits(uint8_t* out, size_t count, const uint8_t* unit, size_t bytes) {
    for (size_t i = 0; i < count; i++, out += bytes)
        std::memcpy(out, unit, bytes);
}

// The fast decoder of the target's kind; with FAST_DECODED the units it wrote are in
// *produced.
FastDecoding DecodeFast(const GifFrame* frame, const FrameTarget* target, size_t* produced) {
    switch (target->kind) {
    case FRAME_TO_PIXELS:
        return DecodeFrameToPixels(frame, target->literals, target->out, target->units, produced);
    case FRAME_TO_WORDS:
        return DecodeFrameToWords(frame, target->literals, target->out, target->units, produced);
    case FRAME_TO_INDICES:
        break;
    }
    return DecodeFrameInDataOrder(frame, target->out, target->units, kDecodeRoom, produced);
}

} // namespace

size_t FrameTargetBytes(FrameTargetKind kind, size_t units) {
    switch (kind) {
    case FRAME_TO_PIXELS:
        return 3 * units;
    case FRAME_TO_WORDS:
        return 4 * (units + kDecodeRoom);
    case FRAME_TO_INDICES:
        break;
    }
    return units + kDecodeRoom;
}

size_t FrameIndexBytes(size_t units) {
    return units;
}

DecodedForm DecodeFrameInto(const GifFrame* frame, const FrameTarget* target) {
    size_t produced = 0;
    if (DecodeFast(frame, target, &produced) == FAST_DECODED) {
        // A begun row is completed with index 0, and so are the rows never reached.
        const size_t left = target->units - produced;
        switch (target->kind) {
        case FRAME_TO_PIXELS:
            FillUnits(target->out + 3 * produced, left, target->literals, 3);
            break;
        case FRAME_TO_WORDS:
            FillUnits(target->out + 4 * produced, left, target->literals, 4);
            break;
        case FRAME_TO_INDICES:
            std::memset(target->out + produced, 0, left);
            break;
        }
        return DECODED_IN_TARGET;
    }
    // The fast decoder declined before writing anything that counts (a minimum code size
    // below 2, a code past the next free one, or more indices than the frame holds): the
    // stepwise decoder, which takes any data, decodes the frame from its start.
    RowCursor cursor =
        StartRowCursor(target->indices, FrameWidth(frame), FrameHeight(frame), frame->interlaced);
    DecodeFrame(frame, &cursor);
    return DECODED_INDICES_IN_DISPLAY_ORDER;
}
