// Fuzz target: the fast decoding core against the straightforward reference
// (tests/reference/). An input that begins with "GIF8" is a whole stream: it is
// composed by ComposeFrames and by the reference compositor, and each of its frames is
// decoded and drawn by both (CompareStreamDecoding). Any other input is one frame in
// the form of the LZW frame target: width and height (little-endian 16-bit), a flags
// byte (bit 6: interlaced), the minimum code size (any value), then the image data as
// a sub-block chain, cut to end in a terminator where it runs off the end. Any
// difference in indices, cursor, canvas bytes or status stops the run.
#include "fuzz/fuzz_support.h"

#include "tests/reference/decoder_comparison.h"

#include <cstring>
#include <vector>

namespace {

const size_t kFrameFields = 6;
// Large enough for frames of many sub-blocks and full tables; larger ones only cost time.
const uint64_t kMaxFramePixels = 1u << 18;
const uint64_t kMaxCanvasPixels = 1u << 18;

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

void CompareFrame(const uint8_t* data, size_t size) {
    if (size < kFrameFields)
        return;
    const uint64_t width = uint64_t(data[0] | (data[1] << 8));
    const uint64_t height = uint64_t(data[2] | (data[3] << 8));
    if (width * height > kMaxFramePixels)
        return;
    uint8_t descriptor[9] = {0, 0, 0, 0, data[0], data[1], data[2], data[3], data[4]};
    const std::vector<uint8_t> chain = ChainOf(data + kFrameFields, size - kFrameFields);
    // An exact copy, so that a read past the terminator leaves the allocation.
    uint8_t* imageData = new uint8_t[chain.size()];
    std::memcpy(imageData, chain.data(), chain.size());
    GifFrame frame = {};
    frame.descriptor = descriptor;
    frame.lzwCodeSize = data[5];
    frame.transparentIndex = -1;
    frame.interlaced = (data[4] & 0x40) ? 1 : 0;
    frame.imageData = imageData;
    Difference difference;
    if (!CompareFrameDecoding(&frame, &difference))
        FuzzFail("%s", difference.what);
    delete[] imageData;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStartFilter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartFilter();
    if (size >= 4 && std::memcmp(data, "GIF8", 4) == 0) {
        // A copy of exactly the stream's size, so that a read past its end is caught.
        uint8_t* stream = new uint8_t[size];
        std::memcpy(stream, data, size);
        Difference difference;
        if (!CompareStreamDecoding(stream, size, kMaxCanvasPixels, &difference, nullptr))
            FuzzFail("%s", difference.what);
        delete[] stream;
        return 0;
    }
    CompareFrame(data, size);
    return 0;
}
