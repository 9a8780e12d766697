// A .wmf file: the standard placeable header in front of a metafile's own bytes.
#ifndef TOOLS_GIFHOST_WMF_FILE_H
#define TOOLS_GIFHOST_WMF_FILE_H

#include <cstdint>
#include <vector>

// The 22-byte placeable header (key 0x9AC6CDD7, bounding box 0, 0, width, height,
// units per inch, checksum: the XOR of its first ten 16-bit words) followed by the
// metafile bytes. Returns 0 when the box does not fit the header's 16-bit fields.
int MakePlaceableWmf(const std::vector<uint8_t>& metafile, int32_t width, int32_t height,
                     int32_t unitsPerInch, std::vector<uint8_t>* file);

#endif
