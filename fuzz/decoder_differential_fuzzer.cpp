// Fuzz target: the fast decoding core against the straightforward reference
// (tests/support/reference_compositor.cpp). An input that begins with "GIF8" is a whole stream: it
// is composed by ComposeFrames and by the reference compositor, and each of its frames is decoded
// and drawn by both (CompareStreamDecoding). Any other input is one frame in the form of the LZW
// frame target: width and height (little-endian 16-bit), a flags byte (bit 6: interlaced), the
// minimum code size (any value), then the image data as a sub-block chain, cut to end in a
// terminator where it runs off the end. Any difference in indices, cursor, canvas bytes or status
// stops the run.
#include "fuzz/frame_input.h"
#include "fuzz/fuzz_support.h"

#include "tests/support/decoder_comparison.h"

#include <cstring>

namespace {

// Large enough for frames of many sub-blocks and full tables; larger ones only cost time.
const uint64_t kMaxFramePixels = 1u << 18;
const uint64_t kMaxCanvasPixels = 1u << 18;

void CompareFrame(const uint8_t* data, size_t size) {
    FuzzFrameInput input;
    if (!FuzzReadFrameInput(data, size, kMaxFramePixels, &input))
        return;
    Difference difference;
    if (!CompareFrameDecoding(&input.frame, &difference))
        FuzzFail("%s", difference.what);
    FuzzReleaseFrameInput(&input);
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
