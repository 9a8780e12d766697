// The straightforward canvas compositor that gif/compositor is tested against: white
// fill, then each drawn frame decoded by the stepwise decoder and drawn pixel by pixel.
// The product has no such form of its own. Built into the tests and the differential
// fuzz target only.
#ifndef TESTS_SUPPORT_REFERENCE_COMPOSITOR_H
#define TESTS_SUPPORT_REFERENCE_COMPOSITOR_H

#include "gif/compositor.h"
#include "gif/gif_status.h"
#include "gif/gif_stream.h"

#include <cstdint>

// What ComposeFrames must give: the same statuses, the same canvas bytes.
GifStatus ReferenceComposeFrames(const GifFrame* frames, int32_t canvasWidth, int32_t canvasHeight,
                                 uint8_t* canvas, const uint8_t* palette, int32_t count,
                                 int32_t fillFlag);

// What PutFrameOnCanvas must give.
GifStatus ReferencePutFrameOnCanvas(uint8_t* canvas, const uint8_t* indices, int32_t canvasWidth,
                                    int32_t canvasHeight, const GifFrame* frame,
                                    const uint8_t* palette, int32_t count);

// What FillCanvasRect must give.
void ReferenceFillCanvasRect(uint8_t* canvas, int32_t canvasWidth, int32_t canvasHeight,
                             CanvasRect rect, FillColour colour);

#endif
