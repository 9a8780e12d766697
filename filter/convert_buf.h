// The conversion behind ConvertBufToBmp, also run by the import, which shows the wait
// cursor itself for the whole call.
#ifndef FILTER_CONVERT_BUF_H
#define FILTER_CONVERT_BUF_H

#include "filter/filter_api.h"

// What ConvertBufToBmp does; with showCursor clear it shows no wait cursor, so that a
// caller that already shows one makes no cursor calls of its own.
FilterStatus ConvertBufferToBitmap(BmpResult* result, const uint8_t* buffer, uint32_t size,
                                   int showCursor);

#endif
