// What every fuzz target shares: the filter brought up as its module entry brings it
// up, leak checks over the tests' live-object snapshot, the input budget that keeps
// time on parsing rather than on filling memory, and the way a target stops when an
// input breaks a rule.
#ifndef FUZZ_FUZZ_SUPPORT_H
#define FUZZ_FUZZ_SUPPORT_H

#include "filter/filter_status.h"
#include "filter/win32.h"
#include "tests/support/live_objects.h"

#include <cstddef>
#include <cstdint>

// Installs the fault guard's signal handlers and runs the module's process attach,
// once per process, as loading libgifimport.so does.
void FuzzStartFilter();

// Stops the process with a message (and so makes libFuzzer keep the input) when any
// live-object count differs from before: something the call took was not given back.
void FuzzExpectNoLeak(const LiveObjects& before, const char* call);

// Stops the process when status is not one of the count statuses in allowed.
void FuzzExpectStatus(FilterStatus status, const FilterStatus* allowed, size_t count,
                      const char* call);

// Stops the process with the formatted message: the input broke a rule of the filter.
[[noreturn]] void FuzzFail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// 1 when the stream's cost stays within the budget: a canvas (as GetImageInfo reports
// it) of at most kFuzzMaxCanvasPixels, and frames of at most kFuzzMaxFramePixels
// together. A stream that is no GIF is within it. Inputs outside are skipped: their
// time would go to filling memory, and the bounds tests cover them.
enum : uint64_t { kFuzzMaxCanvasPixels = 1u << 20, kFuzzMaxFramePixels = 2u << 20 };
int FuzzWithinBudget(const uint8_t* data, size_t size);

// A checksum over count bytes, so that every byte is read and none can go unchecked.
uint32_t FuzzChecksum(const uint8_t* bytes, size_t count, uint32_t sum);

#endif
