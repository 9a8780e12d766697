// Logical palettes: CreatePalette, GetPaletteEntries, SelectPalette, RealizePalette.
// Memory device contexts draw in 24 bits here, so a palette changes no pixel; it is
// kept, counted and recorded so that selection and deletion behave as on Windows.
#include "platform/gdi_objects.h"

#include "platform/test_seam.h"

#include <cstring>

namespace {

// What SelectPalette gives back on a metafile device context: Wine returns 1 there.
HPALETTE const kRecordedPalette = reinterpret_cast<HPALETTE>(uintptr_t(1));

// Changes the count that DeleteObjectLocked checks before it frees a palette. Stock palettes are
// skipped because they are never deleted, and a handle that no longer resolves is ignored.
void AdjustSelections(HPALETTE palette, int change) {
    GdiObject* object = GdiFindKind(palette, GDI_PALETTE);
    if (object && !object->stock)
        object->palette.selections += change;
}

} // namespace

// The entries are copied into the object, so the caller's array may go away afterwards.
HPALETTE CreatePaletteFromEntries(const PALETTEENTRY* entries, size_t count) {
    GdiObject* object = new GdiObject();
    object->kind = GDI_PALETTE;
    object->palette.entries.assign(entries, entries + count);
    return static_cast<HPALETTE>(GdiAdd(object));
}

// Both handles must resolve before anything changes. Unlike a bitmap, a palette may be held by
// several device contexts at once, hence a count and not a single owner.
HPALETTE SelectPaletteLocked(HDC dc, HPALETTE palette) {
    GdiObject* chosen = GdiFindKind(palette, GDI_PALETTE);
    GdiObject* context = GdiFind(dc);
    if (!chosen || !context)
        return nullptr;
    // The recorder is given the colours themselves, and the palette's selection count stays as it
    // was, so it can be deleted while the recording goes on.
    if (context->kind == GDI_METAFILE_DC)
        return RecordPalette(&context->recorder, chosen->palette) ? kRecordedPalette : nullptr;
    if (context->kind != GDI_MEMORY_DC)
        return nullptr;
    HPALETTE previous = context->dc.palette;
    // Choosing the palette already held must leave the count alone, as the device context still
    // holds it just once.
    if (previous != palette) {
        AdjustSelections(previous, -1);
        AdjustSelections(palette, +1);
        context->dc.palette = palette;
    }
    return previous;
}

// A memory device context has nothing to map, so 0 is its success value there; GDI_ERROR marks
// failure.
UINT RealizePaletteLocked(HDC dc) {
    GdiObject* context = GdiFind(dc);
    if (!context)
        return GDI_ERROR;
    if (context->kind == GDI_MEMORY_DC)
        return 0;
    if (context->kind == GDI_METAFILE_DC)
        return RecordRealizePalette(&context->recorder) ? 1 : GDI_ERROR;
    return GDI_ERROR;
}

HPALETTE CreatePalette(const LOGPALETTE* record) {
    std::lock_guard<std::mutex> guard(GdiMutex());
    if (PlatformShouldFail("CreatePalette") || !record)
        return nullptr;
    // The record must be followed by as many entries as palNumEntries says, for that many are
    // read.
    return CreatePaletteFromEntries(record->palPalEntry, record->palNumEntries);
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries) {
    std::lock_guard<std::mutex> guard(GdiMutex());
    if (PlatformShouldFail("GetPaletteEntries"))
        return 0;
    GdiObject* object = GdiFindKind(palette, GDI_PALETTE);
    if (!object)
        return 0;
    const std::vector<PALETTEENTRY>& held = object->palette.entries;
    // A null array asks for the number of entries; start and count play no part then.
    if (!entries)
        return UINT(held.size());
    if (start >= held.size())
        return 0;
    // Cuts the request at the end of the palette: with 20 entries, start 18 and count 5 copy 2.
    // The check above keeps the subtraction from wrapping.
    size_t copied = held.size() - start < count ? held.size() - start : count;
    std::memcpy(entries, held.data() + start, copied * sizeof(PALETTEENTRY));
    return UINT(copied);
}

// The unnamed third argument, which asks for a background palette on Windows, has no effect here.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL) {
    std::lock_guard<std::mutex> guard(GdiMutex());
    if (PlatformShouldFail("SelectPalette"))
        return nullptr;
    return SelectPaletteLocked(dc, palette);
}

UINT RealizePalette(HDC dc) {
    std::lock_guard<std::mutex> guard(GdiMutex());
    if (PlatformShouldFail("RealizePalette"))
        return GDI_ERROR;
    return RealizePaletteLocked(dc);
}
