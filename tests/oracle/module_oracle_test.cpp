// ConvertBufToBmp of the loaded module against giflib: on every GIF of the set (our
// writer's seeds re-encoded by gifsicle), the bitmap the export hands out holds exactly
// the picture that a composition loop over giflib's frames gives.
#include "tests/support/giflib_reference.h"
#include "tests/support/oracle_files.h"

#include "host/filter_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Composes each GIF twice and compares the pixels row by row. Giflib's frames are drawn into a
// reference buffer first, then the loaded module converts the same bytes to a bitmap whose bits
// are reached through GetObjectA. The module stays loaded for the whole loop, and a file from
// which giflib's side draws nothing must be refused with a format error.
typedef std::vector<uint8_t> Bytes;

TEST(ModuleOracle, ConvertBufToBmpMatchesCompositionOverGiflibFrames) {
    FilterModule module;
    char error[256];
    ASSERT_TRUE(LoadFilterModule(DefaultFilterModulePath(), &module, error)) << error;
    std::vector<std::string> paths = OracleGifPaths();
    ASSERT_GE(paths.size(), 50u) << "the GIF set was not written";
    for (const std::string& path : paths) {
        SCOPED_TRACE(path.substr(path.find_last_of('/') + 1));
        Bytes bytes = ReadOracleFile(path);
        GiflibSource source = {bytes.data(), bytes.size(), 0};
        GifFileType* gif = SlurpWithGiflib(&source);
        ASSERT_NE(gif, nullptr);
        int32_t width = 0, height = 0;
        GiflibCanvasSize(gif, &width, &height);
        const size_t stride = ReferenceCanvasStride(width);
        Bytes reference(stride * size_t(height), 0);
        const int drawn = ComposeGiflibFrames(gif, width, height, reference.data());
        // The reference buffer holds its own pixels, so giflib's file can go before the module
        // runs.
        CloseGiflibFile(gif);

        BmpResult bmp = {};
        FilterStatus status = module.convertBufToBmp(&bmp, bytes.data(), uint32_t(bytes.size()));
        EXPECT_EQ(status, drawn ? FLT_OK : FLT_ERR_FORMAT);
        if (status != FLT_OK)
            continue;
        EXPECT_EQ(bmp.width, width);
        EXPECT_EQ(bmp.height, height);
        DIBSECTION section = {};
        // GetObjectA returns the full DIBSECTION size only for a DIB section; for another bitmap
        // it fills just a BITMAP, without a pointer to the bits.
        ASSERT_EQ(GetObjectA(bmp.bitmap, sizeof(section), &section), int(sizeof(section)));
        const uint8_t* bits = static_cast<const uint8_t*>(section.dsBm.bmBits);
        size_t differing = 0;
        for (int32_t y = 0; y < height && bmp.width == width; y++) {
            const uint8_t* ours = bits + size_t(y) * size_t(section.dsBm.bmWidthBytes);
            const uint8_t* theirs = reference.data() + size_t(y) * stride;
            // Adds one for a row that differs, however many bytes do. Only pixel bytes count: at
            // width 53 the first 159 bytes are compared and the row's padding is ignored.
            differing += std::memcmp(ours, theirs, size_t(width) * 3) != 0;
        }
        EXPECT_EQ(differing, 0u) << "rows that differ";
        DeleteObject(bmp.bitmap);
    }
    UnloadFilterModule(&module);
}

} // namespace
