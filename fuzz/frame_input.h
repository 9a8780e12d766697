// The single-frame input of the LZW fuzz targets: width and height (little-endian 16-bit),
// a flags byte (bit 6: interlaced), the LZW minimum code size (any value), then the image
// data as a sub-block chain, cut where it runs off the end so that it ends in a
// terminator as the stream walk guarantees.
#ifndef FUZZ_FRAME_INPUT_H
#define FUZZ_FRAME_INPUT_H

#include "gif/gif_stream.h"

#include <cstddef>
#include <cstdint>

// The bytes ahead of the image data.
const size_t kFrameInputFields = 6;

struct FuzzFrameInput {
    uint8_t descriptor[9]; // the frame's image descriptor; frame.descriptor points here
    GifFrame frame;        // imageData is an allocation of exactly the chain's size
    int32_t width;
    int32_t height;
};

// Builds the frame of data into *input, which must stay where it is while the frame is
// used. Returns 0, with nothing to release, for an input shorter than its fields or a
// frame of more than maxPixels pixels.
int FuzzReadFrameInput(const uint8_t* data, size_t size, uint64_t maxPixels, FuzzFrameInput* input);
void FuzzReleaseFrameInput(FuzzFrameInput* input);

#endif
