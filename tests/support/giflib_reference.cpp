// giflib over a GIF held in memory, and the reference composition of its frames.
#include "tests/support/giflib_reference.h"

#include "tests/support/fallback_palette.h"

#include <cstring>

namespace {

// Runs giflib over a byte buffer and paints its decoded frames onto a 24-bit canvas whose first
// row is the top one. SlurpWithGiflib hands the caller's source to giflib as user data; the read
// callback copies from it, moves its position on and returns a short count once the bytes run out.
// A canvas sized with GiflibCanvasSize and ReferenceCanvasStride then goes to ComposeGiflibFrames,
// which works from the frames giflib has stored, so the file must stay open until that is done.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int wanted) {
    GiflibSource* source = static_cast<GiflibSource*>(gif->UserData);
    size_t left = source->size - source->position;
    size_t count = wanted < 0 ? 0 : size_t(wanted);
    if (count > left)
        count = left;
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
    return int(count);
}

// Entry i of the 256-colour fallback palette, from the tests' copy of it as data.
GifColorType FallbackColour(int i) {
    const uint8_t* entry = kFallbackPalette + 3 * i;
    GifColorType colour = {entry[0], entry[1], entry[2]};
    return colour;
}

// Clips at the right and bottom edges only: left and top must not be negative, since the casts to
// size_t would wrap. Writes whole pixels, so row padding stays as it was.
void WhitenRect(uint8_t* canvas, size_t stride, int32_t width, int32_t height, int32_t left,
                int32_t top, int32_t w, int32_t h) {
    for (int32_t y = top; y < top + h && y < height; y++)
        for (int32_t x = left; x < left + w && x < width; x++)
            std::memset(canvas + size_t(y) * stride + 3 * size_t(x), 255, 3);
}

} // namespace

GifFileType* SlurpWithGiflib(GiflibSource* source) {
    int error = 0;
    source->position = 0;
    GifFileType* gif = DGifOpen(source, ReadFromMemory, &error);
    if (!gif)
        return nullptr;
    if (DGifSlurp(gif) != GIF_OK) {
        // A failed slurp still leaves the file open, and the caller gets only null, so it has to
        // be closed here.
        DGifCloseFile(gif, &error);
        return nullptr;
    }
    return gif;
}

void CloseGiflibFile(GifFileType* gif) {
    int error = 0;
    if (gif)
        DGifCloseFile(gif, &error);
}

void GiflibCanvasSize(const GifFileType* gif, int32_t* width, int32_t* height) {
    *width = gif->SWidth;
    *height = gif->SHeight;
    // A 10 pixel wide screen with an 8 pixel wide frame at left 5 gives a width of 13.
    for (int i = 0; i < gif->ImageCount; i++) {
        const GifImageDesc& desc = gif->SavedImages[i].ImageDesc;
        if (desc.Left + desc.Width > *width)
            *width = desc.Left + desc.Width;
        if (desc.Top + desc.Height > *height)
            *height = desc.Top + desc.Height;
    }
}

size_t ReferenceCanvasStride(int32_t width) {
    size_t bytes = 3 * size_t(width);
    // Width 5 needs 15 bytes, and (15 + 3) / 4 * 4 gives 16.
    return (bytes + 3) / 4 * 4;
}

void GiflibFrameControl(GifFileType* gif, int index, int* disposal, int* transparent) {
    GraphicsControlBlock control;
    if (DGifSavedExtensionToGCB(gif, index, &control) != GIF_OK) {
        *disposal = 0;
        *transparent = -1;
        return;
    }
    *disposal = control.DisposalMode;
    *transparent = control.TransparentColor;
}

int ComposeGiflibFrames(GifFileType* gif, int32_t width, int32_t height, uint8_t* canvas) {
    const size_t stride = ReferenceCanvasStride(width);
    WhitenRect(canvas, stride, width, height, 0, 0, width, height);
    int lastDrawn = 0;
    for (int i = 0; i < gif->ImageCount; i++) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& desc = image.ImageDesc;
        const bool last = i == gif->ImageCount - 1;
        int disposal = 0, transparent = -1;
        GiflibFrameControl(gif, i, &disposal, &transparent);
        // The last frame passes both skips whatever its disposal, so lastDrawn ends up describing
        // that frame. An earlier frame with disposal 3 would be taken back before the next one, so
        // it is not drawn at all.
        if (!last && disposal == DISPOSE_PREVIOUS)
            continue;
        if (!last && disposal == DISPOSE_BACKGROUND) {
            if (gif->SColorMap)
                WhitenRect(canvas, stride, width, height, desc.Left, desc.Top, desc.Width,
                           desc.Height);
            continue;
        }
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        const int colours = map ? map->ColorCount : 256;
        lastDrawn = 0;
        // A frame that does not fit is left out whole, not clipped.
        if (desc.Left + desc.Width > width || desc.Top + desc.Height > height)
            continue;
        for (int y = 0; y < desc.Height; y++) {
            uint8_t* row = canvas + size_t(desc.Top + y) * stride + 3 * size_t(desc.Left);
            for (int x = 0; x < desc.Width; x++) {
                int index = image.RasterBits[size_t(y) * size_t(desc.Width) + size_t(x)];
                // Tested before the table lookup, so Colors is not read past its count. A
                // transparent value of -1 matches no index.
                if (index >= colours || index == transparent)
                    continue;
                GifColorType colour = map ? map->Colors[index] : FallbackColour(index);
                row[3 * x] = colour.Blue;
                row[3 * x + 1] = colour.Green;
                row[3 * x + 2] = colour.Red;
            }
        }
        lastDrawn = 1;
    }
    return lastDrawn;
}
