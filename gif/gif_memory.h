// The decoding core's only link to the outside world: working memory.
// The core declares these two functions and never defines them; the filter layer
// implements them on its private heap, the core's own tests on a counting test heap.
#ifndef GIF_GIF_MEMORY_H
#define GIF_GIF_MEMORY_H

#include <cstddef>

// Returns size bytes of working memory, or null when none can be had. When zeroed is
// non-zero every byte is 0; otherwise the content is unspecified.
void* GifMemAlloc(size_t size, int zeroed);

// Gives back a block from GifMemAlloc. A null block does nothing.
void GifMemFree(void* block);

#endif
