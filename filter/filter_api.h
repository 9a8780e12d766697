// The filter's exports and the records it exchanges with the host. Every export takes
// 32-bit arguments, uses the Windows API calling convention and returns a 16-bit value.
#ifndef FILTER_FILTER_API_H
#define FILTER_FILTER_API_H

#include "filter/filter_status.h"
#include "filter/win32.h"

#include <cstdint>

#ifdef _WIN32
#define FILTER_EXPORT // the module definition lists the exports
#else
#define FILTER_EXPORT __attribute__((visibility("default")))
#endif

// The description record that GetFilterInfo hands out: 20 bytes, little-endian.
enum { FILTER_INFO_SIZE = 20 };

// Filled by ConvertBufToBmp: a 24-bit top-down DIB section and its size.
struct BmpResult {
    HBITMAP bitmap;     // the DIB section, or null
    int32_t width;      // canvas width in pixels
    int32_t height;     // canvas height in pixels, never negative
    int32_t resolution; // dots per inch, always 96
};

// Read by ImportGR: host data, then the file path at byte 12.
struct ImportSource {
    uint8_t hostData[12];
    char path[1]; // zero-terminated, as long as the host made it
};

// Filled by ImportGR: a classic metafile that draws the picture, and its rectangle.
struct ImportResult {
    HMETAFILE metafile; // the caller owns it and deletes it
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
    int32_t resolution;
};

#ifdef _WIN32
static_assert(sizeof(BmpResult) == 16, "BmpResult is 16 bytes on Win32");
static_assert(sizeof(ImportResult) == 24, "ImportResult is 24 bytes on Win32");
#endif

extern "C" {

// Hands out the FilterInfoRecord in a new movable global block through infoBlock and
// returns 2; returns 0 and leaves *infoBlock untouched when the block cannot be made.
// A null infoBlock returns 0 without allocating; one that cannot be written (a fault)
// returns 0 and frees the block. The other arguments are ignored.
FILTER_EXPORT uint16_t WINAPI GetFilterInfo(uint32_t version, void* reserved, HGLOBAL* infoBlock,
                                            uint32_t flags);

// Accepts the call and does nothing; returns FLT_OK.
FILTER_EXPORT uint16_t WINAPI GetFilterPref(void* first, void* second, void* third,
                                            uint32_t fourth);

// Imports the GIF file that source names into a metafile in result.
FILTER_EXPORT FilterStatus WINAPI ImportGR(uint32_t hostValue, const ImportSource* source,
                                           ImportResult* result, uint32_t reserved);

// Reports the canvas size (two 32-bit integers, width then height) and resolution of a
// GIF in memory without decoding it. Either output may be null. FLT_ERR_ARGS for a null
// buffer or fewer than 13 bytes (outputs untouched); FLT_ERR_FORMAT for a stream that is
// not a GIF or is malformed (given outputs 0).
FILTER_EXPORT FilterStatus WINAPI GetImageInfo(const uint8_t* buffer, uint32_t size,
                                               int32_t* canvasSize, int32_t* resolution);

// Decodes a GIF in memory into a 24-bit top-down DIB section described by result.
FILTER_EXPORT FilterStatus WINAPI ConvertBufToBmp(BmpResult* result, const uint8_t* buffer,
                                                  uint32_t size);
}

#endif
