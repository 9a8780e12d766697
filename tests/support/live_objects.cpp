// The live-object snapshot: the platform layer's counters natively, what the GDI counter
// and the heap functions can tell under Windows.
#include "tests/support/live_objects.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "tests/support/gdi_counter.h"
#else
#include "platform/platform_testing.h"
#endif

#include <cstdio>

namespace {

// The counts with their names, in the order the messages give them.
struct Count {
    const char* name;
    // A pointer to member lets this one table drive both the comparison and the description. A
    // field of LiveObjects without a row here would change unnoticed by LiveObjectsChange.
    int64_t LiveObjects::*field;
};
const Count kCounts[] = {
    {"heaps", &LiveObjects::heaps},
    {"heap blocks", &LiveObjects::heapBlocks},
    {"global blocks", &LiveObjects::globalBlocks},
    {"bitmaps", &LiveObjects::bitmaps},
    {"palettes", &LiveObjects::palettes},
    {"memory device contexts", &LiveObjects::memoryDcs},
    {"metafile device contexts", &LiveObjects::metafileDcs},
    {"metafiles", &LiveObjects::metafiles},
    {"GDI objects", &LiveObjects::gdiObjects},
    {"files", &LiveObjects::files},
};

// The separator goes in front of every entry but the first, so text must hold only earlier
// entries. The longest name with a 20-character number takes 47 characters, which fits in part.
void Append(std::string* text, const char* name, int64_t value) {
    char part[64];
    std::snprintf(part, sizeof part, "%s%s %lld", text->empty() ? "" : ", ", name,
                  static_cast<long long>(value));
    *text += part;
}

} // namespace

int64_t LiveHeapBlocks(void* heap) {
#ifdef _WIN32
    if (!heap)
        return -1;
    int64_t busy = 0;
    // HeapWalk starts at the heap's first entry when lpData is null, so the record must be zeroed
    // before the loop.
    PROCESS_HEAP_ENTRY entry = {};
    // The lock keeps other threads from changing the heap between two steps of the walk.
    HeapLock(heap);
    while (HeapWalk(heap, &entry)) {
        // The walk also reports free blocks, regions and uncommitted ranges; these are not
        // allocations and are passed over.
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
            busy++;
    }
    HeapUnlock(heap);
    return busy;
#else
    (void)heap;
    return PlatformLiveHeapBlocks();
#endif
}

LiveObjects SnapshotLiveObjects(void* heap) {
    // The fields have no initial values, so each platform branch must set all ten, or a comparison
    // would read garbage.
    LiveObjects live;
#ifdef _WIN32
    // With room for no handles, GetProcessHeaps stores nothing and just returns the number of
    // heaps.
    live.heaps = int64_t(GetProcessHeaps(0, nullptr));
    live.heapBlocks = LiveHeapBlocks(heap);
    live.globalBlocks = -1;
    live.bitmaps = LiveGdiObjectsOfModule(GDI_BITMAP);
    live.palettes = LiveGdiObjectsOfModule(GDI_PALETTE);
    live.memoryDcs = LiveGdiObjectsOfModule(GDI_MEMORY_DC);
    live.metafileDcs = LiveGdiObjectsOfModule(GDI_METAFILE_DC);
    live.metafiles = LiveGdiObjectsOfModule(GDI_METAFILE);
    live.gdiObjects = LiveGdiObjectsOfModule();
    live.files = -1;
#else
    live.heaps = PlatformLiveHeaps();
    live.heapBlocks = LiveHeapBlocks(heap);
    live.globalBlocks = PlatformLiveGlobalBlocks();
    live.bitmaps = PlatformLiveBitmaps();
    live.palettes = PlatformLivePalettes();
    live.memoryDcs = PlatformLiveMemoryDcs();
    live.metafileDcs = PlatformLiveMetafileDcs();
    live.metafiles = PlatformLiveMetafiles();
    live.gdiObjects = PlatformLiveGdiObjects();
    live.files = PlatformLiveFileHandles();
#endif
    return live;
}

std::string LiveObjectsChange(const LiveObjects& before, const LiveObjects& after) {
    std::string change;
    for (const Count& count : kCounts) {
        // Equal counts add no text, so heap blocks going from 10 to 12 and files from 3 to 4, all
        // else equal, give "heap blocks 10 -> 12, files 3 -> 4".
        if (before.*count.field == after.*count.field)
            continue;
        char part[96];
        std::snprintf(part, sizeof part, "%s%s %lld -> %lld", change.empty() ? "" : ", ",
                      count.name, static_cast<long long>(before.*count.field),
                      static_cast<long long>(after.*count.field));
        change += part;
    }
    return change;
}

std::string DescribeLiveObjects(const LiveObjects& objects) {
    std::string text;
    for (const Count& count : kCounts)
        Append(&text, count.name, objects.*count.field);
    return text;
}
