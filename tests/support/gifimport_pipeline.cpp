// Our decoding core from GIF bytes to a composed canvas through its one entry, with a
// canvas from malloc in place of the bitmap.
#include "tests/support/gifimport_pipeline.h"

#include <cstdlib>
#include <cstring>

#include "gif/compositor.h"
#include "gif/gif_picture.h"

GifStatus ComposeWithGifimport(const uint8_t* buffer, uint32_t size, int paddingFill,
                               ComposedPicture* picture) {
    std::memset(picture, 0, sizeof *picture);
    GifPicture gif;
    GifStatus status = PrepareGifPicture(buffer, size, &gif);
    if (status == GIF_STATUS_OK) {
        picture->width = gif.stream.canvas.width;
        picture->height = gif.stream.canvas.height;
        picture->stride = CanvasStride(picture->width);
        const size_t bytes = picture->stride * size_t(picture->height);
        picture->canvas = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
        if (!picture->canvas)
            status = GIF_STATUS_MEMORY;
        else if (paddingFill >= 0)
            std::memset(picture->canvas, paddingFill, bytes);
    }
    if (status == GIF_STATUS_OK)
        status = ComposeGifPicture(&gif, picture->canvas);
    ReleaseGifPicture(&gif);
    return status;
}

void ReleasePicture(ComposedPicture* picture) {
    std::free(picture->canvas);
    picture->canvas = nullptr;
}
