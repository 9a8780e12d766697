// Playing metafiles back into pixels: the import's recording reproduces its bitmap
// exactly, the records move and cut the picture as Wine's playback does, and playback
// cleans up after itself.
#include "tests/support/import_recording.h"
#include "tests/support/wmf_bytes.h"

#include <algorithm>
#include <cstring>

namespace {

class MetafilePlayback : public PlatformTest {};

const uint8_t kUntouched = 0x5A;

// A memory device context holding a new width x |height| DIB section full of kUntouched.
struct Target {
    HBITMAP bitmap;
    uint8_t* bits;
    HDC dc;
    HGDIOBJ stock;
};

Target MakeTarget(int32_t width, int32_t height) {
    Target target = {};
    target.bitmap = MakeDib(width, height, &target.bits);
    target.dc = CreateCompatibleDC(nullptr);
    EXPECT_TRUE(target.bitmap && target.dc);
    if (target.bitmap && target.dc) {
        target.stock = SelectObject(target.dc, target.bitmap);
        int32_t rows = height < 0 ? -height : height;
        std::memset(target.bits, kUntouched, DibStride(width) * size_t(rows));
    }
    return target;
}

void FreeTarget(const Target& target) {
    if (target.dc) {
        SelectObject(target.dc, target.stock);
        EXPECT_TRUE(DeleteDC(target.dc));
    }
    if (target.bitmap) {
        EXPECT_TRUE(DeleteObject(target.bitmap));
    }
}

// The memory row that holds picture row y.
const uint8_t* PictureRow(const uint8_t* bits, int32_t width, int32_t height, bool topDown,
                          int32_t y) {
    return bits + DibStride(width) * size_t(topDown ? y : height - 1 - y);
}

TEST_F(MetafilePlayback, ImportRecordingReproducesEveryPixel) {
    struct Case {
        int32_t width;
        int32_t height;
        bool sourceTopDown;
        bool targetTopDown;
    };
    static const Case kCases[] = {
        {13, 7, true, true},    {13, 7, false, true},     {13, 7, true, false},
        {333, 217, true, true}, {333, 217, false, false}, {64, 48, true, true},
        {1, 1, true, true},     {3, 1, true, false},      {2, 5, true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " from "
                                          << (c.sourceTopDown ? "top-down" : "bottom-up") << " to "
                                          << (c.targetTopDown ? "top-down" : "bottom-up"));
        ImportRecording recording = {c.width, c.height, c.sourceTopDown, true, {}, {}};
        HMETAFILE recorded = RecordImport(&recording);
        ASSERT_NE(recorded, nullptr);
        // Through the bytes and back, as a host that stores the metafile would.
        Bytes bytes = MetafileBytes(recorded);
        EXPECT_TRUE(DeleteMetaFile(recorded));
        HMETAFILE metafile = SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
        ASSERT_NE(metafile, nullptr);

        Target target = MakeTarget(c.width, c.targetTopDown ? -c.height : c.height);
        ASSERT_TRUE(target.dc);
        EXPECT_TRUE(PlayMetaFile(target.dc, metafile));
        for (int32_t y = 0; y < c.height; y++) {
            const uint8_t* played = PictureRow(target.bits, c.width, c.height, c.targetTopDown, y);
            const uint8_t* source =
                PictureRow(recording.sourcePixels.data(), c.width, c.height, c.sourceTopDown, y);
            ASSERT_EQ(std::memcmp(played, source, size_t(c.width) * 3), 0) << "row " << y;
        }
        EXPECT_EQ(GetCurrentObject(target.dc, OBJ_PAL), GetStockObject(DEFAULT_PALETTE));
        FreeTarget(target);
        EXPECT_TRUE(DeleteMetaFile(metafile));
    }
}

TEST_F(MetafilePlayback, PaletteComesBackButModeAndOriginStayAsRecorded) {
    HDC recordingDc = CreateMetaFileA(nullptr);
    ASSERT_NE(recordingDc, nullptr);
    uint8_t record[sizeof(LOGPALETTE)] = {};
    LOGPALETTE* logical = reinterpret_cast<LOGPALETTE*>(record);
    logical->palVersion = 0x300;
    logical->palNumEntries = 1;
    logical->palPalEntry[0] = PALETTEENTRY{1, 2, 3, 0};
    HPALETTE recordedPalette = CreatePalette(logical);
    HPALETTE ownPalette = CreatePalette(logical);
    ASSERT_TRUE(recordedPalette && ownPalette);
    SetStretchBltMode(recordingDc, HALFTONE);
    SelectPalette(recordingDc, recordedPalette, FALSE);
    SetWindowOrgEx(recordingDc, -1, -2, nullptr);
    HMETAFILE metafile = CloseMetaFile(recordingDc);
    ASSERT_NE(metafile, nullptr);
    EXPECT_TRUE(DeleteObject(recordedPalette));

    Target target = MakeTarget(4, -4);
    ASSERT_TRUE(target.dc);
    SelectPalette(target.dc, ownPalette, FALSE);
    EXPECT_TRUE(PlayMetaFile(target.dc, metafile));
    EXPECT_EQ(GetCurrentObject(target.dc, OBJ_PAL), ownPalette);
    EXPECT_EQ(SetStretchBltMode(target.dc, BLACKONWHITE), HALFTONE);
    POINT origin = {0, 0};
    EXPECT_TRUE(SetWindowOrgEx(target.dc, 0, 0, &origin));
    EXPECT_EQ(origin.x, -1);
    EXPECT_EQ(origin.y, -2);
    SelectPalette(target.dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    EXPECT_TRUE(DeleteObject(ownPalette));
    FreeTarget(target);
    EXPECT_TRUE(DeleteMetaFile(metafile));
}

// Records transfers from a 5 x 4 top-down source, with the window origin given, and
// plays them onto an 8 x 6 target. Returns the target's bits; *source gets the source's.
Bytes PlayTransfers(const std::vector<int>& transfers, POINT origin, Bytes* source) {
    uint8_t* bits = nullptr;
    HBITMAP bitmap = MakeDib(5, -4, &bits);
    HDC sourceDc = CreateCompatibleDC(nullptr);
    HDC recordingDc = CreateMetaFileA(nullptr);
    EXPECT_TRUE(bitmap && sourceDc && recordingDc);
    if (!bitmap || !sourceDc || !recordingDc)
        return Bytes();
    FillPixels(bits, 5, 4, 0x66);
    source->assign(bits, bits + DibStride(5) * 4);
    HGDIOBJ stock = SelectObject(sourceDc, bitmap);
    SetWindowOrgEx(recordingDc, origin.x, origin.y, nullptr);
    for (size_t i = 0; i + 6 <= transfers.size(); i += 6)
        BitBlt(recordingDc, transfers[i], transfers[i + 1], transfers[i + 2], transfers[i + 3],
               sourceDc, transfers[i + 4], transfers[i + 5], SRCCOPY);
    HMETAFILE metafile = CloseMetaFile(recordingDc);
    Target target = MakeTarget(8, -6);
    EXPECT_TRUE(PlayMetaFile(target.dc, metafile));
    Bytes played(target.bits, target.bits + DibStride(8) * 6);
    FreeTarget(target);
    EXPECT_TRUE(DeleteMetaFile(metafile));
    SelectObject(sourceDc, stock);
    EXPECT_TRUE(DeleteDC(sourceDc));
    EXPECT_TRUE(DeleteObject(bitmap));
    return played;
}

// Whether target pixel (x, y) holds source pixel (sourceX, sourceY), both top-down.
bool Holds(const Bytes& target, int x, int y, const Bytes& source, int sourceX, int sourceY) {
    return std::memcmp(target.data() + size_t(y) * DibStride(8) + x * 3,
                       source.data() + size_t(sourceY) * DibStride(5) + sourceX * 3, 3) == 0;
}

int UntouchedPixels(const Bytes& target) {
    int count = 0;
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 8; x++)
            count += target[size_t(y) * DibStride(8) + size_t(x) * 3] == kUntouched;
    return count;
}

TEST_F(MetafilePlayback, RecordedWindowOriginMovesThePicture) {
    Bytes source;
    Bytes played = PlayTransfers({0, 0, 5, 4, 0, 0}, POINT{-2, -1}, &source);
    ASSERT_FALSE(played.empty());
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 5; x++)
            EXPECT_TRUE(Holds(played, x + 2, y + 1, source, x, y)) << x << ", " << y;
    EXPECT_EQ(UntouchedPixels(played), 8 * 6 - 5 * 4);
}

TEST_F(MetafilePlayback, SourceRowsOfTheRecordedDibCountFromItsBottom) {
    // The record keeps the source y as given, and playback reads the bottom-up DIB with
    // its origin at the bottom left, as StretchDIBits does: a part of the bitmap comes
    // from rows mirrored about its middle. The whole bitmap from (0, 0), which is all
    // the import records, lands unchanged.
    Bytes source;
    Bytes played = PlayTransfers({3, 2, 2, 1, 1, 0, 0, 5, 1, 1, 4, 3}, POINT{0, 0}, &source);
    ASSERT_FALSE(played.empty());
    EXPECT_TRUE(Holds(played, 3, 2, source, 1, 3)) << "row 0 of the source asked, row 3 drawn";
    EXPECT_TRUE(Holds(played, 4, 2, source, 2, 3));
    EXPECT_TRUE(Holds(played, 0, 5, source, 4, 0)) << "row 3 asked, row 0 drawn";
    EXPECT_EQ(UntouchedPixels(played), 8 * 6 - 3);
}

// A META_DIBBITBLT record of SRCCOPY with the given DIB (header, colours, rows).
Bytes DibTransferRecord(int x, int y, int width, int height, const BITMAPINFOHEADER& header,
                        const Bytes& coloursAndRows) {
    Bytes tail(sizeof header + coloursAndRows.size());
    std::memcpy(tail.data(), &header, sizeof header);
    std::copy(coloursAndRows.begin(), coloursAndRows.end(), tail.begin() + sizeof header);
    Bytes record;
    PutWmfRecord(
        record, META_DIBBITBLT,
        {0x0020, 0x00CC, 0, 0, uint16_t(height), uint16_t(width), uint16_t(y), uint16_t(x)}, tail);
    return record;
}

BITMAPINFOHEADER DibHeader(int32_t width, int32_t height, uint16_t bitCount) {
    BITMAPINFOHEADER header;
    std::memset(&header, 0, sizeof header);
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    return header;
}

// Plays bytes onto a 4 x 2 top-down target and returns its pixels.
Bytes PlayOnto4x2(const Bytes& bytes) {
    HMETAFILE metafile = SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
    EXPECT_NE(metafile, nullptr);
    Target target = MakeTarget(4, -2);
    EXPECT_TRUE(PlayMetaFile(target.dc, metafile));
    Bytes played(target.bits, target.bits + DibStride(4) * 2);
    FreeTarget(target);
    if (metafile) {
        EXPECT_TRUE(DeleteMetaFile(metafile));
    }
    return played;
}

TEST_F(MetafilePlayback, HandMadeRecordsPlayAsWritten) {
    // A top-down 24-bit DIB of 2 x 2: blue, green, red, white.
    const Bytes kRows = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
    Bytes records = DibTransferRecord(1, 0, 2, 2, DibHeader(2, -2, 24), kRows);
    // A palette created, selected and deleted while selected, and a record of no known
    // function: playback goes on past both.
    PutWmfRecord(records, META_CREATEPALETTE, {0x300, 1, 0x0201, 0x0003});
    PutWmfRecord(records, META_SELECTPALETTE, {0});
    PutWmfRecord(records, META_DELETEOBJECT, {0});
    PutWmfRecord(records, 0x0777, {1, 2, 3});
    Bytes played = PlayOnto4x2(MakeWmf(records, 1));
    ASSERT_EQ(played.size(), DibStride(4) * 2);
    EXPECT_EQ(std::memcmp(played.data() + 3, kRows.data(), 6), 0) << "top row";
    EXPECT_EQ(std::memcmp(played.data() + DibStride(4) + 3, kRows.data() + 8, 6), 0);
    EXPECT_EQ(played[0], kUntouched);
    EXPECT_EQ(played[9], kUntouched);
}

TEST_F(MetafilePlayback, NothingAfterTheEndRecordIsPlayed) {
    Bytes records;
    PutWmfRecord(records, kWmfEnd, {});
    const Bytes kRow = {1, 2, 3, 4, 5, 6, 0, 0};
    Bytes transfer = DibTransferRecord(0, 0, 2, 1, DibHeader(2, 1, 24), kRow);
    records.insert(records.end(), transfer.begin(), transfer.end());
    Bytes played = PlayOnto4x2(MakeWmf(records, 0));
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played[0], kUntouched);
    EXPECT_EQ(played[3], kUntouched);
}

TEST_F(MetafilePlayback, RefusesWhatIsNoMetafile) {
    Target target = MakeTarget(2, -2);
    ASSERT_TRUE(target.dc);
    EXPECT_FALSE(PlayMetaFile(target.dc, nullptr));
    EXPECT_FALSE(PlayMetaFile(target.dc, reinterpret_cast<HMETAFILE>(target.bitmap)));
    FreeTarget(target);
}

#ifndef _WIN32
// Wine's PlayMetaFile draws 1, 4 and 8-bit DIBs with wrong colours or not at all (see
// the notes on metafile readers), so these run natively only.
TEST_F(MetafilePlayback, IndexedDibsDrawThroughTheirColourTables) {
    const Bytes kTwoColours = {0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0};
    struct Case {
        const char* what;
        uint16_t bitCount;
        uint32_t coloursUsed;
        Bytes coloursAndRows;
    };
    Bytes eightBit(256 * 4, 0);
    std::copy(kTwoColours.begin(), kTwoColours.end(), eightBit.begin());
    eightBit.insert(eightBit.end(), {1, 0, 1, 0}); // 1 row of 4 indices
    Bytes eightBitUsed = kTwoColours;
    eightBitUsed.insert(eightBitUsed.end(), {1, 0, 1, 0});
    Bytes fourBit(16 * 4, 0);
    std::copy(kTwoColours.begin(), kTwoColours.end(), fourBit.begin());
    fourBit.insert(fourBit.end(), {0x10, 0x10, 0, 0});
    Bytes oneBit = kTwoColours;
    oneBit.insert(oneBit.end(), {0xA0, 0, 0, 0});
    const Case kCases[] = {
        {"8 bits, 256 colours", 8, 0, eightBit},
        {"8 bits, 2 colours used", 8, 2, eightBitUsed},
        {"4 bits", 4, 0, fourBit},
        {"1 bit", 1, 0, oneBit},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        BITMAPINFOHEADER header = DibHeader(4, 1, c.bitCount);
        header.biClrUsed = c.coloursUsed;
        Bytes transfer = DibTransferRecord(0, 0, 4, 1, header, c.coloursAndRows);
        Bytes played = PlayOnto4x2(MakeWmf(transfer, 0));
        ASSERT_FALSE(played.empty());
        const uint8_t kExpected[12] = {0x40, 0x50, 0x60, 0x10, 0x20, 0x30,
                                       0x40, 0x50, 0x60, 0x10, 0x20, 0x30};
        EXPECT_EQ(std::memcmp(played.data(), kExpected, 12), 0);
        EXPECT_EQ(played[DibStride(4)], kUntouched) << "second row";
    }
}

// Wine plays onto any handle and answers TRUE; we take only memory device contexts.
TEST_F(MetafilePlayback, PlaysOnlyOntoMemoryDeviceContexts) {
    Bytes bytes;
    PutWmfRecord(bytes, META_REALIZEPALETTE, {});
    Bytes wmf = MakeWmf(bytes, 0);
    HMETAFILE metafile = SetMetaFileBitsEx(UINT(wmf.size()), wmf.data());
    HDC recording = CreateMetaFileA(nullptr);
    ASSERT_TRUE(metafile && recording);
    EXPECT_FALSE(PlayMetaFile(recording, metafile));
    EXPECT_FALSE(PlayMetaFile(nullptr, metafile));
    EXPECT_TRUE(DeleteDC(recording));
    EXPECT_TRUE(DeleteMetaFile(metafile));
}

TEST_F(MetafilePlayback, DamagedRecordsEndThePlayback) {
    // A record claiming more words than remain, then one shorter than its header.
    for (uint32_t words : {1000u, 2u}) {
        SCOPED_TRACE(::testing::Message() << "record of " << words << " words");
        Bytes records = {uint8_t(words), uint8_t(words >> 8), 0, 0, 0x40, 0x09, 0, 0};
        Bytes played = PlayOnto4x2(MakeWmf(records, 0));
        ASSERT_FALSE(played.empty());
        EXPECT_EQ(played[0], kUntouched);
    }
}
#endif

} // namespace
