// The fault guard on Linux: the platform layer's signal guard, whose handlers the
// module installs when it is loaded.
#include "filter/fault_guard.h"

#include "platform/platform_guard.h"

int RunGuarded(void (*work)(void* context), void* context) {
    return PlatformRunGuarded(work, context);
}
