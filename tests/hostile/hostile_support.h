// What the hostile-input tests share: memory a careless host may hand over (freed,
// decommitted, read-only pages), the outcome of one call of an export reduced to what
// must repeat exactly, and the process-wide figures that a long run must leave as it
// found them.
#ifndef TESTS_HOSTILE_HOSTILE_SUPPORT_H
#define TESTS_HOSTILE_HOSTILE_SUPPORT_H

#include "filter/filter_api.h"
#include "tests/support/gif_builder.h"
#include "tests/support/import_source.h"
#include "tests/support/live_objects.h"

#include <cstdint>
#include <string>
#include <vector>

// A page of address space in one of the states a stale pointer may find: released
// (VirtualFree MEM_RELEASE, munmap), decommitted (VirtualFree MEM_DECOMMIT, PROT_NONE)
// or read-only after it was filled.
enum PageState { PAGE_RELEASED, PAGE_DECOMMITTED, PAGE_READ_ONLY };

struct StalePage {
    uint8_t* address; // the start of the page; null when it could not be made
    size_t size;
    PageState state;
};

// A page that held contents (at most one page of them) and is then put into state.
StalePage MakeStalePage(PageState state, const Bytes& contents = Bytes());
void FreeStalePage(StalePage* page);
const char* PageStateName(PageState state);

// The outcome of ConvertBufToBmp: status, record fields and a digest of the pixels
// (the visible bytes of every row), the bitmap already given back.
struct ConvertOutcome {
    FilterStatus status;
    int32_t width, height, resolution;
    bool bitmapReturned;
    uint64_t pixelDigest;
};
bool operator==(const ConvertOutcome& a, const ConvertOutcome& b);
std::string Describe(const ConvertOutcome& outcome);

// Converts size bytes at buffer into a record of its own, reads the picture back and
// releases the bitmap.
ConvertOutcome ConvertAndRead(const uint8_t* buffer, uint32_t size);
ConvertOutcome ConvertAndRead(const Bytes& bytes);

// The outcome of ImportGR: status, record fields and a digest of the metafile's bytes,
// the metafile already given back.
struct ImportOutcome {
    FilterStatus status;
    int32_t left, top, width, height, resolution;
    bool metafileReturned;
    uint64_t metafileDigest;
};
bool operator==(const ImportOutcome& a, const ImportOutcome& b);
std::string Describe(const ImportOutcome& outcome);

ImportOutcome ImportFile(const std::string& path);

// Writes bytes to a new file beside the test program (the test fails when it cannot)
// and returns its name.
std::string WriteHostileFile(const std::string& name, const Bytes& bytes);

uint64_t Digest(const uint8_t* bytes, size_t size, uint64_t seed = 1469598103934665603ull);

// Process figures: bytes in use (Windows: committed private memory; Linux: the C heap's
// bytes in use), handles (Windows: the handle count, or under Wine the next handle value;
// Linux: open descriptors; -1 where not available), the live-object snapshot with the
// module's heap, and the wait cursor's display count.
struct ProcessFigures {
    int64_t bytesInUse;
    int64_t handles;
    LiveObjects live;
    int cursorCount;
};
ProcessFigures MeasureProcess();
std::string Describe(const ProcessFigures& figures);

#endif
