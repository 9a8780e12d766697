// ConvertBufToBmp: not built yet; it refuses every call with FLT_ERR_ARGS.
#include "filter/filter_api.h"

extern "C" FilterStatus WINAPI ConvertBufToBmp(BmpResult*, const uint8_t*, uint32_t) {
    return FLT_ERR_ARGS;
}
