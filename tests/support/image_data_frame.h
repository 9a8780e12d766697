// A frame record over given image data bytes, as the stream walk leaves one, for the
// tests that hand a single frame to the decoders.
#ifndef TESTS_SUPPORT_IMAGE_DATA_FRAME_H
#define TESTS_SUPPORT_IMAGE_DATA_FRAME_H

#include "gif/gif_stream.h"

#include <cstdint>
#include <memory>
#include <vector>

// The frame points into this record, which must stay where it is while the frame is
// used. The image data is held in an allocation of exactly its size, so that a read
// past the terminator lands outside it and AddressSanitizer reports it.
struct ImageDataFrame {
    uint8_t descriptor[9];
    std::unique_ptr<uint8_t[]> data;
    GifFrame frame;
};

// Sets *t up as a frame of width x height at the canvas origin, with no transparent
// index, over a copy of chain (a sub-block chain with its terminator). An empty chain
// gives a frame with no image data at all (a null pointer), which no decoder may read.
void SetUpImageDataFrame(ImageDataFrame* t, const std::vector<uint8_t>& chain, uint32_t minCodeSize,
                         uint32_t width, uint32_t height, bool interlaced);

#endif
