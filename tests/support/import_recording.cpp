// The import's recording sequence and the check of its records.
#include "tests/support/import_recording.h"

#include "tests/support/gif_builder.h"
#include "tests/support/wmf_bytes.h"

#include <cstring>

// Records a picture transfer into a memory metafile and checks the bytes of such a metafile
// against what was asked. RecordImport stores the source pixels, and the palette entries if one is
// used, in the ImportRecording; ExpectImportRecords compares against those stored values, so it
// needs the same recording after RecordImport has filled it. The check goes from the header to the
// list of record functions and then to each record's fields. This table holds the colours expected
// where the default palette is selected again.
const PALETTEENTRY kSystemPaletteColours[20] = {
    {0x00, 0x00, 0x00, 0}, {0x80, 0x00, 0x00, 0}, {0x00, 0x80, 0x00, 0}, {0x80, 0x80, 0x00, 0},
    {0x00, 0x00, 0x80, 0}, {0x80, 0x00, 0x80, 0}, {0x00, 0x80, 0x80, 0}, {0xC0, 0xC0, 0xC0, 0},
    {0xC0, 0xDC, 0xC0, 0}, {0xA6, 0xCA, 0xF0, 0}, {0xFF, 0xFB, 0xF0, 0}, {0xA0, 0xA0, 0xA4, 0},
    {0x80, 0x80, 0x80, 0}, {0xFF, 0x00, 0x00, 0}, {0x00, 0xFF, 0x00, 0}, {0xFF, 0xFF, 0x00, 0},
    {0x00, 0x00, 0xFF, 0}, {0xFF, 0x00, 0xFF, 0}, {0x00, 0xFF, 0xFF, 0}, {0xFF, 0xFF, 0xFF, 0},
};

namespace {

// Leaves the 256 entries in the caller's vector as well, because ExpectImportRecords later
// compares the palette record with them.
HPALETTE MakePalette(std::vector<PALETTEENTRY>* entries) {
    entries->resize(256);
    for (int i = 0; i < 256; i++) {
        const BuilderRgb colour = BuilderColour(uint32_t(i));
        (*entries)[size_t(i)] = PALETTEENTRY{colour.red, colour.green, colour.blue, 0};
    }
    // LOGPALETTE already contains one entry, so 255 more make room for 256: 8 + 255 * 4 = 1028
    // bytes.
    Bytes record(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
    LOGPALETTE* logical = reinterpret_cast<LOGPALETTE*>(record.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = 256;
    std::memcpy(logical->palPalEntry, entries->data(), 256 * sizeof(PALETTEENTRY));
    return CreatePalette(logical);
}

void ExpectPaletteRecord(const WmfRecord& record, const PALETTEENTRY* entries, size_t count) {
    // Three words of record header, two for version and count, two per entry: 517 words for 256
    // entries, 45 for 20.
    EXPECT_EQ(record.words, 3 + 2 + 2 * count);
    EXPECT_EQ(ParamWord(record, 0), 0x300);
    EXPECT_EQ(ParamWord(record, 1), count);
    // The size checks above do not stop the function, so the loop also ends where the record's
    // parameters end.
    for (size_t i = 0; i < count && 4 + 4 * i + 4 <= record.paramBytes; i++) {
        const uint8_t* entry = record.params + 4 + 4 * i;
        const uint8_t expected[4] = {entries[i].peRed, entries[i].peGreen, entries[i].peBlue,
                                     entries[i].peFlags};
        ASSERT_EQ(std::memcmp(entry, expected, 4), 0) << "palette entry " << i;
    }
}

void ExpectTransferRecord(const ImportRecording& recording, const WmfRecord& record) {
    const int32_t width = recording.width, height = recording.height;
    size_t stride = DibStride(width);
    // Header 3 words, parameters 8, then the DIB. A 5 x 2 picture has 16-byte rows, so 40 + 32 =
    // 72 bytes or 36 words, 47 in all.
    EXPECT_EQ(record.words, 3 + 8 + (sizeof(BITMAPINFOHEADER) + stride * size_t(height)) / 2);
    // Raster operation low word first, then source y and x, extent (height first),
    // destination y and x.
    const uint16_t kParams[8] = {0x0020, 0x00CC, 0, 0, uint16_t(height), uint16_t(width), 0, 0};
    for (size_t i = 0; i < 8; i++)
        EXPECT_EQ(ParamWord(record, i), kParams[i]) << "parameter " << i;
    // Fatal, unlike the field checks, because the header and rows are read from the record below.
    ASSERT_GE(record.paramBytes, 16 + sizeof(BITMAPINFOHEADER) + stride * size_t(height));
    BITMAPINFOHEADER header;
    // Copied out instead of cast, so the alignment of the record bytes does not matter.
    std::memcpy(&header, record.params + 16, sizeof header);
    EXPECT_EQ(header.biSize, sizeof header);
    EXPECT_EQ(header.biWidth, width);
    EXPECT_EQ(header.biHeight, height) << "positive: rows bottom-up";
    EXPECT_EQ(header.biPlanes, 1);
    EXPECT_EQ(header.biBitCount, 24);
    EXPECT_EQ(header.biCompression, DWORD(BI_RGB));
    EXPECT_EQ(header.biSizeImage, DWORD(stride * size_t(height)));
    EXPECT_EQ(header.biXPelsPerMeter, 0);
    EXPECT_EQ(header.biYPelsPerMeter, 0);
    EXPECT_EQ(header.biClrUsed, 0u);
    EXPECT_EQ(header.biClrImportant, 0u);
    const uint8_t* rows = record.params + 16 + sizeof header; // no colour table at 24 bits
    for (int32_t i = 0; i < height; i++) {
        // Row i of the DIB is picture row height - 1 - i.
        int32_t sourceRow = recording.topDown ? height - 1 - i : i;
        const uint8_t* row = rows + size_t(i) * stride;
        // Compares pixel bytes only: the source rows have 0xAB in their padding, while the
        // record's padding must be zero.
        ASSERT_EQ(std::memcmp(row, recording.sourcePixels.data() + size_t(sourceRow) * stride,
                              size_t(width) * 3),
                  0)
            << "DIB row " << i;
        for (size_t pad = size_t(width) * 3; pad < stride; pad++)
            ASSERT_EQ(row[pad], 0) << "padding of DIB row " << i;
    }
}

} // namespace

// The order of the recording calls below is the order of functions ExpectImportRecords demands, so
// a call moved or added here needs the same change there.
HMETAFILE RecordImport(ImportRecording* recording) {
    const int32_t width = recording->width, height = recording->height;
    uint8_t* bits = nullptr;
    // A negative height asks for a top-down DIB section.
    HBITMAP bitmap = MakeDib(width, recording->topDown ? -height : height, &bits);
    HDC metafileDc = CreateMetaFileA(nullptr);
    HDC memoryDc = CreateCompatibleDC(nullptr);
    EXPECT_TRUE(bitmap && metafileDc && memoryDc);
    if (!bitmap || !metafileDc || !memoryDc)
        return nullptr;
    FillPixels(bits, width, height, 0x30);
    // Padding bytes that the record must not copy.
    size_t stride = DibStride(width);
    for (int32_t y = 0; y < height; y++)
        for (size_t pad = size_t(width) * 3; pad < stride; pad++)
            bits[size_t(y) * stride + pad] = 0xAB;
    // Taken before the bitmap is deleted below; the later check has only this copy to compare
    // with.
    recording->sourcePixels.assign(bits, bits + stride * size_t(height));
    HGDIOBJ previous = SelectObject(memoryDc, bitmap);
    EXPECT_NE(previous, nullptr);

    EXPECT_NE(SetStretchBltMode(metafileDc, COLORONCOLOR), 0);
    HPALETTE palette = nullptr;
    if (recording->withPalette) {
        palette = MakePalette(&recording->palette);
        EXPECT_NE(palette, nullptr);
        EXPECT_NE(SelectPalette(metafileDc, palette, TRUE), nullptr);
        EXPECT_NE(RealizePalette(metafileDc), GDI_ERROR);
    }
    EXPECT_TRUE(SetWindowOrgEx(metafileDc, 0, 0, nullptr));
    EXPECT_TRUE(SetWindowExtEx(metafileDc, width, height, nullptr));
    EXPECT_TRUE(BitBlt(metafileDc, 0, 0, width, height, memoryDc, 0, 0, SRCCOPY));
    // The palette must be out of the device context before it is deleted. Selecting the stock
    // palette does that, and also puts a second pair of create and select records into the
    // metafile.
    if (palette) {
        HPALETTE stock = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
        EXPECT_NE(SelectPalette(metafileDc, stock, TRUE), nullptr);
        EXPECT_TRUE(DeleteObject(palette));
    }
    // Closing uses up metafileDc, so unlike memoryDc it gets no DeleteDC.
    HMETAFILE metafile = CloseMetaFile(metafileDc);
    EXPECT_NE(metafile, nullptr);

    // The bitmap has to be deselected before DeleteObject can free it.
    SelectObject(memoryDc, previous);
    EXPECT_TRUE(DeleteDC(memoryDc));
    EXPECT_TRUE(DeleteObject(bitmap));
    return metafile;
}

void ExpectImportRecords(const ImportRecording& recording, const Bytes& bytes) {
    WmfHeader header;
    std::vector<WmfRecord> records;
    ASSERT_TRUE(ReadWmf(bytes, &header, &records)) << "records do not fill the metafile";
    EXPECT_EQ(header.type, 1) << "memory metafile";
    EXPECT_EQ(header.headerWords, 9);
    EXPECT_EQ(header.version, 0x300);
    // The header counts 16-bit words, hence the factor of 2.
    EXPECT_EQ(header.sizeWords * 2, bytes.size());
    EXPECT_EQ(header.objects, recording.withPalette ? 2 : 0) << "one slot per selected palette";
    uint32_t largest = 0;
    // The header must name the size of the longest single record, so it is worked out from the
    // records themselves.
    for (const WmfRecord& record : records)
        largest = record.words > largest ? record.words : largest;
    EXPECT_EQ(header.maxRecordWords, largest);
    EXPECT_EQ(header.parameters, 0);

    std::vector<uint16_t> expected = {META_SETSTRETCHBLTMODE, META_SETWINDOWORG, META_SETWINDOWEXT,
                                      META_DIBBITBLT, kWmfEnd};
    // No delete record is expected between the palettes, so the first keeps slot 0 and the default
    // palette takes slot 1.
    if (recording.withPalette)
        expected = {META_SETSTRETCHBLTMODE, META_CREATEPALETTE,
                    META_SELECTPALETTE,     META_REALIZEPALETTE,
                    META_SETWINDOWORG,      META_SETWINDOWEXT,
                    META_DIBBITBLT,         META_CREATEPALETTE,
                    META_SELECTPALETTE,     kWmfEnd};
    // Fatal because everything below picks records by position; the equal lists guarantee that
    // each index exists.
    ASSERT_EQ(RecordFunctions(records), expected);

    // Steps through the records in the order of expected; the palette branches move it on by three
    // and then by two.
    size_t next = 0;
    const WmfRecord& stretch = records[next++];
    EXPECT_EQ(stretch.words, 4u);
    EXPECT_EQ(ParamWord(stretch, 0), COLORONCOLOR);
    if (recording.withPalette) {
        ExpectPaletteRecord(records[next++], recording.palette.data(), 256);
        // Four words are the three of the record header and one parameter, the slot number. next
        // moves on only in the line after.
        EXPECT_EQ(records[next].words, 4u);
        EXPECT_EQ(ParamWord(records[next++], 0), 0) << "selects object slot 0";
        EXPECT_EQ(records[next++].words, 3u) << "realize has no parameters";
    }
    const WmfRecord& origin = records[next++];
    EXPECT_EQ(origin.words, 5u);
    EXPECT_EQ(ParamWord(origin, 0), 0);
    EXPECT_EQ(ParamWord(origin, 1), 0);
    const WmfRecord& extent = records[next++];
    EXPECT_EQ(extent.words, 5u);
    EXPECT_EQ(ParamWord(extent, 0), recording.height) << "height first";
    EXPECT_EQ(ParamWord(extent, 1), recording.width);
    {
        // The trace names the helper's failures. A fatal one leaves only the helper, so the
        // records after the transfer are still checked.
        SCOPED_TRACE("transfer");
        ExpectTransferRecord(recording, records[next++]);
    }
    if (recording.withPalette) {
        SCOPED_TRACE("default palette");
        ExpectPaletteRecord(records[next++], kSystemPaletteColours, 20);
        EXPECT_EQ(records[next].words, 4u);
        EXPECT_EQ(ParamWord(records[next++], 0), 1) << "selects object slot 1";
    }
    EXPECT_EQ(records[next].words, 3u) << "end record";
}
