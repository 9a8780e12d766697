// Recording classic metafiles: CreateMetaFileA, CloseMetaFile and the records that the
// calls on a metafile device context append, laid out as Wine writes them (the
// standard WMF records: a 32-bit size in words, a 16-bit function, 16-bit parameters).
#include "platform/gdi_objects.h"

#include "platform/test_seam.h"

#include <cstring>

namespace {

const uint32_t kHeaderWords = 9;
const uint32_t kRecordHeaderWords = 3; // the size (2 words) and the function
const uint16_t kMetaEof = 0x0000;
const uint64_t kLargestMetafileWords = 0xFFFFFFFF; // mtSize is 32 bits

void PutWord(uint8_t* at, uint16_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

void PutDword(uint8_t* at, uint32_t value) {
    PutWord(at, uint16_t(value));
    PutWord(at + 2, uint16_t(value >> 16));
}

// Coordinates and extents are 16-bit in a record: larger values keep their low bits.
uint16_t Param(int value) {
    return static_cast<uint16_t>(value);
}

// Appends a record of `words` words in all and returns where its parameters start; null
// when the metafile would outgrow its 32-bit size or memory runs out.
uint8_t* AppendRecord(GdiRecorder* recorder, uint64_t words, uint16_t function) {
    uint64_t recorded = recorder->bytes.size / 2;
    if (recorded + words + kRecordHeaderWords > kLargestMetafileWords)
        return nullptr;
    uint8_t* record = ByteBufferExtend(&recorder->bytes, size_t(words * 2));
    if (!record)
        return nullptr;
    PutDword(record, uint32_t(words));
    PutWord(record + 4, function);
    if (words > recorder->maxRecordWords)
        recorder->maxRecordWords = uint32_t(words);
    return record + kRecordHeaderWords * 2;
}

void PutDibHeader(uint8_t* at, int32_t width, int32_t height, uint16_t bitCount,
                  uint32_t imageBytes) {
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height; // positive: the rows follow bottom-up
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    header.biCompression = BI_RGB;
    header.biSizeImage = imageBytes;
    std::memcpy(at, &header, sizeof header);
}

} // namespace

int RecordStretchMode(GdiRecorder* recorder, int mode) {
    uint8_t* params = AppendRecord(recorder, kRecordHeaderWords + 1, META_SETSTRETCHBLTMODE);
    if (!params)
        return 0;
    PutWord(params, Param(mode));
    return 1;
}

int RecordPalette(GdiRecorder* recorder, const GdiPalette& palette) {
    // Every selection creates the palette in a new object slot, which is never freed:
    // Wine records a selected palette so, and writes no deletion for it.
    if (recorder->objectSlots >= 0xFFFF)
        return 0;
    size_t count = palette.entries.size();
    size_t sizeBefore = recorder->bytes.size;
    uint32_t maxBefore = recorder->maxRecordWords;
    uint8_t* params =
        AppendRecord(recorder, kRecordHeaderWords + 2 + 2 * uint64_t(count), META_CREATEPALETTE);
    if (params) {
        PutWord(params, 0x300);
        PutWord(params + 2, uint16_t(count));
        for (size_t i = 0; i < count; i++) {
            const PALETTEENTRY& entry = palette.entries[i];
            uint8_t* at = params + 4 + 4 * i;
            at[0] = entry.peRed;
            at[1] = entry.peGreen;
            at[2] = entry.peBlue;
            at[3] = entry.peFlags;
        }
        params = AppendRecord(recorder, kRecordHeaderWords + 1, META_SELECTPALETTE);
    }
    if (!params) {
        recorder->bytes.size = sizeBefore;
        recorder->maxRecordWords = maxBefore;
        return 0;
    }
    PutWord(params, uint16_t(recorder->objectSlots));
    recorder->objectSlots++;
    return 1;
}

int RecordRealizePalette(GdiRecorder* recorder) {
    return AppendRecord(recorder, kRecordHeaderWords, META_REALIZEPALETTE) != nullptr;
}

int RecordWindowOrg(GdiRecorder* recorder, int x, int y) {
    uint8_t* params = AppendRecord(recorder, kRecordHeaderWords + 2, META_SETWINDOWORG);
    if (!params)
        return 0;
    PutWord(params, Param(y));
    PutWord(params + 2, Param(x));
    return 1;
}

int RecordWindowExt(GdiRecorder* recorder, int width, int height) {
    uint8_t* params = AppendRecord(recorder, kRecordHeaderWords + 2, META_SETWINDOWEXT);
    if (!params)
        return 0;
    PutWord(params, Param(height));
    PutWord(params + 2, Param(width));
    return 1;
}

int RecordDibBitBlt(GdiRecorder* recorder, GdiBitmap* source, int x, int y, int width, int height,
                    int sourceX, int sourceY, DWORD rop) {
    // The whole source bitmap goes into the record, whatever part of it is copied, as
    // a bottom-up DIB of its own bit count; a monochrome one brings its two colours.
    uint16_t bitCount = source->bitCount;
    uint32_t colours = bitCount == 1 ? 2 : 0;
    uint64_t rowBytes = (uint64_t(source->width) * bitCount + 7) / 8;
    uint64_t dibStride = ((uint64_t(source->width) * bitCount + 31) / 32) * 4;
    uint64_t imageBytes = dibStride * uint64_t(source->height);
    uint64_t dibBytes = sizeof(BITMAPINFOHEADER) + 4 * uint64_t(colours) + imageBytes;
    uint8_t* params = AppendRecord(recorder, kRecordHeaderWords + 8 + dibBytes / 2, META_DIBBITBLT);
    if (!params)
        return 0;
    PutWord(params, uint16_t(rop));
    PutWord(params + 2, uint16_t(rop >> 16));
    PutWord(params + 4, Param(sourceY));
    PutWord(params + 6, Param(sourceX));
    PutWord(params + 8, Param(height));
    PutWord(params + 10, Param(width));
    PutWord(params + 12, Param(y));
    PutWord(params + 14, Param(x));
    uint8_t* dib = params + 16;
    PutDibHeader(dib, source->width, source->height, bitCount, uint32_t(imageBytes));
    uint8_t* at = dib + sizeof(BITMAPINFOHEADER);
    std::memcpy(at, kMonochromeColours, 4 * colours);
    at += 4 * colours;
    PixelView view = BitmapView(source);
    for (int32_t row = source->height - 1; row >= 0; row--) {
        std::memcpy(at, view.top + row * view.step, size_t(rowBytes));
        std::memset(at + rowBytes, 0, size_t(dibStride - rowBytes)); // padding is zero
        at += dibStride;
    }
    return 1;
}

HDC CreateMetaFileA(LPCSTR file) {
    std::lock_guard<std::mutex> guard(GdiMutex());
    if (PlatformShouldFail("CreateMetaFileA"))
        return nullptr;
    if (file) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    GdiObject* object = new GdiObject();
    object->kind = GDI_METAFILE_DC;
    uint8_t* header = ByteBufferExtend(&object->recorder.bytes, kHeaderWords * 2);
    if (!header) {
        delete object;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::memset(header, 0, kHeaderWords * 2); // filled in when the recording ends
    return static_cast<HDC>(GdiAdd(object));
}

HMETAFILE CloseMetaFile(HDC dc) {
    std::lock_guard<std::mutex> guard(GdiMutex());
    GdiObject* context = GdiFindKind(dc, GDI_METAFILE_DC);
    if (!context)
        return nullptr;
    GdiRecorder* recorder = &context->recorder;
    // A recording that cannot be finished still ends: the device context goes away.
    if (PlatformShouldFail("CloseMetaFile") ||
        !AppendRecord(recorder, kRecordHeaderWords, kMetaEof)) {
        GdiRemove(dc);
        return nullptr;
    }
    METAHEADER header = {};
    header.mtType = 1;
    header.mtHeaderSize = kHeaderWords;
    header.mtVersion = 0x300;
    header.mtSize = uint32_t(recorder->bytes.size / 2);
    header.mtNoObjects = uint16_t(recorder->objectSlots);
    header.mtMaxRecord = recorder->maxRecordWords;
    std::memcpy(recorder->bytes.data, &header, sizeof header);

    GdiObject* metafile = new GdiObject();
    metafile->kind = GDI_METAFILE;
    metafile->metafile = recorder->bytes; // the recording's bytes change hands, uncopied
    recorder->bytes = ByteBuffer{};
    GdiRemove(dc);
    return GdiAdd(metafile);
}
