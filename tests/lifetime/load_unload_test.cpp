// A host's day: the module loaded, used for one import and freed, hundreds of times in
// one process. Nothing may outlive a round: after a fixed warm-up, the process's
// handles, memory, heaps and live graphics objects stay where they were. This program
// never keeps the module loaded between rounds, so each FreeLibrary or dlclose really
// unloads it.
#include "host/filter_module.h"
#include "tests/support/byte_files.h"
#include "tests/support/gif_builder.h"
#include "tests/support/import_source.h"
#include "tests/support/live_objects.h"
#include "tests/support/process_figures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#ifdef _WIN32
#include "tests/support/gdi_counter.h"
#endif

namespace {

const int kWarmUpRounds = 20;
const int kRounds = 500;

struct Figures {
    int64_t handles;  // Windows: the next free handle value; Linux: open descriptors
    int64_t bytes;    // Windows: committed private memory; Linux: the C heap's bytes
    LiveObjects live; // under Windows the counted module's GDI objects and the heaps
};

Figures Measure() {
    return Figures{ProcessHandleFigure(), ProcessMemoryInUse(), SnapshotLiveObjects()};
}

std::string Describe(const Figures& f) {
    char text[80];
    std::snprintf(text, sizeof text, "handles %lld, bytes %lld, ",
                  static_cast<long long>(f.handles), static_cast<long long>(f.bytes));
    return text + DescribeLiveObjects(f.live);
}

// One round: load, one successful import whose metafile the host deletes, unload.
bool ImportRound(const std::string& path, std::string* problem) {
    FilterModule module;
    char error[256];
    if (!LoadFilterModule(DefaultFilterModulePath(), &module, error)) {
        *problem = error;
        return false;
    }
#ifdef _WIN32
    if (InstallGdiCounter(static_cast<HMODULE>(module.handle)) <= 0) {
        *problem = "cannot count the module's GDI objects";
        UnloadFilterModule(&module);
        return false;
    }
#endif
    const Bytes source = SourceFor(path);
    ImportResult result = {};
    const FilterStatus status =
        module.importGR(1, reinterpret_cast<const ImportSource*>(source.data()), &result, 0);
    if (result.metafile) {
#ifdef _WIN32
        ForgetGdiObject(result.metafile);
#endif
        DeleteMetaFile(result.metafile);
    }
    UnloadFilterModule(&module);
    if (status != FLT_OK || !result.metafile) {
        *problem = "import status " + std::to_string(status);
        return false;
    }
    return true;
}

TEST(LoadUnload, FiveHundredRoundsLeaveNothingBehind) {
    // A 16 x 8 picture of 16 colours.
    Bytes indices(16 * 8);
    for (size_t i = 0; i < indices.size(); i++)
        indices[i] = uint8_t((i * 7) % 16);
    const Bytes gif = MakeSimpleGif(16, 8, indices, 4);
    const std::string path = "load_unload.gif";
    ASSERT_TRUE(WriteBytesToFile(path, gif));

    std::string problem;
    Figures warm = {};
    for (int round = 0; round < kRounds; round++) {
        ASSERT_TRUE(ImportRound(path, &problem)) << "round " << round << ": " << problem;
        if (round == kWarmUpRounds - 1)
            warm = Measure();
    }
    const Figures after = Measure();
    std::printf("after %d rounds: %s\nafter %d rounds: %s\n", kWarmUpRounds, Describe(warm).c_str(),
                kRounds, Describe(after).c_str());
    EXPECT_EQ(after.handles, warm.handles);
    EXPECT_EQ(after.bytes, warm.bytes);
    EXPECT_EQ(LiveObjectsChange(warm.live, after.live), "");
    EXPECT_EQ(after.live.gdiObjects, 0);
    std::remove(path.c_str());
}

} // namespace
