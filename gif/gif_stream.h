// GIF stream parser: checks the signature, reads the logical screen and the global
// colour table, and walks the block structure into a list of frames that point into
// the caller's buffer. Nothing is decoded or copied here.
#ifndef GIF_GIF_STREAM_H
#define GIF_GIF_STREAM_H

#include "gif/gif_status.h"

#include <cstdint>

// Disposal methods the compositor acts on: the frame's rectangle is filled with the
// background (white here) before the next frame, or the frame is undone.
const int32_t kDisposeToBackground = 2;
const int32_t kDisposeToPrevious = 3;

// One image of the stream. Every address points into the buffer that was walked, so
// that buffer must stay in place and unchanged until the list is released. Records
// are zero-initialised; localPalette is null exactly when localPaletteCount is 0.
struct GifFrame {
    const uint8_t* descriptor;   // the 9 bytes after the image separator
    const uint8_t* localPalette; // local colour table, or null
    int32_t localPaletteCount;   // 2..256 entries, or 0
    uint8_t lzwCodeSize;         // LZW minimum code size as read, not range-checked
    int16_t transparentIndex;    // 0..255, or -1 when none is given
    int32_t disposalMethod;      // 0..7 from the graphic control extension, else 0
    uint32_t interlaced;         // 1 when the descriptor says so
    const uint8_t* imageData;    // size byte of the first image data sub-block
    GifFrame* next;              // following frame in file order, null at the tail
};

// Canvas size in pixels, width first.
struct CanvasSize {
    int32_t width;
    int32_t height;
};

// How a walk ended.
enum GifWalkEnd {
    GIF_WALK_NOT_A_GIF, // no buffer, fewer than 6 bytes, or no GIF signature
    GIF_WALK_TRAILER,   // at the trailer, at end
    GIF_WALK_NO_BLOCK,  // at end, a byte that starts no block: the frames before it stand
    GIF_WALK_CUT_SHORT, // the structure runs past the buffer (brokenPart, end)
    GIF_WALK_NO_MEMORY  // a frame record could not be had for the image at end
};

// Where a walk that was cut short ran out of bytes, and what end then is.
enum GifWalkPart {
    GIF_WALK_IN_SCREEN,           // the logical screen descriptor; end: 6
    GIF_WALK_IN_GLOBAL_TABLE,     // the global colour table; end: its start
    GIF_WALK_BEFORE_TRAILER,      // no byte where a block or the trailer must be; end: there
    GIF_WALK_IN_EXTENSION,        // end: its introducer (no label after it), the size byte
                                  // of a sub-block that runs past the end, or the end
    GIF_WALK_IN_IMAGE_DESCRIPTOR, // end: the image separator
    GIF_WALK_IN_LOCAL_TABLE,      // end: the table's start
    GIF_WALK_IN_IMAGE_DATA        // end: where the code size byte must be, the size byte of
                                  // a sub-block that runs past the end, or the end
};

// What the walk of a stream found. Every address points into the walked buffer, which
// must stay in place and unchanged while the record is used.
struct GifStream {
    CanvasSize screen;            // the logical screen of the header
    CanvasSize canvas;            // the screen grown until every frame walked fits
    const uint8_t* globalPalette; // the global colour table, or null
    int32_t globalCount;          // its entries (2..256), or 0
    GifFrame* frames;             // the frames in file order; null when none or not recorded
    uint32_t frameCount;          // images walked whole; a record of an image the walk
                                  // broke off in may follow them in the list
    GifWalkEnd ending;            // how the walk ended
    GifWalkPart brokenPart;       // with GIF_WALK_CUT_SHORT, where
    uint32_t end;                 // the offset the ending names
};

// Whether a walk records its frames or only grows the canvas over them.
enum GifFrameRecords { GIF_SKIP_FRAME_RECORDS, GIF_RECORD_FRAMES };

// Reads left, top, width and height (offsets 0, 2, 4, 6) of a frame's descriptor.
inline int32_t FrameLeft(const GifFrame* frame) {
    return frame->descriptor[0] | (frame->descriptor[1] << 8);
}
inline int32_t FrameTop(const GifFrame* frame) {
    return frame->descriptor[2] | (frame->descriptor[3] << 8);
}
inline int32_t FrameWidth(const GifFrame* frame) {
    return frame->descriptor[4] | (frame->descriptor[5] << 8);
}
inline int32_t FrameHeight(const GifFrame* frame) {
    return frame->descriptor[6] | (frame->descriptor[7] << 8);
}

// True when the six bytes at bytes read GIF87a or GIF89a. Six bytes must be there.
bool IsGifSignature(const uint8_t* bytes);

// Walks the stream of size bytes at buffer into *stream, which is cleared first. The
// walk ends at the trailer, or at a byte that starts no block (the frames found so far
// stand). GIF_STATUS_FORMAT for a buffer that is null, shorter than 13 bytes, has no
// GIF signature, or whose structure runs past its end; GIF_STATUS_MEMORY when a frame
// record cannot be had, at once: a frame left out would change the picture. No byte at
// or past the end is ever read. Release the record with ReleaseGifStream whatever the
// result.
GifStatus ParseGifStream(const uint8_t* buffer, uint32_t size, GifFrameRecords records,
                         GifStream* stream);

// Returns the frame records of stream to working memory and clears its list.
void ReleaseGifStream(GifStream* stream);

// Walks from head (or null) to the tail, allocates a zeroed record with
// transparentIndex -1 and links it after the tail. Returns the new record, or null when
// memory cannot be had (nothing is linked then). The caller makes the record the head
// of an empty list.
GifFrame* AppendFrame(GifFrame* head);

// Returns every record of the list to working memory. A null head does nothing.
void FreeFrameList(GifFrame* head);

// Widens size to the frame's left + width and top + height where those are larger
// (sums of two 16-bit values, which cannot overflow).
void GrowCanvasToFrame(CanvasSize* size, const uint8_t* descriptor);

// GrowCanvasToFrame for each frame of the list. An empty list leaves size unchanged.
void GrowCanvasToFrames(CanvasSize* size, const GifFrame* head);

// 1 when at least one frame has no local colour table, else 0 (also for an empty list).
int NeedsDefaultPalette(const GifFrame* head);

#endif
