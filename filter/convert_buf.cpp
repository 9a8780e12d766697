// ConvertBufToBmp: a GIF held in memory becomes a 24-bit top-down DIB section whose own
// pixel memory is the canvas the frames are composed on.
#include "filter/filter_api.h"

#include "filter/canvas_bitmap.h"
#include "filter/fault_guard.h"
#include "filter/filter_heap.h"
#include "filter/wait_cursor.h"
#include "gif/compositor.h"
#include "gif/gif_memory.h"
#include "gif/gif_stream.h"

// The core's statuses are passed on as the filter's: they must be the same numbers.
static_assert(int(GIF_STATUS_OK) == int(FLT_OK) && int(GIF_STATUS_MEMORY) == int(FLT_ERR_MEMORY) &&
                  int(GIF_STATUS_INTERNAL) == int(FLT_ERR_INTERNAL) &&
                  int(GIF_STATUS_FORMAT) == int(FLT_ERR_FORMAT),
              "the decoding core's statuses are the filter's");

namespace {

// Everything the guarded work acquires lives here, outside its stack frame, so that the
// clean-up can release it however the work ended. Every store the work makes is
// followed by a call into another translation unit before anything can fault, so it
// has reached memory when a fault unwinds the work.
struct Conversion {
    BmpResult* result;
    const uint8_t* buffer;
    uint32_t size;
    FilterStatus status;
    WaitCursor cursor;
    int cursorShown;
    const uint8_t* header;
    const uint8_t* palette;
    int32_t paletteCount;
    GifFrame* frames;
    int32_t fillFlag;
    uint8_t* fallbackPalette; // owned by the call when not null
    void* pixels;
    HBITMAP createdBitmap;
};

void ConvertWork(void* context) {
    Conversion* c = static_cast<Conversion*>(context);
    ShowWaitCursor(&c->cursor);
    c->cursorShown = 1;
    if (!c->result || !c->buffer || c->size == 0)
        return; // the record is not touched

    BmpResult* result = c->result;
    result->bitmap = nullptr;
    result->width = 0;
    result->height = 0;
    result->resolution = 0;

    if (!ParseGifStream(c->buffer, c->size, &c->header, &c->palette, &c->paletteCount,
                        &c->frames)) {
        c->status = FLT_ERR_FORMAT;
        return;
    }
    // White rectangles for disposal 2 only when the stream brings its own colours.
    if (c->palette)
        c->fillFlag = 1;
    if (!c->frames) {
        c->status = FLT_ERR_FORMAT;
        return;
    }
    if (c->paletteCount == 0 && NeedsDefaultPalette(c->frames)) {
        c->fallbackPalette = BuildDefaultPalette();
        if (!c->fallbackPalette)
            return; // FLT_ERR_ARGS, not FLT_ERR_MEMORY: the status hosts get for this
        c->palette = c->fallbackPalette;
        c->paletteCount = 256;
    }

    CanvasSize canvas = {c->header[6] | (c->header[7] << 8), c->header[8] | (c->header[9] << 8)};
    result->width = canvas.width;
    result->height = canvas.height;
    result->resolution = FILTER_RESOLUTION_DPI;
    GrowCanvasToFrames(&canvas, c->frames);
    result->width = canvas.width;
    result->height = canvas.height;

    c->createdBitmap = CreateCanvasBitmap(canvas.width, canvas.height, 24, &c->pixels, nullptr);
    result->bitmap = c->createdBitmap;
    if (!c->createdBitmap || !c->pixels) {
        c->status = FLT_ERR_MEMORY;
        return;
    }
    c->status =
        ComposeFrames(c->frames, canvas.width, canvas.height, static_cast<uint8_t*>(c->pixels),
                      c->palette, c->paletteCount, c->fillFlag, c->header);
}

} // namespace

extern "C" FilterStatus WINAPI ConvertBufToBmp(BmpResult* result, const uint8_t* buffer,
                                               uint32_t size) {
    Conversion c = {};
    c.result = result;
    c.buffer = buffer;
    c.size = size;
    c.status = FLT_ERR_ARGS;
    if (!RunGuarded(ConvertWork, &c))
        c.status = FLT_ERR_FAULT;

    // Clean-up, unguarded, in the order resources were taken.
    FreeFrameList(c.frames);
    if (c.fallbackPalette)
        GifMemFree(c.fallbackPalette);
    if (c.status != FLT_OK && c.createdBitmap) {
        DeleteObject(c.createdBitmap);
        result->bitmap = nullptr;
    }
    if (c.cursorShown)
        RestoreCursor(&c.cursor);
    return c.status;
}
