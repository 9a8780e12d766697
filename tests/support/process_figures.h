// Figures of the running process that a long run must leave as it found them, on
// either target: its handles or descriptors and its memory.
#ifndef TESTS_SUPPORT_PROCESS_FIGURES_H
#define TESTS_SUPPORT_PROCESS_FIGURES_H

#include <cstdint>

// Windows: the committed private memory, added up region by region with VirtualQuery
// (Wine reports no private bytes of its own). Linux: the C heap's bytes in use (the
// sanitizers' allocators' figure under them). -1 where it cannot be had.
int64_t ProcessMemoryInUse();

// Windows: the value of the next handle the process is given; handles go to the lowest
// free slot, so one left open anywhere moves it. Linux: the open descriptors. -1 where
// it cannot be had.
int64_t ProcessHandleFigure();

#endif
