// Module entry point: FilterHeap lives from process attach to process detach.
#include "filter/dll_main.h"

#include "filter/filter_heap.h"
#ifdef _WIN32
#include "filter/stack_protector.h"
#endif

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
#ifdef _WIN32
        // Before the first protected frame: none is on the stack yet.
        SeedStackCookie();
#endif
        // No flags: access is serialised and a failed allocation returns null.
        // An initial size of 1 byte and no maximum let the heap grow as needed.
        FilterHeap = HeapCreate(0, 1, 0);
        return FilterHeap != nullptr;
    case DLL_PROCESS_DETACH:
        if (FilterHeap) {
            HeapDestroy(FilterHeap);
            FilterHeap = nullptr;
        }
        return TRUE;
    default:
        return TRUE;
    }
}
