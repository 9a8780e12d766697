// Writing a 24-bit picture (rows of blue, green, red from the top down) as BMP or PNG.
#ifndef TOOLS_GIFHOST_IMAGE_WRITERS_H
#define TOOLS_GIFHOST_IMAGE_WRITERS_H

#include <cstddef>
#include <cstdint>
#include <string>

// A picture in memory: width x height pixels, row y at pixels + y * stride.
struct PictureView {
    const uint8_t* pixels;
    int32_t width;
    int32_t height;
    size_t stride;
};

// A 24-bit uncompressed bottom-up BMP. Returns 0 with a reason in *error on failure.
int WriteBmpFile(const std::string& path, const PictureView& picture, std::string* error);

// 1 when this build can write PNG files.
int PngSupported();

// An 8-bit RGB PNG through libpng. Returns 0 with a reason in *error on failure.
int WritePngFile(const std::string& path, const PictureView& picture, std::string* error);

struct ToolOptions;
struct FileReport;

// Writes picture as name with .bmp and .png appended, as options ask (PNG only where
// supported), into the report's list of files written or its problem; a name of "-"
// is standard output.
void WritePictureFiles(const ToolOptions& options, const PictureView& picture,
                       const std::string& name, FileReport* report);

#endif
