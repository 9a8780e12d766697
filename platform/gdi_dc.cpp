// Device contexts: memory device contexts (CreateCompatibleDC, SelectObject,
// GetCurrentObject, DeleteDC) and the state calls that memory and metafile device
// contexts share (SetStretchBltMode, SetWindowOrgEx, SetWindowExtEx).
#include "platform/gdi_objects.h"

#include "platform/test_seam.h"

namespace {

// Undoes what selection noted on the objects themselves, so that DeleteObjectLocked will accept
// the bitmap and palette again. Stock objects carry no such notes, as any number of device
// contexts share them.
void ReleaseSelections(GdiMemoryDc* dc) {
    GdiObject* bitmap = GdiFindKind(dc->bitmap, GDI_BITMAP);
    if (bitmap && !bitmap->stock)
        bitmap->bitmap.selectedInto = nullptr;
    GdiObject* palette = GdiFindKind(dc->palette, GDI_PALETTE);
    if (palette && !palette->stock)
        palette->palette.selections--;
}

} // namespace

// Zero means failure, and otherwise the result depends on the kind: a memory device context gives
// its previous mode, a metafile one just 1 once the record is written.
int SetStretchBltModeLocked(HDC dc, int mode) {
    // Mode 0 fails without touching the last error, unlike other values out of range.
    if (mode == 0)
        return 0;
    if (mode < BLACKONWHITE || mode > HALFTONE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    GdiObject* context = GdiFind(dc);
    if (!context)
        return 0;
    if (context->kind == GDI_METAFILE_DC)
        return RecordStretchMode(&context->recorder, mode) ? 1 : 0;
    if (context->kind != GDI_MEMORY_DC)
        return 0;
    int previous = context->dc.stretchMode;
    context->dc.stretchMode = mode;
    return previous;
}

// The origin stored here is what BitBlt subtracts from its coordinates. A metafile device context
// only records the call and leaves previous unwritten.
BOOL SetWindowOrgLocked(HDC dc, int x, int y, LPPOINT previous) {
    GdiObject* context = GdiFind(dc);
    if (!context)
        return FALSE;
    if (context->kind == GDI_METAFILE_DC)
        return RecordWindowOrg(&context->recorder, x, y) ? TRUE : FALSE;
    if (context->kind != GDI_MEMORY_DC)
        return FALSE;
    // The old origin must be handed out before the next assignment replaces it.
    if (previous)
        *previous = context->dc.windowOrg;
    context->dc.windowOrg = POINT{x, y};
    return TRUE;
}

// On a metafile device context the extent is recorded as given, and previous is not filled in.
BOOL SetWindowExtLocked(HDC dc, int width, int height, LPSIZE previous) {
    GdiObject* context = GdiFind(dc);
    if (!context)
        return FALSE;
    if (context->kind == GDI_METAFILE_DC)
        return RecordWindowExt(&context->recorder, width, height) ? TRUE : FALSE;
    if (context->kind != GDI_MEMORY_DC)
        return FALSE;
    // MM_TEXT fixes the extent at 1 x 1: the call succeeds and changes nothing.
    if (previous)
        *previous = context->dc.windowExt;
    return TRUE;
}

HDC CreateCompatibleDC(HDC dc) {
    std::lock_guard<std::mutex> guard(GdiMutex());
    if (PlatformShouldFail("CreateCompatibleDC"))
        return nullptr;
    // Null is accepted, and so is a memory device context, from which nothing is copied. Any other
    // handle is refused.
    if (dc && !GdiFindKind(dc, GDI_MEMORY_DC))
        return nullptr;
    // The parentheses zero the whole record, so stock is 0 and the buffers that FreeObject later
    // releases start out empty.
    GdiObject* object = new GdiObject();
    object->kind = GDI_MEMORY_DC;
    // A new device context is never without a bitmap or palette, so the first selection always has
    // a previous handle to return.
    object->dc.bitmap = GdiStockBitmap();
    object->dc.palette = GdiStockPalette();
    object->dc.stretchMode = BLACKONWHITE;
    object->dc.windowOrg = POINT{0, 0};
    object->dc.windowExt = SIZE{1, 1};
    return static_cast<HDC>(GdiAdd(object));
}

// Hands out the handle without changing any selection, so the object still counts as selected.
HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
    std::lock_guard<std::mutex> guard(GdiMutex());
    if (PlatformShouldFail("GetCurrentObject"))
        return nullptr;
    GdiObject* context = GdiFindKind(dc, GDI_MEMORY_DC);
    if (!context)
        return nullptr;
    if (type == OBJ_BITMAP)
        return context->dc.bitmap;
    if (type == OBJ_PAL)
        return context->dc.palette;
    return nullptr;
}

// Takes bitmaps only; a palette handle fails here and has to go through SelectPalette.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    std::lock_guard<std::mutex> guard(GdiMutex());
    if (PlatformShouldFail("SelectObject"))
        return nullptr;
    GdiObject* context = GdiFindKind(dc, GDI_MEMORY_DC);
    GdiObject* bitmap = GdiFindKind(object, GDI_BITMAP);
    if (!context || !bitmap)
        return nullptr;
    HGDIOBJ previous = context->dc.bitmap;
    // Must come before the check below, which would refuse a bitmap already held by this very
    // device context.
    if (previous == object)
        return previous;
    // A bitmap lives in one device context at a time; the stock bitmap in any number.
    if (!bitmap->stock && bitmap->bitmap.selectedInto)
        return nullptr;
    // The old bitmap is let go only after every check has passed, so a refused call leaves the
    // selection as it was.
    GdiObject* held = GdiFindKind(previous, GDI_BITMAP);
    if (held && !held->stock)
        held->bitmap.selectedInto = nullptr;
    if (!bitmap->stock)
        bitmap->bitmap.selectedInto = dc;
    context->dc.bitmap = object;
    return previous;
}

BOOL DeleteDC(HDC dc) {
    std::lock_guard<std::mutex> guard(GdiMutex());
    if (PlatformShouldFail("DeleteDC"))
        return FALSE;
    GdiObject* context = GdiFind(dc);
    if (!context || (context->kind != GDI_MEMORY_DC && context->kind != GDI_METAFILE_DC))
        return FALSE;
    // Has to run before GdiRemove, which frees the record that holds the two handles. A metafile
    // device context selects nothing; its recording is freed with it.
    if (context->kind == GDI_MEMORY_DC)
        ReleaseSelections(&context->dc);
    GdiRemove(dc);
    return TRUE;
}

// The mutex is not recursive, so code that already holds it must call the Locked form.
int SetStretchBltMode(HDC dc, int mode) {
    std::lock_guard<std::mutex> guard(GdiMutex());
    if (PlatformShouldFail("SetStretchBltMode"))
        return 0;
    return SetStretchBltModeLocked(dc, mode);
}

BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous) {
    std::lock_guard<std::mutex> guard(GdiMutex());
    if (PlatformShouldFail("SetWindowOrgEx"))
        return FALSE;
    return SetWindowOrgLocked(dc, x, y, previous);
}

BOOL SetWindowExtEx(HDC dc, int width, int height, LPSIZE previous) {
    std::lock_guard<std::mutex> guard(GdiMutex());
    if (PlatformShouldFail("SetWindowExtEx"))
        return FALSE;
    return SetWindowExtLocked(dc, width, height, previous);
}
