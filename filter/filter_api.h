// The filter's exports and the records it exchanges with the host, as the host header
// declares them: every export takes 32-bit arguments, uses the Windows API calling
// convention and returns a 16-bit value.
#ifndef FILTER_FILTER_API_H
#define FILTER_FILTER_API_H

#include "filter/filter_status.h"
#include "filter/win32.h"

#include "gifimport.h"

#include <cstdint>
#include <type_traits>

// The pointer types a host calls through are those of the exports themselves.
static_assert(std::is_same<decltype(&GetFilterInfo), GetFilterInfoFn>::value, "GetFilterInfoFn");
static_assert(std::is_same<decltype(&GetFilterPref), GetFilterPrefFn>::value, "GetFilterPrefFn");
static_assert(std::is_same<decltype(&ImportGR), ImportGRFn>::value, "ImportGRFn");
static_assert(std::is_same<decltype(&GetImageInfo), GetImageInfoFn>::value, "GetImageInfoFn");
static_assert(std::is_same<decltype(&ConvertBufToBmp), ConvertBufToBmpFn>::value,
              "ConvertBufToBmpFn");

#endif
