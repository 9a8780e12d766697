// The decoding core's working memory in the host tool, whose description of a stream
// walks it with the core: the C library's.
#include "gif/gif_memory.h"

#include <cstdlib>

void* GifMemAlloc(size_t size, int zeroed) {
    return zeroed ? std::calloc(1, size) : std::malloc(size);
}

void GifMemFree(void* block) {
    std::free(block);
}
