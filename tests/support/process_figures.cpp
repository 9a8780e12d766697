// Process figures for the leak checks of long runs.
#include "tests/support/process_figures.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PROCESS_FIGURES_SANITIZED 1
// Declared by hand; the sanitizer's runtime provides it. Its allocator replaces malloc, so
// mallinfo2 would not see the blocks.
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

int64_t ProcessMemoryInUse() {
#ifdef _WIN32
    int64_t committed = 0;
    MEMORY_BASIC_INFORMATION region;
    const char* address = nullptr;
    // Each query describes the region holding address, and the walk ends when VirtualQuery fails
    // past the last usable one.
    while (VirtualQuery(address, &region, sizeof(region)) == sizeof(region)) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            committed += int64_t(region.RegionSize);
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        // Stops if the region's end wraps round to a lower address, which would otherwise loop
        // forever.
        if (next <= address)
            break;
        address = next;
    }
    return committed;
#elif defined(PROCESS_FIGURES_SANITIZED)
    return int64_t(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 heap = mallinfo2();
    // Large blocks that malloc maps separately are counted in hblkhd, not in uordblks, so both are
    // needed.
    return int64_t(heap.uordblks + heap.hblkhd);
#endif
}

int64_t ProcessHandleFigure() {
#ifdef _WIN32
    HANDLE probe = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!probe)
        return -1;
    // Only the handle's value matters; closing it at once frees the slot again for the next probe.
    CloseHandle(probe);
    return int64_t(reinterpret_cast<uintptr_t>(probe));
#else
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return -1;
    int64_t count = 0;
    while (const dirent* entry = readdir(folder)) {
        // Leaves out the "." and ".." entries.
        if (entry->d_name[0] != '.')
            count++;
    }
    closedir(folder);
    return count; // the listing's own descriptor included, the same every time
#endif
}
