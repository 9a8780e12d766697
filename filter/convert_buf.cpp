// ConvertBufToBmp: a GIF held in memory becomes a 24-bit top-down DIB section whose own
// pixel memory is the canvas the frames are composed on.
#include "filter/filter_api.h"
#include "filter/convert_buf.h"

#include "filter/canvas_bitmap.h"
#include "filter/fault_guard.h"
#include "filter/filter_heap.h"
#include "filter/wait_cursor.h"
#include "gif/compositor.h"
#include "gif/gif_picture.h"

namespace {

// The one place where the core's statuses become the filter's. They carry the same
// numbers, but for the fallback palette: a conversion that cannot have it gives
// FLT_ERR_ARGS, not FLT_ERR_MEMORY, the status hosts get for this.
static_assert(int(GIF_STATUS_OK) == int(FLT_OK) && int(GIF_STATUS_MEMORY) == int(FLT_ERR_MEMORY) &&
                  int(GIF_STATUS_INTERNAL) == int(FLT_ERR_INTERNAL) &&
                  int(GIF_STATUS_FORMAT) == int(FLT_ERR_FORMAT),
              "the decoding core's statuses carry the filter's numbers");
FilterStatus FilterStatusOf(GifStatus status) {
    return status == GIF_STATUS_NO_FALLBACK_PALETTE ? FilterStatus(FLT_ERR_ARGS)
                                                    : FilterStatus(status);
}

// Everything the guarded work acquires lives here, outside its stack frame, so that the
// clean-up can release it however the work ended. Every store the work makes is
// followed by a call into another translation unit before anything can fault, so it
// has reached memory when a fault unwinds the work.
struct Conversion {
    BmpResult* result;
    const uint8_t* buffer;
    uint32_t size;
    FilterStatus status;
    int showCursor;
    WaitCursor cursor;
    int cursorShown;
    GifPicture picture; // its frame records and fallback palette are the call's
    void* pixels;
    HBITMAP createdBitmap;
};

void ConvertWork(void* context) {
    Conversion* c = static_cast<Conversion*>(context);
    if (c->showCursor) {
        ShowWaitCursor(&c->cursor);
        c->cursorShown = 1;
    }
    if (!c->result || !c->buffer || c->size == 0) {
        c->status = FLT_ERR_ARGS; // the record is not touched
        return;
    }

    BmpResult* result = c->result;
    result->bitmap = nullptr;
    result->width = 0;
    result->height = 0;
    result->resolution = 0;

    // Not a GIF, malformed, no image; a frame record or the fallback palette that
    // cannot be had: the record keeps its zeros.
    const GifStatus prepared = PrepareGifPicture(c->buffer, c->size, &c->picture);
    if (prepared != GIF_STATUS_OK) {
        c->status = FilterStatusOf(prepared);
        return;
    }

    const CanvasSize canvas = c->picture.stream.canvas;
    result->width = canvas.width;
    result->height = canvas.height;
    result->resolution = FILTER_RESOLUTION_DPI;

    // The record gets the handle once the picture is done (HandOverWork): until then it
    // keeps the null written above.
    c->createdBitmap = CreateCanvasBitmap(canvas.width, canvas.height, 24, &c->pixels, nullptr);
    if (!c->createdBitmap || !c->pixels) {
        c->status = FLT_ERR_MEMORY;
        return;
    }
    c->status = FilterStatusOf(ComposeGifPicture(&c->picture, static_cast<uint8_t*>(c->pixels)));
}

// The caller's record gets the bitmap in a guarded step of its own, after the work's
// state is in memory: a record that can no longer be written is a fault, and the
// clean-up deletes the bitmap that it did not take.
void HandOverWork(void* context) {
    Conversion* c = static_cast<Conversion*>(context);
    c->result->bitmap = c->createdBitmap;
}

} // namespace

FilterStatus ConvertBufferToBitmap(BmpResult* result, const uint8_t* buffer, uint32_t size,
                                   int showCursor) {
    Conversion c = {};
    c.showCursor = showCursor;
    c.result = result;
    c.buffer = buffer;
    c.size = size;
    c.status = FLT_ERR_INTERNAL; // every way out of the work names its status
    if (!RunGuarded(ConvertWork, &c) || (c.status == FLT_OK && !RunGuarded(HandOverWork, &c)))
        c.status = FLT_ERR_FAULT;

    // Clean-up, unguarded: the working memory, the bitmap unless it is handed out, and
    // last the cursor, which the work showed first. A failed call never handed the
    // bitmap to the record, whose field keeps the null the work wrote first: the record
    // is not written outside the guard, where a fault would end the host.
    ReleaseGifPicture(&c.picture);
    if (c.status != FLT_OK && c.createdBitmap)
        DeleteObject(c.createdBitmap);
    if (c.cursorShown)
        RestoreCursor(&c.cursor);
    return c.status;
}

extern "C" FilterStatus WINAPI ConvertBufToBmp(BmpResult* result, const uint8_t* buffer,
                                               uint32_t size) {
    return ConvertBufferToBitmap(result, buffer, size, 1);
}
