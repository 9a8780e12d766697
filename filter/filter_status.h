// The filter's statuses are those of the host header; this adds what every export
// reports beside them.
#ifndef FILTER_FILTER_STATUS_H
#define FILTER_FILTER_STATUS_H

#include "filter/win32.h"

#include "gifimport.h"

#include <cstdint>

// Dots per inch reported with every picture: GIF carries no resolution.
enum { FILTER_RESOLUTION_DPI = 96 };

#endif
