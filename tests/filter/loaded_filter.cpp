// Loads the module beside the test program once, on first use.
#include "tests/filter/loaded_filter.h"

#include <cstdio>
#include <cstdlib>

const FilterModule& LoadedFilter() {
    static FilterModule module;
    static bool loaded = false;
    if (!loaded) {
        char error[256];
        if (!LoadFilterModule(DefaultFilterModulePath(), &module, error)) {
            std::fprintf(stderr, "%s\n", error);
            std::abort();
        }
        loaded = true;
    }
    return module;
}
