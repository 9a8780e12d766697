/* The host header compiled as C on its own: the records' sizes and offsets, the width of
   the export arguments, the status codes and the ordinals as integrators rely on them.
   Prints every mismatch and exits 1 when there is one. */
#include "gifimport.h"

#include <stddef.h>
#include <stdio.h>

typedef struct Expectation {
    const char* what;
    unsigned long actual;
    unsigned long expected;
} Expectation;

/* The value for the 32-bit DLL, for the 64-bit DLL (LLP64: 8-byte handles, the 32-bit
   fields as they are) and for the 64-bit Linux library (LP64). */
#if defined(_WIN64)
#define BY_TARGET(win32, win64, linux64) (win64)
#elif defined(_WIN32)
#define BY_TARGET(win32, win64, linux64) (win32)
#else
#define BY_TARGET(win32, win64, linux64) (linux64)
#endif

static const Expectation kExpectations[] = {
    {"sizeof(BmpResult)", sizeof(BmpResult), BY_TARGET(16, 24, 24)},
    {"BmpResult.bitmap", offsetof(BmpResult, bitmap), 0},
    {"BmpResult.width", offsetof(BmpResult, width), BY_TARGET(4, 8, 8)},
    {"BmpResult.height", offsetof(BmpResult, height), BY_TARGET(8, 12, 12)},
    {"BmpResult.resolution", offsetof(BmpResult, resolution), BY_TARGET(12, 16, 16)},
    {"sizeof(ImportSource)", sizeof(ImportSource), 13},
    {"ImportSource.hostData", offsetof(ImportSource, hostData), 0},
    {"ImportSource.path", offsetof(ImportSource, path), 12},
    {"sizeof(ImportResult)", sizeof(ImportResult), BY_TARGET(24, 32, 32)},
    {"ImportResult.metafile", offsetof(ImportResult, metafile), 0},
    {"ImportResult.left", offsetof(ImportResult, left), BY_TARGET(4, 8, 8)},
    {"ImportResult.top", offsetof(ImportResult, top), BY_TARGET(8, 12, 12)},
    {"ImportResult.width", offsetof(ImportResult, width), BY_TARGET(12, 16, 16)},
    {"ImportResult.height", offsetof(ImportResult, height), BY_TARGET(16, 20, 20)},
    {"ImportResult.resolution", offsetof(ImportResult, resolution), BY_TARGET(20, 24, 24)},
    {"sizeof(HBITMAP)", sizeof(HBITMAP), BY_TARGET(4, 8, 8)},
    {"sizeof(FilterStatus)", sizeof(FilterStatus), 2},
    {"sizeof(UINT16)", sizeof(UINT16), 2},
    {"sizeof(UINT32)", sizeof(UINT32), 4},
    {"sizeof(INT32)", sizeof(INT32), 4},
    {"FILTER_INFO_SIZE", FILTER_INFO_SIZE, 20},
    {"FLT_OK", FLT_OK, 0},
    {"FLT_ERR_ARGS", FLT_ERR_ARGS, 5301},
    {"FLT_ERR_READ", FLT_ERR_READ, 5309},
    {"FLT_ERR_MEMORY", FLT_ERR_MEMORY, 5311},
    {"FLT_ERR_INTERNAL", FLT_ERR_INTERNAL, 5317},
    {"FLT_ERR_FORMAT", FLT_ERR_FORMAT, 5319},
    {"FLT_ERR_FAULT", FLT_ERR_FAULT, 5381},
    {"FILTER_ORDINAL_GET_FILTER_INFO", FILTER_ORDINAL_GET_FILTER_INFO, 1},
    {"FILTER_ORDINAL_GET_FILTER_PREF", FILTER_ORDINAL_GET_FILTER_PREF, 2},
    {"FILTER_ORDINAL_IMPORT_GR", FILTER_ORDINAL_IMPORT_GR, 3},
    {"FILTER_ORDINAL_GET_IMAGE_INFO", FILTER_ORDINAL_GET_IMAGE_INFO, 6},
    {"FILTER_ORDINAL_CONVERT_BUF_TO_BMP", FILTER_ORDINAL_CONVERT_BUF_TO_BMP, 7}};

int main(void) {
    size_t i;
    int mismatches = 0;
    for (i = 0; i < sizeof(kExpectations) / sizeof(kExpectations[0]); i++) {
        const Expectation* e = &kExpectations[i];
        if (e->actual != e->expected) {
            printf("%s is %lu, expected %lu\n", e->what, e->actual, e->expected);
            mismatches++;
        }
    }
    printf("%d of %lu checks failed\n", mismatches,
           (unsigned long)(sizeof(kExpectations) / sizeof(kExpectations[0])));
    return mismatches ? 1 : 0;
}
