// The calls with which the filter's import records its picture, made on the platform
// under test, and the record-by-record check of the metafile they give.
#ifndef TESTS_SUPPORT_IMPORT_RECORDING_H
#define TESTS_SUPPORT_IMPORT_RECORDING_H

#include "tests/support/platform_api.h"

// A recording of one width x height picture; the source pixels are kept, as laid out
// in the source DIB section's memory (top-down when topDown, else bottom-up).
struct ImportRecording {
    int32_t width;
    int32_t height;
    bool topDown;
    bool withPalette;
    Bytes sourcePixels;
    std::vector<PALETTEENTRY> palette; // the 256 entries selected, when withPalette
};

// The 20 colours of the system's default palette, in order.
extern const PALETTEENTRY kSystemPaletteColours[20];

// Makes the source DIB section with recognisable pixels and records, on a new metafile
// device context: SetStretchBltMode(COLORONCOLOR); when withPalette, a 256-entry palette
// selected as background and realised; SetWindowOrgEx(0, 0); SetWindowExtEx(width,
// height); BitBlt SRCCOPY of the whole bitmap from a memory device context; when
// withPalette, DEFAULT_PALETTE selected and the palette deleted; CloseMetaFile. Checks
// each call's result and returns the metafile (null on failure), everything else freed.
HMETAFILE RecordImport(ImportRecording* recording);

// Checks bytes, record by record and field by field, against what the recording asked:
// the header, the functions in order, every parameter, the bottom-up DIB of the
// transfer row by row with zero padding, and the default palette's 20 colours.
void ExpectImportRecords(const ImportRecording& recording, const Bytes& bytes);

#endif
