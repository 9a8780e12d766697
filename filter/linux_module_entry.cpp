// The Linux shared library's stand-in for the Windows loader's process notifications:
// DllMain runs when the library is loaded and when it is unloaded. The fault guard's
// signal handlers are in place for as long as the library is.
#include "filter/dll_main.h"

#include "platform/platform_guard.h"

namespace {

// A failed attach cannot fail dlopen from here; FilterHeap then stays null and every
// allocation of working memory fails, so the exports report that instead of crashing.
// Handlers that cannot be installed leave faults uncaught, as without the module.
__attribute__((constructor)) void ModuleLoaded() {
    PlatformInstallFaultHandlers();
    DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
}

__attribute__((destructor)) void ModuleUnloaded() {
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
    PlatformRemoveFaultHandlers();
}

} // namespace
