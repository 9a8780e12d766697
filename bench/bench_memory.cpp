// The decoding core's memory seam for the benchmark: plain malloc, calloc when zeroed
// memory is asked for.
#include "gif/gif_memory.h"

#include <cstdlib>

void* GifMemAlloc(size_t size, int zeroed) {
    if (size == 0)
        size = 1;
    return zeroed ? std::calloc(1, size) : std::malloc(size);
}

void GifMemFree(void* block) {
    std::free(block);
}
