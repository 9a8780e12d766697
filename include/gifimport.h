/* gifimport: the GIF import filter module as a host calls it. Its five exports, the
   records they exchange, their status codes and ordinals. Plain C (C89 and later), also
   valid C++; on Windows it needs only <windows.h>. */
#ifndef GIFIMPORT_H
#define GIFIMPORT_H

/* What ImportGR, GetImageInfo and ConvertBufToBmp return: a 16-bit status. Each export
   below says which it gives for what. */
typedef unsigned short FilterStatus;

enum {
    FLT_OK = 0,
    FLT_ERR_ARGS = 5301,     /* bad arguments; the fallback palette of a GIF without a global
                                colour table could not be made; every conversion that fails
                                in ImportGR */
    FLT_ERR_READ = 5309,     /* the file could not be read whole */
    FLT_ERR_MEMORY = 5311,   /* out of memory or graphics resources (an empty canvas, 0 pixels
                                wide or high, included); a file of 4 GiB or more */
    FLT_ERR_INTERNAL = 5317, /* an inconsistency inside the filter */
    FLT_ERR_FORMAT = 5319,   /* not a GIF, a broken block structure, or no image in it */
    FLT_ERR_FAULT = 5381     /* a processor exception ended the work */
};

#ifdef _WIN32
#include <windows.h>
#else
/* The Linux build: the Win32 subset of the project's own platform layer. */
#include "platform/win32_subset.h"
#endif

/* On Linux the library shows only what is marked for export. */
#if !defined(_WIN32) && defined(__GNUC__)
#define GIFIMPORT_API __attribute__((visibility("default")))
#else
#define GIFIMPORT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Export ordinals of gifimport.dll (4 and 5 are empty). */
enum {
    FILTER_ORDINAL_GET_FILTER_INFO = 1,
    FILTER_ORDINAL_GET_FILTER_PREF = 2,
    FILTER_ORDINAL_IMPORT_GR = 3,
    FILTER_ORDINAL_GET_IMAGE_INFO = 6,
    FILTER_ORDINAL_CONVERT_BUF_TO_BMP = 7
};

/* Bytes of the description record that GetFilterInfo hands out: "FQM0", then a 32-bit 4
   at byte 4 and a 16-bit 1 at byte 10, little-endian, the rest zero. */
enum { FILTER_INFO_SIZE = 20 };

/* Filled by ConvertBufToBmp: a 24-bit top-down DIB section and its size. */
typedef struct BmpResult {
    HBITMAP bitmap;   /* the DIB section, or null; the caller deletes it (DeleteObject) */
    INT32 width;      /* canvas width in pixels */
    INT32 height;     /* canvas height in pixels, never negative */
    INT32 resolution; /* dots per inch: 96 */
} BmpResult;

/* Read by ImportGR: 12 bytes that belong to the host, then the file's path. */
typedef struct ImportSource {
    UINT8 hostData[12];
    char path[1]; /* zero-terminated, as long as the host made it */
} ImportSource;

/* Filled by ImportGR: a memory metafile that draws the picture, and its rectangle. */
typedef struct ImportResult {
    HMETAFILE metafile; /* the caller owns it and deletes it (DeleteMetaFile) */
    INT32 left;         /* 0 */
    INT32 top;          /* 0 */
    INT32 width;        /* canvas width in pixels */
    INT32 height;       /* canvas height in pixels */
    INT32 resolution;   /* dots per inch: 96 */
} ImportResult;

/* Record sizes, checked where the header is compiled. The 32-bit DLL: 16 and 24 bytes.
   The 64-bit DLL (8-byte handles, the 32-bit fields as they are, the record padded to
   a multiple of 8) and the native library on 64-bit Linux: 24 and 32 bytes. */
#if defined(_WIN64)
typedef char GifimportBmpResultSize[sizeof(BmpResult) == 24 ? 1 : -1];
typedef char GifimportImportResultSize[sizeof(ImportResult) == 32 ? 1 : -1];
#elif defined(_WIN32)
typedef char GifimportBmpResultSize[sizeof(BmpResult) == 16 ? 1 : -1];
typedef char GifimportImportResultSize[sizeof(ImportResult) == 24 ? 1 : -1];
#elif defined(__LP64__)
typedef char GifimportBmpResultSize[sizeof(BmpResult) == 24 ? 1 : -1];
typedef char GifimportImportResultSize[sizeof(ImportResult) == 32 ? 1 : -1];
#endif
typedef char GifimportImportSourceSize[sizeof(ImportSource) == 13 ? 1 : -1];

/* Hands out the description record (FILTER_INFO_SIZE bytes) in a new movable global
   block through *infoBlock and returns 2; the caller frees the block (GlobalFree).
   Returns 0 and leaves *infoBlock untouched when the block cannot be made, for a null
   infoBlock, and for one that cannot be written (the block is then freed). The other
   arguments are not read. */
GIFIMPORT_API UINT16 WINAPI GetFilterInfo(UINT32 version, void* reserved, HGLOBAL* infoBlock,
                                          UINT32 flags);

/* Reads none of its arguments and returns FLT_OK. */
GIFIMPORT_API UINT16 WINAPI GetFilterPref(void* first, void* second, void* third, UINT32 fourth);

/* Imports the GIF file named at source->path into a memory metafile in *result; the
   last argument is not read. FLT_OK with every field of *result set; on any other status
   *result holds nothing to free. FLT_ERR_ARGS for a hostValue of 0, a null source or
   result, a file that cannot be opened or has fewer than 14 bytes, a failed conversion
   (a canvas over 32767 pixels a side included) and a metafile that cannot be started;
   FLT_ERR_READ for a file that cannot be read whole; FLT_ERR_MEMORY for a file of 4 GiB
   or more and when the file cannot be buffered or the metafile recorded; FLT_ERR_FAULT
   for a source, path or result that cannot be read or written. */
GIFIMPORT_API FilterStatus WINAPI ImportGR(UINT32 hostValue, const ImportSource* source,
                                           ImportResult* result, UINT32 reserved);

/* Reports the canvas size (two INT32, width then height) and resolution of a GIF in
   memory without decoding it. Either output may be null. FLT_ERR_ARGS for a null buffer
   or fewer than 13 bytes (outputs untouched); FLT_ERR_FORMAT for a stream that is not a
   GIF or is malformed (given outputs 0). Runs without a fault guard: size bytes must be
   readable at buffer. */
GIFIMPORT_API FilterStatus WINAPI GetImageInfo(const UINT8* buffer, UINT32 size, INT32* canvasSize,
                                               INT32* resolution);

/* Decodes a GIF in memory into a 24-bit top-down DIB section described by *result.
   FLT_OK with every field set. FLT_ERR_ARGS for a null result or buffer or a size of 0
   (*result untouched). Any other failure leaves a null bitmap: FLT_ERR_FORMAT for a
   stream that is not a GIF, is malformed or holds no image (width, height and
   resolution 0); FLT_ERR_ARGS when a GIF without a global colour table needs the
   fallback palette and its memory cannot be had (the same fields 0); FLT_ERR_MEMORY when
   a frame cannot be recorded (the same fields 0), or when the canvas or the working
   memory of a frame cannot be had, an empty canvas (0 pixels wide or high) included,
   since no bitmap holds one (width, height and resolution set); FLT_ERR_FAULT for a
   record or buffer that cannot be written or read (size must not run past the readable
   bytes before the stream ends). */
GIFIMPORT_API FilterStatus WINAPI ConvertBufToBmp(BmpResult* result, const UINT8* buffer,
                                                  UINT32 size);

/* The exports as a host finds them with GetProcAddress. */
typedef UINT16(WINAPI* GetFilterInfoFn)(UINT32, void*, HGLOBAL*, UINT32);
typedef UINT16(WINAPI* GetFilterPrefFn)(void*, void*, void*, UINT32);
typedef FilterStatus(WINAPI* ImportGRFn)(UINT32, const ImportSource*, ImportResult*, UINT32);
typedef FilterStatus(WINAPI* GetImageInfoFn)(const UINT8*, UINT32, INT32*, INT32*);
typedef FilterStatus(WINAPI* ConvertBufToBmpFn)(BmpResult*, const UINT8*, UINT32);

#ifdef __cplusplus
}
#endif

#endif
