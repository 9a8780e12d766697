// One snapshot of what a call can leave alive in the process, for every leak check of
// the tests and the fuzz targets. Natively it reads the platform layer's counters.
// Windows has no such counters: there it counts the GDI objects of the modules that the
// GDI counter watches, by kind and in all, the process's heaps and, when a heap is
// named, that heap's busy blocks; what it cannot count there is -1, so a comparison of
// two snapshots still holds.
#ifndef TESTS_SUPPORT_LIVE_OBJECTS_H
#define TESTS_SUPPORT_LIVE_OBJECTS_H

#include <cstdint>
#include <string>

struct LiveObjects {
    int64_t heaps;        // heaps created and not destroyed
    int64_t heapBlocks;   // natively every heap's blocks in use; Windows: the named heap's
    int64_t globalBlocks; // global memory blocks not freed (native only)
    int64_t bitmaps;      // DIB sections not deleted
    int64_t palettes;     // palettes not deleted
    int64_t memoryDcs;    // memory device contexts not deleted
    int64_t metafileDcs;  // open metafile recordings
    int64_t metafiles;    // metafiles not deleted
    int64_t gdiObjects;   // every graphics object above; Windows: the watched modules'
    int64_t files;        // file handles not closed (native only)
};

// The snapshot now. heap is, under Windows, the heap whose busy blocks heapBlocks counts
// (null: -1); natively it is not used, as every heap's blocks are counted.
LiveObjects SnapshotLiveObjects(void* heap = nullptr);

// Under Windows, the blocks of heap in use (-1 for null); natively every heap's.
int64_t LiveHeapBlocks(void* heap);

// Empty when after holds what before held; otherwise each count that differs, with its
// two values ("files 3 -> 4, heap blocks 10 -> 12").
std::string LiveObjectsChange(const LiveObjects& before, const LiveObjects& after);

// Every count, for a message.
std::string DescribeLiveObjects(const LiveObjects& objects);

#endif
