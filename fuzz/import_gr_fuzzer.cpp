// Fuzz target: ImportGR on a file of any bytes within the budget, written to a
// RAM-backed folder. The status must be one of its contract, a successful import hands
// over a metafile whose rectangle is the canvas and which, played back onto a white
// bitmap, draws exactly the pixels that ConvertBufToBmp gives for the same bytes, and
// the file, its buffer and every graphics object of the recording are given back.
#include "fuzz/fuzz_support.h"

#include "filter/filter_api.h"
#include "tests/support/byte_files.h"
#include "tests/support/dib_section.h"
#include "filter/win32.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

volatile uint32_t g_sink;

// The file every input goes through: in /dev/shm when there is one, so that no disk
// is touched at fuzzing speed.
const std::string& InputPath() {
    static std::string path;
    if (path.empty()) {
        const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : ".";
        path = std::string(folder) + "/gifimport-import-fuzz-" + std::to_string(getpid()) + ".gif";
    }
    return path;
}

void RemoveInputFile() {
    std::remove(InputPath().c_str());
}

bool WriteInputFile(const uint8_t* data, size_t size) {
    return WriteBytesToFile(InputPath(), data, size);
}

// Plays the imported metafile onto a white canvas and compares it, row by row, with the
// bitmap that ConvertBufToBmp makes of the same bytes.
void ExpectPlaybackIsTheConversion(const ImportResult& record, const uint8_t* data, uint32_t size) {
    BmpResult converted = {};
    if (ConvertBufToBmp(&converted, data, size) != FLT_OK || !converted.bitmap)
        FuzzFail("ImportGR succeeded where ConvertBufToBmp fails");
    DIBSECTION section = {};
    GetObjectA(converted.bitmap, sizeof(section), &section);
    uint8_t* played = nullptr;
    HBITMAP target = MakeDib(record.width, -record.height, &played);
    HDC dc = CreateCompatibleDC(nullptr);
    if (!target || !played || !dc)
        FuzzFail("no canvas of %d x %d to play the metafile onto", record.width, record.height);
    const size_t stride = DibStride(record.width);
    std::memset(played, 0xFF, stride * size_t(record.height));
    HGDIOBJ previous = SelectObject(dc, target);
    if (!PlayMetaFile(dc, record.metafile))
        FuzzFail("the imported metafile does not play back");
    const uint8_t* want = static_cast<const uint8_t*>(section.dsBm.bmBits);
    for (int32_t y = 0; y < record.height; y++) {
        if (std::memcmp(played + size_t(y) * stride, want + size_t(y) * stride,
                        size_t(record.width) * 3) != 0)
            FuzzFail("row %d of the imported metafile differs from the conversion", y);
    }
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(target);
    DeleteObject(converted.bitmap);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStartFilter();
    std::atexit(RemoveInputFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartFilter();
    if (size > UINT32_MAX || !FuzzWithinBudget(data, size))
        return 0;
    if (!WriteInputFile(data, size))
        FuzzFail("cannot write %s", InputPath().c_str());
    std::vector<uint8_t> source(12 + InputPath().size() + 1, 0xEE);
    std::memcpy(source.data() + 12, InputPath().c_str(), InputPath().size() + 1);
    static const FilterStatus kAllowed[] = {FLT_OK, FLT_ERR_ARGS, FLT_ERR_MEMORY};
    const LiveObjects before = SnapshotLiveObjects();

    ImportResult record = {};
    FilterStatus status =
        ImportGR(1, reinterpret_cast<const ImportSource*>(source.data()), &record, 0);
    // Gone at once, so that a process that is stopped leaves no file behind.
    RemoveInputFile();
    FuzzExpectStatus(status, kAllowed, 3, "ImportGR");
    if (status != FLT_OK) {
        FuzzExpectNoLeak(before, "ImportGR");
        return 0;
    }

    int32_t canvas[2] = {0, 0};
    if (GetImageInfo(data, uint32_t(size), canvas, nullptr) != FLT_OK ||
        canvas[0] != record.width || canvas[1] != record.height || record.left != 0 ||
        record.top != 0 || record.resolution != 96)
        FuzzFail("ImportGR gave %d x %d at %d dpi, GetImageInfo %d x %d", record.width,
                 record.height, record.resolution, canvas[0], canvas[1]);
    if (!record.metafile)
        FuzzFail("ImportGR succeeded without a metafile");
    // A metafile record holds its coordinates and extents in 16 signed bits: a wider or
    // taller picture cannot draw itself and must not be imported.
    if (record.width > 32767 || record.height > 32767)
        FuzzFail("ImportGR succeeded for a %d x %d canvas", record.width, record.height);
    UINT bytes = GetMetaFileBitsEx(record.metafile, 0, nullptr);
    std::vector<uint8_t> bits(bytes);
    if (bytes == 0 || GetMetaFileBitsEx(record.metafile, bytes, bits.data()) != bytes)
        FuzzFail("the metafile's records cannot be read back");
    g_sink = FuzzChecksum(bits.data(), bits.size(), 2166136261u);
    ExpectPlaybackIsTheConversion(record, data, uint32_t(size));
    DeleteMetaFile(record.metafile);
    FuzzExpectNoLeak(before, "ImportGR");
    return 0;
}
