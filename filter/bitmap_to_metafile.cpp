// BitmapToMetafile: decode to a DIB section, then record it into a memory metafile.
#include "filter/bitmap_to_metafile.h"

#include "filter/fault_guard.h"
#include "filter/metafile_palette.h"
#include "filter/convert_buf.h"

namespace {

// The largest extent, in pixels, that a metafile record can carry.
const int32_t kLargestMetafileSide = 32767;

// The state of one recording, outside the guarded frames (see the note on Conversion
// in convert_buf.cpp: every store is followed by a call before anything can fault).
struct Recording {
    const uint8_t* buffer;
    uint32_t size;
    ImportResult* result;
    FilterStatus status;
    BmpResult bmp;
    HDC metafileDc;
    int metafileOpen;
    HDC memoryDc;
    HGDIOBJ previousObject;
    int closed;         // CloseMetaFile ended the recording: its handle, null too, is due
    HMETAFILE metafile; // to the host, and stays the call's until the host's record holds it
    int handedOver;
};

void RecordWork(void* context) {
    Recording* r = static_cast<Recording*>(context);
    if (!r->buffer || r->size == 0) {
        r->status = FLT_ERR_ARGS;
        return;
    }
    // Whatever the conversion reports, the host sees a failed import as FLT_ERR_ARGS.
    if (ConvertBufferToBitmap(&r->bmp, r->buffer, r->size, 0) != FLT_OK || !r->bmp.bitmap) {
        r->status = FLT_ERR_ARGS;
        return;
    }
    // Metafile records hold extents and coordinates in 16 signed bits: a wider or
    // taller picture could not draw itself, so it is a failed conversion.
    if (r->bmp.width > kLargestMetafileSide || r->bmp.height > kLargestMetafileSide) {
        r->status = FLT_ERR_ARGS;
        return;
    }

    ImportResult* result = r->result;
    result->left = 0;
    result->top = 0;
    result->width = r->bmp.width;
    result->height = r->bmp.height;
    result->resolution = r->bmp.resolution;

    r->metafileDc = CreateMetaFileA(nullptr);
    if (!r->metafileDc) {
        r->status = FLT_ERR_ARGS; // a metafile that cannot be started
        return;
    }
    r->metafileOpen = 1;
    r->memoryDc = CreateCompatibleDC(nullptr);
    if (!r->memoryDc) {
        r->status = FLT_ERR_MEMORY;
        return;
    }
    r->previousObject = SelectObject(r->memoryDc, r->bmp.bitmap);
    if (!r->previousObject) {
        // Without the bitmap in it, the device context would hand the transfer its own
        // one-pixel bitmap: a metafile of the wrong picture.
        r->status = FLT_ERR_MEMORY;
        return;
    }

    // Of the recording calls, only the transfer decides the status. The mode, window and
    // palette calls only add records that help a reader draw the picture, so the import
    // goes on without them (without a palette the picture is recorded without one); a
    // metafile without the picture's pixels would be a failure reported as success.
    HDC dc = r->metafileDc;
    SetStretchBltMode(dc, COLORONCOLOR);
    HPALETTE palette = CreateMetafilePalette();
    if (palette) {
        SelectPalette(dc, palette, TRUE);
        RealizePalette(dc);
    }
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetWindowExtEx(dc, r->bmp.width, r->bmp.height, nullptr);
    const BOOL transferred =
        BitBlt(dc, 0, 0, r->bmp.width, r->bmp.height, r->memoryDc, 0, 0, SRCCOPY);
    if (palette) {
        SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), TRUE);
        DeleteObject(palette);
    }
    if (!transferred) {
        // The picture's pixels did not fit into the metafile's memory: the clean-up
        // discards the unfinished recording.
        r->status = FLT_ERR_MEMORY;
        return;
    }

    r->metafile = CloseMetaFile(dc);
    r->metafileOpen = 0;
    r->closed = 1;
    r->status = r->metafile ? FLT_OK : FLT_ERR_MEMORY;
}

// The host's record gets the handle (null too) in a guarded step of its own, after the
// work's own state is in memory: a record whose handle field cannot be written is a
// fault, and the clean-up deletes the metafile that it did not take.
void HandOverWork(void* context) {
    Recording* r = static_cast<Recording*>(context);
    r->result->metafile = r->metafile;
}

void CleanUpWork(void* context) {
    Recording* r = static_cast<Recording*>(context);
    if (r->metafileOpen) {
        r->metafileOpen = 0;
        HMETAFILE unfinished = CloseMetaFile(r->metafileDc);
        if (unfinished)
            DeleteMetaFile(unfinished);
    }
    if (r->metafile && !r->handedOver) {
        HMETAFILE refused = r->metafile;
        r->metafile = nullptr;
        DeleteMetaFile(refused);
    }
    if (r->memoryDc) {
        if (r->previousObject)
            SelectObject(r->memoryDc, r->previousObject);
        DeleteDC(r->memoryDc);
        r->memoryDc = nullptr;
    }
    if (r->bmp.bitmap) {
        DeleteObject(r->bmp.bitmap);
        r->bmp.bitmap = nullptr;
    }
}

} // namespace

FilterStatus BitmapToMetafile(const uint8_t* buffer, uint32_t size, ImportResult* result) {
    Recording r = {};
    r.buffer = buffer;
    r.size = size;
    r.result = result;
    r.status = FLT_ERR_INTERNAL; // every way out of the work names its status
    if (!RunGuarded(RecordWork, &r) || (r.closed && !RunGuarded(HandOverWork, &r)))
        r.status = FLT_ERR_FAULT;
    else
        r.handedOver = r.closed;
    // The clean-up has a guard of its own: a fault there ends it and keeps the status.
    RunGuarded(CleanUpWork, &r);
    return r.status;
}
