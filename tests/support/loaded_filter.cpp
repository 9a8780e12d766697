// Loads the module beside the test program once, on first use. Under Windows the
// module's private heap is the one heap that appears while it loads, and its GDI calls
// are counted through its import table; on Linux the platform layer counts both.
#include "tests/support/loaded_filter.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#ifdef _WIN32
#include "tests/support/gdi_counter.h"
#else
#include "platform/platform_testing.h"
#endif

namespace {

#ifdef _WIN32
HANDLE g_moduleHeap = nullptr;

std::vector<HANDLE> ProcessHeaps() {
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    heaps.resize(GetProcessHeaps(DWORD(heaps.size()), heaps.data()));
    return heaps;
}

HANDLE NewHeap(const std::vector<HANDLE>& before, const std::vector<HANDLE>& after) {
    for (HANDLE heap : after) {
        bool seen = false;
        for (HANDLE old : before)
            seen = seen || old == heap;
        if (!seen)
            return heap;
    }
    return nullptr;
}
#endif

} // namespace

// Loaded once for the whole test program; the first caller may be any of several threads.
const FilterModule& LoadedFilter() {
    static const FilterModule module = [] {
        FilterModule loaded{};
        char error[256];
#ifdef _WIN32
        std::vector<HANDLE> before = ProcessHeaps();
#endif
        if (!LoadFilterModule(DefaultFilterModulePath(), &loaded, error)) {
            std::fprintf(stderr, "%s\n", error);
            std::abort();
        }
#ifdef _WIN32
        g_moduleHeap = NewHeap(before, ProcessHeaps());
        if (InstallGdiCounter(static_cast<HMODULE>(loaded.handle)) < 0) {
            std::fprintf(stderr, "cannot count the module's GDI objects\n");
            std::abort();
        }
#endif
        return loaded;
    }();
    return module;
}

int64_t LiveModuleHeapBlocks() {
    LoadedFilter();
#ifdef _WIN32
    return LiveHeapBlocks(g_moduleHeap);
#else
    return LiveHeapBlocks(nullptr);
#endif
}

LiveObjects LiveModuleObjects() {
    LoadedFilter();
#ifdef _WIN32
    return SnapshotLiveObjects(g_moduleHeap);
#else
    return SnapshotLiveObjects();
#endif
}

int64_t LiveModuleGdiObjects() {
    LoadedFilter();
#ifdef _WIN32
    return LiveGdiObjectsOfModule();
#else
    return PlatformLiveGdiObjects();
#endif
}

void ReleaseHostBitmap(HBITMAP bitmap) {
#ifdef _WIN32
    ForgetGdiObject(bitmap);
#endif
    DeleteObject(bitmap);
}

void ReleaseHostMetafile(HMETAFILE metafile) {
#ifdef _WIN32
    ForgetGdiObject(metafile);
#endif
    DeleteMetaFile(metafile);
}

void ObserveModuleCalls(void (*observer)(const char* call)) {
#ifdef _WIN32
    SetGdiCallObserver(observer);
#else
    PlatformSetCallObserver(observer);
#endif
}

bool CanOpenForWriting(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}
