// The shared address-space budget of the platform's blocks.
#include "platform/address_budget.h"

#include "platform/test_seam.h"

#include <atomic>

namespace {

// The user address space of a 32-bit Windows process that is not large-address aware.
const uint64_t kDefaultBudget = uint64_t(1) << 31;

std::atomic<uint64_t> g_budget{kDefaultBudget};
std::atomic<uint64_t> g_inUse{0};

} // namespace

int TakeAddressSpace(uint64_t bytes) {
    uint64_t inUse = g_inUse.load();
    do {
        const uint64_t budget = g_budget.load();
        if (bytes > budget || inUse > budget - bytes)
            return 0;
    } while (!g_inUse.compare_exchange_weak(inUse, inUse + bytes));
    return 1;
}

void GiveAddressSpace(uint64_t bytes) {
    g_inUse -= bytes;
}

uint64_t PlatformSetAddressBudget(uint64_t bytes) {
    return g_budget.exchange(bytes == 0 ? kDefaultBudget : bytes);
}

uint64_t PlatformAddressSpaceInUse(void) {
    return g_inUse.load();
}
