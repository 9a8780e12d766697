// BMP and PNG writers for the host tool.
#include "tools/gifhost/image_writers.h"

#include "tools/gifhost/tool_common.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#ifdef GIFHOST_HAVE_PNG
#include <png.h>
#endif

namespace {

// Appends the low bytes of value, lowest first, as BMP fields need on a machine of either byte
// order: 54 in 4 bytes becomes 54, 0, 0, 0.
void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++)
        out.push_back(uint8_t(value >> (8 * i)));
}

} // namespace

int WriteBmpFile(const std::string& path, const PictureView& picture, std::string* error) {
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 gives (120 + 31) / 32 * 4 = 16,
    // that is 15 bytes of pixels and 1 of padding.
    const uint64_t rowBytes = (uint64_t(picture.width) * 24 + 31) / 32 * 4;
    const uint64_t imageBytes = rowBytes * uint64_t(picture.height);
    // Keeps the whole file, header included, within 31 bits, so the casts to 32 bits below lose
    // nothing. The 64-bit product cannot wrap for non-negative sizes, and negative ones are
    // refused by their sign.
    if (picture.width < 0 || picture.height < 0 || imageBytes > 0x7FFFFFFF - 54) {
        *error = "the picture is too large for a BMP file";
        return 0;
    }
    std::vector<uint8_t> out;
    out.reserve(size_t(54 + imageBytes));
    out.push_back('B');
    out.push_back('M');
    PutLe(out, uint32_t(54 + imageBytes), 4);
    PutLe(out, 0, 4);
    PutLe(out, 54, 4); // pixel data offset
    PutLe(out, 40, 4); // BITMAPINFOHEADER
    PutLe(out, uint32_t(picture.width), 4);
    PutLe(out, uint32_t(picture.height), 4); // positive: bottom-up, read by every viewer
    PutLe(out, 1, 2);
    PutLe(out, 24, 2);
    PutLe(out, 0, 4);
    PutLe(out, uint32_t(imageBytes), 4);
    PutLe(out, 3780, 4); // 96 dpi in pixels per metre
    PutLe(out, 3780, 4);
    PutLe(out, 0, 4);
    PutLe(out, 0, 4);
    // The view runs from the top down and the file from the bottom up, so the last row goes first.
    // Both hold blue, green, red, so the pixels are copied unchanged.
    for (int32_t y = picture.height - 1; y >= 0; y--) {
        const uint8_t* row = picture.pixels + size_t(y) * picture.stride;
        out.insert(out.end(), row, row + size_t(picture.width) * 3);
        out.resize(out.size() + size_t(rowBytes - uint64_t(picture.width) * 3), 0);
    }
    return WriteWholeFile(path, out, error);
}

#ifdef GIFHOST_HAVE_PNG
int PngSupported() {
    return 1;
}

int WritePngFile(const std::string& path, const PictureView& picture, std::string* error) {
    if (picture.width <= 0 || picture.height <= 0) {
        *error = "a PNG cannot hold an empty picture";
        return 0;
    }
    const bool toStandardOutput = path == kStandardStream;
    FILE* file = toStandardOutput ? stdout : std::fopen(path.c_str(), "wb");
    if (!file) {
        *error = "cannot create " + path + ": " + std::strerror(errno);
        return 0;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<uint8_t> rgb(size_t(picture.width) * 3);
    // libpng reports an error by jumping back to this setjmp, so a failure in a png_ call further
    // down also ends in this clean-up. The row buffer is made before it, so that a jump does not
    // skip its construction or destruction.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        if (!toStandardOutput)
            std::fclose(file);
        *error = "cannot write " + path;
        return 0;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The same 96 dpi as in the BMP: 3780 pixels per metre * 0.0254 is about 96.
    png_set_pHYs(png, info, 3780, 3780, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (int32_t y = 0; y < picture.height; y++) {
        const uint8_t* row = picture.pixels + size_t(y) * picture.stride;
        for (int32_t x = 0; x < picture.width; x++) {
            // Picture rows hold blue first and PNG wants red first, so the outer two bytes change
            // places: 10, 20, 30 becomes 30, 20, 10.
            rgb[size_t(x) * 3 + 0] = row[size_t(x) * 3 + 2];
            rgb[size_t(x) * 3 + 1] = row[size_t(x) * 3 + 1];
            rgb[size_t(x) * 3 + 2] = row[size_t(x) * 3 + 0];
        }
        png_write_row(png, rgb.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only now, so a full disk can first show here. Standard
    // output is flushed but left open, as it is not this function's to close.
    if ((toStandardOutput ? std::fflush(file) : std::fclose(file)) != 0) {
        *error = "cannot write " + path;
        return 0;
    }
    return 1;
}
#else
int PngSupported() {
    return 0;
}

int WritePngFile(const std::string&, const PictureView&, std::string* error) {
    *error = "this build of gifhost writes no PNG files (use --bmp)";
    return 0;
}
#endif

void WritePictureFiles(const ToolOptions& options, const PictureView& picture,
                       const std::string& name, FileReport* report) {
    std::string error;
    const bool toStandardOutput = name == kStandardStream;
    // The two formats are tried independently: a failed BMP does not stop the PNG, and a file
    // already written stays listed. If both fail, the PNG's reason replaces the BMP's.
    if (options.writeBmp) {
        std::string path = toStandardOutput ? name : name + ".bmp";
        if (WriteBmpFile(path, picture, &error)) {
            report->written.push_back(path);
        } else {
            report->problem = error;
            report->outputFailed = 1;
        }
    }
    if (options.writePng && PngSupported()) {
        std::string path = toStandardOutput ? name : name + ".png";
        if (WritePngFile(path, picture, &error)) {
            report->written.push_back(path);
        } else {
            report->problem = error;
            report->outputFailed = 1;
        }
    }
}
