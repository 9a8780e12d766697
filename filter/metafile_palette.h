// The 256-colour palette that the recorded metafile selects before its transfer.
#ifndef FILTER_METAFILE_PALETTE_H
#define FILTER_METAFILE_PALETTE_H

#include "filter/win32.h"

// A new platform palette of the fallback palette's 256 colours, every flags byte 0; null
// when its record cannot be allocated or the palette cannot be made. The caller deletes it.
HPALETTE CreateMetafilePalette();

#endif
