// DIB sections: CreateDIBSection, and the view of a bitmap's rows from the top down.
#include "platform/gdi_objects.h"

#include "platform/address_budget.h"
#include "platform/test_seam.h"

#include <cstdlib>

namespace {

// No more than a 32-bit process could map, so both builds refuse the same sizes.
const uint64_t kLargestPixelBytes = 0x7FFFFFFF;

HBITMAP Refuse(void** bits) {
    if (bits)
        *bits = nullptr;
    return nullptr;
}

} // namespace

PixelView BitmapView(GdiBitmap* bitmap) {
    PixelView view = {};
    view.width = bitmap->width;
    view.height = bitmap->height;
    view.bitCount = bitmap->bitCount;
    ptrdiff_t stride = ptrdiff_t(bitmap->stride);
    if (bitmap->topDown) {
        view.top = bitmap->pixels;
        view.step = stride;
    } else {
        view.top = bitmap->pixels + stride * (bitmap->height - 1);
        view.step = -stride;
    }
    if (bitmap->bitCount == 1) {
        view.colours = kMonochromeColours;
        view.colourCount = 2;
    }
    return view;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD) {
    if (PlatformShouldFail("CreateDIBSection")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return Refuse(bits);
    }
    if (!info || section || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS))
        return Refuse(bits);
    const BITMAPINFOHEADER& asked = info->bmiHeader;
    if (asked.biSize < sizeof(BITMAPINFOHEADER) || asked.biPlanes != 1 || asked.biBitCount != 24 ||
        asked.biCompression != BI_RGB)
        return Refuse(bits);
    // Wine refuses 0 x 0 and every other empty or negative-width bitmap, so do we.
    if (asked.biWidth <= 0 || asked.biHeight == 0 || asked.biHeight == INT32_MIN)
        return Refuse(bits);
    int64_t height = asked.biHeight < 0 ? -int64_t(asked.biHeight) : int64_t(asked.biHeight);
    uint64_t stride = ((uint64_t(asked.biWidth) * 24 + 31) / 32) * 4;
    uint64_t bytes = stride * uint64_t(height); // both below 2^35: no overflow in 64 bits
    if (bytes > kLargestPixelBytes)
        return Refuse(bits);
    if (!TakeAddressSpace(bytes)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return Refuse(bits);
    }
    uint8_t* pixels = static_cast<uint8_t*>(std::calloc(size_t(bytes), 1));
    if (!pixels) {
        GiveAddressSpace(bytes);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return Refuse(bits);
    }

    GdiObject* object = new GdiObject();
    object->kind = GDI_BITMAP;
    object->addressSpace = bytes;
    GdiBitmap& bitmap = object->bitmap;
    bitmap.width = asked.biWidth;
    bitmap.height = int32_t(height);
    bitmap.topDown = asked.biHeight < 0;
    bitmap.bitCount = 24;
    bitmap.stride = size_t(stride);
    bitmap.pixels = pixels;
    bitmap.isDibSection = 1;
    // What GetObject reports: Wine gives the height as positive and the image size
    // computed, keeps the resolution and important colours asked for, and uses no
    // colour table at 24 bits.
    BITMAPINFOHEADER& header = bitmap.header;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = asked.biWidth;
    header.biHeight = int32_t(height);
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = DWORD(bytes);
    header.biXPelsPerMeter = asked.biXPelsPerMeter;
    header.biYPelsPerMeter = asked.biYPelsPerMeter;
    header.biClrImportant = asked.biClrImportant;

    // Tests can ask for a bitmap handed out without its pixel address, a result callers
    // must survive although the real call is not known to give it.
    bool hidePixels = PlatformShouldFail("CreateDIBSection.pixels") != 0;
    std::lock_guard<std::mutex> guard(GdiMutex());
    HBITMAP handle = GdiAdd(object);
    if (bits)
        *bits = hidePixels ? nullptr : pixels;
    return handle;
}
