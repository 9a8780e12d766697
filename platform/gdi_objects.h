// The graphics object table of our platform layer: the records behind bitmap, palette,
// device context and metafile handles, the one lock that guards them, and the helpers
// that the GDI and metafile sources share. All but GdiMutex and the byte buffer
// functions expect the lock held.
#ifndef PLATFORM_GDI_OBJECTS_H
#define PLATFORM_GDI_OBJECTS_H

#include "platform/win32_gdi.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

enum GdiKind { GDI_BITMAP, GDI_PALETTE, GDI_MEMORY_DC, GDI_METAFILE_DC, GDI_METAFILE };

// Growable bytes from malloc: running out of memory is a result, not an exception.
struct ByteBuffer {
    uint8_t* data;
    size_t size;
    size_t capacity;
};

// A bitmap's pixels. The stock monochrome bitmap is a 1-bit device bitmap with rows
// padded to 2 bytes; DIB sections are 24-bit with rows padded to 4 bytes.
struct GdiBitmap {
    int32_t width;  // positive
    int32_t height; // positive; topDown tells the row order
    int topDown;
    uint16_t bitCount;
    size_t stride;
    uint8_t* pixels;
    int isDibSection;
    BITMAPINFOHEADER header; // what GetObject reports for a DIB section
    HDC selectedInto;        // the memory device context holding it, null if none
};

struct GdiPalette {
    std::vector<PALETTEENTRY> entries;
    int selections; // memory device contexts that hold it
};

struct GdiMemoryDc {
    HGDIOBJ bitmap;
    HPALETTE palette;
    int stretchMode;
    POINT windowOrg;
    SIZE windowExt;
};

// A metafile device context keeps only its recording: room for the header, then the
// records. Each selected palette takes a new object slot, as Wine records it.
struct GdiRecorder {
    ByteBuffer bytes;
    uint32_t maxRecordWords;
    uint32_t objectSlots;
};

struct GdiObject {
    GdiKind kind;
    int stock; // shared and never deleted
    GdiBitmap bitmap;
    GdiPalette palette;
    GdiMemoryDc dc;
    GdiRecorder recorder;
    ByteBuffer metafile;   // a closed metafile's bytes, header first
    uint64_t addressSpace; // a DIB section's pixel bytes, counted against the budget
};

// A rectangle of pixels seen from its top row down, whatever the row order in memory.
struct PixelView {
    uint8_t* top;   // the top row
    ptrdiff_t step; // bytes from one row to the one below it
    int32_t width;
    int32_t height;
    uint16_t bitCount;      // 1, 4, 8, 24 or 32
    const RGBQUAD* colours; // for bit counts up to 8
    uint32_t colourCount;
};

// Stock colours of monochrome bitmaps: 0 is black, 1 is white.
extern const RGBQUAD kMonochromeColours[2];

std::mutex& GdiMutex();

// Grows the buffer by count bytes and returns where they start, not yet written; null
// when memory runs out, and the buffer is unchanged then.
uint8_t* ByteBufferExtend(ByteBuffer* buffer, size_t count);
void ByteBufferFree(ByteBuffer* buffer);

// Registers a new object, which the table owns from then on, and returns its handle.
void* GdiAdd(GdiObject* object);

// The live object behind handle, or null; the second form also wants a kind.
GdiObject* GdiFind(const void* handle);
GdiObject* GdiFindKind(const void* handle, GdiKind kind);

// Unregisters a live object and frees it with what it owns.
void GdiRemove(const void* handle);

// The stock objects, made on first use.
HPALETTE GdiStockPalette();
HGDIOBJ GdiStockBitmap();

// The bitmap's pixels as a view.
PixelView BitmapView(GdiBitmap* bitmap);

// Copies width x height pixels from source at (sourceX, sourceY) to target at (x, y),
// converting between bit counts; the rectangle is clipped to both views. Negative
// extents have been made positive by the caller.
void CopyPixels(const PixelView& target, int64_t x, int64_t y, const PixelView& source,
                int64_t sourceX, int64_t sourceY, int64_t width, int64_t height);

// Makes a negative extent positive as Wine does: the rectangle then ends just past the
// given coordinate, on the destination and the source alike.
void NormaliseExtent(int64_t* x, int64_t* sourceX, int64_t* extent);

// The work of the calls of the same names, without failure hooks, for playback.
HPALETTE CreatePaletteFromEntries(const PALETTEENTRY* entries, size_t count);
HPALETTE SelectPaletteLocked(HDC dc, HPALETTE palette);
UINT RealizePaletteLocked(HDC dc);
BOOL DeleteObjectLocked(HGDIOBJ object);
int SetStretchBltModeLocked(HDC dc, int mode);
BOOL SetWindowOrgLocked(HDC dc, int x, int y, LPPOINT previous);
BOOL SetWindowExtLocked(HDC dc, int width, int height, LPSIZE previous);

// Appends one record to a metafile device context's recording; 0 when memory runs out.
int RecordStretchMode(GdiRecorder* recorder, int mode);
int RecordPalette(GdiRecorder* recorder, const GdiPalette& palette);
int RecordRealizePalette(GdiRecorder* recorder);
int RecordWindowOrg(GdiRecorder* recorder, int x, int y);
int RecordWindowExt(GdiRecorder* recorder, int width, int height);
int RecordDibBitBlt(GdiRecorder* recorder, GdiBitmap* source, int x, int y, int width, int height,
                    int sourceX, int sourceY, DWORD rop);

#endif
