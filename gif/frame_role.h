// What composing one frame does to the canvas, stated once from the frame, the canvas and
// the palette: the compositor acts on it and the hidden-frame search reads it, so that
// the two cannot disagree.
#ifndef GIF_FRAME_ROLE_H
#define GIF_FRAME_ROLE_H

#include "gif/gif_status.h"
#include "gif/gif_stream.h"

#include <cstdint>

// What becomes of a frame.
enum FrameAction {
    FRAME_PASSED_OVER, // disposed of before the next frame without a mark: left out
    FRAME_FILLED,      // disposed of to the background before the next frame, with the
                       // fill rule: its rectangle, clipped to the canvas, filled white
    FRAME_CHECKED,     // no pixels: only checked against the canvas, nothing written
    FRAME_REFUSED,     // pixels, but no palette applies or it reaches past the canvas:
                       // nothing written
    FRAME_DRAWN,       // decoded and drawn through its palette
};

// A frame's role. rect is the pixels it writes (edges inclusive; for a fill clipped to
// the canvas, perhaps empty; for a drawn frame its rectangle, which lies inside the
// canvas). status is what drawing it reports: GIF_STATUS_OK, or GIF_STATUS_FORMAT for a
// refused frame (and a checked one that would be refused). palette and entries are the
// colour table a drawn frame is drawn with: its local one, else the shared one.
// writesEveryPixel is set when each pixel of rect ends as the frame leaves it, whatever
// lay beneath: a non-empty fill, or a drawn frame whose palette has an entry for every
// index its data can give (FrameIndexLimit), none of which is the transparent index.
struct FrameRole {
    FrameAction action;
    GifStatus status;
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    const uint8_t* palette;
    int32_t entries;
    int writesEveryPixel;
};

// The role of frame on a canvas of canvasWidth x canvasHeight, with palette and count
// (null and 0 when there is none) for frames without a local colour table, and fillFlag
// set when frames disposed of to the background are filled white. A frame that is not
// the last is passed over when it is disposed of to the previous picture, or to the
// background without fillFlag; the last frame is always checked, refused or drawn.
FrameRole RoleOfFrame(const GifFrame* frame, int32_t canvasWidth, int32_t canvasHeight,
                      const uint8_t* palette, int32_t count, int32_t fillFlag);

// The tests a frame passes before anything of it is drawn: resolves a null *palette to
// the frame's local colour table (its entries into *count) and checks that a palette
// with entries applies and that the frame fits the canvas. GIF_STATUS_OK or
// GIF_STATUS_FORMAT.
GifStatus CheckFrameOnCanvas(const GifFrame* frame, int32_t canvasWidth, int32_t canvasHeight,
                             const uint8_t** palette, int32_t* count);

// The largest index that a frame's image data can give, plus one: its literals lie
// below 2^minimum code size, an index is one byte, and a minimum code size above 11 gives
// index 0 only. Every decoder gives indices below it, whatever the data holds.
uint32_t FrameIndexLimit(const GifFrame* frame);

#endif
