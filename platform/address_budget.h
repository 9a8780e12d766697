// The address space of a 32-bit process as a budget: the filter runs in one with 2 GiB
// for its user's memory, so the blocks that the platform hands out (heap blocks, global
// blocks, DIB section pixels, metafile bytes) draw on one shared budget, and a block
// that would pass it is refused as the real call refuses it when memory runs out.
#ifndef PLATFORM_ADDRESS_BUDGET_H
#define PLATFORM_ADDRESS_BUDGET_H

#include <cstdint>

// Counts bytes against the budget and returns 1, or returns 0 and counts nothing when
// they would pass it.
int TakeAddressSpace(uint64_t bytes);

// Gives back bytes that TakeAddressSpace counted.
void GiveAddressSpace(uint64_t bytes);

#endif
