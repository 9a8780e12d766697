// GIF stream parser: the block walk of the GIF89a document (header, logical screen
// descriptor, colour tables, extensions, image descriptors, sub-block chains).
#include "gif/gif_stream.h"

#include "gif/gif_memory.h"

#include <cstddef>

namespace {

const uint8_t kExtensionIntroducer = 0x21;
const uint8_t kImageSeparator = 0x2C;
const uint8_t kTrailer = 0x3B;
const uint8_t kGraphicControlLabel = 0xF9;
const uint32_t kHeaderSize = 13;

// A colour table of 2^(N+1) entries, N from the low three bits of a packed field.
int32_t ColourTableCount(uint8_t packed) {
    return int32_t(1) << ((packed & 7) + 1);
}

// Ends a walk that ran out of bytes inside part: where the walk stops and why, and the
// status of a malformed stream.
GifStatus CutShort(GifStream* stream, GifWalkPart part, uint64_t at) {
    stream->ending = GIF_WALK_CUT_SHORT;
    stream->brokenPart = part;
    stream->end = uint32_t(at);
    return GIF_STATUS_FORMAT;
}

// Steps over a sub-block chain starting at *pos. Positions are 64-bit so that stepping
// past the end of a buffer of almost 4 GiB cannot wrap. False when a size byte would
// lie at or beyond the end; *cut is then the offset of the size byte whose sub-block
// runs past the end, or the end itself when the chain stops right there.
bool SkipSubBlocks(const uint8_t* buffer, uint64_t size, uint64_t* pos, uint64_t* cut) {
    uint64_t p = *pos;
    uint64_t last = p;
    for (;;) {
        if (p >= size) {
            *cut = p == size ? size : last;
            return false;
        }
        uint8_t n = buffer[p];
        if (n == 0) {
            *pos = p + 1;
            return true;
        }
        last = p;
        p += uint64_t(n) + 1;
    }
}

// Applies the pending graphic control extension, remembered by its block-size byte.
// The walk has already checked that bytes up to the image's code size lie inside
// the buffer, and those come after the extension's fixed fields.
void ApplyGraphicControl(GifFrame* frame, const uint8_t* blockSize) {
    uint8_t packed = blockSize[1];
    if (packed & 1)
        frame->transparentIndex = blockSize[4];
    frame->disposalMethod = (packed >> 2) & 7;
}

// Walks one image from its descriptor (pos just past the image separator) to past its
// data's terminator, grows the canvas over it, and fills frame (when given) with what
// it finds, the pending graphic control applied. GIF_STATUS_FORMAT, with where the walk
// stops, when the image runs past the buffer.
GifStatus WalkImage(const uint8_t* buffer, uint32_t size, uint64_t* pos, GifStream* stream,
                    GifFrame* frame, const uint8_t* pendingControl) {
    // Image Descriptor: 9 bytes; its packed fields are the last of them.
    const uint8_t* descriptor = buffer + *pos;
    if (*pos + 8 >= size)
        return CutShort(stream, GIF_WALK_IN_IMAGE_DESCRIPTOR, *pos - 1);
    uint8_t imagePacked = descriptor[8];
    *pos += 9;
    GrowCanvasToFrame(&stream->canvas, descriptor);
    if (frame) {
        frame->descriptor = descriptor;
        frame->interlaced = (imagePacked & 0x40) ? 1 : 0;
    }
    if (imagePacked & 0x80) {
        int32_t count = ColourTableCount(imagePacked);
        if (frame) {
            frame->localPalette = buffer + *pos;
            frame->localPaletteCount = count;
        }
        if (*pos + 3 * uint64_t(count) > size)
            return CutShort(stream, GIF_WALK_IN_LOCAL_TABLE, *pos);
        *pos += 3 * uint64_t(count);
    }

    // Table Based Image Data: the code size byte, then a sub-block chain.
    if (*pos >= size)
        return CutShort(stream, GIF_WALK_IN_IMAGE_DATA, *pos);
    if (frame) {
        if (pendingControl)
            ApplyGraphicControl(frame, pendingControl);
        frame->lzwCodeSize = buffer[*pos];
        frame->imageData = buffer + *pos + 1;
    }
    *pos += 1;
    uint64_t cut = 0;
    if (!SkipSubBlocks(buffer, size, pos, &cut))
        return CutShort(stream, GIF_WALK_IN_IMAGE_DATA, cut);
    return GIF_STATUS_OK;
}

} // namespace

bool IsGifSignature(const uint8_t* bytes) {
    return bytes[0] == 0x47 && bytes[1] == 0x49 && bytes[2] == 0x46 && bytes[3] == 0x38 &&
           (bytes[4] == 0x37 || bytes[4] == 0x39) && bytes[5] == 0x61;
}

GifStatus ParseGifStream(const uint8_t* buffer, uint32_t size, GifFrameRecords records,
                         GifStream* stream) {
    *stream = GifStream{};
    stream->ending = GIF_WALK_NOT_A_GIF;
    if (!buffer || size < 6 || !IsGifSignature(buffer))
        return GIF_STATUS_FORMAT;
    if (size < kHeaderSize)
        return CutShort(stream, GIF_WALK_IN_SCREEN, 6);

    // Logical Screen Descriptor: the global colour table follows when bit 7 is set.
    stream->screen.width = buffer[6] | (buffer[7] << 8);
    stream->screen.height = buffer[8] | (buffer[9] << 8);
    stream->canvas = stream->screen;
    uint64_t pos = kHeaderSize;
    uint8_t screenPacked = buffer[10];
    if (screenPacked & 0x80) {
        stream->globalPalette = buffer + kHeaderSize;
        stream->globalCount = ColourTableCount(screenPacked);
        pos += 3 * uint64_t(stream->globalCount);
        if (pos > size)
            return CutShort(stream, GIF_WALK_IN_GLOBAL_TABLE, kHeaderSize);
    }

    const uint8_t* pendingControl = nullptr;
    GifFrame* tail = nullptr;
    for (;;) {
        if (pos >= size)
            return CutShort(stream, GIF_WALK_BEFORE_TRAILER, pos);
        const uint64_t blockStart = pos;
        uint8_t introducer = buffer[pos++];
        if (introducer == 0x00)
            continue; // stray zero bytes between blocks are skipped
        if (introducer == kTrailer) {
            stream->ending = GIF_WALK_TRAILER;
            stream->end = uint32_t(blockStart);
            return GIF_STATUS_OK;
        }

        if (introducer == kExtensionIntroducer) {
            if (pos >= size)
                return CutShort(stream, GIF_WALK_IN_EXTENSION, blockStart);
            uint8_t label = buffer[pos++];
            // The control block is read at fixed offsets from its block-size byte;
            // the block size itself is not trusted, it only starts the chain.
            if (label == kGraphicControlLabel)
                pendingControl = buffer + pos;
            uint64_t cut = 0;
            if (!SkipSubBlocks(buffer, size, &pos, &cut))
                return CutShort(stream, GIF_WALK_IN_EXTENSION, cut);
            continue;
        }

        if (introducer != kImageSeparator) {
            // Not a block: the frames found so far stand.
            stream->ending = GIF_WALK_NO_BLOCK;
            stream->end = uint32_t(blockStart);
            return GIF_STATUS_OK;
        }

        GifFrame* frame = nullptr;
        if (records == GIF_RECORD_FRAMES) {
            frame = AppendFrame(tail);
            if (!frame) {
                stream->ending = GIF_WALK_NO_MEMORY;
                stream->end = uint32_t(blockStart);
                return GIF_STATUS_MEMORY;
            }
            if (!tail)
                stream->frames = frame;
            tail = frame;
        }
        const GifStatus walked = WalkImage(buffer, size, &pos, stream, frame, pendingControl);
        if (walked != GIF_STATUS_OK)
            return walked;
        stream->frameCount++;
        pendingControl = nullptr;
    }
}

void ReleaseGifStream(GifStream* stream) {
    FreeFrameList(stream->frames);
    stream->frames = nullptr;
}

GifFrame* AppendFrame(GifFrame* head) {
    GifFrame* frame = static_cast<GifFrame*>(GifMemAlloc(sizeof(GifFrame), 1));
    if (!frame)
        return nullptr;
    frame->transparentIndex = -1;
    frame->disposalMethod = 0;
    if (head) {
        GifFrame* last = head;
        while (last->next)
            last = last->next;
        last->next = frame;
    }
    return frame;
}

void FreeFrameList(GifFrame* head) {
    while (head) {
        GifFrame* next = head->next;
        GifMemFree(head);
        head = next;
    }
}

void GrowCanvasToFrame(CanvasSize* size, const uint8_t* descriptor) {
    const int32_t right =
        (descriptor[0] | (descriptor[1] << 8)) + (descriptor[4] | (descriptor[5] << 8));
    const int32_t bottom =
        (descriptor[2] | (descriptor[3] << 8)) + (descriptor[6] | (descriptor[7] << 8));
    if (right > size->width)
        size->width = right;
    if (bottom > size->height)
        size->height = bottom;
}

void GrowCanvasToFrames(CanvasSize* size, const GifFrame* head) {
    for (const GifFrame* frame = head; frame; frame = frame->next)
        GrowCanvasToFrame(size, frame->descriptor);
}

int NeedsDefaultPalette(const GifFrame* head) {
    for (const GifFrame* frame = head; frame; frame = frame->next) {
        if (frame->localPaletteCount == 0)
            return 1;
    }
    return 0;
}
