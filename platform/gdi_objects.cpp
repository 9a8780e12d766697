// The graphics object table: handles, stock objects, the calls that work on any kind of
// object (DeleteObject, GetObjectA, GetObjectType, GetStockObject) and the counters of
// live objects.
#include "platform/gdi_objects.h"

#include "platform/address_budget.h"
#include "platform/test_seam.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace {

// Relies on GDI_METAFILE staying the last enumerator: its value 4 gives 5 counters. A kind added
// after it would index past g_live.
const int kKinds = GDI_METAFILE + 1;

// Handles are numbers that point nowhere, far from the small values of file handles.
const uintptr_t kFirstHandle = 0x40000000;

// The 20 static colours of the system palette: the 16 of VGA and four more in the middle.
const PALETTEENTRY kStockPaletteColours[20] = {
    {0x00, 0x00, 0x00, 0}, {0x80, 0x00, 0x00, 0}, {0x00, 0x80, 0x00, 0}, {0x80, 0x80, 0x00, 0},
    {0x00, 0x00, 0x80, 0}, {0x80, 0x00, 0x80, 0}, {0x00, 0x80, 0x80, 0}, {0xC0, 0xC0, 0xC0, 0},
    {0xC0, 0xDC, 0xC0, 0}, {0xA6, 0xCA, 0xF0, 0}, {0xFF, 0xFB, 0xF0, 0}, {0xA0, 0xA0, 0xA4, 0},
    {0x80, 0x80, 0x80, 0}, {0xFF, 0x00, 0x00, 0}, {0x00, 0xFF, 0x00, 0}, {0xFF, 0xFF, 0x00, 0},
    {0x00, 0x00, 0xFF, 0}, {0xFF, 0x00, 0xFF, 0}, {0x00, 0xFF, 0xFF, 0}, {0xFF, 0xFF, 0xFF, 0},
};

// Never destroyed, so that calls made while the process exits still find their objects.
std::unordered_map<uintptr_t, GdiObject*>& Objects() {
    static auto* objects = new std::unordered_map<uintptr_t, GdiObject*>();
    return *objects;
}

// Moves on by 4 with each object and is not wound back when one is removed, so a stale handle does
// not come to name a newer object: 0x40000000, then 0x40000004.
uintptr_t g_nextHandle = kFirstHandle;
// Atomic because the PlatformLive functions read the counters without taking the lock.
std::atomic<int64_t> g_live[kKinds];
// Null until first asked for; from then on every device context shares the one handle.
HGDIOBJ g_stockPalette = nullptr;
HGDIOBJ g_stockBitmap = nullptr;

// One routine serves every kind: a record starts zeroed, so buffers a kind does not use are null
// and freeing them does nothing. Bitmap pixels are released with free, so they must come from the
// malloc family.
void FreeObject(GdiObject* object) {
    if (object->kind == GDI_BITMAP)
        std::free(object->bitmap.pixels);
    GiveAddressSpace(object->addressSpace);
    ByteBufferFree(&object->recorder.bytes);
    ByteBufferFree(&object->metafile);
    delete object;
}

// The flag has to be set before GdiAdd, which reads it to leave stock objects out of the live
// counters.
HGDIOBJ AddStock(GdiObject* object) {
    object->stock = 1;
    return GdiAdd(object);
}

// Returns the bytes written, or 0 if not even a BITMAP fits. A null buffer asks for the size
// needed, and the answer is that of a BITMAP even for a DIB section.
int BitmapObject(const GdiBitmap& bitmap, int bufferSize, LPVOID buffer) {
    if (!buffer)
        return int(sizeof(BITMAP));
    if (bufferSize < int(sizeof(BITMAP)))
        return 0;
    BITMAP header = {};
    header.bmType = 0;
    header.bmWidth = bitmap.width;
    header.bmHeight = bitmap.height;
    header.bmWidthBytes = LONG(bitmap.stride);
    header.bmPlanes = 1;
    header.bmBitsPixel = bitmap.bitCount;
    // Only a DIB section shows its pixel address; for a device bitmap the pointer stays null.
    header.bmBits = bitmap.isDibSection ? bitmap.pixels : nullptr;
    // The buffer's size picks the form: a DIB section gets the longer DIBSECTION only when all of
    // it fits, and otherwise the plain BITMAP.
    if (!bitmap.isDibSection || bufferSize < int(sizeof(DIBSECTION))) {
        std::memcpy(buffer, &header, sizeof header);
        return int(sizeof header);
    }
    DIBSECTION section = {};
    section.dsBm = header;
    section.dsBmih = bitmap.header;
    std::memcpy(buffer, &section, sizeof section);
    return int(sizeof section);
}

// Reports the number of entries and not the colours, which GetPaletteEntries hands out.
int PaletteObject(const GdiPalette& palette, int bufferSize, LPVOID buffer) {
    WORD count = WORD(palette.entries.size());
    if (!buffer)
        return int(sizeof count);
    if (bufferSize <= 0)
        return 0;
    // Wine copies as much of the count as fits, even a single byte.
    size_t bytes = size_t(bufferSize) < sizeof count ? size_t(bufferSize) : sizeof count;
    std::memcpy(buffer, &count, bytes);
    return int(bytes);
}

} // namespace

const RGBQUAD kMonochromeColours[2] = {{0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0}};

// Allocated once and never destroyed, so it can still be locked while the process exits. It is not
// recursive: locking it twice on one thread is an error.
std::mutex& GdiMutex() {
    static auto* lock = new std::mutex();
    return *lock;
}

// The returned pointer holds only until the next call, since growing may move the block.
uint8_t* ByteBufferExtend(ByteBuffer* buffer, size_t count) {
    // Without this check the sum below could wrap round to a small number and pass for room that
    // is not there.
    if (count > SIZE_MAX - buffer->size)
        return nullptr;
    size_t needed = buffer->size + count;
    if (needed > buffer->capacity) {
        // Doubling keeps the number of moves low when many small records are appended: a full
        // 256-byte buffer that needs 550 bytes grows to 512, then 1024. Near the top of the range
        // it takes exactly what is needed, as doubling would overflow.
        size_t capacity = buffer->capacity ? buffer->capacity : 256;
        while (capacity < needed)
            capacity = capacity > SIZE_MAX / 2 ? needed : capacity * 2;
        // While the bytes move, the old block and the new one are both in use.
        if (!TakeAddressSpace(capacity))
            return nullptr;
        uint8_t* grown = static_cast<uint8_t*>(std::realloc(buffer->data, capacity));
        // A failed realloc leaves the old block in place, so only the new reservation is returned
        // and the buffer stays usable.
        if (!grown) {
            GiveAddressSpace(capacity);
            return nullptr;
        }
        // The move is over, so the old block's share goes back and the budget is charged for the
        // new capacity alone.
        GiveAddressSpace(buffer->capacity);
        buffer->data = grown;
        buffer->capacity = capacity;
    }
    uint8_t* start = buffer->data + buffer->size;
    buffer->size = needed;
    return start;
}

// Emptying the struct afterwards makes a second call harmless and lets the buffer be used again.
void ByteBufferFree(ByteBuffer* buffer) {
    std::free(buffer->data);
    GiveAddressSpace(buffer->capacity);
    *buffer = ByteBuffer{};
}

void* GdiAdd(GdiObject* object) {
    uintptr_t handle = g_nextHandle;
    g_nextHandle += 4;
    Objects()[handle] = object;
    if (!object->stock)
        g_live[object->kind]++;
    return reinterpret_cast<void*>(handle);
}

// The pointer stays good only while the lock is held, because another thread could otherwise
// remove the object.
GdiObject* GdiFind(const void* handle) {
    auto found = Objects().find(reinterpret_cast<uintptr_t>(handle));
    return found == Objects().end() ? nullptr : found->second;
}

// A handle of the wrong kind gives null just like an unknown one, so callers need a single check.
GdiObject* GdiFindKind(const void* handle, GdiKind kind) {
    GdiObject* object = GdiFind(handle);
    return object && object->kind == kind ? object : nullptr;
}

// Does not ask whether the object is still selected; DeleteObjectLocked and DeleteDC settle that
// first.
void GdiRemove(const void* handle) {
    auto found = Objects().find(reinterpret_cast<uintptr_t>(handle));
    if (found == Objects().end())
        return;
    GdiObject* object = found->second;
    Objects().erase(found);
    // The counter needs the object's kind, so it is adjusted before the object is freed.
    if (!object->stock)
        g_live[object->kind]--;
    FreeObject(object);
}

// Creation is guarded only by the caller's lock; without it two threads could each build one.
HPALETTE GdiStockPalette() {
    if (!g_stockPalette) {
        GdiObject* object = new GdiObject();
        object->kind = GDI_PALETTE;
        object->palette.entries.assign(kStockPaletteColours, kStockPaletteColours + 20);
        g_stockPalette = AddStock(object);
    }
    return static_cast<HPALETTE>(g_stockPalette);
}

HGDIOBJ GdiStockBitmap() {
    if (!g_stockBitmap) {
        // One black pixel, in a row padded to 2 bytes as device bitmaps are.
        GdiObject* object = new GdiObject();
        object->kind = GDI_BITMAP;
        GdiBitmap& bitmap = object->bitmap;
        bitmap.width = 1;
        bitmap.height = 1;
        bitmap.topDown = 1;
        bitmap.bitCount = 1;
        bitmap.stride = 2;
        // Zeroed memory is what makes the single pixel black, since index 0 is black in
        // kMonochromeColours.
        bitmap.pixels = static_cast<uint8_t*>(std::calloc(1, bitmap.stride));
        g_stockBitmap = AddStock(object);
    }
    return g_stockBitmap;
}

// Refuses a bitmap or palette that a device context still holds, which keeps those handles from
// dangling. Device contexts and metafiles are refused as well; DeleteDC removes the former.
BOOL DeleteObjectLocked(HGDIOBJ handle) {
    GdiObject* object = GdiFind(handle);
    if (!object)
        return FALSE;
    if (object->stock)
        return TRUE; // deleting a stock object is allowed and does nothing
    if (object->kind == GDI_BITMAP && !object->bitmap.selectedInto) {
        GdiRemove(handle);
        return TRUE;
    }
    if (object->kind == GDI_PALETTE && object->palette.selections == 0) {
        GdiRemove(handle);
        return TRUE;
    }
    return FALSE;
}

BOOL DeleteObject(HGDIOBJ object) {
    std::lock_guard<std::mutex> guard(GdiMutex());
    if (PlatformShouldFail("DeleteObject"))
        return FALSE;
    return DeleteObjectLocked(object);
}

// Bitmaps and palettes are the kinds described; others give 0, as does an unknown handle.
int GetObjectA(HANDLE handle, int bufferSize, LPVOID buffer) {
    std::lock_guard<std::mutex> guard(GdiMutex());
    if (PlatformShouldFail("GetObjectA"))
        return 0;
    GdiObject* object = GdiFind(handle);
    if (!object)
        return 0;
    if (object->kind == GDI_BITMAP)
        return BitmapObject(object->bitmap, bufferSize, buffer);
    if (object->kind == GDI_PALETTE)
        return PaletteObject(object->palette, bufferSize, buffer);
    return 0;
}

DWORD GetObjectType(HGDIOBJ handle) {
    std::lock_guard<std::mutex> guard(GdiMutex());
    if (PlatformShouldFail("GetObjectType"))
        return 0;
    GdiObject* object = GdiFind(handle);
    if (!object)
        return 0;
    switch (object->kind) {
    case GDI_BITMAP:
        return OBJ_BITMAP;
    case GDI_PALETTE:
        return OBJ_PAL;
    case GDI_MEMORY_DC:
        return OBJ_MEMDC;
    case GDI_METAFILE_DC:
        return OBJ_METADC;
    case GDI_METAFILE:
        return OBJ_METAFILE;
    }
    return 0;
}

// The default palette is the one stock object served; the stock bitmap is reached through a new
// memory device context instead.
HGDIOBJ GetStockObject(int index) {
    std::lock_guard<std::mutex> guard(GdiMutex());
    if (PlatformShouldFail("GetStockObject") || index != DEFAULT_PALETTE)
        return nullptr;
    return GdiStockPalette();
}

// Stock objects are not included, so the count returns to zero once callers have deleted all their
// bitmaps.
int64_t PlatformLiveBitmaps(void) {
    return g_live[GDI_BITMAP].load();
}

int64_t PlatformLivePalettes(void) {
    return g_live[GDI_PALETTE].load();
}

int64_t PlatformLiveMemoryDcs(void) {
    return g_live[GDI_MEMORY_DC].load();
}

int64_t PlatformLiveMetafileDcs(void) {
    return g_live[GDI_METAFILE_DC].load();
}

int64_t PlatformLiveMetafiles(void) {
    return g_live[GDI_METAFILE].load();
}

// The counters are read one after another, so the sum may mix moments while other threads create
// or delete objects.
int64_t PlatformLiveGdiObjects(void) {
    int64_t total = 0;
    for (int kind = 0; kind < kKinds; kind++)
        total += g_live[kind].load();
    return total;
}
