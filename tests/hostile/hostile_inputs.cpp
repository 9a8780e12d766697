// The mixed streams of the long-run and many-thread tests.
#include "tests/hostile/hostile_inputs.h"

namespace {

Bytes Pattern(size_t count, uint32_t colours, uint32_t seed) {
    Bytes indices(count);
    for (size_t i = 0; i < count; i++)
        indices[i] = uint8_t(((i + seed) * 2654435761u >> 13) % colours);
    return indices;
}

void PutFrame(Bytes& out, uint32_t left, uint32_t top, uint32_t w, uint32_t h, uint8_t packed,
              uint32_t minCodeSize, uint32_t seed) {
    PutImageDescriptor(out, left, top, w, h, packed);
    if (packed & 0x80)
        PutColourTable(out, 1u << ((packed & 7) + 1));
    out.push_back(uint8_t(minCodeSize));
    PutSubBlocks(out, LzwEncode(Pattern(size_t(w) * h, 1u << minCodeSize, seed), minCodeSize));
}

} // namespace

std::vector<MixedGif> MixedGifs() {
    std::vector<MixedGif> gifs;

    Bytes tables; // a global table, then a frame with its own and one without
    PutHeader(tables, 24, 16, 0x83);
    PutColourTable(tables, 16);
    PutFrame(tables, 0, 0, 24, 16, 0, 4, 1);
    PutFrame(tables, 4, 2, 10, 9, 0x82, 3, 2);
    tables.push_back(0x3B);
    gifs.push_back({"global and local tables", tables, FLT_OK});

    Bytes interlaced = MakeSimpleGif(40, 30, Pattern(40 * 30, 256, 3), 8, true);
    gifs.push_back({"interlaced, 256 colours", interlaced, FLT_OK});

    Bytes fallback; // no colour table anywhere: the fallback palette
    PutHeader(fallback, 17, 11, 0);
    PutFrame(fallback, 0, 0, 17, 11, 0, 8, 4);
    fallback.push_back(0x3B);
    gifs.push_back({"fallback palette", fallback, FLT_OK});

    Bytes disposal; // disposal 2 and 3 frames, transparency, a frame beyond the screen
    PutHeader(disposal, 20, 20, 0x81);
    PutColourTable(disposal, 4);
    PutFrame(disposal, 0, 0, 20, 20, 0, 2, 5);
    PutGraphicControl(disposal, 0x08, 0);
    PutFrame(disposal, 2, 2, 8, 8, 0, 2, 6);
    PutGraphicControl(disposal, 0x0C, 0);
    PutFrame(disposal, 5, 5, 8, 8, 0, 2, 7);
    PutGraphicControl(disposal, 0x01, 1);
    PutFrame(disposal, 10, 12, 14, 10, 0, 2, 8);
    disposal.push_back(0x3B);
    gifs.push_back({"disposal, transparency, grown canvas", disposal, FLT_OK});

    Bytes beyond; // codes past the table, no end code, a block terminator mid-code
    PutHeader(beyond, 9, 7, 0x81);
    PutColourTable(beyond, 4);
    PutImageDescriptor(beyond, 0, 0, 9, 7, 0);
    beyond.push_back(2);
    PutSubBlocks(beyond, Bytes{0x8C, 0xFF, 0xA3, 0x71, 0x0F, 0xEE, 0x51});
    beyond.push_back(0x3B);
    gifs.push_back({"damaged code stream", beyond, FLT_OK});

    Bytes extensions; // comment, application and unknown extensions around the image
    PutHeader(extensions, 6, 6, 0x81);
    PutColourTable(extensions, 4);
    PutExtension(extensions, 0xFE, Bytes(300, 'c'));
    PutExtension(extensions, 0xFF, Bytes{'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'});
    PutExtension(extensions, 0x77, Bytes{0x21, 0x2C, 0x3B});
    PutFrame(extensions, 1, 1, 4, 4, 0, 2, 9);
    PutExtension(extensions, 0x01, Bytes(20, 0));
    extensions.push_back(0x3B);
    gifs.push_back({"extensions around the image", extensions, FLT_OK});

    Bytes cut = tables;
    cut.resize(cut.size() - 30);
    gifs.push_back({"cut inside the image data", cut, FLT_ERR_FORMAT});

    gifs.push_back({"not a GIF", Bytes(64, 'x'), FLT_ERR_FORMAT});

    Bytes noImage;
    PutHeader(noImage, 8, 8, 0x80);
    PutColourTable(noImage, 2);
    noImage.push_back(0x3B);
    gifs.push_back({"no image", noImage, FLT_ERR_FORMAT});

    Bytes stray = tables; // a byte that opens no block ends the walk as a trailer does
    stray[stray.size() - 1] = 0x99;
    gifs.push_back({"a stray byte for a trailer", stray, FLT_OK});

    Bytes overlong = tables; // the last data sub-block claims bytes past the end
    overlong.resize(overlong.size() - 2);
    overlong.push_back(0xFF);
    overlong.push_back(0x3B);
    gifs.push_back({"a sub-block running past the end", overlong, FLT_ERR_FORMAT});
    return gifs;
}
