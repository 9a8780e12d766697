// A module that looks like the filter but lacks one of its five exports (the one named
// by the LACKING_NAME definition), for the test that a host's loading refuses it. The others only
// return.
#include "gifimport.h"

extern "C" {

#ifndef LACKING_GetFilterInfo
UINT16 WINAPI GetFilterInfo(UINT32, void*, HGLOBAL*, UINT32) {
    return 0;
}
#endif
#ifndef LACKING_GetFilterPref
UINT16 WINAPI GetFilterPref(void*, void*, void*, UINT32) {
    return FLT_OK;
}
#endif
#ifndef LACKING_ImportGR
FilterStatus WINAPI ImportGR(UINT32, const ImportSource*, ImportResult*, UINT32) {
    return FLT_ERR_ARGS;
}
#endif
#ifndef LACKING_GetImageInfo
FilterStatus WINAPI GetImageInfo(const UINT8*, UINT32, INT32*, INT32*) {
    return FLT_ERR_ARGS;
}
#endif
#ifndef LACKING_ConvertBufToBmp
FilterStatus WINAPI ConvertBufToBmp(BmpResult*, const UINT8*, UINT32) {
    return FLT_ERR_ARGS;
}
#endif
}
