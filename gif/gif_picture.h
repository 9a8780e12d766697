// A GIF stream put together for composing, the one way every user of the core does it:
// the walk's record, the palette of the frames without a local colour table (the global
// one, or the fallback palette the picture owns), and the composition onto a canvas of
// the grown canvas size, under the rule for disposal-2 frames.
#ifndef GIF_GIF_PICTURE_H
#define GIF_GIF_PICTURE_H

#include "gif/gif_status.h"
#include "gif/gif_stream.h"

#include <cstdint>

struct GifPicture {
    GifStream stream;         // canvas is the size of the canvas to compose onto
    const uint8_t* palette;   // the global colour table, the fallback palette, or null
    int32_t paletteCount;     // its entries, or 0
    uint8_t* fallbackPalette; // the picture's own, when the stream needs it, else null
    bool fillsDisposedFrames; // disposal-2 frames are filled white (a global table)
};

// Walks the stream of size bytes at buffer into *picture (cleared first) and gives it
// the fallback palette when it has no global colour table and some frame has no local
// one. GIF_STATUS_OK with at least one frame; GIF_STATUS_FORMAT for a stream that is not
// a GIF, is malformed or holds no image; GIF_STATUS_MEMORY when a frame record cannot be
// had; GIF_STATUS_NO_FALLBACK_PALETTE when the fallback palette cannot be had. The
// buffer must stay in place and unchanged until the picture is released, which
// ReleaseGifPicture does whatever the result.
GifStatus PrepareGifPicture(const uint8_t* buffer, uint32_t size, GifPicture* picture);

// Composes a picture that PrepareGifPicture gave GIF_STATUS_OK for onto canvas, of
// picture->stream.canvas width and height (rows of CanvasStride bytes): the status of
// ComposeFrames.
GifStatus ComposeGifPicture(const GifPicture* picture, uint8_t* canvas);

// Returns the frame records and the fallback palette to working memory.
void ReleaseGifPicture(GifPicture* picture);

#endif
