// Writes the project's sample GIF: a 64 x 48 two-frame animation with a global colour
// table, a graphic control extension with transparency and an interlaced second frame.
// Run by hand (the target is not built by default); the output is committed as
// tests/data/sample.gif.
#include "tests/support/byte_files.h"
#include "tests/support/gif_builder.h"

#include <cstdio>

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "sample.gif";
    const uint32_t w = 64, h = 48;
    Bytes palette;
    for (uint32_t i = 0; i < 256; i++) {
        // A 6 x 6 x 6 cube in the first 216 entries, then greys.
        if (i < 216) {
            palette.push_back(uint8_t(51 * (i / 36)));
            palette.push_back(uint8_t(51 * (i / 6 % 6)));
            palette.push_back(uint8_t(51 * (i % 6)));
        } else {
            uint8_t grey = uint8_t((i - 216) * 255 / 39);
            palette.insert(palette.end(), {grey, grey, grey});
        }
    }
    Bytes gif;
    PutHeader(gif, w, h, 0xF7);
    PutColourTable(gif, 256, palette);
    PutExtension(
        gif, 0xFE,
        Bytes{'g', 'i', 'f', 'i', 'm', 'p', 'o', 'r', 't', ' ', 's', 'a', 'm', 'p', 'l', 'e'});

    // Frame 1: a diagonal colour ramp over the whole screen.
    Bytes ramp(w * h);
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
            ramp[y * w + x] = uint8_t(36 * (x * 6 / w) + 6 * (y * 6 / h) + (x + y) % 6);
    PutGraphicControl(gif, 0x04, 0, 10); // disposal 1: leave in place
    PutImageDescriptor(gif, 0, 0, w, h, 0);
    gif.push_back(8);
    PutSubBlocks(gif, LzwEncode(ramp, 8));

    // Frame 2: a white ring drawn over the ramp, transparent elsewhere (index 255).
    const uint32_t fw = 32, fh = 32;
    Bytes ring(fw * fh, 255);
    for (uint32_t y = 0; y < fh; y++) {
        for (uint32_t x = 0; x < fw; x++) {
            int dx = int(x) - 16, dy = int(y) - 16;
            int r2 = dx * dx + dy * dy;
            if (r2 >= 100 && r2 <= 196)
                ring[y * fw + x] = 215; // white in the cube
        }
    }
    Bytes interlacedRing;
    const uint32_t starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; pass++)
        for (uint32_t y = starts[pass]; y < fh; y += steps[pass])
            interlacedRing.insert(interlacedRing.end(), ring.begin() + long(y * fw),
                                  ring.begin() + long((y + 1) * fw));
    PutGraphicControl(gif, 0x05, 255, 10); // disposal 1, transparent index 255
    PutImageDescriptor(gif, 16, 8, fw, fh, 0x40);
    gif.push_back(8);
    PutSubBlocks(gif, LzwEncode(interlacedRing, 8));
    gif.push_back(0x3B);

    if (!WriteBytesToFile(path, gif)) {
        std::fprintf(stderr, "make_sample: cannot write %s\n", path);
        return 1;
    }
    std::printf("wrote %s (%zu bytes)\n", path, gif.size());
    return 0;
}
