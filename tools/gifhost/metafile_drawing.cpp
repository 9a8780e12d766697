// Drawing a metafile back into pixels, for the import and play commands.
#include "tools/gifhost/commands.h"

#include "tools/gifhost/image_writers.h"

#include <cstring>

// Plays the metafile onto a white width x height 24-bit DIB section and writes the
// picture in the requested forms, named after the metafile (FILE.wmf.png, FILE.wmf.bmp):
// import and play name the same drawing alike, and neither takes the name of the
// bitmap that convert writes for the same file.
void DrawMetafileBack(const ToolOptions& options, HMETAFILE metafile, FileReport* report) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = report->width;
    info.bmiHeader.biHeight = -report->height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = dc ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (!target || !bits) {
        report->problem = "no bitmap to draw the metafile back into";
        if (dc)
            DeleteDC(dc);
        return;
    }
    PictureView picture = {static_cast<const uint8_t*>(bits), report->width, report->height,
                           size_t((report->width * 24 + 31) / 32 * 4)};
    std::memset(bits, 0xFF, picture.stride * size_t(report->height));
    HGDIOBJ previous = SelectObject(dc, target);
    PlayMetaFile(dc, metafile);
    WritePictureFiles(options, picture, OutputPath(options, report->path, ".wmf"), report);
    SelectObject(dc, previous);
    DeleteObject(target);
    DeleteDC(dc);
}
