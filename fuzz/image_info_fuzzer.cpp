// Fuzz target: GetImageInfo on any bytes. The walk must stay inside the buffer (the
// input is an exact allocation), report a status of its contract, agree with itself
// whichever outputs are asked for, and give back every frame record.
#include "fuzz/fuzz_support.h"

#include "filter/filter_api.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStartFilter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartFilter();
    if (size > UINT32_MAX)
        return 0;
    const uint32_t n = uint32_t(size);
    static const FilterStatus kAllowed[] = {FLT_OK, FLT_ERR_ARGS, FLT_ERR_FORMAT};
    const LiveObjects before = SnapshotLiveObjects();

    int32_t canvas[2] = {-1, -1};
    int32_t resolution = -1;
    FilterStatus both = GetImageInfo(data, n, canvas, &resolution);
    FuzzExpectStatus(both, kAllowed, 3, "GetImageInfo");
    if (both == FLT_ERR_ARGS && (size >= 13 || canvas[0] != -1 || resolution != -1))
        FuzzFail("GetImageInfo refused %u bytes or touched its outputs", n);
    if (both == FLT_OK && (resolution != 96 || canvas[0] < 0 || canvas[1] < 0))
        FuzzFail("GetImageInfo gave canvas %d x %d at %d dpi", canvas[0], canvas[1], resolution);
    if (both == FLT_ERR_FORMAT && (canvas[0] != 0 || canvas[1] != 0 || resolution != 0))
        FuzzFail("GetImageInfo failed but left outputs set");

    int32_t sizeOnly[2] = {-1, -1};
    int32_t resolutionOnly = -1;
    FilterStatus first = GetImageInfo(data, n, sizeOnly, nullptr);
    FilterStatus second = GetImageInfo(data, n, nullptr, &resolutionOnly);
    if (first != both || second != both ||
        (both != FLT_ERR_ARGS &&
         (sizeOnly[0] != canvas[0] || sizeOnly[1] != canvas[1] || resolutionOnly != resolution)))
        FuzzFail("GetImageInfo answers differently with fewer outputs");
    if (n >= 13 && GetImageInfo(data, n, nullptr, nullptr) != FLT_OK)
        FuzzFail("GetImageInfo without outputs must not look at the buffer");
    FuzzExpectNoLeak(before, "GetImageInfo");
    return 0;
}
