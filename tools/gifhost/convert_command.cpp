// gifhost convert: ConvertBufToBmp on each file's bytes, the bitmap written as BMP and PNG.
#include "tools/gifhost/commands.h"

#include "tools/gifhost/image_writers.h"

namespace {

// Reads the DIB section's pixels through GetObject, as a host would.
int ViewOfBitmap(HBITMAP bitmap, PictureView* view) {
    // GetObject fills a whole DIBSECTION only for a DIB section; for another bitmap it returns the
    // smaller size of a BITMAP, so the size test refuses bitmaps without directly readable pixels.
    DIBSECTION section = {};
    if (GetObjectA(bitmap, sizeof(section), &section) != int(sizeof(section)) ||
        !section.dsBm.bmBits)
        return 0;
    view->pixels = static_cast<const uint8_t*>(section.dsBm.bmBits);
    view->width = section.dsBm.bmWidth;
    view->height = section.dsBm.bmHeight;
    view->stride = size_t(section.dsBm.bmWidthBytes);
    return 1;
}

} // namespace

void ConvertFile(const FilterModule* module, const ToolOptions& options, FileReport* report) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(report->path, &bytes, &report->problem))
        return;
    BmpResult bmp = {};
    report->call = "ConvertBufToBmp";
    report->done = "converted";
    // An empty file is passed as a null pointer with length 0, since data() of an empty vector
    // need not be null.
    report->status = module->convertBufToBmp(&bmp, bytes.empty() ? nullptr : bytes.data(),
                                             uint32_t(bytes.size()));
    report->width = bmp.width;
    report->height = bmp.height;
    report->resolution = bmp.resolution;
    if (report->status != FLT_OK) {
        report->problem = DiagnoseFailure(module, bytes, report->status);
        return;
    }
    PictureView picture;
    if (ViewOfBitmap(bmp.bitmap, &picture))
        WritePictureFiles(options, picture, OutputPath(options, report->path, ""), report);
    else
        report->problem = "the bitmap's pixels cannot be read";
    // The view points into the bitmap's own memory, so the bitmap may be deleted only after the
    // files are written.
    DeleteObject(bmp.bitmap);
}
