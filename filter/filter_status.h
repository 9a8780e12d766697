// Status codes shared by every export and every internal operation that can fail: the
// ones of the host header, taken without any OS header so the decoding core can use them.
#ifndef FILTER_FILTER_STATUS_H
#define FILTER_FILTER_STATUS_H

#define GIFIMPORT_STATUS_ONLY
#include "gifimport.h"
#undef GIFIMPORT_STATUS_ONLY

#include <cstdint>

// Dots per inch reported with every picture: GIF carries no resolution.
enum { FILTER_RESOLUTION_DPI = 96 };

#endif
