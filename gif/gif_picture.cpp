// Preparing and composing a picture: the order of the steps and the rules that are the
// stream's as a whole rather than a frame's.
#include "gif/gif_picture.h"

#include "gif/compositor.h"
#include "gif/gif_memory.h"

GifStatus PrepareGifPicture(const uint8_t* buffer, uint32_t size, GifPicture* picture) {
    *picture = GifPicture{};
    const GifStatus parsed = ParseGifStream(buffer, size, GIF_RECORD_FRAMES, &picture->stream);
    if (parsed != GIF_STATUS_OK)
        return parsed;
    if (!picture->stream.frames)
        return GIF_STATUS_FORMAT; // nothing to draw
    picture->palette = picture->stream.globalPalette;
    picture->paletteCount = picture->stream.globalCount;
    // Disposal 2 restores a frame's rectangle to the background colour, an index into
    // the global colour table. A stream without that table has no background to restore
    // to, so such a frame leaves the canvas as it was; with one, the rectangle becomes
    // white, the colour every picture starts from (the background index plays no part).
    picture->fillsDisposedFrames = picture->stream.globalPalette != nullptr;
    // Before the canvas is made: a stream that needs the fallback palette and cannot
    // have it fails without a canvas.
    if (picture->paletteCount == 0 && NeedsDefaultPalette(picture->stream.frames)) {
        picture->fallbackPalette = BuildDefaultPalette();
        if (!picture->fallbackPalette)
            return GIF_STATUS_NO_FALLBACK_PALETTE;
        picture->palette = picture->fallbackPalette;
        picture->paletteCount = 256;
    }
    return GIF_STATUS_OK;
}

GifStatus ComposeGifPicture(const GifPicture* picture, uint8_t* canvas) {
    return ComposeFrames(picture->stream.frames, picture->stream.canvas.width,
                         picture->stream.canvas.height, canvas, picture->palette,
                         picture->paletteCount, picture->fillsDisposedFrames ? 1 : 0);
}

void ReleaseGifPicture(GifPicture* picture) {
    ReleaseGifStream(&picture->stream);
    GifMemFree(picture->fallbackPalette);
    picture->fallbackPalette = nullptr;
    picture->palette = nullptr;
    picture->paletteCount = 0;
}
