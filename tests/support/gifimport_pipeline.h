// Our decoding core through the entry the buffer-to-bitmap conversion uses
// (gif/gif_picture.h), with a canvas from malloc in place of the bitmap. Shared by the
// giflib cross-check and the benchmark.
#ifndef TESTS_SUPPORT_GIFIMPORT_PIPELINE_H
#define TESTS_SUPPORT_GIFIMPORT_PIPELINE_H

#include <cstddef>
#include <cstdint>

#include "gif/gif_status.h"

// A composed picture: width x height pixels, rows of stride bytes, blue, green, red.
struct ComposedPicture {
    uint8_t* canvas;
    int32_t width;
    int32_t height;
    size_t stride;
};

// Composes the GIF of size bytes at buffer into a new canvas in picture. When
// paddingFill is 0 to 255 the canvas is first filled with that byte, so that bytes the
// compositor must not write can be checked; -1 leaves the memory as malloc gave it.
// Returns the status of PrepareGifPicture when it fails, GIF_STATUS_MEMORY when the
// canvas cannot be had, else that of ComposeGifPicture. picture->canvas may be set also on failure:
// release it with ReleasePicture whatever the result.
GifStatus ComposeWithGifimport(const uint8_t* buffer, uint32_t size, int paddingFill,
                               ComposedPicture* picture);

void ReleasePicture(ComposedPicture* picture);

#endif
