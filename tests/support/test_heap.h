// The decoding core's memory seam for its own tests: counts live blocks, can fail a
// chosen allocation, and fills unzeroed blocks with a pattern so that reliance on
// their content shows.
#ifndef TESTS_SUPPORT_TEST_HEAP_H
#define TESTS_SUPPORT_TEST_HEAP_H

#include <cstdint>

// Lets the next `skip` allocations succeed and fails the one after; -1 cancels.
void TestHeapFailAfter(int64_t skip);

// Blocks allocated and not yet freed.
int64_t TestHeapLiveBlocks();

// Blocks allocated since the program started, freed or not.
int64_t TestHeapAllocations();

// Bytes of the blocks allocated and not yet freed.
int64_t TestHeapLiveBytes();

// The most bytes live at once since the last TestHeapResetPeak (or the start).
int64_t TestHeapPeakBytes();

// Starts the peak again from the bytes live now.
void TestHeapResetPeak();

// The byte that fills every block allocated without zeroing.
enum { TEST_HEAP_FILL = 0xA5 };

#endif
