// Status codes shared by every export and every internal operation that can fail.
// Plain C++ with no OS header, so the decoding core can use it too.
#ifndef FILTER_FILTER_STATUS_H
#define FILTER_FILTER_STATUS_H

#include <cstdint>

typedef uint16_t FilterStatus;

enum : FilterStatus {
    FLT_OK = 0,
    FLT_ERR_ARGS = 5301,
    FLT_ERR_READ = 5309,
    FLT_ERR_MEMORY = 5311,
    FLT_ERR_INTERNAL = 5317,
    FLT_ERR_FORMAT = 5319,
    FLT_ERR_FAULT = 5381,
};

// Dots per inch reported with every picture: GIF carries no resolution.
enum { FILTER_RESOLUTION_DPI = 96 };

#endif
