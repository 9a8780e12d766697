// The guard tests' entry: on Linux the fault guard's signal handlers are installed for
// the whole run, as the module installs them when it is loaded.
#ifndef _WIN32
#include "platform/platform_guard.h"
#endif

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
#ifndef _WIN32
    if (!PlatformInstallFaultHandlers())
        return 1;
#endif
    int result = RUN_ALL_TESTS();
#ifndef _WIN32
    PlatformRemoveFaultHandlers();
#endif
    return result;
}
