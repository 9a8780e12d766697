// gdi_probe.dll: a small module for the GDI counter's tests. Each export makes or
// releases one GDI object through the module's own imports from GDI32.
#include <windows.h>

extern "C" {

__declspec(dllexport) HBITMAP ProbeCreateDibSection() {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = -4;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

__declspec(dllexport) HPALETTE ProbeCreatePalette() {
    LOGPALETTE palette = {0x300, 1, {{10, 20, 30, 0}}};
    return CreatePalette(&palette);
}

__declspec(dllexport) BOOL ProbeDeleteObject(HGDIOBJ object) {
    return DeleteObject(object);
}

__declspec(dllexport) HDC ProbeCreateCompatibleDc() {
    return CreateCompatibleDC(nullptr);
}

__declspec(dllexport) BOOL ProbeDeleteDc(HDC dc) {
    return DeleteDC(dc);
}

__declspec(dllexport) HDC ProbeCreateMetaFile() {
    return CreateMetaFileA(nullptr);
}

__declspec(dllexport) HMETAFILE ProbeCloseMetaFile(HDC dc) {
    return CloseMetaFile(dc);
}

__declspec(dllexport) BOOL ProbeDeleteMetaFile(HMETAFILE metafile) {
    return DeleteMetaFile(metafile);
}
}
