// Playing classic metafiles onto a memory device context: PlayMetaFile. Understands the
// records that a recording here writes, plus the DIB formats other writers use in
// META_DIBBITBLT; any other record is skipped.
#include "platform/gdi_objects.h"

#include "platform/test_seam.h"

#include <algorithm>
#include <cstring>

namespace {

const uint32_t kRecordHeaderBytes = 6;
const uint32_t kBitBltWithoutBitmapWords = 12; // a transfer that needs no source
const uint16_t kMetaEof = 0x0000;

struct Playback {
    HDC dc;
    GdiObject* context;
    std::vector<HGDIOBJ> slots;   // the metafile's object table
    std::vector<HGDIOBJ> created; // made by the records and not yet deleted
};

uint16_t GetWord(const uint8_t* at) {
    return uint16_t(at[0] | at[1] << 8);
}

uint32_t GetDword(const uint8_t* at) {
    return uint32_t(GetWord(at)) | uint32_t(GetWord(at + 2)) << 16;
}

int GetShort(const uint8_t* at) {
    return int16_t(GetWord(at));
}

void CreatePaletteRecord(Playback* p, const uint8_t* params, size_t bytes) {
    if (bytes < 4)
        return;
    size_t count = GetWord(params + 2);
    if (4 + 4 * count > bytes)
        return;
    auto slot = std::find(p->slots.begin(), p->slots.end(), nullptr);
    if (slot == p->slots.end())
        return; // no free slot in the table: the metafile's header undercounts
    // The entries are stored red, green, blue, flags: a PALETTEENTRY each.
    std::vector<PALETTEENTRY> entries(count);
    std::memcpy(entries.data(), params + 4, 4 * count);
    HPALETTE palette = CreatePaletteFromEntries(entries.data(), count);
    *slot = palette;
    p->created.push_back(palette);
}

void SelectPaletteRecord(Playback* p, const uint8_t* params, size_t bytes) {
    if (bytes < 2)
        return;
    size_t index = GetWord(params);
    if (index < p->slots.size() && p->slots[index])
        SelectPaletteLocked(p->dc, static_cast<HPALETTE>(p->slots[index]));
}

void DeleteObjectRecord(Playback* p, const uint8_t* params, size_t bytes) {
    if (bytes < 2)
        return;
    size_t index = GetWord(params);
    if (index >= p->slots.size() || !p->slots[index])
        return;
    HGDIOBJ object = p->slots[index];
    p->slots[index] = nullptr;
    // One still selected stays until the playback puts the old palette back.
    if (DeleteObjectLocked(object))
        p->created.erase(std::find(p->created.begin(), p->created.end(), object));
}

// A META_DIBBITBLT: raster operation (low word first), source y and x, height, width,
// destination y and x, then a packed DIB. As in StretchDIBits, the source y of a
// bottom-up DIB counts from its bottom row.
void DibBitBltRecord(Playback* p, const uint8_t* params, size_t bytes) {
    if (bytes < 16 + sizeof(BITMAPINFOHEADER))
        return;
    DWORD rop = GetDword(params);
    int64_t sourceY = GetShort(params + 4);
    int64_t sourceX = GetShort(params + 6);
    int64_t height = GetShort(params + 8);
    int64_t width = GetShort(params + 10);
    int64_t y = GetShort(params + 12);
    int64_t x = GetShort(params + 14);
    const uint8_t* dib = params + 16;
    size_t dibBytes = bytes - 16;
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib, sizeof header);
    uint16_t bitCount = header.biBitCount;
    int knownBitCount =
        bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24 || bitCount == 32;
    if (rop != SRCCOPY || header.biSize < sizeof header || header.biSize > dibBytes ||
        header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == INT32_MIN ||
        header.biCompression != BI_RGB || !knownBitCount)
        return;
    uint32_t colourCount = 0;
    if (bitCount <= 8) {
        colourCount = 1u << bitCount;
        if (header.biClrUsed && header.biClrUsed < colourCount)
            colourCount = header.biClrUsed;
    }
    int64_t dibHeight = header.biHeight < 0 ? -int64_t(header.biHeight) : header.biHeight;
    uint64_t stride = ((uint64_t(header.biWidth) * bitCount + 31) / 32) * 4;
    uint64_t bitsOffset = uint64_t(header.biSize) + 4 * uint64_t(colourCount);
    if (bitsOffset + stride * uint64_t(dibHeight) > dibBytes)
        return;
    RGBQUAD colours[256];
    std::memcpy(colours, dib + header.biSize, 4 * size_t(colourCount));

    // The DIB is only read: the view's pointer is not const because targets share it.
    uint8_t* bits = const_cast<uint8_t*>(dib + bitsOffset);
    PixelView source = {};
    source.width = header.biWidth;
    source.height = int32_t(dibHeight);
    source.bitCount = bitCount;
    source.colours = colours;
    source.colourCount = colourCount;
    int bottomUp = header.biHeight > 0;
    source.top = bottomUp ? bits + ptrdiff_t(stride) * (dibHeight - 1) : bits;
    source.step = bottomUp ? -ptrdiff_t(stride) : ptrdiff_t(stride);

    GdiObject* target = GdiFindKind(p->context->dc.bitmap, GDI_BITMAP);
    if (!target)
        return;
    x -= p->context->dc.windowOrg.x;
    y -= p->context->dc.windowOrg.y;
    NormaliseExtent(&x, &sourceX, &width);
    NormaliseExtent(&y, &sourceY, &height);
    int64_t sourceTop = bottomUp ? dibHeight - sourceY - height : sourceY;
    CopyPixels(BitmapView(&target->bitmap), x, y, source, sourceX, sourceTop, width, height);
}

void PlayRecord(Playback* p, uint16_t function, const uint8_t* params, size_t bytes) {
    switch (function) {
    case META_SETSTRETCHBLTMODE:
        if (bytes >= 2)
            SetStretchBltModeLocked(p->dc, GetWord(params));
        break;
    case META_SETWINDOWORG:
        if (bytes >= 4)
            SetWindowOrgLocked(p->dc, GetShort(params + 2), GetShort(params), nullptr);
        break;
    case META_SETWINDOWEXT:
        if (bytes >= 4)
            SetWindowExtLocked(p->dc, GetShort(params + 2), GetShort(params), nullptr);
        break;
    case META_CREATEPALETTE:
        CreatePaletteRecord(p, params, bytes);
        break;
    case META_SELECTPALETTE:
        SelectPaletteRecord(p, params, bytes);
        break;
    case META_REALIZEPALETTE:
        RealizePaletteLocked(p->dc);
        break;
    case META_DELETEOBJECT:
        DeleteObjectRecord(p, params, bytes);
        break;
    case META_DIBBITBLT:
        if (bytes + kRecordHeaderBytes != kBitBltWithoutBitmapWords * 2)
            DibBitBltRecord(p, params, bytes);
        break;
    default:
        break;
    }
}

} // namespace

BOOL PlayMetaFile(HDC dc, HMETAFILE metafile) {
    std::lock_guard<std::mutex> guard(GdiMutex());
    if (PlatformShouldFail("PlayMetaFile"))
        return FALSE;
    GdiObject* object = GdiFindKind(metafile, GDI_METAFILE);
    GdiObject* context = GdiFindKind(dc, GDI_MEMORY_DC);
    if (!object || !context)
        return FALSE;
    // Bytes that came through SetMetaFileBitsEx hold at least a header.
    const uint8_t* data = object->metafile.data;
    size_t size = object->metafile.size;
    METAHEADER header;
    std::memcpy(&header, data, sizeof header);

    Playback p;
    p.dc = dc;
    p.context = context;
    p.slots.assign(header.mtNoObjects, nullptr);
    HPALETTE palette = context->dc.palette;
    size_t offset = size_t(header.mtHeaderSize) * 2;
    while (offset + kRecordHeaderBytes <= size) {
        uint64_t recordBytes = uint64_t(GetDword(data + offset)) * 2;
        uint16_t function = GetWord(data + offset + 4);
        if (recordBytes < kRecordHeaderBytes || recordBytes > size - offset || function == kMetaEof)
            break;
        PlayRecord(&p, function, data + offset + kRecordHeaderBytes,
                   size_t(recordBytes) - kRecordHeaderBytes);
        offset += size_t(recordBytes);
    }
    // The device context gets its palette back; what the records made goes away.
    SelectPaletteLocked(dc, palette);
    for (HGDIOBJ made : p.created)
        DeleteObjectLocked(made);
    return TRUE;
}
