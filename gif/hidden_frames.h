// Frames that nobody sees: a frame whose every pixel is written over by later frames
// that leave no pixel of theirs unchanged changes nothing in the picture the last frame
// leaves, so the compositor neither decodes nor draws it.
#ifndef GIF_HIDDEN_FRAMES_H
#define GIF_HIDDEN_FRAMES_H

#include "gif/gif_stream.h"

#include <cstdint>

// The largest index that a frame's image data can give, plus one: its literals lie
// below 2^minimum code size, an index is one byte, and a minimum code size above 11 gives
// index 0 only. Every decoder gives indices below it, whatever the data holds.
uint32_t FrameIndexLimit(const GifFrame* frame);

// 1 when the frame, drawn, writes every pixel of its rectangle: its palette (the local
// one, else palette with count entries) applies and has an entry for every index the
// data can give, none of which is the transparent index; it has pixels and fits the
// canvas.
int FrameWritesEveryPixel(const GifFrame* frame, int32_t canvasWidth, int32_t canvasHeight,
                          const uint8_t* palette, int32_t count);

// Finds the frames before the last that ComposeFrames (same arguments) would decode and
// draw, or fill white as disposal 2 asks, and whose rectangle, clipped to the canvas,
// later frames cover wholly: drawn frames that write every pixel of their rectangle
// (FrameWritesEveryPixel), and the white fills of later disposal-2 frames when fillFlag
// is set. Returns null when there is none, or when the working memory the search needs
// cannot be had (nothing is then skipped); otherwise a block of one byte per frame in
// file order, 1 for a hidden frame, which the caller gives back with GifMemFree.
// Allocates nothing unless some frame lies inside the bounding box of the covering
// frames after the first.
uint8_t* FindHiddenFrames(const GifFrame* frames, int32_t canvasWidth, int32_t canvasHeight,
                          const uint8_t* palette, int32_t count, int32_t fillFlag);

#endif
