// Finds the largest square canvas that the loaded module converts and the largest it
// imports, in steps of 1000 pixels a side, in a fresh process: the limits of a host's
// address space, which the README states. The picture is a screen of that size with one
// 1 x 1 frame (screen), so that only the canvas and what is made of it take memory; or
// one interlaced frame that covers it (interlaced); or a transparent frame that covers
// it over an opaque one of half its side (transparent), so that the decoding's working
// memory counts too.
// Usage: canvas_limits [STEP [LIMIT [screen|interlaced|transparent]]]
#include "host/filter_module.h"
#include "tests/support/byte_files.h"
#include "tests/support/gif_builder.h"
#include "tests/support/import_source.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

enum Kind { CANVAS_OF_SCREEN, CANVAS_OF_INTERLACED, CANVAS_OF_TRANSPARENT };

Kind g_kind = CANVAS_OF_SCREEN;

// A frame of side x side at the origin whose data writes runs of indices 0 to 3.
void PutRunsFrame(Bytes& gif, uint32_t side, bool interlaced) {
    PutImageDescriptor(gif, 0, 0, side, side, interlaced ? 0x40 : 0);
    gif.push_back(2);
    PutSubBlocks(gif, PackCodes(LzwCodesAtWidths(
                          LzwRunsOfIndices(uint64_t(side) * side, 2, {1, 2, 0, 3}, 250), 2)));
}

Bytes CanvasGif(uint32_t side) {
    Bytes gif;
    PutHeader(gif, side, side, 0x81); // a global table of four colours
    PutColourTable(gif, 4);
    if (g_kind == CANVAS_OF_SCREEN) {
        PutImageDescriptor(gif, side - 1, side - 1, 1, 1, 0);
        gif.push_back(2);
        PutSubBlocks(gif, LzwEncode(Bytes(1, 1), 2));
    } else if (g_kind == CANVAS_OF_INTERLACED) {
        PutRunsFrame(gif, side, true);
    } else {
        PutRunsFrame(gif, side / 2, false);
        PutGraphicControl(gif, 0x01, 0);
        PutRunsFrame(gif, side, false);
    }
    gif.push_back(0x3B);
    return gif;
}

bool Converts(const FilterModule& module, const Bytes& gif) {
    BmpResult result = {};
    const FilterStatus status = module.convertBufToBmp(&result, gif.data(), uint32_t(gif.size()));
    if (result.bitmap)
        DeleteObject(result.bitmap);
    return status == FLT_OK;
}

bool Imports(const FilterModule& module, const Bytes& gif) {
    const std::string path = "canvas_limits.gif";
    if (!WriteBytesToFile(path, gif))
        return false;
    const Bytes source = SourceFor(path);
    ImportResult result = {};
    const FilterStatus status =
        module.importGR(1, reinterpret_cast<const ImportSource*>(source.data()), &result, 0);
    if (result.metafile)
        DeleteMetaFile(result.metafile);
    std::remove(path.c_str());
    return status == FLT_OK;
}

// The largest multiple of step up to limit for which works() holds, trying upwards
// until the first failure; 0 when even step fails.
uint32_t Largest(const FilterModule& module, bool (*works)(const FilterModule&, const Bytes&),
                 uint32_t step, uint32_t limit) {
    uint32_t largest = 0;
    for (uint32_t side = step; side <= limit; side += step) {
        if (!works(module, CanvasGif(side)))
            break;
        largest = side;
    }
    return largest;
}

} // namespace

int main(int argc, char** argv) {
    const uint32_t step = argc > 1 ? uint32_t(std::atoi(argv[1])) : 1000;
    const uint32_t limit = argc > 2 ? uint32_t(std::atoi(argv[2])) : 65000;
    const std::string kind = argc > 3 ? argv[3] : "screen";
    g_kind = kind == "interlaced"    ? CANVAS_OF_INTERLACED
             : kind == "transparent" ? CANVAS_OF_TRANSPARENT
                                     : CANVAS_OF_SCREEN;
    if (step == 0 || limit < step || (g_kind == CANVAS_OF_SCREEN && kind != "screen")) {
        std::fprintf(stderr, "usage: %s [STEP [LIMIT [screen|interlaced|transparent]]]\n", argv[0]);
        return 2;
    }
    FilterModule module;
    char error[256];
    if (!LoadFilterModule(DefaultFilterModulePath(), &module, error)) {
        std::fprintf(stderr, "%s\n", error);
        return 2;
    }
    const uint32_t converts = Largest(module, Converts, step, limit);
    const uint32_t imports = Largest(module, Imports, step, limit);
    std::printf("largest square canvas (%s): converts %u x %u, imports %u x %u (steps of %u)\n",
                kind.c_str(), converts, converts, imports, imports, step);
    UnloadFilterModule(&module);
    return 0;
}
