// Canvas compositor: draws the frames of a parsed stream onto one 24-bit canvas (blue,
// green, red; row 0 at the top; rows padded to a multiple of 4 bytes), as the last
// frame of an animation leaves the screen, on a white background.
#ifndef GIF_COMPOSITOR_H
#define GIF_COMPOSITOR_H

#include "gif/gif_status.h"
#include "gif/gif_stream.h"

#include <cstddef>
#include <cstdint>

// A rectangle of canvas pixels, edges inclusive.
struct CanvasRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// A fill colour.
struct FillColour {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// Bytes per canvas row: ((width * 24 + 31) / 32) * 4, in pointer-sized arithmetic; 0
// for a width of 0 or less.
size_t CanvasStride(int32_t width);

// Fills the canvas white, then visits the frames in file order: a frame that is not
// the last and has disposal method 3 is passed over, one with disposal method 2 only
// fills its rectangle white when fillFlag is set, every other frame (and always the
// last) is decoded and drawn; a frame without pixels is only checked against the
// canvas. Frames before the last whose rectangle later frames cover wholly (see
// FindHiddenFrames) are passed over too: the picture is the same. palette and count serve frames
// without a local colour table (null and 0 when there is none). GIF_STATUS_INTERNAL for a null
// frames or canvas (canvas untouched); GIF_STATUS_MEMORY when the working strip (at most
// kFrameStripBytes and a page to align it, whatever the frames' sizes) cannot be had for
// the first frame with pixels, which then ends the picture; otherwise the status of
// drawing the last frame.
// ComposeGifPicture (gif_picture.h) is how a stream is composed; this is its frame walk.
GifStatus ComposeFrames(const GifFrame* frames, int32_t canvasWidth, int32_t canvasHeight,
                        uint8_t* canvas, const uint8_t* palette, int32_t count, int32_t fillFlag);

// Maps the frame's indices through palette (or, when palette is null, the frame's local
// colour table) onto the canvas, skipping indices not below count and the transparent
// index. GIF_STATUS_INTERNAL for a null canvas or frame; GIF_STATUS_FORMAT when no palette
// applies or the frame reaches past the canvas, before anything is written.
GifStatus PutFrameOnCanvas(uint8_t* canvas, const uint8_t* indices, int32_t canvasWidth,
                           int32_t canvasHeight, const GifFrame* frame, const uint8_t* palette,
                           int32_t count);

// Fills rect, clipped to the canvas (negative left and top too), with colour. Does
// nothing for a null or empty canvas or a rectangle that is empty or starts right of
// or below the canvas.
void FillCanvasRect(uint8_t* canvas, int32_t canvasWidth, int32_t canvasHeight, CanvasRect rect,
                    FillColour colour);

// A new 256-entry fallback palette (768 bytes: 20 greys, the 6 x 6 x 6 cube, black) from
// working memory, or null. The caller gives it back with GifMemFree.
uint8_t* BuildDefaultPalette();

#endif
