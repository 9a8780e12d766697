// Taking the leading clear code out of GIF frames' image data.
#include "tests/support/leading_clear.h"

namespace {

// A walk over the input that fails once it would read past the end.
struct Reader {
    const Bytes* in;
    // Never passes the input's size, so the subtraction in CopyBytes cannot wrap.
    size_t at;
    // Stays set once set, so callers may test it after several reads.
    bool failed;
};

uint32_t TakeByte(Reader* r) {
    if (r->at >= r->in->size()) {
        r->failed = true;
        return 0;
    }
    return (*r->in)[r->at++];
}

// Copies all count bytes or none.
void CopyBytes(Reader* r, size_t count, Bytes* out) {
    if (r->in->size() - r->at < count) {
        r->failed = true;
        return;
    }
    out->insert(out->end(), r->in->begin() + long(r->at), r->in->begin() + long(r->at + count));
    r->at += count;
}

// The data of a sub-block chain up to and including its terminator.
Bytes TakeSubBlockData(Reader* r) {
    Bytes data;
    for (;;) {
        const uint32_t length = TakeByte(r);
        if (r->failed || length == 0)
            return data;
        CopyBytes(r, length, &data);
        if (r->failed)
            return data;
    }
}

// Bit 10 is bit 2 of byte 1.
uint32_t BitAt(const Bytes& data, size_t bit) {
    return (data[bit >> 3] >> (bit & 7)) & 1u;
}

// data without its first skip bits, lowest bit first as GIF packs codes.
Bytes DropLeadingBits(const Bytes& data, size_t skip) {
    // skip must not exceed the bits in data, which BeginsWithClearCode has ensured. Four bytes
    // less 9 bits leave 23, held in 3 bytes with the top bit zero.
    const size_t bits = data.size() * 8 - skip;
    Bytes out((bits + 7) / 8, 0);
    for (size_t i = 0; i < bits; i++)
        out[i >> 3] = uint8_t(out[i >> 3] | BitAt(data, i + skip) << (i & 7));
    return out;
}

// For minCodeSize 8 it reads 9 bits and looks for 256. Sizes above 11 would need codes wider than
// GIF's 12 bits.
bool BeginsWithClearCode(const Bytes& data, uint32_t minCodeSize) {
    const size_t width = minCodeSize + 1;
    if (minCodeSize > 11 || data.size() * 8 < width)
        return false;
    uint32_t code = 0;
    for (size_t i = 0; i < width; i++)
        code |= BitAt(data, i) << i;
    return code == 1u << minCodeSize;
}

} // namespace

// Returns how many frames lost their clear code, or -1 for input that is cut short or has an
// unknown block; out then holds a partial copy. step must not be 0.
int StripLeadingClearCodes(const Bytes& gif, size_t step, Bytes* out) {
    Reader r = {&gif, 0, false};
    out->clear();
    CopyBytes(&r, 13, out); // signature, version and logical screen descriptor
    if (r.failed)
        return -1;
    const uint8_t screenFields = gif[10];
    // A size field of 7 gives 3 << 8 = 768 bytes, three for each of 256 colours.
    if (screenFields & 0x80)
        CopyBytes(&r, 3u << ((screenFields & 7) + 1), out);
    int changed = 0;
    size_t frame = 0;
    while (!r.failed) {
        const uint32_t introducer = TakeByte(&r);
        if (r.failed)
            break;
        out->push_back(uint8_t(introducer));
        if (introducer == 0x3B) {
            // Bytes after the trailer are carried over unchanged.
            CopyBytes(&r, gif.size() - r.at, out);
            return changed;
        }
        if (introducer == 0x21) {
            out->push_back(uint8_t(TakeByte(&r))); // label
            PutSubBlocks(*out, TakeSubBlockData(&r));
            continue;
        }
        if (introducer != 0x2C)
            return -1;
        const size_t descriptor = r.at;
        CopyBytes(&r, 9, out);
        if (r.failed)
            break;
        const uint8_t imageFields = gif[descriptor + 8];
        if (imageFields & 0x80)
            CopyBytes(&r, 3u << ((imageFields & 7) + 1), out);
        const uint32_t minCodeSize = TakeByte(&r);
        out->push_back(uint8_t(minCodeSize));
        Bytes data = TakeSubBlockData(&r);
        // Counts every image, changed or not: step 1 tries all frames, step 2 frames 0, 2, 4 and
        // so on.
        if (frame++ % step == 0 && BeginsWithClearCode(data, minCodeSize)) {
            data = DropLeadingBits(data, minCodeSize + 1);
            changed++;
        }
        // Split afresh into 255-byte blocks, so even an unchanged frame may get other block
        // boundaries.
        PutSubBlocks(*out, data);
    }
    // Reached when the input ends before a trailer.
    return -1;
}
