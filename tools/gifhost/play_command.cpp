// gifhost play: a .wmf file written by the import command (or any placeable metafile)
// drawn back into pixels by the platform's own metafile playback.
#include "tools/gifhost/commands.h"

namespace {

const size_t kPlaceableHeaderSize = 22;

uint16_t Word(const std::vector<uint8_t>& bytes, size_t at) {
    return uint16_t(bytes[at] | (bytes[at + 1] << 8));
}

// Checks the placeable header (key and checksum) and reads the size of its box.
int ReadPlaceableHeader(const std::vector<uint8_t>& bytes, FileReport* report) {
    if (bytes.size() < kPlaceableHeaderSize + 18 || Word(bytes, 0) != 0xCDD7 ||
        Word(bytes, 2) != 0x9AC6) {
        report->problem = "not a placeable metafile (no 0x9AC6CDD7 header)";
        return 0;
    }
    uint16_t checksum = 0;
    for (size_t i = 0; i < 10; i++)
        checksum ^= Word(bytes, 2 * i);
    if (checksum != Word(bytes, 20)) {
        report->problem = "the placeable header's checksum is wrong";
        return 0;
    }
    report->width = int16_t(Word(bytes, 10)) - int16_t(Word(bytes, 6));
    report->height = int16_t(Word(bytes, 12)) - int16_t(Word(bytes, 8));
    report->resolution = Word(bytes, 14);
    if (report->width <= 0 || report->height <= 0) {
        report->problem = "the placeable header's box is empty";
        return 0;
    }
    return 1;
}

} // namespace

void PlayFile(const FilterModule*, const ToolOptions& options, FileReport* report) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(report->path, &bytes, &report->problem) ||
        !ReadPlaceableHeader(bytes, report))
        return;
    HMETAFILE metafile = SetMetaFileBitsEx(UINT(bytes.size() - kPlaceableHeaderSize),
                                           bytes.data() + kPlaceableHeaderSize);
    if (!metafile) {
        report->problem = "the platform refuses the metafile's bytes";
        return;
    }
    DrawMetafileBack(options, metafile, report);
    DeleteMetaFile(metafile);
}
