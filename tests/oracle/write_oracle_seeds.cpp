// Writes the seed GIFs of the giflib cross-check into a folder: stills of several
// kinds and sizes and animations with local palettes, sub-rectangles, transparency and
// every disposal method, all written by our own GIF writer. The set script re-encodes
// each of them with gifsicle.
#include "tests/support/byte_files.h"
#include "tests/support/gif_builder.h"

#include <cstdio>
#include <string>

namespace {

// A deterministic pseudo-random sequence, the same on every machine.
struct Noise {
    uint32_t state;
};

uint32_t NextNoise(Noise* noise) {
    noise->state = noise->state * 1103515245u + 12345u;
    return (noise->state >> 16) & 0x7FFF;
}

// count colours spread over the colour space: a ramp on red, a faster one on green,
// a falling blue; all distinct for count up to 256.
Bytes SpreadPalette(uint32_t count, uint32_t seed) {
    Bytes colours;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t k = (i + seed) % count;
        colours.push_back(uint8_t(k * 255 / (count > 1 ? count - 1 : 1)));
        colours.push_back(uint8_t((k * 37 + seed * 11) & 0xFF));
        colours.push_back(uint8_t(255 - ((k * 91 + seed) & 0xFF)));
    }
    return colours;
}

// The packed-fields size bits of a colour table of 2^bits entries.
uint8_t TableBits(uint32_t bits) {
    return uint8_t(bits - 1);
}

// Photo-like content: a diagonal gradient over all 2^bits indices with noise on it.
Bytes PhotoIndices(uint32_t w, uint32_t h, uint32_t bits, uint32_t seed) {
    Noise noise = {seed};
    const int32_t top = int32_t(1u << bits) - 1;
    Bytes out(size_t(w) * h);
    for (uint32_t y = 0; y < h; y++) {
        for (uint32_t x = 0; x < w; x++) {
            int32_t v = int32_t((x + y) * uint32_t(top) / (w + h - 1));
            v += int32_t(NextNoise(&noise) % 41) - 20;
            v = v < 0 ? 0 : (v > top ? top : v);
            out[size_t(y) * w + x] = uint8_t(v);
        }
    }
    return out;
}

// Flat graphics: large uniform rectangles, a band of stripes and a diagonal line.
Bytes FlatIndices(uint32_t w, uint32_t h) {
    Bytes out(size_t(w) * h);
    for (uint32_t y = 0; y < h; y++) {
        for (uint32_t x = 0; x < w; x++) {
            uint8_t v = uint8_t((x / 60 + (y / 40) * 4) % 16);
            if (y >= h / 2 && y < h / 2 + 12)
                v = uint8_t((x / 3) % 2 ? 15 : 0);
            if (x == y)
                v = 7;
            out[size_t(y) * w + x] = v;
        }
    }
    return out;
}

// Two-level content: rings around the centre and a checkerboard corner.
Bytes BilevelIndices(uint32_t w, uint32_t h) {
    Bytes out(size_t(w) * h);
    for (uint32_t y = 0; y < h; y++) {
        for (uint32_t x = 0; x < w; x++) {
            int32_t dx = int32_t(x) - int32_t(w / 2), dy = int32_t(y) - int32_t(h / 2);
            uint8_t v = uint8_t(((dx * dx + dy * dy) / 40) % 2);
            if (x < w / 4 && y < h / 3)
                v = uint8_t(((x / 2) + (y / 2)) % 2);
            out[size_t(y) * w + x] = v;
        }
    }
    return out;
}

// One image with an optional local table of 2^localBits entries (0: none).
void PutFrame(Bytes& gif, uint32_t left, uint32_t top, uint32_t w, uint32_t h, uint32_t localBits,
              bool interlaced, const Bytes& indices, uint32_t minCodeSize, uint32_t paletteSeed) {
    uint8_t packed = interlaced ? 0x40 : 0x00;
    if (localBits)
        packed = uint8_t(packed | 0x80 | TableBits(localBits));
    PutImageDescriptor(gif, left, top, w, h, packed);
    if (localBits)
        PutColourTable(gif, 1u << localBits, SpreadPalette(1u << localBits, paletteSeed));
    gif.push_back(uint8_t(minCodeSize));
    PutSubBlocks(gif, LzwEncode(indices, minCodeSize));
}

// Graphic control packed fields for a disposal method and an optional transparency.
uint8_t Control(uint32_t disposal, bool transparent) {
    return uint8_t((disposal << 2) | (transparent ? 1 : 0));
}

Bytes Still(uint32_t w, uint32_t h, uint32_t bits, const Bytes& indices, bool interlaced,
            uint32_t paletteSeed) {
    Bytes gif;
    PutHeader(gif, w, h, uint8_t(0x80 | TableBits(bits)));
    PutColourTable(gif, 1u << bits, SpreadPalette(1u << bits, paletteSeed));
    // The LZW minimum code size is at least 2, also for a two-colour table.
    PutFrame(gif, 0, 0, w, h, 0, interlaced, indices, bits < 2 ? 2 : bits, 0);
    gif.push_back(0x3B);
    return gif;
}

// Frames with local tables of several sizes, sub-rectangles, transparency and the
// disposal methods 1, 2, 3 and 0, ending with a disposal-2 frame (drawn, as the last).
Bytes AnimationWithLocalPalettes(bool globalTable) {
    const uint32_t w = 80, h = 60;
    Bytes gif;
    PutHeader(gif, w, h, globalTable ? uint8_t(0x80 | TableBits(3)) : 0);
    if (globalTable)
        PutColourTable(gif, 8, SpreadPalette(8, 3));
    PutExtension(gif, 0xFE, Bytes{'o', 'r', 'a', 'c', 'l', 'e'});

    PutGraphicControl(gif, Control(1, false), 0, 5);
    PutFrame(gif, 0, 0, w, h, globalTable ? 0 : 3, false, PhotoIndices(w, h, 3, 11), 3, 1);
    PutGraphicControl(gif, Control(2, true), 3, 5);
    PutFrame(gif, 10, 5, 30, 20, 4, false, PhotoIndices(30, 20, 4, 12), 4, 2);
    PutGraphicControl(gif, Control(3, true), 0, 5);
    PutFrame(gif, 40, 30, 25, 25, 5, false, PhotoIndices(25, 25, 5, 13), 5, 3);
    PutGraphicControl(gif, Control(0, false), 0, 5);
    PutFrame(gif, 0, 40, w, 20, globalTable ? 0 : 3, true, PhotoIndices(w, 20, 3, 14), 3, 4);
    PutGraphicControl(gif, Control(1, true), 255, 5);
    PutFrame(gif, 20, 10, 40, 30, 8, false, PhotoIndices(40, 30, 8, 15), 8, 5);
    PutGraphicControl(gif, Control(2, true), 1, 5);
    PutFrame(gif, 5, 5, 21, 19, 2, false, BilevelIndices(21, 19), 2, 6);
    gif.push_back(0x3B);
    return gif;
}

// Full-canvas frames of one scene with a square moving over it: what an unoptimised
// animation looks like, for gifsicle's optimiser to cut into sub-rectangles.
Bytes MovingSprite() {
    const uint32_t w = 96, h = 72, side = 14;
    const Bytes scene = FlatIndices(w, h);
    Bytes gif;
    PutHeader(gif, w, h, uint8_t(0x80 | TableBits(5)));
    PutColourTable(gif, 32, SpreadPalette(32, 7));
    for (uint32_t f = 0; f < 8; f++) {
        Bytes frame = scene;
        uint32_t sx = 4 + f * 9, sy = 6 + f * 7;
        for (uint32_t y = sy; y < sy + side; y++)
            for (uint32_t x = sx; x < sx + side; x++)
                frame[size_t(y) * w + x] = uint8_t(16 + (x + y + f) % 16);
        PutGraphicControl(gif, Control(1, false), 0, 8);
        PutFrame(gif, 0, 0, w, h, 0, false, frame, 5, 0);
    }
    gif.push_back(0x3B);
    return gif;
}

// No global table and a first frame without a local one: drawn in the fallback palette.
Bytes NoPaletteFirstFrame() {
    const uint32_t w = 40, h = 30;
    Bytes gif;
    PutHeader(gif, w, h, 0);
    PutFrame(gif, 0, 0, w, h, 0, false, PhotoIndices(w, h, 8, 21), 8, 0);
    PutGraphicControl(gif, Control(0, true), 2, 0);
    PutFrame(gif, 8, 6, 20, 15, 2, false, BilevelIndices(20, 15), 2, 8);
    gif.push_back(0x3B);
    return gif;
}

// A still whose transparent index lets the white background through.
Bytes TransparentStill() {
    const uint32_t w = 50, h = 36;
    Bytes gif;
    PutHeader(gif, w, h, uint8_t(0x80 | TableBits(4)));
    PutColourTable(gif, 16, SpreadPalette(16, 9));
    PutGraphicControl(gif, Control(0, true), 0, 0);
    PutFrame(gif, 0, 0, w, h, 0, false, FlatIndices(w, h), 4, 0);
    gif.push_back(0x3B);
    return gif;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    struct Seed {
        const char* name;
        Bytes bytes;
    };
    const Seed seeds[] = {
        {"still_photo256", Still(173, 131, 8, PhotoIndices(173, 131, 8, 1), false, 0)},
        {"still_flat16", Still(240, 160, 4, FlatIndices(240, 160), false, 5)},
        {"still_bilevel", Still(97, 61, 1, BilevelIndices(97, 61), false, 0)},
        {"still_tiny1x1", Still(1, 1, 1, Bytes{1}, false, 0)},
        {"still_column1x37", Still(1, 37, 2, PhotoIndices(1, 37, 2, 2), false, 1)},
        {"still_row53x1", Still(53, 1, 2, PhotoIndices(53, 1, 2, 3), false, 2)},
        {"still_rows13x3", Still(13, 3, 3, PhotoIndices(13, 3, 3, 4), true, 3)},
        {"still_rows11x5", Still(11, 5, 3, PhotoIndices(11, 5, 3, 5), true, 4)},
        {"still_interlaced64", Still(64, 45, 6, PhotoIndices(64, 45, 6, 6), true, 6)},
        {"anim_local", AnimationWithLocalPalettes(true)},
        {"anim_localonly", AnimationWithLocalPalettes(false)},
        {"still_transparent", TransparentStill()},
        {"anim_sprite", MovingSprite()},
        {"anim_nopalette", NoPaletteFirstFrame()},
    };
    for (const Seed& seed : seeds) {
        std::string path = std::string(argv[1]) + "/" + seed.name + ".gif";
        if (!WriteBytesToFile(path, seed.bytes)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
