// GIF byte writer for test fixtures.
#include "tests/support/gif_builder.h"

#include <map>
#include <utility>

// Builds GIF streams piece by piece: the Put functions append in the order they are called, and
// nothing checks that order or the field values, so tests can also write malformed streams.
// Two-byte fields go out low byte first. For image data, LzwEncodeCodes or LzwCodesAtWidths pairs
// code values with widths, PackCodes turns them into bytes, and PutSubBlocks or PutSubBlocksSized
// cuts those into length-prefixed blocks. MakeSimpleGif runs the whole path for one image.
void PutU16(Bytes& out, uint32_t value) {
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t((value >> 8) & 0xFF));
}

void PutHeader(Bytes& out, uint32_t width, uint32_t height, uint8_t packed, const char* signature) {
    for (int i = 0; i < 6; i++)
        out.push_back(uint8_t(signature[i]));
    PutU16(out, width);
    PutU16(out, height);
    out.push_back(packed);
    out.push_back(0);
    out.push_back(0);
}

BuilderRgb BuilderColour(uint32_t i) {
    return BuilderRgb{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
}

void PutColourTable(Bytes& out, uint32_t count, const Bytes& colours) {
    // Given colours are copied whole and count is ignored, so a valid stream needs their number to
    // match the packed field.
    if (!colours.empty()) {
        out.insert(out.end(), colours.begin(), colours.end());
        return;
    }
    for (uint32_t i = 0; i < count; i++) {
        const BuilderRgb colour = BuilderColour(i);
        out.push_back(colour.red);
        out.push_back(colour.green);
        out.push_back(colour.blue);
    }
}

void PutGraphicControl(Bytes& out, uint8_t packed, uint8_t transparentIndex, uint32_t delay) {
    out.push_back(0x21);
    out.push_back(0xF9);
    out.push_back(4);
    out.push_back(packed);
    PutU16(out, delay);
    out.push_back(transparentIndex);
    out.push_back(0);
}

void PutExtension(Bytes& out, uint8_t label, const Bytes& data) {
    out.push_back(0x21);
    out.push_back(label);
    PutSubBlocks(out, data);
}

void PutImageDescriptor(Bytes& out, uint32_t left, uint32_t top, uint32_t width, uint32_t height,
                        uint8_t packed) {
    out.push_back(0x2C);
    PutU16(out, left);
    PutU16(out, top);
    PutU16(out, width);
    PutU16(out, height);
    out.push_back(packed);
}

void PutSubBlocks(Bytes& out, const Bytes& data, size_t chunk, bool terminate) {
    // chunk must be 1 to 255: 0 would never advance, and a larger length does not fit in its byte.
    // 600 bytes at 255 give blocks of 255, 255 and 90.
    for (size_t at = 0; at < data.size(); at += chunk) {
        size_t n = data.size() - at < chunk ? data.size() - at : chunk;
        out.push_back(uint8_t(n));
        out.insert(out.end(), data.begin() + long(at), data.begin() + long(at + n));
    }
    if (terminate)
        out.push_back(0);
}

Bytes PackCodes(const std::vector<LzwCode>& codes) {
    Bytes out;
    uint64_t bits = 0;
    uint32_t count = 0;
    for (const LzwCode& code : codes) {
        // At most 7 bits wait here from earlier codes, so a 12-bit code fits easily. Codes 4, 1
        // and 5 at 3 bits each make 332, which comes out as the bytes 0x4C, 0x01.
        bits |= uint64_t(code.value & ((1u << code.width) - 1)) << count;
        count += code.width;
        while (count >= 8) {
            out.push_back(uint8_t(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    }
    if (count > 0)
        out.push_back(uint8_t(bits & 0xFF));
    return out;
}

std::vector<LzwCode> LzwEncodeCodes(const Bytes& indices, uint32_t minCodeSize) {
    const uint32_t clear = 1u << minCodeSize;
    const uint32_t end = clear + 1;
    const uint32_t first = clear + 2;
    std::vector<LzwCode> codes;
    std::map<std::pair<uint32_t, uint8_t>, uint32_t> table;
    uint32_t encoderNext = first;
    // The decoder's view: its next free code and width, which lag one code behind.
    uint32_t decoderNext = first;
    uint32_t width = minCodeSize + 1;
    bool afterClear = true;

    auto emit = [&](uint32_t value) {
        codes.push_back({value, width});
        if (value == clear) {
            table.clear();
            encoderNext = first;
            decoderNext = first;
            width = minCodeSize + 1;
            afterClear = true;
            return;
        }
        if (afterClear) {
            afterClear = false;
            return;
        }
        if (decoderNext < (1u << width))
            decoderNext++;
        // With minCodeSize 2 the clear code and the next three codes take 3 bits: decoderNext
        // stands at 6, 7 and then 8 after them, and 8 raises the width to 4.
        if (decoderNext >= (1u << width) && width < 12)
            width++;
    };

    emit(clear);
    if (indices.empty()) {
        emit(end);
        return codes;
    }
    // prefix is the code of the longest known string matched so far. Indices 1, 1, 1, 1 at
    // minCodeSize 2 give the codes 4, 1, 6, 1, 5, where 6 stands for the pair 1, 1.
    uint32_t prefix = indices[0];
    for (size_t i = 1; i < indices.size(); i++) {
        uint8_t c = indices[i];
        auto found = table.find({prefix, c});
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        emit(prefix);
        if (encoderNext < 4096) {
            table[{prefix, c}] = encoderNext++;
        }
        // Code 4095 has just been assigned, so the table starts afresh. The pending index c is not
        // lost: it begins the first string after the clear code.
        if (encoderNext == 4096)
            emit(clear);
        prefix = c;
    }
    emit(prefix);
    emit(end);
    return codes;
}

Bytes LzwEncode(const Bytes& indices, uint32_t minCodeSize) {
    return PackCodes(LzwEncodeCodes(indices, minCodeSize));
}

Bytes MakeSimpleGif(uint32_t width, uint32_t height, const Bytes& indices, uint32_t minCodeSize,
                    bool interlaced) {
    Bytes out;
    uint32_t tableBits = minCodeSize < 1 ? 1 : minCodeSize;
    // The low three bits hold the table's bit count minus 1: minCodeSize 8 gives 0x87 and 256
    // entries.
    PutHeader(out, width, height, uint8_t(0x80 | (tableBits - 1)));
    PutColourTable(out, 1u << tableBits);
    // Interlacing sets just the flag here. The indices are encoded in the order given, so the
    // caller must already have arranged the rows as InterlacedRowOrder lists them.
    PutImageDescriptor(out, 0, 0, width, height, interlaced ? 0x40 : 0x00);
    out.push_back(uint8_t(minCodeSize));
    PutSubBlocks(out, LzwEncode(indices, minCodeSize));
    out.push_back(0x3B);
    return out;
}

std::vector<LzwCode> LzwCodesAtWidths(const std::vector<uint32_t>& values, uint32_t minCodeSize) {
    const uint32_t clear = 1u << minCodeSize;
    const uint32_t end = clear + 1;
    const uint32_t first = clear + 2;
    uint32_t width = minCodeSize + 1;
    uint32_t next = first;
    bool afterClear = true; // data that does not begin with a clear code reads as if it did
    std::vector<LzwCode> codes;
    for (uint32_t value : values) {
        codes.push_back({value, width});
        if (value == clear) {
            width = minCodeSize + 1;
            next = first;
            afterClear = true;
            continue;
        }
        if (value == end)
            continue;
        if (afterClear) {
            afterClear = false; // a literal after a clear code makes no entry
            continue;
        }
        // At 12 bits next stops at 4096, so codes after a full table keep that width until a clear
        // code.
        if (next < (1u << width))
            next++;
        if (next >= (1u << width) && width < 12)
            width++;
    }
    return codes;
}

void PutSubBlocksSized(Bytes& out, const Bytes& data, const std::vector<size_t>& lengths,
                       bool terminate) {
    size_t at = 0;
    // Ten bytes with lengths 3 and 4 give blocks of 3, 4 and 3.
    for (size_t i = 0; at < data.size(); i = (i + 1) % lengths.size()) {
        size_t n = data.size() - at < lengths[i] ? data.size() - at : lengths[i];
        out.push_back(uint8_t(n));
        out.insert(out.end(), data.begin() + long(at), data.begin() + long(at + n));
        at += n;
    }
    if (terminate)
        out.push_back(0);
}

Bytes StreamStoppingInAComment() {
    Bytes start;
    PutHeader(start, 4, 4, 0x81);
    PutColourTable(start, 4);
    PutExtension(start, 0xFE, Bytes(5, 'c'));
    start.push_back(0x21);
    start.push_back(0xFE);
    return start;
}

std::vector<uint32_t> InterlacedRowOrder(uint32_t height) {
    std::vector<uint32_t> order;
    const uint32_t starts[4] = {0, 4, 2, 1};
    const uint32_t steps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; pass++) {
        // Five rows come out as 0, 4, 2, 1, 3; a pass that starts at or beyond height adds none.
        for (uint32_t row = starts[pass]; row < height; row += steps[pass])
            order.push_back(row);
    }
    return order;
}

std::vector<uint32_t> LzwRunsOfIndices(uint64_t pixels, uint32_t minCodeSize, const Bytes& indices,
                                       uint32_t runCodes) {
    const uint32_t clear = 1u << minCodeSize, firstTableCode = clear + 2;
    std::vector<uint32_t> values;
    uint64_t left = pixels;
    for (size_t run = 0; left > 0; run++) {
        const uint8_t index = indices[run % indices.size()];
        values.push_back(clear);
        values.push_back(index);
        left--;
        // Code firstTableCode + k - 2 stands for k indices.
        for (uint32_t k = 2; k <= runCodes + 1 && left > 0; k++) {
            // The last code is shortened to what is left, and a single remaining index is written
            // as a literal. Ten pixels with minCodeSize 2, runCodes 2 and indices 1, 2 give 4, 1,
            // 6, 7, 4, 2, 6, 2, 5.
            const uint32_t length = left < k ? uint32_t(left) : k;
            values.push_back(length == 1 ? index : firstTableCode + length - 2);
            left -= length;
        }
    }
    values.push_back(clear + 1);
    return values;
}
