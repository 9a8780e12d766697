// The picture of a GIF in memory, recorded as a classic metafile for the host.
#ifndef FILTER_BITMAP_TO_METAFILE_H
#define FILTER_BITMAP_TO_METAFILE_H

#include "filter/filter_api.h"

// Converts the stream as ConvertBufToBmp does, without a wait cursor of its own (the
// import shows it for the whole call), and records one block transfer of the bitmap
// into a new memory metafile, under the 256-colour palette. Fills result (which must not
// be null): metafile, left 0, top 0, width, height, resolution. FLT_ERR_ARGS for a null
// buffer, a size of 0, any failed conversion or a metafile that cannot be started;
// FLT_ERR_MEMORY when no device context or no closed metafile can be had;
// FLT_ERR_FAULT after a processor exception.
FilterStatus BitmapToMetafile(const uint8_t* buffer, uint32_t size, ImportResult* result);

#endif
