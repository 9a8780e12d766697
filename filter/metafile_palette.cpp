// CreateMetafilePalette: a logical palette record from FilterHeap, made into a palette.
#include "filter/metafile_palette.h"

#include "filter/filter_heap.h"
#include "gif/default_palette.h"

HPALETTE CreateMetafilePalette() {
    // LOGPALETTE declares one entry; room for the other 255 follows it.
    const size_t bytes = sizeof(LOGPALETTE) + (DEFAULT_PALETTE_ENTRIES - 1) * sizeof(PALETTEENTRY);
    LOGPALETTE* record = static_cast<LOGPALETTE*>(HeapAlloc(FilterHeap, HEAP_ZERO_MEMORY, bytes));
    if (!record)
        return nullptr;
    record->palVersion = 0x300;
    record->palNumEntries = DEFAULT_PALETTE_ENTRIES;
    for (int i = 0; i < DEFAULT_PALETTE_ENTRIES; i++) {
        PALETTEENTRY* entry = &record->palPalEntry[i];
        DefaultPaletteColour(i, &entry->peRed, &entry->peGreen, &entry->peBlue);
    }
    HPALETTE palette = CreatePalette(record);
    HeapFree(FilterHeap, 0, record);
    return palette;
}
