// ImportGR: not built yet; it refuses every call with FLT_ERR_ARGS.
#include "filter/filter_api.h"

extern "C" FilterStatus WINAPI ImportGR(uint32_t, const ImportSource*, ImportResult*, uint32_t) {
    return FLT_ERR_ARGS;
}
