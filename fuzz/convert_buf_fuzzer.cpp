// Fuzz target: ConvertBufToBmp on any bytes within the budget. The status must be one of
// its contract (never a fault: the buffer is readable), the record must match what
// GetImageInfo says of the canvas, every row of the bitmap is read back into a
// checksum, and nothing of the call may stay alive but the bitmap handed over.
#include "fuzz/fuzz_support.h"

#include "filter/filter_api.h"
#include "tests/support/dib_section.h"
#include "filter/win32.h"

namespace {
volatile uint32_t g_sink;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStartFilter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartFilter();
    if (size == 0 || size > UINT32_MAX || !FuzzWithinBudget(data, size))
        return 0;
    const uint32_t n = uint32_t(size);
    static const FilterStatus kAllowed[] = {FLT_OK, FLT_ERR_FORMAT, FLT_ERR_MEMORY};
    const LiveObjects before = SnapshotLiveObjects();

    BmpResult record = {};
    FilterStatus status = ConvertBufToBmp(&record, data, n);
    FuzzExpectStatus(status, kAllowed, 3, "ConvertBufToBmp");
    if (status != FLT_OK) {
        if (record.bitmap)
            FuzzFail("ConvertBufToBmp failed with %u but handed out a bitmap", unsigned(status));
        FuzzExpectNoLeak(before, "ConvertBufToBmp");
        return 0;
    }

    int32_t canvas[2] = {0, 0};
    if (GetImageInfo(data, n, canvas, nullptr) != FLT_OK || canvas[0] != record.width ||
        canvas[1] != record.height || record.resolution != 96)
        FuzzFail("ConvertBufToBmp gave %d x %d at %d dpi, GetImageInfo %d x %d", record.width,
                 record.height, record.resolution, canvas[0], canvas[1]);
    DIBSECTION section = {};
    if (!record.bitmap ||
        GetObjectA(record.bitmap, sizeof(section), &section) != int(sizeof(section)))
        FuzzFail("ConvertBufToBmp handed out no DIB section");
    if (section.dsBm.bmWidth != record.width || section.dsBm.bmHeight != record.height ||
        section.dsBm.bmBitsPixel != 24 ||
        size_t(section.dsBm.bmWidthBytes) != DibStride(record.width) ||
        (record.height > 0 && !section.dsBm.bmBits))
        FuzzFail("the DIB section is %ld x %ld at %u bits", long(section.dsBm.bmWidth),
                 long(section.dsBm.bmHeight), unsigned(section.dsBm.bmBitsPixel));
    const uint8_t* bits = static_cast<const uint8_t*>(section.dsBm.bmBits);
    uint32_t sum = 2166136261u;
    for (int32_t y = 0; y < record.height; y++) {
        const uint8_t* row = bits + size_t(y) * size_t(section.dsBm.bmWidthBytes);
        sum = FuzzChecksum(row, size_t(record.width) * 3, sum);
    }
    g_sink = sum;
    DeleteObject(record.bitmap);
    FuzzExpectNoLeak(before, "ConvertBufToBmp");
    return 0;
}
