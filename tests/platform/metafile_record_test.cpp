// Recording metafiles: the records and header that the import's calls give, how
// palettes and transfers are recorded, and the metafile's bytes in and out.
#include "tests/support/import_recording.h"
#include "tests/support/wmf_bytes.h"

#include <algorithm>
#include <cstring>

namespace {

// Each test drives the GDI calls on a metafile device context, closes it into a handle, and checks
// the bytes read back from that handle, parsed into a header and records where single fields
// matter. Closing uses up the device context, so what follows works on the metafile alone, which
// the test must delete itself. The parsed record list is compared as a whole before records are
// picked by index, so a missing or extra record stops the test there.
class MetafileRecording : public PlatformTest {};

TEST_F(MetafileRecording, ImportSequenceWritesItsRecordsExactly) {
    struct Case {
        int32_t width;
        int32_t height;
        bool topDown;
        bool withPalette;
    };
    // Row padding varies with the width: at 3 bytes a pixel, 13 pixels take 39 bytes in a stride
    // of 40, 333 take 999 in 1000, 1 takes 3 in 4, and 32 fill their 96 bytes with no padding.
    static const Case kCases[] = {
        {13, 7, true, true},    {13, 7, false, true}, {1, 1, true, true}, {32, 20, true, true},
        {333, 217, true, true}, {13, 7, true, false}, // the import when its palette cannot be made
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message()
                     << c.width << " x " << c.height << (c.topDown ? " top-down" : " bottom-up")
                     << (c.withPalette ? "" : ", no palette"));
        // The two empty members are left for RecordImport to fill, so the same object must go on
        // to the check of the records.
        ImportRecording recording = {c.width, c.height, c.topDown, c.withPalette, {}, {}};
        HMETAFILE metafile = RecordImport(&recording);
        ASSERT_NE(metafile, nullptr);
        EXPECT_EQ(GetObjectType(metafile), DWORD(OBJ_METAFILE));
        ExpectImportRecords(recording, MetafileBytes(metafile));
        EXPECT_TRUE(DeleteMetaFile(metafile));
    }
}

TEST_F(MetafileRecording, AnEmptyMetafileIsAHeaderAndTheEndRecord) {
    HDC dc = CreateMetaFileA(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetObjectType(dc), DWORD(OBJ_METADC));
    HMETAFILE metafile = CloseMetaFile(dc);
    ASSERT_NE(metafile, nullptr);
    EXPECT_EQ(GetObjectType(dc), 0u) << "closing deletes the device context";
    // The handle is stale by now; a second close must fail instead of giving another metafile.
    EXPECT_EQ(CloseMetaFile(dc), nullptr);
    Bytes bytes = MetafileBytes(metafile);
    WmfHeader header;
    std::vector<WmfRecord> records;
    ASSERT_TRUE(ReadWmf(bytes, &header, &records));
    // An 18-byte header and a 6-byte end record: 9 + 3 = 12 words, the size that the header
    // states.
    EXPECT_EQ(bytes.size(), 24u);
    EXPECT_EQ(header.sizeWords, 12u);
    EXPECT_EQ(header.objects, 0);
    EXPECT_EQ(header.maxRecordWords, 3u) << "the end record is the largest";
    EXPECT_EQ(RecordFunctions(records), std::vector<uint16_t>{kWmfEnd});
    EXPECT_TRUE(DeleteMetaFile(metafile));
}

TEST_F(MetafileRecording, EverySelectionWritesThePaletteAgainAndDeletionNothing) {
    // LOGPALETTE already has room for one entry, so three entries need space for two more.
    uint8_t record[sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY)] = {};
    LOGPALETTE* logical = reinterpret_cast<LOGPALETTE*>(record);
    logical->palVersion = 0x300;
    logical->palNumEntries = 3;
    const PALETTEENTRY kEntries[3] = {{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}};
    std::memcpy(logical->palPalEntry, kEntries, sizeof kEntries);
    HPALETTE palette = CreatePalette(logical);
    HDC dc = CreateMetaFileA(nullptr);
    ASSERT_TRUE(palette && dc);
    HPALETTE stock = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    // Selecting the same palette twice tests that nothing is shared: each selection adds its own
    // create and select pair and takes a new object slot.
    EXPECT_NE(SelectPalette(dc, palette, TRUE), nullptr);
    EXPECT_NE(SelectPalette(dc, palette, FALSE), nullptr);
    EXPECT_NE(SelectPalette(dc, stock, TRUE), nullptr);
    EXPECT_NE(RealizePalette(dc), GDI_ERROR);
    // The recording does not hold the palette: it can go at once, and unrecorded.
    EXPECT_TRUE(DeleteObject(palette));
    // This failed selection must leave no trace; the list of records expected below has no fourth
    // pair.
    EXPECT_EQ(SelectPalette(dc, palette, TRUE), nullptr) << "deleted";
    HMETAFILE metafile = CloseMetaFile(dc);
    ASSERT_NE(metafile, nullptr);
    Bytes bytes = MetafileBytes(metafile);
    WmfHeader header;
    std::vector<WmfRecord> records;
    ASSERT_TRUE(ReadWmf(bytes, &header, &records));
    std::vector<uint16_t> expected = {
        META_CREATEPALETTE, META_SELECTPALETTE, META_CREATEPALETTE,  META_SELECTPALETTE,
        META_CREATEPALETTE, META_SELECTPALETTE, META_REALIZEPALETTE, kWmfEnd};
    ASSERT_EQ(RecordFunctions(records), expected);
    // One object per selection, though only two different palettes were used, as no delete record
    // frees a slot for reuse.
    EXPECT_EQ(header.objects, 3);
    // The largest record is the creation of the 20-colour stock palette: 3 words of size and
    // function, 2 of version and entry count, then 2 words for each entry, 45 in all.
    EXPECT_EQ(header.maxRecordWords, 3u + 2 + 2 * 20);
    // Creation and selection alternate, so selection n has its creation at record 2n and its
    // select record at 2n + 1. Slots 0 and 1 hold the test's three colours, slot 2 the stock
    // palette.
    for (size_t slot = 0; slot < 3; slot++) {
        SCOPED_TRACE(::testing::Message() << "selection " << slot);
        const WmfRecord& created = records[2 * slot];
        size_t count = slot < 2 ? 3 : 20;
        const PALETTEENTRY* entries = slot < 2 ? kEntries : kSystemPaletteColours;
        EXPECT_EQ(ParamWord(created, 1), count);
        // Version and count take 4 bytes and each entry 4 more: 16 bytes for three colours, 84 for
        // twenty.
        ASSERT_EQ(created.paramBytes, 4 + 4 * count);
        for (size_t i = 0; i < count; i++)
            EXPECT_EQ(std::memcmp(created.params + 4 + 4 * i, &entries[i], 4), 0) << i;
        EXPECT_EQ(ParamWord(records[2 * slot + 1], 0), slot);
    }
    EXPECT_TRUE(DeleteMetaFile(metafile));
}

TEST_F(MetafileRecording, TransfersHoldTheWholeSourceBitmap) {
    uint8_t* bits = nullptr;
    HBITMAP bitmap = MakeDib(5, -3, &bits);
    HDC source = CreateCompatibleDC(nullptr);
    HDC bare = CreateCompatibleDC(nullptr); // holds only the stock monochrome bitmap
    HDC dc = CreateMetaFileA(nullptr);
    ASSERT_TRUE(bitmap && source && bare && dc);
    FillPixels(bits, 5, 3, 0x11);
    HGDIOBJ stock = SelectObject(source, bitmap);
    // A part of the bitmap, moved: the record names the part and carries it all.
    EXPECT_TRUE(BitBlt(dc, 3, 4, 2, 2, source, 1, 1, SRCCOPY));
    EXPECT_TRUE(BitBlt(dc, 0, 0, 3, 3, bare, 0, 0, SRCCOPY));
    // Both refused transfers must also write nothing: only two transfer records are expected
    // below.
    EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, dc, 0, 0, SRCCOPY)) << "a metafile device context";
    // Parameters are 16 bits: larger values keep their low bits.
    EXPECT_TRUE(SetWindowExtEx(dc, 70000, -5, nullptr));
    // Neither a bad mode nor a metafile's origin reads anything back.
    EXPECT_EQ(SetStretchBltMode(dc, 0), 0);
    // Values that no origin here has, so that any write through the pointer would show.
    POINT origin = {77, 77};
    EXPECT_TRUE(SetWindowOrgEx(dc, -3, 2, &origin));
    EXPECT_EQ(origin.x, 77);
    EXPECT_EQ(origin.y, 77);
    HMETAFILE metafile = CloseMetaFile(dc);
    ASSERT_NE(metafile, nullptr);
    Bytes bytes = MetafileBytes(metafile);
    WmfHeader header;
    std::vector<WmfRecord> records;
    ASSERT_TRUE(ReadWmf(bytes, &header, &records));
    std::vector<uint16_t> expected = {META_DIBBITBLT, META_DIBBITBLT, META_SETWINDOWEXT,
                                      META_SETWINDOWORG, kWmfEnd};
    ASSERT_EQ(RecordFunctions(records), expected);

    const WmfRecord& part = records[0];
    // SRCCOPY, 0x00CC0020, comes first with its low word leading. The other parameters run in
    // reverse of the call: source y and x, height and width, then target y and x, so the target
    // (3, 4) reads 4, 3.
    const uint16_t kPartParams[8] = {0x0020, 0x00CC, 1, 1, 2, 2, 4, 3};
    for (size_t i = 0; i < 8; i++)
        EXPECT_EQ(ParamWord(part, i), kPartParams[i]) << "parameter " << i;
    BITMAPINFOHEADER dib;
    // Stops the test before the copies below could read past the record: 16 bytes of parameters,
    // 40 of header and three rows of 16 make 104.
    ASSERT_GE(part.paramBytes, 16 + sizeof dib + 3 * DibStride(5));
    std::memcpy(&dib, part.params + 16, sizeof dib);
    EXPECT_EQ(dib.biWidth, 5);
    EXPECT_EQ(dib.biHeight, 3);
    // The source is top-down but the recorded height is positive, so its rows are stored
    // bottom-up: recorded row 0 is memory row 2. Only the 15 pixel bytes are compared, leaving out
    // the padding byte of the stride.
    for (int row = 0; row < 3; row++)
        EXPECT_EQ(std::memcmp(part.params + 16 + sizeof dib + size_t(row) * DibStride(5),
                              bits + size_t(2 - row) * DibStride(5), 15),
                  0)
            << "row " << row;

    // The stock bitmap: one black pixel as a 1-bit DIB with its two colours.
    const WmfRecord& mono = records[1];
    // The 3 x 3 size asked for is recorded as given, although the source bitmap has a single
    // pixel.
    const uint16_t kMonoParams[8] = {0x0020, 0x00CC, 0, 0, 3, 3, 0, 0};
    for (size_t i = 0; i < 8; i++)
        EXPECT_EQ(ParamWord(mono, i), kMonoParams[i]) << "parameter " << i;
    // After parameters and header come two 4-byte colours and one row, its single bit padded to 4
    // bytes.
    ASSERT_EQ(mono.paramBytes, 16 + sizeof dib + 8 + 4);
    std::memcpy(&dib, mono.params + 16, sizeof dib);
    EXPECT_EQ(dib.biWidth, 1);
    EXPECT_EQ(dib.biHeight, 1);
    EXPECT_EQ(dib.biBitCount, 1);
    EXPECT_EQ(dib.biSizeImage, 4u);
    EXPECT_EQ(dib.biClrUsed, 0u);
    const uint8_t kColoursAndRow[12] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(mono.params + 16 + sizeof dib, kColoursAndRow, 12), 0);

    // The height comes first here too: -5 is 0xFFFB in 16 bits, and 70000 keeps 70000 - 65536 =
    // 4464.
    EXPECT_EQ(ParamWord(records[2], 0), 0xFFFB);
    EXPECT_EQ(ParamWord(records[2], 1), 70000 & 0xFFFF);
    EXPECT_EQ(ParamWord(records[3], 0), 2) << "y first";
    EXPECT_EQ(ParamWord(records[3], 1), 0xFFFD);

    // The bitmap must leave the device context before it is deleted, and both outlive the
    // comparisons above, which read its bits.
    SelectObject(source, stock);
    EXPECT_TRUE(DeleteMetaFile(metafile));
    EXPECT_TRUE(DeleteDC(source));
    EXPECT_TRUE(DeleteDC(bare));
    EXPECT_TRUE(DeleteObject(bitmap));
}

// A small metafile with a transfer in it, for the tests of its bytes.
HMETAFILE RecordSmallImport(Bytes* bytes) {
    ImportRecording recording = {3, 2, true, true, {}, {}};
    HMETAFILE metafile = RecordImport(&recording);
    if (metafile)
        *bytes = MetafileBytes(metafile);
    return metafile;
}

TEST_F(MetafileRecording, GetMetaFileBitsExCopiesAsMuchAsTheBufferHolds) {
    Bytes bytes;
    HMETAFILE metafile = RecordSmallImport(&bytes);
    ASSERT_NE(metafile, nullptr);
    const UINT size = UINT(bytes.size());
    EXPECT_EQ(GetMetaFileBitsEx(metafile, 0, nullptr), size);
    EXPECT_EQ(GetMetaFileBitsEx(metafile, 10, nullptr), size) << "no buffer: the size";
    // The sizes lie above, at and below the metafile's own; size - 1 also makes the copy end in
    // the middle of a word.
    for (UINT bufferSize : {size + 16, size, size - 1, 10u}) {
        SCOPED_TRACE(::testing::Message() << "buffer of " << bufferSize);
        // The 16 spare bytes keep buffer[copied] inside the buffer even when the whole metafile is
        // copied.
        Bytes buffer(size + 16, 0xCC);
        UINT copied = bufferSize < size ? bufferSize : size;
        EXPECT_EQ(GetMetaFileBitsEx(metafile, bufferSize, buffer.data()), copied);
        EXPECT_TRUE(
            std::equal(bytes.begin(), bytes.begin() + std::ptrdiff_t(copied), buffer.begin()));
        EXPECT_EQ(buffer[copied], 0xCC) << "nothing written past the count";
    }
    EXPECT_TRUE(DeleteMetaFile(metafile));
    // Clears the error first, so that a code left by an earlier call cannot pass for this one's.
    SetLastError(NO_ERROR);
    EXPECT_FALSE(DeleteMetaFile(metafile));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetMetaFileBitsEx(metafile, 0, nullptr), 0u);
}

TEST_F(MetafileRecording, SetMetaFileBitsExTakesAMemoryMetafileAsGiven) {
    Bytes bytes;
    HMETAFILE recorded = RecordSmallImport(&bytes);
    ASSERT_NE(recorded, nullptr);
    EXPECT_TRUE(DeleteMetaFile(recorded));

    HMETAFILE copy = SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(GetObjectType(copy), DWORD(OBJ_METAFILE));
    EXPECT_EQ(MetafileBytes(copy), bytes);
    EXPECT_TRUE(DeleteMetaFile(copy));
    // Bytes after the end record are kept, all of them, and the header's size follows
    // the count given, whatever it said.
    for (size_t extra : {size_t(10), size_t(0)}) {
        SCOPED_TRACE(::testing::Message() << extra << " bytes more");
        Bytes given = bytes;
        given.resize(bytes.size() + extra, 0);
        // Byte 6 is the low byte of the header's size in words. Changing it makes the size wrong
        // even in the round with no extra bytes, so that round also shows it being rewritten.
        given[6] = uint8_t(given[6] + 40);
        copy = SetMetaFileBitsEx(UINT(given.size()), given.data());
        ASSERT_NE(copy, nullptr);
        Bytes kept = given;
        // The size counts words, so the byte count is halved; 10 extra bytes add 5. Only the two
        // low bytes are set, enough for a metafile this small.
        kept[6] = uint8_t(given.size() / 2);
        kept[7] = uint8_t(given.size() / 2 >> 8);
        EXPECT_EQ(MetafileBytes(copy), kept);
        EXPECT_TRUE(DeleteMetaFile(copy));
    }

    struct Damage {
        const char* what;
        size_t offset; // of the header word to change
        uint16_t value;
    };
    static const Damage kDamages[] = {
        {"disk metafile type", 0, 2},
        {"unknown type", 0, 3},
        {"header of 8 words", 2, 8},
        {"version 0x100", 4, 0x100},
    };
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.what);
        Bytes damaged = bytes;
        // Header words are little-endian: 0x100 is written as 0x00, then 0x01.
        damaged[damage.offset] = uint8_t(damage.value);
        damaged[damage.offset + 1] = uint8_t(damage.value >> 8);
        SetLastError(NO_ERROR);
        HMETAFILE refused = SetMetaFileBitsEx(UINT(damaged.size()), damaged.data());
        EXPECT_EQ(refused, nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
        // Reached only if the expectation above failed; the metafile wrongly made is then still
        // released.
        if (refused)
            DeleteMetaFile(refused);
    }
    SetLastError(NO_ERROR);
    EXPECT_EQ(SetMetaFileBitsEx(0, bytes.data()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
    // An odd count is refused too; Wine does not always say why.
    for (size_t size : {bytes.size() - 1, bytes.size() + 1}) {
        SCOPED_TRACE(::testing::Message() << size << " bytes");
        Bytes given = bytes;
        given.resize(size);
        HMETAFILE refused = SetMetaFileBitsEx(UINT(size), given.data());
        EXPECT_EQ(refused, nullptr);
        if (refused)
            DeleteMetaFile(refused);
    }
}

TEST_F(MetafileRecording, OnlyMetafileDevicesCloseAndAbandonedOnesLeaveNothing) {
    HDC memory = CreateCompatibleDC(nullptr);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(CloseMetaFile(memory), nullptr);
    EXPECT_EQ(GetObjectType(memory), DWORD(OBJ_MEMDC)) << "left alone";
    // A live handle of another kind must be refused and survive: the DeleteDC that follows still
    // has to succeed.
    EXPECT_FALSE(DeleteMetaFile(reinterpret_cast<HMETAFILE>(memory)));
    EXPECT_TRUE(DeleteDC(memory));
    HDC abandoned = CreateMetaFileA(nullptr);
    ASSERT_NE(abandoned, nullptr);
    EXPECT_TRUE(SetWindowExtEx(abandoned, 4, 4, nullptr));
    // Deleting the device context instead of closing it drops the recording, so no metafile can be
    // had from the handle afterwards.
    EXPECT_TRUE(DeleteDC(abandoned));
    EXPECT_EQ(CloseMetaFile(abandoned), nullptr);
}

} // namespace
