// The Linux shared library's stand-in for the Windows loader's process notifications:
// DllMain runs when the library is loaded and when it is unloaded.
#include "filter/dll_main.h"

namespace {

// A failed attach cannot fail dlopen from here; FilterHeap then stays null and every
// allocation of working memory fails, so the exports report that instead of crashing.
__attribute__((constructor)) void ModuleLoaded() {
    DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
}

__attribute__((destructor)) void ModuleUnloaded() {
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
}

} // namespace
