// The reference decoder of the cross-check and the benchmark: giflib reading a GIF held
// in memory, and a composition of giflib's frames onto a 24-bit canvas by our picture
// rules (white start, disposal of frames before the last, transparency, palettes),
// written apart from our compositor so that the two can be compared.
#ifndef TESTS_SUPPORT_GIFLIB_REFERENCE_H
#define TESTS_SUPPORT_GIFLIB_REFERENCE_H

#include <cstddef>
#include <cstdint>

#include <gif_lib.h>

// giflib's read position in a GIF held in memory.
struct GiflibSource {
    const uint8_t* data;
    size_t size;
    size_t position;
};

// Opens the GIF of source with giflib and reads it whole (DGifSlurp, which stores every
// frame's indices in display row order, interlaced or not). Returns the file, or null
// when giflib refuses the stream. source must outlive the file; release the file with
// CloseGiflibFile.
GifFileType* SlurpWithGiflib(GiflibSource* source);

void CloseGiflibFile(GifFileType* gif);

// The logical screen size of gif, grown until every frame rectangle fits.
void GiflibCanvasSize(const GifFileType* gif, int32_t* width, int32_t* height);

// Bytes per row of a 24-bit canvas of width pixels: 3 per pixel, padded to 4.
size_t ReferenceCanvasStride(int32_t width);

// The disposal method of frame index (0 to 7), and its transparent index or -1, from
// the graphic control extension in front of it; 0 and -1 when it has none.
void GiflibFrameControl(GifFileType* gif, int index, int* disposal, int* transparent);

// Fills the canvas (width x height, rows of ReferenceCanvasStride bytes, blue, green,
// red) white and draws gif's frames onto it: a frame before the last with disposal 3
// leaves no mark, one with disposal 2 only whitens its rectangle when the stream has a
// global colour table, all others and the last are drawn through their local table,
// else the global one, else the 256-colour fallback; transparent indices and indices
// beyond the table are not drawn. Padding bytes are not written. Returns 1 when the last
// frame was drawn, 0 when it fell outside the canvas.
int ComposeGiflibFrames(GifFileType* gif, int32_t width, int32_t height, uint8_t* canvas);

#endif
