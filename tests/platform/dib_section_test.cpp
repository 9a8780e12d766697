// DIB sections: layout, zero fill, row order and what GetObject reports, and the sizes
// that are refused. Every expectation here holds under Wine too, where the same test runs
// against the system's GDI32.
#include "tests/support/platform_api.h"

#include <climits>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// Creates 24-bit DIB sections and checks them from two sides: the pixel memory handed back at
// creation, and the description GetObject gives of the same bitmap. Most creations go through
// MakeDib, where the sign of the height chooses the row order; the tests that vary or omit other
// parameters call CreateDIBSection directly. Row order is proved by copying a picture row with
// BitBlt and finding its bytes in the source memory. Refused descriptions must give a null handle.
class DibSection : public PlatformTest {};

// Size arguments as given to MakeDib: a negative height asks for top-down rows, a positive one for
// bottom-up rows.
struct DibSize {
    int32_t width;
    int32_t height;
};

// Takes sizes in both row orders through the same checks, since only the order of the rows may
// differ, not the layout or the reported fields.
TEST_F(DibSection, LayoutZeroFillAndObjectFields) {
    static const DibSize kSizes[] = {{1, -1},  {1, 1},  {2, -5},     {4, -3},
                                     {13, -7}, {13, 7}, {333, -217}, {333, 217}};
    for (const DibSize& size : kSizes) {
        SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height);
        uint8_t* bits = nullptr;
        HBITMAP bitmap = MakeDib(size.width, size.height, &bits);
        ASSERT_NE(bitmap, nullptr);
        ASSERT_NE(bits, nullptr);
        int32_t rows = size.height < 0 ? -size.height : size.height;
        // Rows are rounded up to whole 32-bit units. For width 13 that is 312 bits, (312 + 31) /
        // 32 = 10 units, so 40 bytes: 39 of pixels and 1 of padding.
        size_t stride = ((size_t(size.width) * 24 + 31) / 32) * 4;
        size_t bytes = stride * size_t(rows);
        // Counting gives one failure with a total instead of one for each wrong byte.
        size_t nonZero = 0;
        for (size_t i = 0; i < bytes; i++)
            nonZero += bits[i] != 0;
        EXPECT_EQ(nonZero, 0u);
        // Every byte, padding included, can be written.
        std::memset(bits, 0xA5, bytes);

        DIBSECTION section;
        // Filled with 0xCC so that the fields expected to be zero or null must have been written
        // by GetObject.
        std::memset(&section, 0xCC, sizeof section);
        ASSERT_EQ(GetObject(bitmap, sizeof section, &section), int(sizeof section));
        EXPECT_EQ(section.dsBm.bmType, 0);
        EXPECT_EQ(section.dsBm.bmWidth, size.width);
        EXPECT_EQ(section.dsBm.bmHeight, rows);
        EXPECT_EQ(section.dsBm.bmWidthBytes, LONG(stride));
        EXPECT_EQ(section.dsBm.bmPlanes, 1);
        EXPECT_EQ(section.dsBm.bmBitsPixel, 24);
        EXPECT_EQ(section.dsBm.bmBits, bits);
        EXPECT_EQ(section.dsBmih.biSize, sizeof(BITMAPINFOHEADER));
        EXPECT_EQ(section.dsBmih.biWidth, size.width);
        EXPECT_EQ(section.dsBmih.biHeight, rows); // positive for top-down ones too
        EXPECT_EQ(section.dsBmih.biPlanes, 1);
        EXPECT_EQ(section.dsBmih.biBitCount, 24);
        EXPECT_EQ(section.dsBmih.biCompression, DWORD(BI_RGB));
        // The padding is included: 13 x 7 gives 40 * 7 = 280 bytes.
        EXPECT_EQ(section.dsBmih.biSizeImage, DWORD(bytes));
        EXPECT_EQ(section.dsBmih.biClrUsed, 0u);
        EXPECT_EQ(section.dsBitfields[0], 0u);
        EXPECT_EQ(section.dshSection, nullptr);
        EXPECT_EQ(section.dsOffset, 0u);
        EXPECT_TRUE(DeleteObject(bitmap));
    }
}

// The result depends on the buffer size in steps: nothing below a BITMAP, the BITMAP alone until a
// whole DIBSECTION fits, then the DIBSECTION and no more.
TEST_F(DibSection, GetObjectFillsWhatTheBufferHasRoomFor) {
    uint8_t* bits = nullptr;
    HBITMAP bitmap = MakeDib(13, -7, &bits);
    ASSERT_NE(bitmap, nullptr);
    struct Case {
        int bufferSize;
        int result;
    };
    const int bitmapSize = int(sizeof(BITMAP));
    const int sectionSize = int(sizeof(DIBSECTION));
    // The sizes sit on both sides of each step. One byte short of a DIBSECTION still gives just
    // the BITMAP part, never a truncated larger structure.
    const Case kCases[] = {{0, 0},
                           {bitmapSize - 1, 0},
                           {bitmapSize, bitmapSize},
                           {sectionSize - 1, bitmapSize},
                           {sectionSize, sectionSize},
                           {sectionSize + 16, sectionSize}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message() << "buffer of " << c.bufferSize);
        // The 16 bytes beyond a DIBSECTION keep the largest case within the array and catch writes
        // past the structure.
        uint8_t buffer[sizeof(DIBSECTION) + 16];
        std::memset(buffer, 0xCC, sizeof buffer);
        EXPECT_EQ(GetObject(bitmap, c.bufferSize, buffer), c.result);
        // Nothing is written past what the result counts.
        for (size_t i = size_t(c.result); i < sizeof buffer; i++)
            ASSERT_EQ(buffer[i], 0xCC) << "byte " << i;
    }
    // Without a buffer the answer is the size of a BITMAP, even for a DIB section and a size that
    // would hold the larger structure.
    EXPECT_EQ(GetObject(bitmap, sectionSize, nullptr), bitmapSize);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(bitmap));
    // The same query on the deleted handle gives 0, so it tells a live bitmap from a dead one.
    EXPECT_EQ(GetObject(bitmap, sectionSize, nullptr), 0);
    EXPECT_FALSE(DeleteObject(nullptr));
}

TEST_F(DibSection, TopDownRowsStartWithTheTopRow) {
    // Copying the top row of each orientation shows where it lies in memory.
    const int32_t width = 5, height = 4;
    size_t stride = DibStride(width);
    uint8_t* topDownBits = nullptr;
    uint8_t* bottomUpBits = nullptr;
    uint8_t* targetBits = nullptr;
    HBITMAP topDown = MakeDib(width, -height, &topDownBits);
    HBITMAP bottomUp = MakeDib(width, height, &bottomUpBits);
    // With a single row the target has no row order of its own, so only the source's order affects
    // the result.
    HBITMAP target = MakeDib(width, -1, &targetBits);
    ASSERT_TRUE(topDown && bottomUp && target);
    // The different last arguments give the two bitmaps different pixels, so a copy from the wrong
    // one cannot match.
    FillPixels(topDownBits, width, height, 1);
    FillPixels(bottomUpBits, width, height, 2);
    HDC source = CreateCompatibleDC(nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ sourceDefault = SelectObject(source, topDown);
    HGDIOBJ dcDefault = SelectObject(dc, target);
    ASSERT_TRUE(BitBlt(dc, 0, 0, width, 1, source, 0, 0, SRCCOPY));
    // Compares 15 bytes of pixels and leaves out the padding byte of the 16-byte row, which a blit
    // need not copy.
    EXPECT_EQ(std::memcmp(targetBits, topDownBits, width * 3), 0) << "top row of a top-down DIB";
    SelectObject(source, bottomUp);
    ASSERT_TRUE(BitBlt(dc, 0, 0, width, 1, source, 0, 0, SRCCOPY));
    // In a bottom-up bitmap the top picture row comes last in memory, here at (4 - 1) * 16 = byte
    // 48.
    EXPECT_EQ(std::memcmp(targetBits, bottomUpBits + (height - 1) * stride, width * 3), 0)
        << "top row of a bottom-up DIB";
    SelectObject(source, sourceDefault);
    SelectObject(dc, dcDefault);
    EXPECT_TRUE(DeleteDC(source));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(topDown));
    EXPECT_TRUE(DeleteObject(bottomUp));
    EXPECT_TRUE(DeleteObject(target));
}

TEST_F(DibSection, RefusesEmptyHugeAndOverflowingSizes) {
    // Wine gives null and clears *bits for every one of these, setting no error.
    static const DibSize kSizes[] = {
        {0, 0},           {0, -1},      {1, 0},    {0, 1},
        {-1, 1},          {-1, -1},     {-13, -7}, {0x7FFFFFFF, 1}, // width * 24 overflows
        {1, 0x7FFFFFFF},  {1, INT_MIN},                             // |INT_MIN| does not exist
        {65536, 65536},                                             // 12 GiB: 0 in 32 bits
        {715827883, -1},                                            // width * 24 wraps to 8
        {0x55555556, -1},                                           // width * 3 wraps to 2
    };
    // Copied into a vector because the sizes below are refused only in some builds.
    std::vector<DibSize> sizes(std::begin(kSizes), std::end(kSizes));
#ifndef _WIN64
    // More than a 32-bit process (or our layer's 2 GiB budget) can map; a 64-bit Windows
    // process gets them: 2.7 GB, and exactly 2^31 bytes.
    sizes.push_back({30000, -30000});
    // A 1 pixel row takes 4 bytes, and 4 * 0x20000000 rows give 2^31, one more than a signed
    // 32-bit size can hold.
    sizes.push_back({1, -0x20000000});
#endif
    for (const DibSize& size : sizes) {
        SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height);
        // Starting from a valid address proves that the refusal itself clears the pointer.
        uint8_t sentinel = 0;
        uint8_t* bits = &sentinel;
        HBITMAP bitmap = MakeDib(size.width, size.height, &bits);
        EXPECT_EQ(bitmap, nullptr);
        EXPECT_EQ(bits, nullptr);
        // The expectations above do not stop the loop, so a bitmap created against expectation is
        // released before the next size.
        if (bitmap)
            DeleteObject(bitmap);
    }
}

// Each case spoils one field of an otherwise valid 3 x 3 description, so a refusal can only come
// from that field.
TEST_F(DibSection, RefusesWhatIsNotAPlainDescription) {
    struct Case {
        const char* what;
        WORD planes;
        DWORD compression;
        UINT usage;
    };
    static const Case kCases[] = {
        {"two planes", 2, BI_RGB, DIB_RGB_COLORS},
        {"bit fields at 24 bits", 1, BI_BITFIELDS, DIB_RGB_COLORS},
        {"unknown colour usage", 1, BI_RGB, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        BITMAPINFO info;
        std::memset(&info, 0, sizeof info);
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 3;
        info.bmiHeader.biHeight = -3;
        info.bmiHeader.biPlanes = c.planes;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = c.compression;
        void* bits = &info;
        HBITMAP bitmap = CreateDIBSection(nullptr, &info, c.usage, &bits, nullptr, 0);
        EXPECT_EQ(bitmap, nullptr);
        if (bitmap)
            DeleteObject(bitmap);
    }
    void* bits = nullptr;
    // A missing description is refused in the same way, with a null handle.
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

// The zeroed header leaves the compression at BI_RGB, so the null pixel address is the only thing
// left out.
TEST_F(DibSection, PixelAddressIsOptional) {
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 3;
    info.bmiHeader.biHeight = 3;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    BITMAP header;
    ASSERT_EQ(GetObject(bitmap, sizeof header, &header), int(sizeof header));
    // The pixels exist all the same, and GetObject is then the way to reach them.
    EXPECT_NE(header.bmBits, nullptr);
    EXPECT_TRUE(DeleteObject(bitmap));
}

} // namespace
