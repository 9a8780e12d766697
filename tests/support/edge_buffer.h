// A buffer that ends exactly where a page with no access begins, so that reading one
// byte past its end faults: for tests of what happens when a caller claims more bytes
// than it owns.
#ifndef TESTS_SUPPORT_EDGE_BUFFER_H
#define TESTS_SUPPORT_EDGE_BUFFER_H

#include <cstddef>
#include <cstdint>

struct EdgeBuffer {
    uint8_t* bytes; // `size` writable bytes, followed by the no-access page; null on failure
    size_t size;
    void* mapping;
    size_t mappingSize;
};

// The size of a page of virtual memory.
size_t SystemPageSize();

// Maps size bytes (at most one page is added in front for rounding) that end at a
// no-access page.
EdgeBuffer MapEdgeBuffer(size_t size);
void UnmapEdgeBuffer(EdgeBuffer* buffer);

#endif
