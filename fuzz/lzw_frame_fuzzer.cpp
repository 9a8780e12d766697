// Fuzz target: DecodeFrame alone. The first six input bytes give the frame (width and
// height, little-endian 16-bit; bit 6 of the fifth byte: interlaced; the sixth: the LZW
// minimum code size, any value), the rest is the image data as a sub-block chain, cut
// where it runs off the end so that it ends in a terminator as the stream walk
// guarantees, and copied into an allocation that ends right there. The frame is decoded
// twice over index buffers filled with different bytes: the results must be equal, so
// every index is written and nothing depends on what the buffer held.
#include "fuzz/fuzz_support.h"

#include "gif/lzw_decoder.h"

#include <cstring>
#include <vector>

namespace {

const size_t kFrameFields = 6;
const uint64_t kMaxFramePixels = 1u << 20;

// The chain of sub-blocks in bytes, ending in a terminator: a sub-block that runs off
// the end is shortened to what is left.
std::vector<uint8_t> ChainOf(const uint8_t* bytes, size_t count) {
    std::vector<uint8_t> chain;
    size_t at = 0;
    while (at < count) {
        size_t length = bytes[at];
        if (length == 0)
            break;
        size_t available = count - at - 1;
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

// The cursor as the compositor sets it up over a frame's index buffer.
RowCursor CursorOver(uint8_t* indices, int32_t width, int32_t height, uint32_t interlaced) {
    RowCursor cursor = {};
    cursor.buffer = indices;
    cursor.rowStart = indices;
    cursor.rowStep = 8;
    cursor.stride = width;
    cursor.height = height;
    cursor.interlaced = interlaced;
    return cursor;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kFrameFields)
        return 0;
    const int32_t width = data[0] | (data[1] << 8);
    const int32_t height = data[2] | (data[3] << 8);
    const uint32_t interlaced = (data[4] & 0x40) ? 1 : 0;
    if (uint64_t(width) * uint64_t(height) > kMaxFramePixels)
        return 0;

    uint8_t descriptor[9] = {0, 0, 0, 0, data[0], data[1], data[2], data[3], data[4]};
    std::vector<uint8_t> chain = ChainOf(data + kFrameFields, size - kFrameFields);
    // An exact copy, so that a read past the terminator leaves the allocation.
    uint8_t* imageData = new uint8_t[chain.size()];
    std::memcpy(imageData, chain.data(), chain.size());
    GifFrame frame = {};
    frame.descriptor = descriptor;
    frame.lzwCodeSize = data[5];
    frame.transparentIndex = -1;
    frame.interlaced = interlaced;
    frame.imageData = imageData;

    const size_t pixels = size_t(width) * size_t(height);
    uint8_t* first = new uint8_t[pixels ? pixels : 1];
    uint8_t* second = new uint8_t[pixels ? pixels : 1];
    std::memset(first, 0xA5, pixels);
    std::memset(second, 0x5A, pixels);
    RowCursor a = CursorOver(first, width, height, interlaced);
    RowCursor b = CursorOver(second, width, height, interlaced);
    FilterStatus statusA = DecodeFrame(&frame, &a);
    FilterStatus statusB = DecodeFrame(&frame, &b);
    if (statusA != FLT_OK || statusB != FLT_OK)
        FuzzFail("DecodeFrame returned %u", unsigned(statusA));
    // An empty frame has nothing to write; every other one writes each index.
    if (pixels && std::memcmp(first, second, pixels) != 0)
        FuzzFail("DecodeFrame left indices of a %d x %d frame unwritten", width, height);
    if (a.row != b.row || a.pass != b.pass || a.done != b.done ||
        a.rowStart - a.buffer != b.rowStart - b.buffer)
        FuzzFail("DecodeFrame left the cursors in different places");
    if (a.rowStart < a.buffer || (pixels && size_t(a.rowStart - a.buffer) >= pixels))
        FuzzFail("DecodeFrame left the cursor outside the index buffer");
    delete[] first;
    delete[] second;
    delete[] imageData;
    return 0;
}
