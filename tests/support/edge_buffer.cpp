// Buffers that end at a no-access page, on Windows and on Linux.
#include "tests/support/edge_buffer.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

// Puts a buffer's last byte right against an inaccessible page: it maps whole pages plus one,
// protects the last and counts back from it. UnmapEdgeBuffer needs the mapping's own base and
// length, because bytes is in general not where the mapping starts.
size_t SystemPageSize() {
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return size_t(sysconf(_SC_PAGESIZE));
#endif
}

namespace {

enum Access { NO_ACCESS, READ_ONLY, READ_WRITE };

// total bytes of fresh read-write pages, or null.
void* MapPages(size_t total) {
#ifdef _WIN32
    return VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
    void* mapping =
        mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return mapping == MAP_FAILED ? nullptr : mapping;
#endif
}

// Gives the pages of [start, start + size) the access asked for.
bool Protect(void* start, size_t size, Access access) {
#ifdef _WIN32
    const DWORD kProtections[] = {PAGE_NOACCESS, PAGE_READONLY, PAGE_READWRITE};
    DWORD old = 0;
    return VirtualProtect(start, size, kProtections[access], &old) != 0;
#else
    const int kProtections[] = {PROT_NONE, PROT_READ, PROT_READ | PROT_WRITE};
    return mprotect(start, size, kProtections[access]) == 0;
#endif
}

// size bytes at offset into a fresh mapping of total bytes whose page at guardOffset
// gets the access asked for; an empty buffer when that cannot be had.
EdgeBuffer MapGuarded(size_t size, size_t total, size_t offset, size_t guardOffset, Access guard) {
    EdgeBuffer buffer = {};
    buffer.mapping = MapPages(total);
    if (!buffer.mapping)
        return buffer;
    buffer.mappingSize = total;
    uint8_t* base = static_cast<uint8_t*>(buffer.mapping);
    if (!Protect(base + guardOffset, SystemPageSize(), guard)) {
        UnmapEdgeBuffer(&buffer);
        return buffer;
    }
    buffer.size = size;
    buffer.bytes = base + offset;
    return buffer;
}

} // namespace

EdgeBuffer MapEdgeBuffer(size_t size) {
    const size_t page = SystemPageSize();
    const size_t readable = (size + page - 1) / page * page;
    return MapGuarded(size, readable + page, readable - size, readable, NO_ACCESS);
}

EdgeBuffer MapBufferAfterReadOnlyPage(size_t size) {
    const size_t page = SystemPageSize();
    const size_t writable = (size + page - 1) / page * page;
    return MapGuarded(size, page + writable, page, 0, READ_ONLY);
}

bool MakeBufferReadOnly(const EdgeBuffer& buffer, bool readOnly) {
    return buffer.bytes && Protect(buffer.bytes, buffer.size, readOnly ? READ_ONLY : READ_WRITE);
}

// Clearing the structure makes a second call do nothing; a buffer whose mapping failed is accepted
// too.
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
