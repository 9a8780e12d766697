// The benchmark's GIF files.
#include "tests/support/bench_gifs.h"

#include <cmath>

#include "tests/support/leading_clear.h"

namespace {

struct Noise {
    uint32_t state;
};

uint32_t NextNoise(Noise* noise) {
    noise->state = noise->state * 1103515245u + 12345u;
    return (noise->state >> 16) & 0x7FFF;
}

// A smooth picture with a little random dither on it, as a photograph reduced to 256
// colours looks to the encoder: few repeats, short strings. Values 0 to 255.
double SmoothLevel(uint32_t x, uint32_t y, uint32_t phase) {
    const double px = double(x + phase), py = double(y);
    return 127.5 + 60.0 * std::sin(px / 97.0) + 45.0 * std::cos(py / 71.0) +
           15.0 * std::sin((px + py) / 23.0);
}

Bytes PhotoIndices(uint32_t w, uint32_t h, uint32_t phase, uint32_t seed) {
    Noise noise = {seed};
    Bytes out(size_t(w) * h);
    for (uint32_t y = 0; y < h; y++) {
        for (uint32_t x = 0; x < w; x++) {
            int v = int(SmoothLevel(x, y, phase)) + int(NextNoise(&noise) % 13) - 6;
            out[size_t(y) * w + x] = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    }
    return out;
}

// The smooth picture dithered to two levels with an 8 x 8 ordered matrix.
Bytes BilevelIndices(uint32_t w, uint32_t h) {
    static const uint8_t bayer[8][8] = {
        {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
        {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
        {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
        {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
    Bytes out(size_t(w) * h);
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
            out[size_t(y) * w + x] = SmoothLevel(x, y, 0) > bayer[y % 8][x % 8] * 4.0 + 2.0 ? 1 : 0;
    return out;
}

// Flat graphics: large single-colour panels, a few circles and bands of thin stripes,
// in 16 colours; long runs make long LZW strings.
Bytes FlatIndices(uint32_t w, uint32_t h) {
    Bytes out(size_t(w) * h);
    for (uint32_t y = 0; y < h; y++) {
        for (uint32_t x = 0; x < w; x++) {
            uint8_t v = uint8_t((x / 250 + (y / 300) * 3) % 12);
            int dx = int(x % 500) - 250, dy = int(y % 500) - 250;
            if (dx * dx + dy * dy < 120 * 120)
                v = 12;
            if (y % 300 >= 140 && y % 300 < 160)
                v = uint8_t(13 + (x / 4) % 2);
            if (x % 400 < 3)
                v = 15;
            out[size_t(y) * w + x] = v;
        }
    }
    return out;
}

// 256 colours: a warm ramp whose hue turns with seed.
Bytes RampPalette(uint32_t seed) {
    Bytes colours;
    for (uint32_t i = 0; i < 256; i++) {
        colours.push_back(uint8_t(i));
        colours.push_back(uint8_t((i * 3 + seed * 5) / 4));
        colours.push_back(uint8_t(255 - ((i + seed * 7) & 0xFF)));
    }
    return colours;
}

// Rows in the order an interlaced image sends them: passes from rows 0, 4, 2 and 1
// with steps 8, 8, 4 and 2.
Bytes InterlacedOrder(const Bytes& indices, uint32_t w, uint32_t h) {
    static const uint32_t first[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    Bytes out;
    for (int pass = 0; pass < 4; pass++)
        for (uint32_t y = first[pass]; y < h; y += step[pass])
            out.insert(out.end(), indices.begin() + long(size_t(y) * w),
                       indices.begin() + long(size_t(y + 1) * w));
    return out;
}

Bytes Still(uint32_t w, uint32_t h, uint32_t tableBits, const Bytes& colours, const Bytes& indices,
            bool interlaced) {
    Bytes gif;
    PutHeader(gif, w, h, uint8_t(0x80 | (tableBits - 1)));
    PutColourTable(gif, 1u << tableBits, colours);
    PutImageDescriptor(gif, 0, 0, w, h, interlaced ? 0x40 : 0x00);
    const uint32_t minCodeSize = tableBits < 2 ? 2 : tableBits;
    gif.push_back(uint8_t(minCodeSize));
    PutSubBlocks(gif,
                 LzwEncode(interlaced ? InterlacedOrder(indices, w, h) : indices, minCodeSize));
    gif.push_back(0x3B);
    return gif;
}

// 200 full frames, each with its own 256-colour table and a drifting picture.
Bytes LocalPaletteAnimation() {
    const uint32_t w = 320, h = 240;
    Bytes gif;
    PutHeader(gif, w, h, 0);
    for (uint32_t f = 0; f < 200; f++) {
        PutGraphicControl(gif, 0x04, 0, 4);
        PutImageDescriptor(gif, 0, 0, w, h, 0x87);
        PutColourTable(gif, 256, RampPalette(f));
        gif.push_back(8);
        PutSubBlocks(gif, LzwEncode(PhotoIndices(w, h, f * 3, f + 1), 8));
    }
    gif.push_back(0x3B);
    return gif;
}

// A flat background, then 199 small frames of a round sprite moving over it; the
// sprite's corners are transparent, so that the background shows through them.
Bytes SpriteAnimation() {
    const uint32_t w = 640, h = 480, side = 40, transparent = 63;
    Bytes colours;
    for (uint32_t i = 0; i < 64; i++) {
        colours.push_back(uint8_t(i * 4));
        colours.push_back(uint8_t(255 - i * 4));
        colours.push_back(uint8_t((i * 40) & 0xFF));
    }
    Bytes gif;
    PutHeader(gif, w, h, 0x85);
    PutColourTable(gif, 64, colours);
    PutGraphicControl(gif, 0x04, 0, 4);
    PutImageDescriptor(gif, 0, 0, w, h, 0);
    gif.push_back(6);
    PutSubBlocks(gif, LzwEncode(FlatIndices(w, h), 6));
    for (uint32_t f = 1; f < 200; f++) {
        const uint32_t left = (f * 13) % (w - side), top = (f * 7) % (h - side);
        Bytes sprite(size_t(side) * side, uint8_t(transparent));
        for (uint32_t y = 0; y < side; y++) {
            for (uint32_t x = 0; x < side; x++) {
                int dx = int(x) - int(side / 2), dy = int(y) - int(side / 2);
                if (dx * dx + dy * dy < int(side * side / 4))
                    sprite[size_t(y) * side + x] = uint8_t(16 + (x / 5 + y / 5 + f) % 40);
            }
        }
        PutGraphicControl(gif, 0x05, uint8_t(transparent), 4); // leave in place, transparent
        PutImageDescriptor(gif, left, top, side, side, 0);
        gif.push_back(6);
        PutSubBlocks(gif, LzwEncode(sprite, 6));
    }
    gif.push_back(0x3B);
    return gif;
}

// 256 colours of the smooth picture, the last entry kept for the transparent index.
const uint32_t kOverlayTransparent = 255;

// A 500 x 500 photo-like background, then 199 frames of a large sub-rectangle (300 x
// 300 to 459 x 459, moving) that is mostly the transparent index: a thin ring and a few
// short strokes are drawn, the rest shows the frames beneath.
Bytes SparseOverlayAnimation() {
    const uint32_t w = 500, h = 500;
    Bytes gif;
    PutHeader(gif, w, h, 0x87);
    PutColourTable(gif, 256, RampPalette(3));
    PutGraphicControl(gif, 0x04, 0, 4);
    PutImageDescriptor(gif, 0, 0, w, h, 0);
    gif.push_back(8);
    PutSubBlocks(gif, LzwEncode(PhotoIndices(w, h, 0, 7), 8));
    Noise noise = {99};
    for (uint32_t f = 1; f < 200; f++) {
        const uint32_t fw = 300 + (f * 37) % 160, fh = 300 + (f * 53) % 160;
        const uint32_t left = (f * 11) % (w - fw + 1), top = (f * 17) % (h - fh + 1);
        Bytes overlay(size_t(fw) * fh, uint8_t(kOverlayTransparent));
        const int cx = int(fw / 2), cy = int(fh / 2), r = int(fw < fh ? fw : fh) / 3;
        for (uint32_t y = 0; y < fh; y++) {
            for (uint32_t x = 0; x < fw; x++) {
                const int dx = int(x) - cx, dy = int(y) - cy, d = dx * dx + dy * dy;
                if (d > (r - 3) * (r - 3) && d < r * r)
                    overlay[size_t(y) * fw + x] = uint8_t((x + y + f) % 250);
            }
        }
        for (int stroke = 0; stroke < 12; stroke++) {
            const uint32_t sx = NextNoise(&noise) % (fw - 40), sy = NextNoise(&noise) % fh;
            for (uint32_t x = sx; x < sx + 40; x++)
                overlay[size_t(sy) * fw + x] = uint8_t(NextNoise(&noise) % 250);
        }
        PutGraphicControl(gif, 0x05, uint8_t(kOverlayTransparent), 4);
        PutImageDescriptor(gif, left, top, fw, fh, 0);
        gif.push_back(8);
        PutSubBlocks(gif, LzwEncode(overlay, 8));
    }
    gif.push_back(0x3B);
    return gif;
}

// A 472 x 298 background, then 379 small frames (5 x 15 up to 333 x 16) of lettering
// with a transparent index, as a ticker or a chat window draws line after line.
Bytes SmallFramesAnimation() {
    const uint32_t w = 472, h = 298, transparent = 0;
    Bytes gif;
    PutHeader(gif, w, h, 0x86);
    Bytes colours = RampPalette(9);
    colours.resize(3 * 128);
    PutColourTable(gif, 128, colours);
    PutGraphicControl(gif, 0x04, 0, 4);
    PutImageDescriptor(gif, 0, 0, w, h, 0);
    gif.push_back(7);
    Bytes background = FlatIndices(w, h);
    for (uint8_t& v : background)
        v = uint8_t(v + 1);
    PutSubBlocks(gif, LzwEncode(background, 7));
    Noise noise = {5};
    for (uint32_t f = 1; f < 380; f++) {
        const uint32_t fw = f % 7 == 0 ? 5 : 5 + (f * 89) % 329, fh = 15 + f % 2;
        const uint32_t left = (f * 31) % (w - fw + 1), top = (f * 16) % (h - fh + 1);
        Bytes letters(size_t(fw) * fh, uint8_t(transparent));
        const uint8_t ink = uint8_t(1 + NextNoise(&noise) % 127);
        for (uint32_t y = 2; y + 2 < fh; y++) {
            for (uint32_t x = 0; x < fw; x++) {
                // Glyph-like strokes: columns and bars of a 5-pixel cell, some cells blank.
                const uint32_t cell = x / 6, cx = x % 6;
                const uint32_t shape = (cell * 2654435761u + f * 40503u) >> 28;
                if (cx < 5 && shape > 3 &&
                    ((shape & 1 && (cx == 0 || cx == 4)) ||
                     (shape & 2 && (y == 2 || y + 3 == fh)) || (shape & 4 && y == fh / 2) ||
                     (shape & 8 && cx == 2)))
                    letters[size_t(y) * fw + x] = ink;
            }
        }
        PutGraphicControl(gif, 0x05, uint8_t(transparent), 4);
        PutImageDescriptor(gif, left, top, fw, fh, 0);
        gif.push_back(7);
        PutSubBlocks(gif, LzwEncode(letters, 7));
    }
    gif.push_back(0x3B);
    return gif;
}

Bytes Greys() {
    Bytes greys;
    for (uint32_t i = 0; i < 16; i++)
        greys.insert(greys.end(), {uint8_t(i * 17), uint8_t(255 - i * 17), uint8_t(i * 9)});
    return greys;
}

} // namespace

std::vector<BenchGif> BenchGifs() {
    const uint32_t w = 2000, h = 1500;
    const Bytes photo = PhotoIndices(w, h, 0, 1);
    const Bytes blackWhite = {0, 0, 0, 255, 255, 255};
    std::vector<BenchGif> gifs;
    gifs.push_back({"photo", Still(w, h, 8, RampPalette(0), photo, false)});
    gifs.push_back({"interlaced", Still(w, h, 8, RampPalette(0), photo, true)});
    gifs.push_back({"animation", LocalPaletteAnimation()});
    gifs.push_back({"bilevel", Still(w, h, 1, blackWhite, BilevelIndices(w, h), false)});
    gifs.push_back({"flat", Still(w, h, 4, Greys(), FlatIndices(w, h), false)});
    gifs.push_back({"sprites", SpriteAnimation()});
    Bytes noClear;
    if (StripLeadingClearCodes(LocalPaletteAnimation(), 1, &noClear) > 0)
        gifs.push_back({"noclear", noClear});
    gifs.push_back({"overlay", SparseOverlayAnimation()});
    gifs.push_back({"ticker", SmallFramesAnimation()});
    return gifs;
}

Bytes BenchIcon() {
    Bytes icon(32 * 32);
    for (size_t i = 0; i < icon.size(); i++)
        icon[i] = uint8_t((i / 32 / 4 + i % 32 / 4) % 16);
    return Still(32, 32, 4, Greys(), icon, false);
}
