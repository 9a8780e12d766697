// Placeable metafile files for the host tool.
#include "tools/gifhost/wmf_file.h"

int MakePlaceableWmf(const std::vector<uint8_t>& metafile, int32_t width, int32_t height,
                     int32_t unitsPerInch, std::vector<uint8_t>* file) {
    if (width < 0 || width > 32767 || height < 0 || height > 32767 || unitsPerInch <= 0 ||
        unitsPerInch > 65535)
        return 0;
    const uint16_t words[10] = {
        0xCDD7, 0x9AC6, // key, low word first
        0,              // metafile handle, always 0 in a file
        0,      0,      uint16_t(width), uint16_t(height), uint16_t(unitsPerInch),
        0,      0}; // reserved
    uint16_t checksum = 0;
    file->clear();
    for (uint16_t word : words) {
        checksum ^= word;
        file->push_back(uint8_t(word & 0xFF));
        file->push_back(uint8_t(word >> 8));
    }
    file->push_back(uint8_t(checksum & 0xFF));
    file->push_back(uint8_t(checksum >> 8));
    file->insert(file->end(), metafile.begin(), metafile.end());
    return 1;
}
