// A small GIF byte writer for test fixtures: each function appends one piece of a
// stream (header, colour table, extension, image descriptor, sub-blocks) to a vector,
// and the LZW helpers produce image data from chosen codes or from pixel indices.
#ifndef TESTS_SUPPORT_GIF_BUILDER_H
#define TESTS_SUPPORT_GIF_BUILDER_H

#include <cstddef>
#include <cstdint>
#include <vector>

typedef std::vector<uint8_t> Bytes;

// One LZW code and the width in bits at which it is packed.
struct LzwCode {
    uint32_t value;
    uint32_t width;
};

void PutU16(Bytes& out, uint32_t value);

// "GIF89a" (or the given six characters), logical screen size and packed fields; the
// background index and aspect ratio are 0.
void PutHeader(Bytes& out, uint32_t width, uint32_t height, uint8_t packed,
               const char* signature = "GIF89a");

// Red, green and blue of entry i of the builder's own colour tables: (i, 255 - i, i * 7).
struct BuilderRgb {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};
BuilderRgb BuilderColour(uint32_t i);

// count entries of red, green, blue; entry i is BuilderColour(i) unless colours (3 bytes
// an entry) are given.
void PutColourTable(Bytes& out, uint32_t count, const Bytes& colours = Bytes());

// A graphic control extension with block size 4.
void PutGraphicControl(Bytes& out, uint8_t packed, uint8_t transparentIndex, uint32_t delay = 0);

// An extension of any label whose data is split into sub-blocks of at most 255 bytes.
void PutExtension(Bytes& out, uint8_t label, const Bytes& data);

// The image separator and the 9-byte descriptor.
void PutImageDescriptor(Bytes& out, uint32_t left, uint32_t top, uint32_t width, uint32_t height,
                        uint8_t packed);

// data split into sub-blocks of chunk bytes (the last may be shorter), then the block
// terminator unless terminate is false.
void PutSubBlocks(Bytes& out, const Bytes& data, size_t chunk = 255, bool terminate = true);

// Packs codes least significant bit first, each at its own width.
Bytes PackCodes(const std::vector<LzwCode>& codes);

// Encodes indices (each below 2^minCodeSize) as a GIF LZW code stream for
// minCodeSize 2 to 8: a leading clear code, a clear code whenever the table is full,
// and an end code. The code widths follow the decoder's rule exactly.
std::vector<LzwCode> LzwEncodeCodes(const Bytes& indices, uint32_t minCodeSize);
Bytes LzwEncode(const Bytes& indices, uint32_t minCodeSize);

// A whole single-image stream: header with a global colour table of 2^minCodeSize
// entries (at least 2), one image of width x height at (0, 0), trailer.
Bytes MakeSimpleGif(uint32_t width, uint32_t height, const Bytes& indices, uint32_t minCodeSize = 8,
                    bool interlaced = false);

// The display rows of a frame of height rows in the order its interlaced data sends
// them, pass after pass; written out here apart from the decoder's own table.
std::vector<uint32_t> InterlacedRowOrder(uint32_t height);

// The start of a valid stream that stops inside a comment extension (4 x 4 screen, a
// 4-entry global table, a comment, then the introducer and label of another): handed
// over in a buffer that ends at a no-access page with a larger size, its walk faults.
Bytes StreamStoppingInAComment();

// Gives each code value the width at which the decoder reads it, for minCodeSize 0 to
// 11: minCodeSize + 1 bits at the start and after every clear code, one bit more after
// each code (but the first after a clear code, or the first of all) that leaves the
// next free code at 2^width or above, at most 12 bits. Data need not begin with a clear
// code: the start is read as if one came first.
std::vector<LzwCode> LzwCodesAtWidths(const std::vector<uint32_t>& values, uint32_t minCodeSize);

// The code values (for LzwCodesAtWidths) of image data that writes runs of one index
// after another, its strings growing by one index a code and its table kept small: after
// each clear code a literal and then runCodes codes each one index longer than the one
// before, the index changing from run to run through indices; exactly pixels indices
// in all, then the end code.
std::vector<uint32_t> LzwRunsOfIndices(uint64_t pixels, uint32_t minCodeSize, const Bytes& indices,
                                       uint32_t runCodes);

// data split into sub-blocks whose lengths (1 to 255; at least one given) are taken
// from lengths in turn, starting over when they run out, then the block terminator
// unless terminate is false.
void PutSubBlocksSized(Bytes& out, const Bytes& data, const std::vector<size_t>& lengths,
                       bool terminate = true);

#endif
