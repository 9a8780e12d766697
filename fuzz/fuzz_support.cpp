// The shared part of the fuzz targets: filter start-up, live-object checks, the budget.
#include "fuzz/fuzz_support.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "filter/dll_main.h"
#include "filter/filter_api.h"
#include "gif/gif_stream.h"
#include "platform/platform_guard.h"

// Shared footing of the fuzz targets: one start-up per process, a cost check on the input, then
// checks on what a call returned and left alive. A broken rule ends in FuzzFail, which aborts, so
// code after a check can rely on it having held. The start-up flag is the only state kept between
// calls.
void FuzzStartFilter() {
    static int started = 0;
    if (started)
        return;
    started = 1;
    if (!PlatformInstallFaultHandlers())
        FuzzFail("the fault guard's handlers cannot be installed");
    if (!DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr))
        FuzzFail("the filter heap cannot be created");
}

void FuzzExpectNoLeak(const LiveObjects& before, const char* call) {
    const std::string change = LiveObjectsChange(before, SnapshotLiveObjects());
    if (!change.empty())
        FuzzFail("%s left objects alive: %s", call, change.c_str());
}

void FuzzExpectStatus(FilterStatus status, const FilterStatus* allowed, size_t count,
                      const char* call) {
    for (size_t i = 0; i < count; i++) {
        if (status == allowed[i])
            return;
    }
    FuzzFail("%s returned status %u", call, unsigned(status));
}

void FuzzFail(const char* format, ...) {
    std::fprintf(stderr, "fuzz rule broken: ");
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fprintf(stderr, "\n");
    std::abort();
}

int FuzzWithinBudget(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX)
        return 0;
    int32_t canvas[2] = {0, 0};
    if (GetImageInfo(data, uint32_t(size), canvas, nullptr) != FLT_OK)
        return 1;
    // Widened before multiplying: a 65536 x 65536 canvas has 2^32 pixels, which would wrap to 0 in
    // 32 bits and pass.
    if (uint64_t(canvas[0]) * uint64_t(canvas[1]) > kFuzzMaxCanvasPixels)
        return 0;
    GifStream stream;
    ParseGifStream(data, uint32_t(size), GIF_RECORD_FRAMES, &stream);
    uint64_t framePixels = 0;
    // Overlapping frames can cost far more than their canvas: on 1024 x 1024, two full frames just
    // fit the budget and a third exceeds it.
    for (const GifFrame* frame = stream.frames; frame; frame = frame->next)
        framePixels += uint64_t(FrameWidth(frame)) * uint64_t(FrameHeight(frame));
    ReleaseGifStream(&stream);
    return framePixels <= kFuzzMaxFramePixels;
}

// Passing one row's result as the next row's sum chains the rows into one checksum; a count of 0
// returns sum unchanged.
uint32_t FuzzChecksum(const uint8_t* bytes, size_t count, uint32_t sum) {
    // FNV-1a: every byte changes the sum.
    for (size_t i = 0; i < count; i++)
        sum = (sum ^ bytes[i]) * 16777619u;
    return sum;
}
