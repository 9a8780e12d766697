// GetImageInfo: canvas size and resolution of a GIF in memory, from one walk over its
// block structure. No image data is decoded, and no fault guard is needed since the
// walk never reads outside the buffer.
#include "filter/filter_api.h"

#include "gif/gif_stream.h"

namespace {
const uint32_t kShortestHeader = 13;
}

extern "C" FilterStatus WINAPI GetImageInfo(const uint8_t* buffer, uint32_t size,
                                            int32_t* canvasSize, int32_t* resolution) {
    if (!buffer || size < kShortestHeader)
        return FLT_ERR_ARGS;
    if (!canvasSize && !resolution)
        return FLT_OK;
    if (canvasSize) {
        canvasSize[0] = 0;
        canvasSize[1] = 0;
    }
    if (resolution)
        *resolution = 0;

    const uint8_t* header = nullptr;
    GifFrame* frames = nullptr;
    if (!ParseGifStream(buffer, size, &header, nullptr, nullptr, &frames)) {
        FreeFrameList(frames);
        return FLT_ERR_FORMAT;
    }
    if (canvasSize) {
        CanvasSize canvas = {header[6] | (header[7] << 8), header[8] | (header[9] << 8)};
        GrowCanvasToFrames(&canvas, frames);
        canvasSize[0] = canvas.width;
        canvasSize[1] = canvas.height;
    }
    if (resolution)
        *resolution = FILTER_RESOLUTION_DPI;
    FreeFrameList(frames);
    return FLT_OK;
}
