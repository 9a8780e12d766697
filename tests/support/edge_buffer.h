// Buffers at the edge of what a caller may touch: one that ends exactly where a page
// with no access begins, so that reading one byte past its end faults (a caller that
// claims more bytes than it owns), and one that begins exactly where a read-only page
// ends, so that writing one byte before it faults (a record only partly writable).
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
// Maps size bytes, starting at a page boundary, right after a read-only page.
EdgeBuffer MapBufferAfterReadOnlyPage(size_t size);

// Makes the pages of a buffer from MapBufferAfterReadOnlyPage read-only, or writable
// again; false when the system refuses.
bool MakeBufferReadOnly(const EdgeBuffer& buffer, bool readOnly);

void UnmapEdgeBuffer(EdgeBuffer* buffer);

#endif
