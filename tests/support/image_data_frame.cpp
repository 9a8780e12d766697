// A frame record over a copy of given image data bytes.
#include "tests/support/image_data_frame.h"

#include <algorithm>
#include <cstring>

// Builds a frame by hand: a zeroed descriptor that receives only the size, a private copy of
// chain, and a GifFrame pointing at both.
void SetUpImageDataFrame(ImageDataFrame* t, const std::vector<uint8_t>& chain, uint32_t minCodeSize,
                         uint32_t width, uint32_t height, bool interlaced) {
    std::memset(t->descriptor, 0, sizeof(t->descriptor));
    // Low byte first: a width of 300 is stored as 0x2C, 0x01.
    t->descriptor[4] = uint8_t(width & 0xFF);
    t->descriptor[5] = uint8_t(width >> 8);
    t->descriptor[6] = uint8_t(height & 0xFF);
    t->descriptor[7] = uint8_t(height >> 8);
    // With an empty chain the pointer is null and the copy below moves nothing.
    t->data.reset(chain.empty() ? nullptr : new uint8_t[chain.size()]);
    std::copy(chain.begin(), chain.end(), t->data.get());
    std::memset(&t->frame, 0, sizeof(t->frame));
    t->frame.descriptor = t->descriptor;
    t->frame.lzwCodeSize = uint8_t(minCodeSize);
    t->frame.transparentIndex = -1;
    t->frame.interlaced = interlaced ? 1 : 0;
    t->frame.imageData = t->data.get();
}
