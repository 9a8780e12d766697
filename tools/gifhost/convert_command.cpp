// gifhost convert: ConvertBufToBmp on each file's bytes, the bitmap written as BMP and PNG.
#include "tools/gifhost/commands.h"

#include "tools/gifhost/image_writers.h"

namespace {

// Reads the DIB section's pixels through GetObject, as a host would.
int ViewOfBitmap(HBITMAP bitmap, PictureView* view) {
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

int RunConvert(const FilterModule* module, const ToolOptions& options,
               const std::vector<std::string>& files, size_t* failed) {
    int allGood = 1;
    for (size_t i = 0; i < files.size(); i++) {
        FileReport report = {};
        report.path = files[i];
        std::vector<uint8_t> bytes;
        if (ReadWholeFile(files[i], &bytes, &report.problem)) {
            BmpResult bmp = {};
            report.status = module->convertBufToBmp(&bmp, bytes.empty() ? nullptr : bytes.data(),
                                                    uint32_t(bytes.size()));
            report.haveStatus = 1;
            report.width = bmp.width;
            report.height = bmp.height;
            report.resolution = bmp.resolution;
            if (report.status != FLT_OK) {
                report.problem = DiagnoseFailure(module, bytes, report.status);
            } else {
                PictureView picture;
                if (ViewOfBitmap(bmp.bitmap, &picture))
                    WritePictureFiles(options, picture, &report);
                else
                    report.problem = "the bitmap's pixels cannot be read";
                DeleteObject(bmp.bitmap);
            }
        }
        int ok = report.haveStatus && report.status == FLT_OK && report.problem.empty();
        allGood &= ok;
        *failed += size_t(!ok);
        PrintReport(options, report, i, files.size());
    }
    return allGood;
}
