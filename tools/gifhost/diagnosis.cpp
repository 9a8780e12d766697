// Plain-language reasons for a refused file. The filter reports a status only; the tool
// asks it a few more questions to tell the user which kind of problem it is.
#include "tools/gifhost/commands.h"

#include "tools/gifhost/status_names.h"

#include <cstring>
#include <string>

namespace {

bool HasGifSignature(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 6 && (std::memcmp(bytes.data(), "GIF87a", 6) == 0 ||
                                 std::memcmp(bytes.data(), "GIF89a", 6) == 0);
}

} // namespace

std::string DiagnoseFailure(const FilterModule* module, const std::vector<uint8_t>& bytes,
                            FilterStatus status) {
    int32_t size[2] = {0, 0};
    const bool walks =
        HasGifSignature(bytes) &&
        module->getImageInfo(bytes.data(), uint32_t(bytes.size()), size, nullptr) == FLT_OK;
    switch (status) {
    case FLT_ERR_MEMORY:
        // No bitmap can be made of an empty canvas, however much memory there is.
        if (walks && (size[0] == 0 || size[1] == 0))
            return "the canvas is empty (" + std::to_string(size[0]) + " x " +
                   std::to_string(size[1]) + " pixels): there is no picture to make";
        return "out of memory: the picture is too large for this process";
    case FLT_ERR_FAULT:
        return "a processor fault was caught while decoding (damaged data or a bad buffer)";
    case FLT_ERR_READ:
        return "the file could not be read in full";
    case FLT_ERR_INTERNAL:
        return "internal error in the filter";
    case FLT_ERR_FORMAT:
    case FLT_ERR_ARGS:
        break;
    default:
        return StatusMeaning(status);
    }
    if (!HasGifSignature(bytes))
        return bytes.size() < 14 && status == FLT_ERR_ARGS ? "the file is too short for a GIF"
                                                           : "not a GIF file";
    if (!walks)
        return "damaged GIF: its block structure is cut short or malformed";
    // A metafile's records hold extents in 16 signed bits, so the import refuses more.
    if (status == FLT_ERR_ARGS && (size[0] > 32767 || size[1] > 32767))
        return "the picture is " + std::to_string(size[0]) + " x " + std::to_string(size[1]) +
               " pixels, wider or taller than a metafile can hold (32767 a side)";
    BmpResult bmp = {};
    FilterStatus converted = module->convertBufToBmp(&bmp, bytes.data(), uint32_t(bytes.size()));
    if (converted == FLT_OK) {
        DeleteObject(bmp.bitmap);
        return status == FLT_ERR_ARGS ? "the picture converts but could not be recorded"
                                      : "refused";
    }
    if (converted == FLT_ERR_FORMAT)
        return "no drawable image: the GIF holds no image, no colour table applies, or the "
               "last frame lies outside the canvas";
    return DiagnoseFailure(module, bytes, converted);
}
