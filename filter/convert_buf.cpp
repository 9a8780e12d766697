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
    GifStream stream;
    const uint8_t* palette;
    int32_t paletteCount;
    int32_t fillFlag;
    uint8_t* fallbackPalette; // owned by the call when not null
    void* pixels;
    HBITMAP createdBitmap;
};

void ConvertWork(void* context) {
    Conversion* c = static_cast<Conversion*>(context);
    ShowWaitCursor(&c->cursor);
    c->cursorShown = 1;
    if (!c->result || !c->buffer || c->size == 0) {
        c->status = FLT_ERR_ARGS; // the record is not touched
        return;
    }

    BmpResult* result = c->result;
    result->bitmap = nullptr;
    result->width = 0;
    result->height = 0;
    result->resolution = 0;

    // A malformed stream, or a frame record that cannot be had.
    const GifStatus parsed = ParseGifStream(c->buffer, c->size, GIF_RECORD_FRAMES, &c->stream);
    if (parsed != GIF_STATUS_OK) {
        c->status = parsed;
        return;
    }
    c->palette = c->stream.globalPalette;
    c->paletteCount = c->stream.globalCount;
    // White rectangles for disposal 2 only when the stream brings its own colours.
    if (c->palette)
        c->fillFlag = 1;
    if (!c->stream.frames) {
        c->status = FLT_ERR_FORMAT;
        return;
    }
    if (c->paletteCount == 0 && NeedsDefaultPalette(c->stream.frames)) {
        c->fallbackPalette = BuildDefaultPalette();
        if (!c->fallbackPalette) {
            c->status = FLT_ERR_ARGS; // not FLT_ERR_MEMORY: the status hosts get for this
            return;
        }
        c->palette = c->fallbackPalette;
        c->paletteCount = 256;
    }

    const CanvasSize canvas = c->stream.canvas;
    result->width = canvas.width;
    result->height = canvas.height;
    result->resolution = FILTER_RESOLUTION_DPI;

    c->createdBitmap = CreateCanvasBitmap(canvas.width, canvas.height, 24, &c->pixels, nullptr);
    result->bitmap = c->createdBitmap;
    if (!c->createdBitmap || !c->pixels) {
        c->status = FLT_ERR_MEMORY;
        return;
    }
    c->status = ComposeFrames(c->stream.frames, canvas.width, canvas.height,
                              static_cast<uint8_t*>(c->pixels), c->palette, c->paletteCount,
                              c->fillFlag, c->buffer);
}

} // namespace

extern "C" FilterStatus WINAPI ConvertBufToBmp(BmpResult* result, const uint8_t* buffer,
                                               uint32_t size) {
    Conversion c = {};
    c.result = result;
    c.buffer = buffer;
    c.size = size;
    c.status = FLT_ERR_INTERNAL; // every way out of the work names its status
    if (!RunGuarded(ConvertWork, &c))
        c.status = FLT_ERR_FAULT;

    // Clean-up, unguarded: the working memory, the bitmap unless it is handed out, and
    // last the cursor, which the work showed first.
    ReleaseGifStream(&c.stream);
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
