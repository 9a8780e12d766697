// FilterHeap and the decoding core's memory seam on top of it.
#include "filter/filter_heap.h"

#include "gif/gif_memory.h"

HANDLE FilterHeap = nullptr;

void* GifMemAlloc(size_t size, int zeroed) {
    return HeapAlloc(FilterHeap, zeroed ? HEAP_ZERO_MEMORY : 0, size);
}

void GifMemFree(void* block) {
    if (block)
        HeapFree(FilterHeap, 0, block);
}
