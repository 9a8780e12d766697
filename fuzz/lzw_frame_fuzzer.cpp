// Fuzz target: DecodeFrame alone, on one frame in the form fuzz/frame_input.h gives
// (size, flags, any minimum code size, then the image data in an allocation that ends
// at its terminator). The frame is decoded twice over index buffers filled with
// different bytes: the results must be equal, so every index is written and nothing
// depends on what the buffer held.
#include "fuzz/frame_input.h"
#include "fuzz/fuzz_support.h"

#include "gif/lzw_decoder.h"

#include <cstring>

namespace {

const uint64_t kMaxFramePixels = 1u << 20;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFrameInput input;
    if (!FuzzReadFrameInput(data, size, kMaxFramePixels, &input))
        return 0;
    const GifFrame& frame = input.frame;
    const int32_t width = input.width;
    const int32_t height = input.height;

    const size_t pixels = size_t(width) * size_t(height);
    uint8_t* first = new uint8_t[pixels ? pixels : 1];
    uint8_t* second = new uint8_t[pixels ? pixels : 1];
    std::memset(first, 0xA5, pixels);
    std::memset(second, 0x5A, pixels);
    RowCursor a = StartRowCursor(first, width, height, frame.interlaced);
    RowCursor b = StartRowCursor(second, width, height, frame.interlaced);
    DecodeFrame(&frame, &a);
    DecodeFrame(&frame, &b);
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
    FuzzReleaseFrameInput(&input);
    return 0;
}
