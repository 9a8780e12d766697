// Frames that nobody sees: a frame whose every pixel is written over by later frames
// that leave no pixel of theirs unchanged changes nothing in the picture the last frame
// leaves, so the compositor neither decodes nor draws it.
#ifndef GIF_HIDDEN_FRAMES_H
#define GIF_HIDDEN_FRAMES_H

#include "gif/gif_stream.h"

#include <cstdint>

// Finds the frames before the last that ComposeFrames (same arguments) would decode and
// draw, or fill white as disposal 2 asks, and whose rectangle, clipped to the canvas,
// later frames cover wholly: drawn frames that write every pixel of their rectangle, and
// the white fills of later disposal-2 frames when fillFlag is set, as RoleOfFrame
// (frame_role.h) states each frame's part. Returns null when there is none, or when the working
// memory the search needs cannot be had (nothing is then skipped); otherwise a block of one byte
// per frame in file order, 1 for a hidden frame, which the caller gives back with GifMemFree.
// Allocates nothing unless some frame lies inside the bounding box of the covering
// frames after the first.
uint8_t* FindHiddenFrames(const GifFrame* frames, int32_t canvasWidth, int32_t canvasHeight,
                          const uint8_t* palette, int32_t count, int32_t fillFlag);

#endif
