// Writes the fuzz targets' seed corpora into a folder: gif/ holds small whole streams
// like the tests' own fixtures (every block kind, palettes, disposal, interlace, damaged
// data, cut streams), lzw_frame/ holds frames in the LZW target's input form (width,
// height, flags, minimum code size, then the sub-block chain). All are made by the
// tests' GIF writer, so the corpus is the same on every machine. With --regress it
// writes instead the hand-made hostile inputs of tests/data/regress (see the README
// there), in the same two forms.
#include "tests/support/byte_files.h"
#include "tests/support/gif_builder.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

struct Seed {
    std::string name;
    Bytes bytes;
};

// Indices of a w x h picture cycling through count colours, with some runs.
Bytes Pattern(uint32_t w, uint32_t h, uint32_t count) {
    Bytes indices(size_t(w) * h);
    for (size_t i = 0; i < indices.size(); i++)
        indices[i] = uint8_t(((i / 3) * 7 + i / w) % count);
    return indices;
}

void PutFrame(Bytes& out, uint32_t left, uint32_t top, uint32_t w, uint32_t h, uint32_t bits,
              uint8_t packed) {
    PutImageDescriptor(out, left, top, w, h, packed);
    if (packed & 0x80)
        PutColourTable(out, 1u << ((packed & 7) + 1));
    out.push_back(uint8_t(bits));
    PutSubBlocks(out, LzwEncode(Pattern(w, h, 1u << bits), bits));
}

std::vector<Seed> GifSeeds() {
    std::vector<Seed> seeds;
    for (uint32_t bits = 2; bits <= 8; bits += 3)
        seeds.push_back({"still_" + std::to_string(bits) + "bit",
                         MakeSimpleGif(12, 9, Pattern(12, 9, 1u << bits), bits)});
    seeds.push_back({"interlaced", MakeSimpleGif(7, 19, Pattern(7, 19, 16), 4, true)});
    seeds.push_back({"one_pixel", MakeSimpleGif(1, 1, Bytes{1}, 2)});

    Bytes headerOnly;
    PutHeader(headerOnly, 5, 4, 0);
    headerOnly.push_back(0x3B);
    seeds.push_back({"no_image", headerOnly});

    // Extensions of every kind before one image, with stray zero bytes between blocks.
    Bytes extensions;
    PutHeader(extensions, 8, 8, 0x81);
    PutColourTable(extensions, 4);
    PutExtension(extensions, 0xFF, Bytes{'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'});
    extensions.insert(extensions.end(), {3, 1, 0, 0, 0});
    PutExtension(extensions, 0xFE, Bytes(300, 'c'));
    PutExtension(extensions, 0x01, Bytes(13, 2));
    extensions.push_back(0);
    PutGraphicControl(extensions, 0x05, 3);
    PutFrame(extensions, 1, 1, 6, 6, 2, 0);
    extensions.push_back(0x3B);
    seeds.push_back({"extensions", extensions});

    // An animation: disposal 1, 2 and 3, local tables, transparency, a grown canvas.
    Bytes animation;
    PutHeader(animation, 10, 8, 0x82);
    PutColourTable(animation, 8);
    PutGraphicControl(animation, 0x04, 0, 10);
    PutFrame(animation, 0, 0, 10, 8, 3, 0);
    PutGraphicControl(animation, 0x09, 2, 10);
    PutFrame(animation, 2, 2, 4, 4, 2, 0x81);
    PutGraphicControl(animation, 0x0C, 0, 10);
    PutFrame(animation, 5, 1, 3, 3, 3, 0xC2);
    PutFrame(animation, 8, 6, 4, 4, 2, 0);
    animation.push_back(0x3B);
    seeds.push_back({"animation", animation});

    // No colour table anywhere: the fallback palette.
    Bytes fallback;
    PutHeader(fallback, 6, 5, 0, "GIF87a");
    PutFrame(fallback, 0, 0, 6, 5, 8, 0);
    fallback.push_back(0x3B);
    seeds.push_back({"fallback_palette", fallback});

    // Damaged image data: no clear code, a code beyond the table, a cut-off code.
    Bytes damaged;
    PutHeader(damaged, 6, 6, 0x81);
    PutColourTable(damaged, 4);
    PutImageDescriptor(damaged, 0, 0, 6, 6, 0);
    damaged.push_back(2);
    PutSubBlocksSized(damaged, PackCodes(LzwCodesAtWidths({1, 6, 7, 13, 2, 4, 3}, 2)), {1, 2});
    damaged.push_back(0x3B);
    seeds.push_back({"damaged_codes", damaged});

    // A full table: 4096 codes at 12 bits, then more without a clear code.
    std::vector<uint32_t> codes = {256};
    for (uint32_t i = 0; i < 4200; i++)
        codes.push_back(i % 256);
    codes.push_back(257);
    Bytes full;
    PutHeader(full, 64, 66, 0x87);
    PutColourTable(full, 256);
    PutImageDescriptor(full, 0, 0, 64, 66, 0);
    full.push_back(8);
    PutSubBlocks(full, PackCodes(LzwCodesAtWidths(codes, 8)));
    full.push_back(0x3B);
    seeds.push_back({"full_table", full});

    // Cut short inside the image data, and ended by a byte that opens no block.
    Bytes cut = MakeSimpleGif(9, 9, Pattern(9, 9, 4), 2);
    cut.resize(cut.size() - 4);
    seeds.push_back({"cut_in_data", cut});
    Bytes stray = MakeSimpleGif(4, 4, Pattern(4, 4, 4), 2);
    stray.back() = 0x0A;
    seeds.push_back({"ends_with_stray_byte", stray});
    return seeds;
}

struct FrameSeed {
    std::string name;
    uint32_t width, height;
    bool interlaced;
    uint32_t minCodeSize;
    Bytes data; // the code stream, split into sub-blocks when written
};

Bytes FrameInput(const FrameSeed& seed) {
    Bytes out;
    PutU16(out, seed.width);
    PutU16(out, seed.height);
    out.push_back(seed.interlaced ? 0x40 : 0);
    out.push_back(uint8_t(seed.minCodeSize));
    PutSubBlocksSized(out, seed.data, {255, 7, 1});
    return out;
}

std::vector<Seed> FrameSeeds() {
    std::vector<FrameSeed> frames = {
        {"rows_2bit", 10, 6, false, 2, LzwEncode(Pattern(10, 6, 4), 2)},
        {"interlaced_8bit", 9, 13, true, 8, LzwEncode(Pattern(9, 13, 256), 8)},
        {"min_code_size_0", 5, 5, false, 0, PackCodes(LzwCodesAtWidths({1, 0, 2, 3, 0, 1}, 0))},
        {"min_code_size_1", 5, 5, false, 1, PackCodes(LzwCodesAtWidths({2, 1, 0, 4, 5, 3}, 1))},
        {"min_code_size_11", 4, 4, false, 11, PackCodes(LzwCodesAtWidths({2048, 7, 2049}, 11))},
        {"min_code_size_12", 4, 4, false, 12, Bytes{0xFF, 0x0F}},
        {"beyond_table", 8, 8, false, 2, PackCodes(LzwCodesAtWidths({4, 1, 9, 12, 15, 5}, 2))},
        {"more_than_the_frame", 3, 2, false, 2, LzwEncode(Pattern(3, 7, 4), 2)},
        {"empty_width", 0, 5, false, 2, LzwEncode(Pattern(1, 5, 4), 2)},
    };
    std::vector<Seed> seeds;
    for (const FrameSeed& frame : frames)
        seeds.push_back({frame.name, FrameInput(frame)});
    return seeds;
}

// The values from first to last, in order.
std::vector<uint32_t> Run(uint32_t first, uint32_t last) {
    std::vector<uint32_t> values;
    for (uint32_t value = first; value <= last; value++)
        values.push_back(value);
    return values;
}

std::vector<uint32_t> Join(std::vector<std::vector<uint32_t>> parts) {
    std::vector<uint32_t> all;
    for (const std::vector<uint32_t>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<uint32_t> Repeat(const std::vector<uint32_t>& values, size_t times) {
    std::vector<uint32_t> all;
    for (size_t i = 0; i < times; i++)
        all.insert(all.end(), values.begin(), values.end());
    return all;
}

// Codes that each extend the previous string by its first index (the KwKwK case), so
// that the table fills with strings of 1, 2, ... indices: the largest expansion per code.
std::vector<uint32_t> EverLongerStrings(uint32_t minCodeSize) {
    const uint32_t clear = 1u << minCodeSize;
    return Join({{clear, 0}, Run(clear + 2, 4095), {clear + 1}});
}

// A stream with a global table of 2^bits entries and one frame of the given codes.
Bytes OneFrameGif(uint32_t w, uint32_t h, uint32_t bits, uint8_t packed,
                  const std::vector<uint32_t>& codes, uint32_t minCodeSize) {
    Bytes out;
    PutHeader(out, w, h, uint8_t(0x80 | (bits - 1)));
    PutColourTable(out, 1u << bits);
    PutImageDescriptor(out, 0, 0, w, h, packed);
    out.push_back(uint8_t(minCodeSize));
    PutSubBlocks(out, PackCodes(LzwCodesAtWidths(codes, minCodeSize)));
    out.push_back(0x3B);
    return out;
}

std::vector<Seed> RegressGifs() {
    std::vector<Seed> inputs;
    inputs.push_back(
        {"lzw_ever_longer_strings", OneFrameGif(1024, 1024, 2, 0, EverLongerStrings(2), 2)});
    inputs.push_back(
        {"lzw_codes_beyond_the_table",
         OneFrameGif(40, 40, 2, 0, Join({{4}, Repeat({4095, 2000, 4095, 7, 4094}, 50), {5}}), 2)});
    std::vector<uint32_t> cycle;
    for (uint32_t i = 0; i < 6000; i++)
        cycle.push_back(i % 256);
    inputs.push_back({"lzw_full_table_without_clear",
                      OneFrameGif(80, 80, 8, 0, Join({{256}, cycle, {256, 1, 2, 3, 257}}), 8)});
    for (uint32_t size : {0u, 12u, 255u}) {
        Bytes out;
        PutHeader(out, 6, 6, 0x81);
        PutColourTable(out, 4);
        PutImageDescriptor(out, 0, 0, 6, 6, 0);
        out.push_back(uint8_t(size));
        PutSubBlocks(out, Bytes{0x55, 0xAA, 0x0F, 0xF0, 0x33});
        out.push_back(0x3B);
        inputs.push_back({"lzw_min_code_size_" + std::to_string(size), out});
    }

    // Blocks that announce more bytes than the file holds.
    Bytes data;
    PutHeader(data, 8, 8, 0x81);
    PutColourTable(data, 4);
    PutImageDescriptor(data, 0, 0, 8, 8, 0);
    data.insert(data.end(), {2, 0xFF});
    data.insert(data.end(), 10, 0x84);
    inputs.push_back({"image_data_runs_past_the_end", data});
    Bytes table;
    PutHeader(table, 8, 8, 0);
    PutImageDescriptor(table, 0, 0, 8, 8, 0x87);
    PutColourTable(table, 256);
    table.resize(table.size() - 3 * 256 + 20);
    inputs.push_back({"local_table_runs_past_the_end", table});
    Bytes extension;
    PutHeader(extension, 4, 4, 0);
    extension.insert(extension.end(), {0x21, 0xFE, 200});
    extension.insert(extension.end(), 30, 'c');
    inputs.push_back({"extension_runs_past_the_end", extension});
    Bytes headerOnly;
    PutHeader(headerOnly, 10, 10, 0);
    inputs.push_back({"header_only_13_bytes", headerOnly});

    // 1000 extensions of every label, empty and long sub-blocks, before one frame.
    Bytes extensions;
    PutHeader(extensions, 3, 3, 0x81);
    PutColourTable(extensions, 4);
    const uint8_t labels[] = {0xF9, 0xFE, 0xFF, 0x01, 0x42};
    for (uint32_t i = 0; i < 1000; i++) {
        const uint8_t label = labels[i % 5];
        if (label == 0xF9) {
            PutGraphicControl(extensions, uint8_t(i & 0x1F), uint8_t(i & 3), 1);
        } else if (i % 7 == 0) {
            extensions.insert(extensions.end(), {0x21, label, 0});
        } else {
            Bytes body(std::max<size_t>((i * 37) % 64, 1));
            for (size_t at = 0; at < body.size(); at++)
                body[at] = uint8_t(at);
            PutExtension(extensions, label, body);
        }
    }
    PutImageDescriptor(extensions, 0, 0, 3, 3, 0);
    extensions.push_back(2);
    PutSubBlocks(extensions, PackCodes(LzwCodesAtWidths({4, 1, 2, 3, 0, 5}, 2)));
    extensions.push_back(0x3B);
    inputs.push_back({"many_extensions_before_a_frame", extensions});

    // 2000 frames of 1 x 1 with every disposal method and transparency.
    Bytes frames;
    PutHeader(frames, 7, 5, 0x81);
    PutColourTable(frames, 4);
    for (uint32_t i = 0; i < 2000; i++) {
        PutGraphicControl(frames, uint8_t(((i % 4) << 2) | (i & 1)), uint8_t(i & 3));
        PutImageDescriptor(frames, i % 7, i % 5, 1, 1, 0);
        frames.push_back(2);
        PutSubBlocks(frames, PackCodes(LzwCodesAtWidths({4, i & 3, 5}, 2)));
    }
    frames.push_back(0x3B);
    inputs.push_back({"two_thousand_tiny_frames", frames});

    // One pixel placed far away: the canvas grows to take it.
    struct Placed {
        const char* name;
        uint32_t left, top, w, h;
    };
    const Placed placed[] = {
        {"frame_at_the_far_corner", 65535, 65535, 1, 1},
        {"canvas_taller_than_a_metafile_extent", 0, 64000, 1, 1},
        {"empty_canvas_and_frame", 0, 0, 0, 0},
    };
    for (const Placed& frame : placed) {
        Bytes out;
        const uint32_t screen = frame.w ? 9 : 0;
        PutHeader(out, screen, screen, 0x81);
        PutColourTable(out, 4);
        PutImageDescriptor(out, frame.left, frame.top, frame.w, frame.h, 0);
        out.push_back(2);
        PutSubBlocks(out, PackCodes(LzwCodesAtWidths({4, 1, 5}, 2)));
        out.push_back(0x3B);
        inputs.push_back({frame.name, out});
    }
    inputs.push_back({"interlaced_three_rows",
                      OneFrameGif(5, 3, 2, 0x40, Join({{4}, Repeat({1, 2, 3}, 5), {5}}), 2)});
    return inputs;
}

std::vector<Seed> RegressFrames() {
    std::vector<uint32_t> wide;
    for (uint32_t i = 0; i < 2100; i++)
        wide.push_back(i % 2048);
    std::vector<uint32_t> bytes;
    for (uint32_t i = 0; i < 300; i++)
        bytes.push_back(i % 256);
    struct RegressFrame {
        std::string name;
        uint32_t width, height;
        bool interlaced;
        uint32_t minCodeSize;
        std::vector<uint32_t> codes;
        size_t subBlock; // bytes a sub-block
    };
    const std::vector<RegressFrame> frames = {
        {"ever_longer_strings", 512, 512, false, 2, EverLongerStrings(2), 255},
        {"codes_beyond_the_table_interlaced", 33, 17, true, 2,
         Join({{4}, Repeat({4095, 9, 4095, 3000}, 40)}), 7},
        {"min_code_size_11_full_table", 64, 64, false, 11, Join({{2048}, wide, {2049}}), 255},
        {"one_byte_sub_blocks", 16, 16, false, 8, Join({{256}, bytes, {257}}), 1},
        {"tall_frame_one_column", 1, 65535, true, 2, {4, 1, 6, 7, 8, 9, 10, 11, 12}, 255},
    };
    std::vector<Seed> inputs;
    for (const RegressFrame& frame : frames) {
        Bytes input;
        PutU16(input, frame.width);
        PutU16(input, frame.height);
        input.push_back(frame.interlaced ? 0x40 : 0);
        input.push_back(uint8_t(frame.minCodeSize));
        PutSubBlocks(input, PackCodes(LzwCodesAtWidths(frame.codes, frame.minCodeSize)),
                     frame.subBlock);
        inputs.push_back({frame.name, input});
    }
    return inputs;
}

bool WriteSeeds(const std::string& folder, const std::vector<Seed>& seeds, const char* extension) {
    mkdir(folder.c_str(), 0777);
    for (const Seed& seed : seeds) {
        if (!WriteBytesToFile(folder + "/" + seed.name + extension, seed.bytes)) {
            std::fprintf(stderr, "cannot write %s/%s%s\n", folder.c_str(), seed.name.c_str(),
                         extension);
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const bool regress = argc == 3 && std::string(argv[1]) == "--regress";
    if (argc != 2 && !regress) {
        std::fprintf(stderr, "usage: %s [--regress] FOLDER\n", argv[0]);
        return 2;
    }
    std::string root = argv[argc - 1];
    mkdir(root.c_str(), 0777);
    if (regress)
        return WriteSeeds(root, RegressGifs(), ".gif") &&
                       WriteSeeds(root + "/lzw_frame", RegressFrames(), ".bin")
                   ? 0
                   : 1;
    if (!WriteSeeds(root + "/gif", GifSeeds(), ".gif") ||
        !WriteSeeds(root + "/lzw_frame", FrameSeeds(), ".bin"))
        return 1;
    return 0;
}
