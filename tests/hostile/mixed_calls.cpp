// The mixed calls of the long-run and many-thread tests.
#include "tests/hostile/mixed_calls.h"

#include "tests/support/loaded_filter.h"
#include "tests/hostile/hostile_support.h"

#include <cstdio>
#include <cstring>

namespace {

// The calls that end in a fault or a refusal, after the three calls per stream.
enum ExtraCall {
    CONVERT_PAST_THE_BUFFER,
    CONVERT_INTO_NO_ACCESS,
    IMPORT_INTO_NO_ACCESS,
    IMPORT_FROM_NO_ACCESS,
    IMPORT_MISSING_FILE,
    FILTER_INFO,
    // The count of the calls above, 6, which sizes a round. A new call goes before it and needs
    // its own case in Extra, since an unmatched value falls through to the filter info call.
    EXTRA_CALLS
};

// A no-access page of the call's own: one shared by all threads would look to a race
// detector like racing writes, although each of them faults.
struct NoAccessPage {
    // Mapped with size 0, so there are no usable bytes before the no-access page and the first
    // access through edge.bytes faults.
    EdgeBuffer edge = MapEdgeBuffer(0);
    ~NoAccessPage() {
        UnmapEdgeBuffer(&edge);
    }
};

// Returns outcome unchanged when the status is the wanted one. Otherwise it appends the word
// WRONG, which the soak test searches for in its first round, so the marker must keep that
// spelling.
std::string Expect(FilterStatus status, FilterStatus wanted, const std::string& outcome) {
    if (status == wanted)
        return outcome;
    return outcome + " (WRONG: must be " + std::to_string(wanted) + ")";
}

std::string Extra(const MixedCalls& calls, int call) {
    switch (call) {
    case CONVERT_PAST_THE_BUFFER: {
        ConvertOutcome outcome =
            ConvertAndRead(calls.stoppingStream.bytes, uint32_t(calls.stoppingStream.size + 64));
        return Expect(outcome.status, FLT_ERR_FAULT, "past the buffer: " + Describe(outcome));
    }
    case CONVERT_INTO_NO_ACCESS: {
        const Bytes& gif = calls.gifs[0].bytes;
        NoAccessPage page;
        FilterStatus status = LoadedFilter().convertBufToBmp(
            reinterpret_cast<BmpResult*>(page.edge.bytes), gif.data(), uint32_t(gif.size()));
        return Expect(status, FLT_ERR_FAULT, "record in no-access page: " + std::to_string(status));
    }
    case IMPORT_INTO_NO_ACCESS: {
        // The source is an ordinary one, which leaves the result record as the only pointer into
        // the no-access page.
        Bytes source = SourceFor(calls.paths[0]);
        NoAccessPage page;
        FilterStatus status =
            LoadedFilter().importGR(1, reinterpret_cast<const ImportSource*>(source.data()),
                                    reinterpret_cast<ImportResult*>(page.edge.bytes), 0);
        return Expect(status, FLT_ERR_FAULT,
                      "import record in no-access page: " + std::to_string(status));
    }
    case IMPORT_FROM_NO_ACCESS: {
        // Not a released page: on other threads the address could be mapped again.
        NoAccessPage page;
        ImportResult record = {};
        FilterStatus status = LoadedFilter().importGR(
            1, reinterpret_cast<const ImportSource*>(page.edge.bytes), &record, 0);
        return Expect(status, FLT_ERR_FAULT, "source in no-access page: " + std::to_string(status));
    }
    case IMPORT_MISSING_FILE: {
        ImportOutcome outcome = ImportFile(calls.missingPath);
        return Expect(outcome.status, FLT_ERR_ARGS, "missing file: " + Describe(outcome));
    }
    default: {
        // The block belongs to the caller, so it is freed here in each round; otherwise the global
        // blocks would grow over a long run.
        HGLOBAL block = nullptr;
        uint16_t result = LoadedFilter().getFilterInfo(0, nullptr, &block, 0);
        std::string outcome = "filter info: " + std::to_string(result);
        if (block) {
            const uint8_t* record = static_cast<const uint8_t*>(GlobalLock(block));
            outcome += record && std::memcmp(record, "FQM0", 4) == 0 ? " FQM0" : " bad record";
            GlobalUnlock(block);
            GlobalFree(block);
        }
        // Here 2 is the return value of getFilterInfo when it succeeds, not an error status.
        return Expect(result, 2, outcome);
    }
    }
}

} // namespace

// Entry i of paths must name the file of gifs[i]. Paths are appended while gifs is replaced, so
// calls has to start out empty.
int PrepareMixedCalls(MixedCalls* calls, const std::string& prefix) {
    calls->gifs = MixedGifs();
    for (size_t i = 0; i < calls->gifs.size(); i++) {
        std::string name = prefix + std::to_string(i);
        calls->paths.push_back(WriteHostileFile(name, calls->gifs[i].bytes));
    }
    calls->missingPath = "hostile_" + prefix + "_no_such_file.gif";
    Bytes stopping = StreamStoppingInAComment();
    calls->stoppingStream = MapEdgeBuffer(stopping.size());
    if (!calls->stoppingStream.bytes)
        return 0;
    std::memcpy(calls->stoppingStream.bytes, stopping.data(), stopping.size());
    return 1;
}

void ReleaseMixedCalls(MixedCalls* calls) {
    for (const std::string& path : calls->paths)
        std::remove(path.c_str());
    UnmapEdgeBuffer(&calls->stoppingStream);
}

// With 10 streams a round is 10 * 3 + 6 = 36 calls.
size_t MixedCallCount(const MixedCalls& calls) {
    return calls.gifs.size() * 3 + EXTRA_CALLS;
}

std::string MakeMixedCall(const MixedCalls& calls, size_t index) {
    // With 10 streams, index 7 gives stream 2 and remainder 1, its size query; index 31 gives
    // stream 10, past the last, and becomes extra call 1.
    size_t stream = index / 3;
    if (stream >= calls.gifs.size())
        return Extra(calls, int(index - calls.gifs.size() * 3));
    const MixedGif& gif = calls.gifs[stream];
    std::string what = std::string(gif.what) + ": ";
    switch (index % 3) {
    case 0: {
        ConvertOutcome outcome = ConvertAndRead(gif.bytes);
        return Expect(outcome.status, gif.convertStatus, what + "convert " + Describe(outcome));
    }
    case 1: {
        // The -1 values make a field the call leaves unwritten print the same in each round.
        int32_t canvas[2] = {-1, -1};
        int32_t resolution = -1;
        FilterStatus status = LoadedFilter().getImageInfo(
            gif.bytes.data(), uint32_t(gif.bytes.size()), canvas, &resolution);
        char text[80];
        std::snprintf(text, sizeof(text), "info %u, %d x %d at %d", unsigned(status), canvas[0],
                      canvas[1], resolution);
        // No status is demanded here; a change shows only when the line is compared with an
        // earlier round's.
        return what + text;
    }
    default: {
        ImportOutcome outcome = ImportFile(calls.paths[stream]);
        // An import reports any failed conversion as FLT_ERR_ARGS, so a stream that converts with
        // FLT_ERR_FORMAT must import with FLT_ERR_ARGS.
        FilterStatus wanted = gif.convertStatus == FLT_OK ? FLT_OK : FLT_ERR_ARGS;
        return Expect(outcome.status, wanted, what + "import " + Describe(outcome));
    }
    }
}
