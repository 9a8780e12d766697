// One round of mixed export calls over the mixed streams: conversions read back in
// full, size queries and imports of good and damaged streams, and calls that must end
// in a fault (buffers running into a no-access page, records that cannot be written,
// a source in a no-access page). Each call's outcome is described in one line, which a
// later round on any thread must repeat exactly.
#ifndef TESTS_HOSTILE_MIXED_CALLS_H
#define TESTS_HOSTILE_MIXED_CALLS_H

#include "tests/hostile/hostile_inputs.h"
#include "tests/support/edge_buffer.h"

#include <string>
#include <vector>

struct MixedCalls {
    std::vector<MixedGif> gifs;
    std::vector<std::string> paths; // each stream written to a file of its own
    EdgeBuffer stoppingStream;      // StreamStoppingInAComment, ending at a no-access page
    std::string missingPath;
};

// Writes the files (names start with prefix) and maps the buffers; 0 on failure.
int PrepareMixedCalls(MixedCalls* calls, const std::string& prefix);
void ReleaseMixedCalls(MixedCalls* calls);

// How many calls of the exports a round makes.
size_t MixedCallCount(const MixedCalls& calls);

// Makes call number index (below MixedCallCount) and describes its outcome. The
// description also says when the status is not the one the call must give.
std::string MakeMixedCall(const MixedCalls& calls, size_t index);

#endif
