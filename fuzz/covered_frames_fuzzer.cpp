// Fuzz target: frames that later frames hide. The input is a run of choices from which
// CoveredStreamFromChoices builds a stream whose frames often hide earlier ones (opaque
// frames over the screen or its halves and quarters, among transparent, out-of-palette,
// interlaced and disposal-2 and -3 ones, with damaged data). FindHiddenFrames must name
// exactly the frames that the pixel-by-pixel search names, and ComposeFrames, which skips
// them, must leave the canvas and status of the reference compositor, which draws every
// frame in order. Any difference stops the run.
#include "fuzz/fuzz_support.h"

#include "tests/support/covered_streams.h"
#include "tests/support/decoder_comparison.h"

#include <vector>

namespace {

// The generated canvases are at most 44 x 44 pixels.
const uint64_t kMaxCanvasPixels = 1u << 16;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStartFilter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartFilter();
    const std::vector<uint8_t> stream = CoveredStreamFromChoices(data, size);
    Difference difference;
    if (!CompareHiddenFrames(stream.data(), stream.size(), kMaxCanvasPixels, &difference, nullptr))
        FuzzFail("%s", difference.what);
    if (!CompareStreamDecoding(stream.data(), stream.size(), kMaxCanvasPixels, &difference,
                               nullptr))
        FuzzFail("%s", difference.what);
    return 0;
}
