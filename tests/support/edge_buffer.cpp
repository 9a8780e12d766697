// Buffers that end at a no-access page, on Windows and on Linux.
#include "tests/support/edge_buffer.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

size_t SystemPageSize() {
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return size_t(sysconf(_SC_PAGESIZE));
#endif
}

EdgeBuffer MapEdgeBuffer(size_t size) {
    EdgeBuffer buffer = {};
    const size_t page = SystemPageSize();
    const size_t readable = (size + page - 1) / page * page;
    const size_t total = readable + page;
#ifdef _WIN32
    void* mapping = VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    DWORD old = 0;
    if (!mapping)
        return buffer;
    if (!VirtualProtect(static_cast<uint8_t*>(mapping) + readable, page, PAGE_NOACCESS, &old)) {
        VirtualFree(mapping, 0, MEM_RELEASE);
        return buffer;
    }
#else
    void* mapping =
        mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return buffer;
    if (mprotect(static_cast<uint8_t*>(mapping) + readable, page, PROT_NONE) != 0) {
        munmap(mapping, total);
        return buffer;
    }
#endif
    buffer.mapping = mapping;
    buffer.mappingSize = total;
    buffer.size = size;
    buffer.bytes = static_cast<uint8_t*>(mapping) + readable - size;
    return buffer;
}

namespace {

// Gives the pages of [start, start + size) read-only or read-write access.
bool Protect(void* start, size_t size, bool readOnly) {
#ifdef _WIN32
    DWORD old = 0;
    return VirtualProtect(start, size, readOnly ? PAGE_READONLY : PAGE_READWRITE, &old) != 0;
#else
    return mprotect(start, size, readOnly ? PROT_READ : PROT_READ | PROT_WRITE) == 0;
#endif
}

} // namespace

EdgeBuffer MapBufferAfterReadOnlyPage(size_t size) {
    EdgeBuffer buffer = {};
    const size_t page = SystemPageSize();
    const size_t total = page + (size + page - 1) / page * page;
#ifdef _WIN32
    void* mapping = VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!mapping)
        return buffer;
#else
    void* mapping =
        mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return buffer;
#endif
    buffer.mapping = mapping;
    buffer.mappingSize = total;
    if (!Protect(mapping, page, true)) {
        UnmapEdgeBuffer(&buffer);
        return buffer;
    }
    buffer.size = size;
    buffer.bytes = static_cast<uint8_t*>(mapping) + page;
    return buffer;
}

bool MakeBufferReadOnly(const EdgeBuffer& buffer, bool readOnly) {
    return buffer.bytes && Protect(buffer.bytes, buffer.size, readOnly);
}

void UnmapEdgeBuffer(EdgeBuffer* buffer) {
    if (buffer->mapping) {
#ifdef _WIN32
        VirtualFree(buffer->mapping, 0, MEM_RELEASE);
#else
        munmap(buffer->mapping, buffer->mappingSize);
#endif
    }
    *buffer = EdgeBuffer{};
}
