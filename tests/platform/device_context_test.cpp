// Memory device contexts: what a new one holds, SelectObject and DeleteDC bookkeeping,
// palettes, stretching mode and window origin, and BitBlt with its clipping.
#include "tests/support/platform_api.h"

#include <cstring>

namespace {

// Exercises GDI calls on memory device contexts and judges them by return values, by what the
// device context reports as selected, and by the bytes of the bitmaps drawn on. The usual path is
// MakeDib for a bitmap with visible pixel memory, SelectObject to put it in a device context,
// BitBlt to draw, then a byte comparison. Selection calls return the handle they replaced; the
// tests keep it and select it back, since a bitmap still held elsewhere cannot be selected again
// and, natively, cannot be deleted. The stock bitmap and palette are shared state: they are what a
// device context holds before anything else is selected.
class DeviceContext : public PlatformTest {};

// The second device context is made from the first rather than from null, and both must report the
// same stock bitmap handle, which shows that it is one shared object and not one per device
// context.
TEST_F(DeviceContext, NewOneHoldsTheSharedMonochromeBitmapAndDefaultPalette) {
    HDC first = CreateCompatibleDC(nullptr);
    HDC second = CreateCompatibleDC(first); // compatible with a memory device context
    ASSERT_TRUE(first && second);
    EXPECT_EQ(GetObjectType(first), DWORD(OBJ_MEMDC));
    HGDIOBJ palette = GetStockObject(DEFAULT_PALETTE);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(GetObjectType(palette), DWORD(OBJ_PAL));
    EXPECT_EQ(GetCurrentObject(first, OBJ_PAL), palette);
    HGDIOBJ stock = GetCurrentObject(first, OBJ_BITMAP);
    EXPECT_EQ(GetCurrentObject(second, OBJ_BITMAP), stock);
    BITMAP header;
    // The 0xCC fill makes the zero and null expectations below meaningful: bmType and bmBits can
    // only match if GetObject wrote them.
    std::memset(&header, 0xCC, sizeof header);
    ASSERT_EQ(GetObject(stock, sizeof(DIBSECTION), &header), int(sizeof header));
    EXPECT_EQ(header.bmType, 0);
    EXPECT_EQ(header.bmWidth, 1);
    EXPECT_EQ(header.bmHeight, 1);
    // One pixel at 1 bit needs 1 byte, which the 2-byte row padding rounds up to 2.
    EXPECT_EQ(header.bmWidthBytes, 2); // device bitmaps pad rows to 2 bytes
    EXPECT_EQ(header.bmPlanes, 1);
    EXPECT_EQ(header.bmBitsPixel, 1);
    // A device bitmap has no pixel memory the caller can reach, unlike a DIB section, whose bmBits
    // is its pixel address.
    EXPECT_EQ(header.bmBits, nullptr);
    // Deleting stock objects is allowed and does nothing.
    EXPECT_TRUE(DeleteObject(stock));
    EXPECT_TRUE(DeleteObject(palette));
    // The deletions above returned TRUE, so only a look at the handles shows that both stock
    // objects survived.
    EXPECT_EQ(GetObjectType(stock), DWORD(OBJ_BITMAP));
    EXPECT_EQ(GetObjectType(palette), DWORD(OBJ_PAL));
    EXPECT_TRUE(DeleteDC(first));
    EXPECT_TRUE(DeleteDC(second));
    // The first DeleteDC ended the handle, so a second one must fail instead of reporting success,
    // and the type lookup gives 0.
    EXPECT_FALSE(DeleteDC(second));
    EXPECT_EQ(GetObjectType(second), 0u);
}

// Walks two bitmaps through two device contexts. A bitmap may be held by one device context at a
// time, a refused selection returns null and changes nothing, and a successful one returns the
// handle it replaced.
TEST_F(DeviceContext, SelectObjectHandsBackThePreviousBitmapAndKeepsOneDcEach) {
    uint8_t* bitsA = nullptr;
    uint8_t* bitsB = nullptr;
    HBITMAP a = MakeDib(4, -3, &bitsA);
    HBITMAP b = MakeDib(2, 2, &bitsB);
    HDC one = CreateCompatibleDC(nullptr);
    HDC two = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(a && b && one && two);
    FillPixels(bitsB, 2, 2, 7);
    // Copied while b is known to be good, then compared after its device context is deleted. A row
    // of 2 pixels takes 6 bytes padded to 8, so two rows make 16 bytes.
    Bytes pixelsB(bitsB, bitsB + DibStride(2) * 2);

    HGDIOBJ stock = SelectObject(one, a);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(GetCurrentObject(one, OBJ_BITMAP), a);
    // The bitmap counts as its own predecessor here, so the rule of one device context per bitmap
    // must not refuse the holder itself.
    EXPECT_EQ(SelectObject(one, a), a) << "selecting it again";
    EXPECT_EQ(SelectObject(two, a), nullptr) << "a bitmap lives in one device context";
    // The refusal left the second device context with its first bitmap. That handle equals the one
    // taken out of the first, so the stock bitmap is exempt from the rule of one holder.
    EXPECT_EQ(GetCurrentObject(two, OBJ_BITMAP), stock);
    EXPECT_EQ(SelectObject(one, b), a);
    EXPECT_EQ(SelectObject(two, a), stock) << "free once the first one let go of it";
    EXPECT_EQ(SelectObject(two, b), nullptr);

    // Deleting a device context lets go of its bitmap, which lives on unchanged.
    EXPECT_TRUE(DeleteDC(one));
    // Natively a leftover selection would also block the DeleteObject calls at the end, so letting
    // go on DeleteDC matters for clean-up too.
    EXPECT_EQ(GetObjectType(b), DWORD(OBJ_BITMAP));
    EXPECT_EQ(Bytes(bitsB, bitsB + pixelsB.size()), pixelsB);
    // The same selection was refused a few lines up while the first device context held b; only
    // the DeleteDC in between makes it succeed now.
    EXPECT_EQ(SelectObject(two, b), a);
    // Selecting the stock bitmap releases b, the last bitmap still held, before the device context
    // and both bitmaps are deleted.
    EXPECT_EQ(SelectObject(two, stock), b);
    EXPECT_TRUE(DeleteDC(two));
    EXPECT_TRUE(DeleteObject(a));
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_FALSE(DeleteObject(b));
}

// A refused selection gives null, whatever the reason: wrong kind of object, null handle, or a
// device context that records instead of drawing.
TEST_F(DeviceContext, SelectObjectRefusesWhatIsNoBitmapForAMemoryDc) {
    uint8_t* bits = nullptr;
    HBITMAP bitmap = MakeDib(2, -2, &bits);
    HDC dc = CreateCompatibleDC(nullptr);
    HDC recording = CreateMetaFileA(nullptr);
    ASSERT_TRUE(bitmap && dc && recording);
    HGDIOBJ stock = GetCurrentObject(dc, OBJ_BITMAP);
    EXPECT_EQ(SelectObject(dc, GetStockObject(DEFAULT_PALETTE)), nullptr) << "a palette";
    EXPECT_EQ(SelectObject(dc, nullptr), nullptr);
    EXPECT_EQ(SelectObject(dc, recording), nullptr) << "a device context";
    EXPECT_EQ(SelectObject(recording, bitmap), nullptr) << "into a metafile device context";
    // After three refused selections the device context must still hold its original bitmap.
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), stock);
    // A recording device context cannot serve as the model for a memory one, though a memory
    // device context can.
    EXPECT_EQ(CreateCompatibleDC(recording), nullptr);
    // With a null buffer GetObject reports the size needed for a bitmap; a device context is no
    // object it describes, so the answer is 0.
    EXPECT_EQ(GetObject(dc, sizeof(BITMAP), nullptr), 0);
    EXPECT_TRUE(DeleteDC(recording)); // abandons the recording
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(bitmap));
}

// Covers a palette from creation to deletion: its entry count, a partial read of its entries, and
// selection in and out of a device context.
TEST_F(DeviceContext, PalettesAreSelectedAndKeepTheirEntries) {
    // LOGPALETTE already contains one PALETTEENTRY, so room for two more gives the three entries
    // announced in palNumEntries.
    uint8_t record[sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY)] = {};
    LOGPALETTE* logical = reinterpret_cast<LOGPALETTE*>(record);
    logical->palVersion = 0x300;
    logical->palNumEntries = 3;
    const PALETTEENTRY kEntries[3] = {{1, 2, 3, 0}, {250, 128, 0, 0}, {9, 8, 7, 0}};
    std::memcpy(logical->palPalEntry, kEntries, sizeof kEntries);
    HPALETTE palette = CreatePalette(logical);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(GetObjectType(palette), DWORD(OBJ_PAL));
    WORD count = 0;
    // For a palette GetObject yields only the number of entries, as a WORD, not a structure.
    EXPECT_EQ(GetObject(palette, sizeof count, &count), int(sizeof count));
    EXPECT_EQ(count, 3);
    // A null buffer turns the call into a query for the total count, whatever range is asked for.
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 3u);
    PALETTEENTRY entries[3];
    std::memset(entries, 0xCC, sizeof entries);
    // Five entries are asked for from index 1, but the palette has three, so only 3 - 1 = 2 are
    // copied and counted.
    ASSERT_EQ(GetPaletteEntries(palette, 1, 5, entries), 2u);
    EXPECT_EQ(std::memcmp(entries, kEntries + 1, 2 * sizeof(PALETTEENTRY)), 0);

    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    HPALETTE stock = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(SelectPalette(dc, palette, TRUE), stock);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), palette);
    // A memory device context has no palette device behind it: nothing is mapped.
    EXPECT_EQ(RealizePalette(dc), 0u);
    // The stock palette goes back in before the deletion below, because a selected palette cannot
    // be deleted natively.
    EXPECT_EQ(SelectPalette(dc, stock, TRUE), palette);
    // The cast passes a handle of the wrong kind: the call must look at the object behind the
    // handle, refuse it and leave the selection alone.
    EXPECT_EQ(SelectPalette(dc, reinterpret_cast<HPALETTE>(dc), TRUE), nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), stock);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(palette));
    EXPECT_EQ(CreatePalette(nullptr), nullptr);
}

// These setters report the value they replace, so each stored value is checked through the next
// call's result.
TEST_F(DeviceContext, StretchModeAndWindowState) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(SetStretchBltMode(dc, COLORONCOLOR), BLACKONWHITE);
    EXPECT_EQ(SetStretchBltMode(dc, HALFTONE), COLORONCOLOR);
    // 0 and HALFTONE + 1 lie just below and just above the accepted modes. A rejected mode returns
    // 0, which is no valid previous mode.
    EXPECT_EQ(SetStretchBltMode(dc, 0), 0);
    SetLastError(NO_ERROR);
    EXPECT_EQ(SetStretchBltMode(dc, HALFTONE + 1), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(SetStretchBltMode(dc, COLORONCOLOR), HALFTONE) << "the bad modes changed nothing";

    // 77 differs from both the default origin and the one set here, so a call that failed to write
    // the old origin would show.
    POINT origin = {77, 77};
    EXPECT_TRUE(SetWindowOrgEx(dc, 5, -6, &origin));
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);
    EXPECT_TRUE(SetWindowOrgEx(dc, 0, 0, &origin));
    EXPECT_EQ(origin.x, 5);
    EXPECT_EQ(origin.y, -6);
    EXPECT_TRUE(SetWindowOrgEx(dc, 1, 1, nullptr));
    // MM_TEXT keeps the extent at 1 x 1 whatever is asked.
    SIZE extent = {77, 77};
    // The extent asked for is accepted but not stored, so the later call still reports 1 x 1 as
    // the old one, even after 320 x 200 was set twice.
    EXPECT_TRUE(SetWindowExtEx(dc, 320, 200, &extent));
    EXPECT_EQ(extent.cx, 1);
    EXPECT_EQ(extent.cy, 1);
    EXPECT_TRUE(SetWindowExtEx(dc, 320, 200, nullptr));
    EXPECT_TRUE(SetWindowExtEx(dc, 0, 0, &extent));
    EXPECT_EQ(extent.cx, 1);
    EXPECT_EQ(extent.cy, 1);
    EXPECT_TRUE(DeleteDC(dc));
    // With the device context gone, these calls fail by their own conventions: FALSE for the
    // window calls, 0 for the mode.
    EXPECT_FALSE(SetWindowOrgEx(dc, 0, 0, nullptr));
    EXPECT_FALSE(SetWindowExtEx(dc, 1, 1, nullptr));
    EXPECT_EQ(SetStretchBltMode(dc, COLORONCOLOR), 0);
}

// Two 8 x 6 bitmaps; every source pixel is (x + 1, y + 1, 0x42), the target starts
// filled with 0xEE. Each case says which target rectangle receives pixels and which
// source pixel lands on its top left corner; the rest must stay 0xEE.
struct BlitCase {
    const char* what;
    // The arguments as passed to BitBlt, before the window origins are applied; width may be
    // negative.
    int x, y, width, height, sourceX, sourceY;
    // A window origin is subtracted from the coordinates passed: with a target origin of (-2, -1),
    // position (0, 0) lands on pixel (2, 1).
    int targetOrgX, targetOrgY, sourceOrgX, sourceOrgY;
    int left, top, right, bottom; // the rectangle drawn, right and bottom excluded
    int fromX, fromY;             // the source pixel at (left, top)
};

// Runs the table on one pair of bitmaps. For the left and top cut, 5 x 4 at (-2, -1) loses two
// columns and one row, so pixels 0 to 2 in both directions are drawn and the first comes from
// source pixel (2, 1).
TEST_F(DeviceContext, BitBltCopiesClippedToBothBitmaps) {
    // A negative width includes column x and runs left from it: -3 at x = 1 covers target columns
    // -1 to 1 and, from source x = 4, source columns 2 to 4. Column -1 is cut, so drawing starts
    // at column 0 with source column 3.
    static const BlitCase kCases[] = {
        {"inside, offset", 3, 2, 5, 4, 2, 1, 0, 0, 0, 0, 3, 2, 8, 6, 2, 1},
        {"target left and top cut", -2, -1, 5, 4, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 2, 1},
        {"source right and bottom cut", 0, 0, 5, 4, 5, 4, 0, 0, 0, 0, 0, 0, 3, 2, 5, 4},
        {"target right and bottom cut", 6, 5, 5, 4, 0, 0, 0, 0, 0, 0, 6, 5, 8, 6, 0, 0},
        {"source left and top cut", 0, 0, 8, 6, -2, -1, 0, 0, 0, 0, 2, 1, 8, 6, 0, 0},
        {"source cut by one and two", 0, 0, 3, 3, -1, -2, 0, 0, 0, 0, 1, 2, 3, 3, 0, 0},
        {"negative width ends past x", 1, 1, -3, 2, 4, 2, 0, 0, 0, 0, 0, 1, 2, 3, 3, 2},
        {"nothing to copy", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"target window origin", 0, 0, 2, 2, 0, 0, -2, -1, 0, 0, 2, 1, 4, 3, 0, 0},
        {"source window origin", 2, 2, 3, 3, 1, 1, 0, 0, 1, 1, 2, 2, 5, 5, 0, 0},
        {"source moved away", 0, 0, 2, 2, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0},
    };
    const int32_t width = 8, height = 6;
    size_t stride = DibStride(width);
    uint8_t* sourceBits = nullptr;
    uint8_t* targetBits = nullptr;
    HBITMAP sourceBitmap = MakeDib(width, -height, &sourceBits);
    HBITMAP targetBitmap = MakeDib(width, -height, &targetBits);
    HDC source = CreateCompatibleDC(nullptr);
    HDC target = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(sourceBitmap && targetBitmap && source && target);
    HGDIOBJ sourceStock = SelectObject(source, sourceBitmap);
    HGDIOBJ targetStock = SelectObject(target, targetBitmap);
    FillPixels(sourceBits, width, height, 0x42);
    for (const BlitCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // Refilled for each case, so pixels left by the one before cannot pass for a correct copy.
        std::memset(targetBits, 0xEE, stride * height);
        // The origins stay in the device contexts between cases, so both are set each time, zeros
        // included.
        SetWindowOrgEx(target, c.targetOrgX, c.targetOrgY, nullptr);
        SetWindowOrgEx(source, c.sourceOrgX, c.sourceOrgY, nullptr);
        // TRUE is expected even where clipping leaves nothing. In the last case the source rows
        // become -2 and -1, both above the bitmap.
        EXPECT_TRUE(
            BitBlt(target, c.x, c.y, c.width, c.height, source, c.sourceX, c.sourceY, SRCCOPY));
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                const uint8_t* pixel = targetBits + size_t(y) * stride + x * 3;
                bool drawn = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                uint8_t expected[3] = {0xEE, 0xEE, 0xEE};
                if (drawn) {
                    // Takes the target pixel back to its source pixel, plus the 1 that the fill
                    // adds. In the first case pixel (3, 2) comes from source (2, 1) and must hold
                    // 3, 2, 0x42.
                    expected[0] = uint8_t(x - c.left + c.fromX + 1);
                    expected[1] = uint8_t(y - c.top + c.fromY + 1);
                    expected[2] = 0x42;
                }
                ASSERT_EQ(std::memcmp(pixel, expected, 3), 0) << "at " << x << ", " << y;
            }
        }
    }
    // The last case left the source origin at (1, 2); with both back at zero, the missing source
    // is the only thing unusual about the next call.
    SetWindowOrgEx(target, 0, 0, nullptr);
    SetWindowOrgEx(source, 0, 0, nullptr);
    EXPECT_FALSE(BitBlt(target, 0, 0, 2, 2, nullptr, 0, 0, SRCCOPY)) << "no source";
    SelectObject(source, sourceStock);
    SelectObject(target, targetStock);
    EXPECT_TRUE(DeleteDC(source));
    EXPECT_TRUE(DeleteDC(target));
    EXPECT_TRUE(DeleteObject(sourceBitmap));
    EXPECT_TRUE(DeleteObject(targetBitmap));
}

// Source and target are the same device context, so the copy must behave as if the source had been
// read completely before the first write. Both row orders are tried, since the safe direction for
// copying rows in memory differs between them.
TEST_F(DeviceContext, BitBltWithinOneBitmapCopiesTheOldPixels) {
    const int32_t width = 7, height = 5;
    size_t stride = DibStride(width);
    for (int32_t rows : {-height, height}) {
        SCOPED_TRACE(rows < 0 ? "top-down" : "bottom-up");
        uint8_t* bits = nullptr;
        HBITMAP bitmap = MakeDib(width, rows, &bits);
        HDC dc = CreateCompatibleDC(nullptr);
        ASSERT_TRUE(bitmap && dc);
        HGDIOBJ stock = SelectObject(dc, bitmap);
        FillPixels(bits, width, height, 9);
        // The expected pixels come from this copy, because the blit overwrites part of its own
        // source.
        Bytes before(bits, bits + stride * height);
        // Down and to the right by (1, 1): overlapping, so a naive row copy would smear.
        ASSERT_TRUE(BitBlt(dc, 1, 1, 5, 3, dc, 0, 0, SRCCOPY));
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                // y is the memory row; the copy moves picture rows, which run the other
                // way in a bottom-up bitmap.
                int pictureRow = rows < 0 ? y : height - 1 - y;
                // The 5 x 3 rectangle at (1, 1) covers columns 1 to 5 and picture rows 1 to 3.
                bool moved = x >= 1 && x < 6 && pictureRow >= 1 && pictureRow < 4;
                // One picture row up is one memory row back in a top-down bitmap but one forward
                // in a bottom-up one. With 5 rows bottom-up, memory row 3 is picture row 1 and its
                // pixels come from picture row 0, which is memory row 4.
                int fromRow = moved ? (rows < 0 ? y - 1 : y + 1) : y;
                const uint8_t* expected =
                    before.data() + size_t(fromRow) * stride + (moved ? x - 1 : x) * 3;
                // Pixels outside the rectangle are compared too, with their own old values, so a
                // copy that spills over fails here.
                ASSERT_EQ(std::memcmp(bits + size_t(y) * stride + x * 3, expected, 3), 0)
                    << "at " << x << ", " << y;
            }
        }
        SelectObject(dc, stock);
        EXPECT_TRUE(DeleteDC(dc));
        EXPECT_TRUE(DeleteObject(bitmap));
    }
}

TEST_F(DeviceContext, MonochromeBitmapTurnsWhiteToOneAndAnythingElseToZero) {
    // The stock bitmap is shared by every memory device context: what one writes into
    // it, another reads. Each step writes its one pixel and reads it back elsewhere.
    uint8_t* bits = nullptr;
    uint8_t* readBits = nullptr;
    HBITMAP colour = MakeDib(2, -1, &bits);
    HBITMAP read = MakeDib(1, -1, &readBits);
    HDC source = CreateCompatibleDC(nullptr);
    HDC mono = CreateCompatibleDC(nullptr);
    HDC reader = CreateCompatibleDC(nullptr);
    HDC other = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(colour && read && source && mono && reader && other);
    HGDIOBJ sourceStock = SelectObject(source, colour);
    HGDIOBJ readerStock = SelectObject(reader, read);
    const uint8_t kWhite[3] = {0xFF, 0xFF, 0xFF};
    // One channel one step below full is already not white, so the bit becomes 0 and reads back as
    // black.
    const uint8_t kNearWhite[3] = {0xFF, 0xFE, 0xFF};
    const uint8_t kBlack[3] = {0, 0, 0};
    struct Step {
        const uint8_t* written;
        const uint8_t* readBack;
    };
    // From the second step on, each step needs the opposite bit to the one before, so a write that
    // did nothing would be noticed. The first makes no assumption about what the shared bitmap
    // held earlier.
    const Step kSteps[] = {
        {kWhite, kWhite}, {kNearWhite, kBlack}, {kWhite, kWhite}, {kBlack, kBlack}};
    for (const Step& step : kSteps) {
        std::memcpy(bits, step.written, 3);
        ASSERT_TRUE(BitBlt(mono, 0, 0, 1, 1, source, 0, 0, SRCCOPY));
        // 0x5A is neither black nor white, so the comparison fails unless the read really writes
        // the pixel.
        std::memset(readBits, 0x5A, 3);
        // Reads through a device context that was never drawn on; the pixel can only arrive
        // through the shared bitmap.
        ASSERT_TRUE(BitBlt(reader, 0, 0, 1, 1, other, 0, 0, SRCCOPY));
        EXPECT_EQ(std::memcmp(readBits, step.readBack, 3), 0);
    }
    // Only these two hold bitmaps of their own; the other two still have the stock bitmap and need
    // nothing put back.
    SelectObject(source, sourceStock);
    SelectObject(reader, readerStock);
    for (HDC dc : {source, mono, reader, other})
        EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(colour));
    EXPECT_TRUE(DeleteObject(read));
}

#ifndef _WIN32
// Windows documents that an object selected into a device context cannot be deleted;
// Wine deletes it later instead, once it is deselected. Natively the documented way
// holds, which also makes a deletion in the wrong order show up as a leak.
TEST_F(DeviceContext, SelectedObjectsCannotBeDeleted) {
    uint8_t* bits = nullptr;
    HBITMAP bitmap = MakeDib(2, -2, &bits);
    // The one entry contained in LOGPALETTE is enough here, so no extra room is added.
    uint8_t record[sizeof(LOGPALETTE)] = {};
    LOGPALETTE* logical = reinterpret_cast<LOGPALETTE*>(record);
    logical->palVersion = 0x300;
    logical->palNumEntries = 1;
    HPALETTE palette = CreatePalette(logical);
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(bitmap && palette && dc);
    HGDIOBJ stock = SelectObject(dc, bitmap);
    HPALETTE stockPalette = SelectPalette(dc, palette, FALSE);
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(palette));
    // The refused deletion must leave the handle usable, not just return FALSE.
    EXPECT_EQ(GetObjectType(bitmap), DWORD(OBJ_BITMAP));
    // Putting the earlier objects back is what lets the same two deletions succeed below.
    SelectObject(dc, stock);
    SelectPalette(dc, stockPalette, FALSE);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteObject(palette));
    // Device contexts and metafiles are not deleted by DeleteObject.
    EXPECT_FALSE(DeleteObject(dc));
    EXPECT_TRUE(DeleteDC(dc));
}
#endif

} // namespace
