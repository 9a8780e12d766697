// Our decoding core from GIF bytes to a composed canvas, minus the bitmap.
#include "tests/oracle/gifimport_pipeline.h"

#include <cstdlib>
#include <cstring>

#include "gif/compositor.h"
#include "gif/gif_memory.h"
#include "gif/gif_stream.h"

GifStatus ComposeWithGifimport(const uint8_t* buffer, uint32_t size, int paddingFill,
                               ComposedPicture* picture) {
    std::memset(picture, 0, sizeof *picture);
    const uint8_t* header = nullptr;
    const uint8_t* palette = nullptr;
    int32_t count = 0;
    GifFrame* frames = nullptr;
    uint8_t* fallback = nullptr;
    GifStatus status = GIF_STATUS_FORMAT;

    if (ParseGifStream(buffer, size, &header, &palette, &count, &frames) && frames) {
        // Disposal to background only whitens when the stream has a global table.
        const int32_t fillFlag = palette ? 1 : 0;
        status = GIF_STATUS_OK;
        if (count == 0 && NeedsDefaultPalette(frames)) {
            fallback = BuildDefaultPalette();
            palette = fallback;
            count = 256;
            if (!fallback)
                status = GIF_STATUS_MEMORY;
        }
        if (status == GIF_STATUS_OK) {
            CanvasSize canvas = {header[6] | (header[7] << 8), header[8] | (header[9] << 8)};
            GrowCanvasToFrames(&canvas, frames);
            picture->width = canvas.width;
            picture->height = canvas.height;
            picture->stride = CanvasStride(canvas.width);
            size_t bytes = picture->stride * size_t(canvas.height);
            picture->canvas = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
            if (!picture->canvas)
                status = GIF_STATUS_MEMORY;
            else if (paddingFill >= 0)
                std::memset(picture->canvas, paddingFill, bytes);
        }
        if (status == GIF_STATUS_OK)
            status = ComposeFrames(frames, picture->width, picture->height, picture->canvas,
                                   palette, count, fillFlag, header);
    }
    FreeFrameList(frames);
    GifMemFree(fallback);
    return status;
}

void ReleasePicture(ComposedPicture* picture) {
    std::free(picture->canvas);
    picture->canvas = nullptr;
}
