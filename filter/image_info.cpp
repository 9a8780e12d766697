// GetImageInfo: canvas size and resolution of a GIF in memory, from one walk over its
// block structure that grows the canvas as it goes. No image data is decoded and no
// frame is recorded, so the answer needs no memory; no fault guard is needed since the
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

    GifStream stream;
    if (ParseGifStream(buffer, size, GIF_SKIP_FRAME_RECORDS, &stream) != GIF_STATUS_OK)
        return FLT_ERR_FORMAT;
    if (canvasSize) {
        canvasSize[0] = stream.canvas.width;
        canvasSize[1] = stream.canvas.height;
    }
    if (resolution)
        *resolution = FILTER_RESOLUTION_DPI;
    return FLT_OK;
}
