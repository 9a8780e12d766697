// Turns the LZW fuzz targets' input into a frame whose image data ends exactly where its
// allocation ends, so that a read past the terminator is caught.
#include "fuzz/frame_input.h"

#include <cstring>
#include <vector>

namespace {

// The chain of sub-blocks in bytes, ending in a terminator: a sub-block that runs off
// the end is shortened to what is left.
std::vector<uint8_t> ChainOf(const uint8_t* bytes, size_t count) {
    std::vector<uint8_t> chain;
    size_t at = 0;
    while (at < count) {
        size_t length = bytes[at];
        const size_t available = count - at - 1;
        if (length > available)
            length = available;
        if (length == 0)
            break;
        chain.push_back(uint8_t(length));
        chain.insert(chain.end(), bytes + at + 1, bytes + at + 1 + length);
        at += 1 + length;
    }
    chain.push_back(0);
    return chain;
}

} // namespace

int FuzzReadFrameInput(const uint8_t* data, size_t size, uint64_t maxPixels,
                       FuzzFrameInput* input) {
    if (size < kFrameInputFields)
        return 0;
    input->width = data[0] | (data[1] << 8);
    input->height = data[2] | (data[3] << 8);
    if (uint64_t(input->width) * uint64_t(input->height) > maxPixels)
        return 0;
    const uint8_t descriptor[9] = {0, 0, 0, 0, data[0], data[1], data[2], data[3], data[4]};
    std::memcpy(input->descriptor, descriptor, sizeof(descriptor));
    const std::vector<uint8_t> chain = ChainOf(data + kFrameInputFields, size - kFrameInputFields);
    uint8_t* imageData = new uint8_t[chain.size()];
    std::memcpy(imageData, chain.data(), chain.size());
    std::memset(&input->frame, 0, sizeof(input->frame));
    input->frame.descriptor = input->descriptor;
    input->frame.lzwCodeSize = data[5];
    input->frame.transparentIndex = -1;
    input->frame.interlaced = (data[4] & 0x40) ? 1 : 0;
    input->frame.imageData = imageData;
    return 1;
}

void FuzzReleaseFrameInput(FuzzFrameInput* input) {
    delete[] input->frame.imageData;
    input->frame.imageData = nullptr;
}
