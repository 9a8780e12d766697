/* A host in plain C89 that links the filter and its system calls by name, as an
   integrator's host does: it calls the five exports on the GIF file it is given, checks
   what they hand out against each other, and frees all of it. On Windows it links
   gifimport.dll through an import library; on Linux libgifimport and libwin32emu. It
   also finds an export at run time with the idiom the integration notes give (through
   void (*)(void) on Windows, a copied address on Linux), which must compile without a
   warning. Prints every failed check and exits 1 when there is one. */
#include "gifimport.h"

#ifndef _WIN32
#include <dlfcn.h>
#include <unistd.h>
#endif
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int g_failures = 0;

static void Check(int ok, const char* what) {
    if (!ok) {
        printf("failed: %s\n", what);
        g_failures++;
    }
}

static UINT8* ReadWholeFile(const char* path, UINT32* size) {
    FILE* file = fopen(path, "rb");
    UINT8* bytes = NULL;
    long length;
    *size = 0;
    if (!file)
        return NULL;
    if (fseek(file, 0, SEEK_END) == 0 && (length = ftell(file)) > 0 &&
        fseek(file, 0, SEEK_SET) == 0) {
        bytes = (UINT8*)malloc((size_t)length);
        if (bytes && fread(bytes, 1, (size_t)length, file) == (size_t)length) {
            *size = (UINT32)length;
        } else {
            free(bytes);
            bytes = NULL;
        }
    }
    fclose(file);
    return bytes;
}

/* An ImportSource as a host builds it: 12 bytes of its own, then the path. */
static ImportSource* NewImportSource(const char* path) {
    ImportSource* source = (ImportSource*)malloc(offsetof(ImportSource, path) + strlen(path) + 1);
    if (source) {
        memset(source->hostData, 0x5A, sizeof(source->hostData));
        strcpy(source->path, path);
    }
    return source;
}

/* GetImageInfo found at run time, by name and (on Windows) by ordinal, answers as the
   one linked by name. */
static void CheckRuntimeLinking(const UINT8* gif, UINT32 size, const INT32* canvas) {
    INT32 found[2] = {0, 0};
    GetImageInfoFn byName = NULL;
#ifdef _WIN32
    GetImageInfoFn byOrdinal = NULL;
    HMODULE filter = LoadLibraryA("gifimport.dll");
    Check(filter != NULL, "LoadLibraryA finds gifimport.dll");
    if (!filter)
        return;
    byName = (GetImageInfoFn)(void (*)(void))GetProcAddress(filter, "GetImageInfo");
    byOrdinal = (GetImageInfoFn)(void (*)(void))GetProcAddress(
        filter, MAKEINTRESOURCEA(FILTER_ORDINAL_GET_IMAGE_INFO));
    Check(byName != NULL && byName == byOrdinal, "GetProcAddress by name and by ordinal agree");
#else
    void* address;
    void* filter = dlopen("libgifimport.so.0", RTLD_NOW);
    Check(filter != NULL, "dlopen finds libgifimport.so.0");
    if (!filter)
        return;
    address = dlsym(filter, "GetImageInfo");
    if (address)
        memcpy(&byName, &address, sizeof(byName));
#endif
    Check(byName != NULL, "GetImageInfo is found at run time");
    if (byName)
        Check(byName(gif, size, found, NULL) == FLT_OK && found[0] == canvas[0] &&
                  found[1] == canvas[1],
              "GetImageInfo found at run time answers as the one linked by name");
#ifdef _WIN32
    Check(FreeLibrary(filter), "FreeLibrary");
#else
    Check(dlclose(filter) == 0, "dlclose");
#endif
}

/* The file is opened with read sharing only: a handle open for writing keeps the
   import out, one open for shared reading does not. The check holds a copy of the GIF
   of this process's own, so that other hosts reading the same file at the same time
   (tests run in parallel) neither keep it out nor are kept out by it. */
static void CheckSharing(const char* path, const UINT8* gif, UINT32 size) {
    static const DWORD kAccess[2] = {GENERIC_WRITE, GENERIC_READ};
    static const int kImports[2] = {0, 1};
    char* copy = (char*)malloc(strlen(path) + 32);
    FILE* file;
    int i;
    if (!copy)
        return;
#ifdef _WIN32
    sprintf(copy, "%s.%lu.held", path, (unsigned long)GetCurrentProcessId());
#else
    sprintf(copy, "%s.%lu.held", path, (unsigned long)getpid());
#endif
    file = fopen(copy, "wb");
    Check(file != NULL && fwrite(gif, 1, size, file) == size,
          "the host writes a copy of the file to hold open");
    if (file)
        fclose(file);
    for (i = 0; i < 2; i++) {
        ImportSource* source = NewImportSource(copy);
        ImportResult imported;
        FilterStatus status;
        HANDLE held = CreateFileA(copy, kAccess[i], FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
        Check(held != INVALID_HANDLE_VALUE, "the host opens the file itself");
        memset(&imported, 0, sizeof(imported));
        status = source ? ImportGR(1, source, &imported, 0) : FLT_ERR_MEMORY;
        if (kImports[i])
            Check(status == FLT_OK && imported.metafile != NULL,
                  "ImportGR reads a file the host holds open for reading");
        else
            Check(status == FLT_ERR_ARGS && imported.metafile == NULL,
                  "ImportGR of a file the host holds open for writing is FLT_ERR_ARGS");
        if (imported.metafile)
            DeleteMetaFile(imported.metafile);
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        free(source);
    }
    remove(copy);
    free(copy);
}

static void CheckFilterInfo(void) {
    HGLOBAL block = NULL;
    const char* info;
    Check(GetFilterInfo(0, NULL, &block, 0) == 2 && block != NULL,
          "GetFilterInfo returns 2 and a block");
    if (!block)
        return;
    Check(GlobalSize(block) >= FILTER_INFO_SIZE, "the description block holds its record");
    info = (const char*)GlobalLock(block);
    Check(info != NULL && memcmp(info, "FQM0", 4) == 0, "the description record starts FQM0");
    if (info)
        GlobalUnlock(block);
    Check(GlobalFree(block) == NULL, "GlobalFree frees the description block");
    Check(GetFilterPref(NULL, NULL, NULL, 0) == FLT_OK, "GetFilterPref returns FLT_OK");
}

/* Draws the metafile onto a white 24-bit top-down section of the canvas size and
   compares it, row by row, with the converted bitmap's pixels. */
static void CheckMetafileDrawsBitmap(HMETAFILE metafile, const DIBSECTION* converted) {
    BITMAPINFO info;
    void* bits = NULL;
    HBITMAP played;
    HDC dc;
    LONG width = converted->dsBm.bmWidth;
    LONG height = converted->dsBm.bmHeight;
    size_t stride = (size_t)(((width * 24 + 31) / 32) * 4);
    LONG row;
    int same = 1;

    memset(&info, 0, sizeof(info));
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    played = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    Check(played != NULL && bits != NULL, "a section to play the metafile onto");
    if (!played || !bits)
        return;
    memset(bits, 0xFF, stride * (size_t)height);
    dc = CreateCompatibleDC(NULL);
    Check(dc != NULL, "a memory device context");
    if (dc) {
        HGDIOBJ before = SelectObject(dc, played);
        Check(PlayMetaFile(dc, metafile), "PlayMetaFile plays the imported metafile");
        SelectObject(dc, before);
        Check(DeleteDC(dc), "DeleteDC");
    }
    /* The filter's rows are top-down whatever GetObject reports of the height. */
    for (row = 0; row < height && same; row++) {
        const UINT8* want = (const UINT8*)converted->dsBm.bmBits + (size_t)row * stride;
        const UINT8* got = (const UINT8*)bits + (size_t)row * stride;
        same = memcmp(want, got, (size_t)width * 3) == 0;
    }
    Check(same, "the imported metafile draws the converted pixels");
    Check(DeleteObject(played), "DeleteObject frees the played section");
}

int main(int argc, char** argv) {
    UINT8* gif;
    UINT32 size;
    INT32 canvas[2] = {0, 0};
    INT32 resolution = 0;
    BmpResult bmp;
    ImportResult imported;
    DIBSECTION section;
    ImportSource* source;
    static const UINT8 kNotAGif[16] = {'N', 'O', 'T', 'G', 'I', 'F'};

    if (argc != 3) {
        printf("usage: c_host FILE.gif MISSING-FILE\n");
        return 2;
    }
    gif = ReadWholeFile(argv[1], &size);
    if (!gif) {
        printf("cannot read %s\n", argv[1]);
        return 2;
    }

    CheckFilterInfo();

    Check(GetImageInfo(gif, size, canvas, &resolution) == FLT_OK, "GetImageInfo returns FLT_OK");
    Check(canvas[0] > 0 && canvas[1] > 0 && resolution == 96,
          "GetImageInfo gives a canvas and 96 dpi");
    canvas[0] = -1;
    Check(GetImageInfo(kNotAGif, sizeof(kNotAGif), canvas, NULL) == FLT_ERR_FORMAT &&
              canvas[0] == 0,
          "GetImageInfo refuses bytes that are no GIF");

    memset(&bmp, 0, sizeof(bmp));
    Check(ConvertBufToBmp(&bmp, gif, size) == FLT_OK && bmp.bitmap != NULL,
          "ConvertBufToBmp returns FLT_OK and a bitmap");
    memset(&section, 0, sizeof(section));
    if (bmp.bitmap) {
        Check(GetObjectA(bmp.bitmap, sizeof(section), &section) == (int)sizeof(section),
              "GetObject describes the bitmap as a DIB section");
        Check(section.dsBm.bmBits != NULL && section.dsBmih.biBitCount == 24,
              "the bitmap is a 24-bit DIB section");
    }

    source = NewImportSource(argv[1]);
    memset(&imported, 0, sizeof(imported));
    Check(source != NULL && ImportGR(1, source, &imported, 0) == FLT_OK &&
              imported.metafile != NULL,
          "ImportGR returns FLT_OK and a metafile");
    Check(source != NULL && memcmp(source->hostData, "ZZZZZZZZZZZZ", 12) == 0 &&
              strcmp(source->path, argv[1]) == 0,
          "ImportGR leaves the host's bytes and the path as they were");
    GetImageInfo(gif, size, canvas, NULL);
    Check(bmp.width == canvas[0] && bmp.height == canvas[1] && bmp.resolution == 96,
          "the bitmap has the canvas size and 96 dpi");
    Check(section.dsBm.bmWidth == canvas[0] && section.dsBm.bmHeight == canvas[1],
          "GetObject gives the canvas size");
    Check(imported.left == 0 && imported.top == 0 && imported.width == canvas[0] &&
              imported.height == canvas[1] && imported.resolution == 96,
          "the import's rectangle is the canvas at 96 dpi");
    if (imported.metafile) {
        Check(GetMetaFileBitsEx(imported.metafile, 0, NULL) > 18,
              "GetMetaFileBitsEx gives the metafile's bytes");
        if (section.dsBm.bmBits)
            CheckMetafileDrawsBitmap(imported.metafile, &section);
        Check(DeleteMetaFile(imported.metafile), "DeleteMetaFile frees the metafile");
    }
    if (bmp.bitmap)
        Check(DeleteObject(bmp.bitmap), "DeleteObject frees the bitmap");
    free(source);

    CheckRuntimeLinking(gif, size, canvas);
    CheckSharing(argv[1], gif, size);

    /* Failures hand out nothing: a file that cannot be opened, bytes that are no GIF. */
    source = NewImportSource(argv[2]);
    memset(&imported, 0, sizeof(imported));
    Check(source != NULL && ImportGR(1, source, &imported, 0) == FLT_ERR_ARGS &&
              imported.metafile == NULL,
          "ImportGR of a missing file is FLT_ERR_ARGS with no metafile");
    free(source);
    memset(&bmp, 0, sizeof(bmp));
    Check(ConvertBufToBmp(&bmp, kNotAGif, sizeof(kNotAGif)) == FLT_ERR_FORMAT && bmp.bitmap == NULL,
          "ConvertBufToBmp of bytes that are no GIF is FLT_ERR_FORMAT with no bitmap");

    free(gif);
    printf("%s: %s\n", argv[1], g_failures ? "checks failed" : "every check held");
    return g_failures ? 1 : 0;
}
