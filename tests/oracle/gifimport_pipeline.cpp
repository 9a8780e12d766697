// Our decoding core from GIF bytes to a composed canvas, minus the bitmap.
#include "tests/oracle/gifimport_pipeline.h"

#include <cstdlib>
#include <cstring>

#include "gif/compositor.h"
#include "gif/gif_memory.h"
#include "gif/gif_stream.h"

// Turns GIF bytes into a composed canvas that a test can compare with a reference. The stream is
// parsed into frame records, a palette is settled, a canvas is allocated and the frames are drawn
// on it, each step only while the status is still OK. The parsed stream and the fallback palette
// are given back before returning, but the canvas passes to the caller, who hands it to
// ReleasePicture whatever the status.
GifStatus ComposeWithGifimport(const uint8_t* buffer, uint32_t size, int paddingFill,
                               ComposedPicture* picture) {
    std::memset(picture, 0, sizeof *picture);
    GifStream stream;
    uint8_t* fallback = nullptr;
    GifStatus status = ParseGifStream(buffer, size, GIF_RECORD_FRAMES, &stream);
    if (status == GIF_STATUS_OK && !stream.frames)
        status = GIF_STATUS_FORMAT;
    const uint8_t* palette = stream.globalPalette;
    int32_t count = stream.globalCount;
    const GifFrame* frames = stream.frames;
    if (status == GIF_STATUS_OK) {
        // Disposal to background only whitens when the stream has a global table.
        const int32_t fillFlag = palette ? 1 : 0;
        status = GIF_STATUS_OK;
        // fillFlag is already fixed here, so a fallback palette does not turn background filling
        // on.
        if (count == 0 && NeedsDefaultPalette(frames)) {
            fallback = BuildDefaultPalette();
            palette = fallback;
            count = 256;
            if (!fallback)
                status = GIF_STATUS_MEMORY;
        }
        if (status == GIF_STATUS_OK) {
            const CanvasSize canvas = stream.canvas;
            picture->width = canvas.width;
            picture->height = canvas.height;
            picture->stride = CanvasStride(canvas.width);
            size_t bytes = picture->stride * size_t(canvas.height);
            // An empty canvas still asks for one byte, because malloc(0) may return null and that
            // would read as a memory failure.
            picture->canvas = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
            if (!picture->canvas)
                status = GIF_STATUS_MEMORY;
            else if (paddingFill >= 0)
                std::memset(picture->canvas, paddingFill, bytes);
        }
        if (status == GIF_STATUS_OK)
            status = ComposeFrames(frames, picture->width, picture->height, picture->canvas,
                                   palette, count, fillFlag, buffer);
    }
    // The frames belong to the stream, so this has to come after ComposeFrames.
    ReleaseGifStream(&stream);
    GifMemFree(fallback);
    return status;
}

void ReleasePicture(ComposedPicture* picture) {
    std::free(picture->canvas);
    picture->canvas = nullptr;
}
