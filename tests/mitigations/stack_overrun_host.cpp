// Loads stack_overrun_module.dll beside it and calls its export with the length on
// the command line; prints what the export returned and exits 0 if it returned at all.
// Usage: stack_overrun_host LENGTH
#include <cstdio>
#include <cstdlib>

#include "filter/win32.h"

using OverrunStackFn = int (*)(size_t);

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    HMODULE module = LoadLibraryA("stack_overrun_module.dll");
    if (!module) {
        std::printf("cannot load stack_overrun_module.dll: error %lu\n", GetLastError());
        return 3;
    }
    const auto overrunStack = reinterpret_cast<OverrunStackFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "OverrunStack")));
    if (!overrunStack)
        return 4;
    const int result = overrunStack(size_t(std::strtoul(argv[1], nullptr, 10)));
    std::printf("OverrunStack returned %d\n", result);
    std::fflush(stdout);
    return 0;
}
