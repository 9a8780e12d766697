// 24-bit DIB sections for the tests and the fuzz targets: made through the platform's
// CreateDIBSection (the system's under Wine, our platform layer natively).
#ifndef TESTS_SUPPORT_DIB_SECTION_H
#define TESTS_SUPPORT_DIB_SECTION_H

#include "gifimport.h"

#include <cstddef>
#include <cstdint>

// A 24-bit DIB section of width x |height| pixels, top-down for a negative height; its
// pixels go to *bits. Null when the platform refuses it.
HBITMAP MakeDib(int32_t width, int32_t height, uint8_t** bits);

// Bytes in a row of a 24-bit DIB: width * 3, padded to a multiple of 4.
size_t DibStride(int32_t width);

#endif
