// The role of a frame in the composition.
#include "gif/frame_role.h"

#include "gif/lzw_limits.h"

namespace {

// The palette a frame is drawn with, as CheckFrameOnCanvas takes it: null for the
// frame's local colour table.
const uint8_t* ChosenPalette(const GifFrame* frame, const uint8_t* palette, int32_t count,
                             int32_t* entries) {
    // The null makes CheckFrameOnCanvas fall back to the local table, which therefore wins over a
    // shared palette whenever it has entries.
    if (frame->localPaletteCount != 0) {
        *entries = 0;
        return nullptr;
    }
    *entries = count;
    return palette;
}

} // namespace

FrameRole RoleOfFrame(const GifFrame* frame, int32_t canvasWidth, int32_t canvasHeight,
                      const uint8_t* palette, int32_t count, int32_t fillFlag) {
    // With right and bottom at -1 the rectangle starts out empty, so a role returned early covers
    // no pixel.
    FrameRole role = {FRAME_PASSED_OVER, GIF_STATUS_OK, 0, 0, -1, -1, nullptr, 0, 0};
    const int32_t left = FrameLeft(frame), top = FrameTop(frame);
    const int32_t width = FrameWidth(frame), height = FrameHeight(frame);
    if (frame->next && frame->disposalMethod == kDisposeToPrevious)
        return role;
    if (frame->next && frame->disposalMethod == kDisposeToBackground) {
        if (!fillFlag)
            return role;
        // Its rectangle as the fill clips it.
        role.action = FRAME_FILLED;
        role.left = left;
        role.top = top;
        // On a canvas 25 wide, left 10 and width 20 give right 24; left 30 also gives 24, which is
        // below left and so means an empty rectangle.
        role.right = (left + width < canvasWidth ? left + width : canvasWidth) - 1;
        role.bottom = (top + height < canvasHeight ? top + height : canvasHeight) - 1;
        role.writesEveryPixel = role.right >= role.left && role.bottom >= role.top;
        return role;
    }
    role.palette = ChosenPalette(frame, palette, count, &role.entries);
    // Runs before the test for pixels, because a frame without any still reports GIF_STATUS_FORMAT
    // when it fails.
    role.status =
        CheckFrameOnCanvas(frame, canvasWidth, canvasHeight, &role.palette, &role.entries);
    if (width == 0 || height == 0) {
        role.action = FRAME_CHECKED;
        return role;
    }
    if (role.status != GIF_STATUS_OK) {
        role.action = FRAME_REFUSED;
        return role;
    }
    role.action = FRAME_DRAWN;
    role.left = left;
    role.top = top;
    role.right = left + width - 1;
    role.bottom = top + height - 1;
    const uint32_t limit = FrameIndexLimit(frame);
    const int32_t transparent = frame->transparentIndex;
    // With a code size of 2 the limit is 4: four entries and transparent index 4 still write every
    // pixel, while three entries or transparent index 3 may leave some untouched.
    role.writesEveryPixel =
        uint32_t(role.entries) >= limit && (transparent < 0 || uint32_t(transparent) >= limit);
    return role;
}

GifStatus CheckFrameOnCanvas(const GifFrame* frame, int32_t canvasWidth, int32_t canvasHeight,
                             const uint8_t** palette, int32_t* count) {
    if (!*palette) {
        *palette = frame->localPalette;
        *count = frame->localPaletteCount;
        if (!*palette)
            return GIF_STATUS_FORMAT;
    }
    if (*count == 0)
        return GIF_STATUS_FORMAT;
    // Left plus width is one past the last column, so a frame flush with the canvas edge fits.
    if (FrameLeft(frame) + FrameWidth(frame) > canvasWidth ||
        FrameTop(frame) + FrameHeight(frame) > canvasHeight)
        return GIF_STATUS_FORMAT;
    return GIF_STATUS_OK;
}

uint32_t FrameIndexLimit(const GifFrame* frame) {
    const int32_t minCodeSize = frame->lzwCodeSize;
    // Tested first, since the line below would give 256 for these sizes too.
    if (minCodeSize > int32_t(kLzwMaxMinCodeSize))
        return 1;
    // Sizes from 8 up stop at 256, the number of values a one-byte index has; size 3 gives 8.
    return minCodeSize >= 8 ? 256u : 1u << minCodeSize;
}
