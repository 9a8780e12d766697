// Bad arguments from the host, through the loaded module: null pointers, pointers into
// released, decommitted and read-only pages, and sizes larger than the buffer, in every
// argument of every export. The guarded exports answer FLT_ERR_FAULT for what they
// cannot read or write; nothing crashes, and nothing is left behind (the fixture checks
// working memory, graphics objects and the cursor after each test). GetImageInfo has no
// fault guard: only what it is defined to do without reading is tried on it.
#include "tests/filter/module_test_fixture.h"

#include "tests/hostile/hostile_inputs.h"
#include "tests/hostile/hostile_support.h"
#include "tests/support/edge_buffer.h"
#include "tests/support/gif_builder.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "platform/platform_testing.h"
#endif

#include <cstdio>
#include <cstring>
#include <string>

namespace {

typedef ModuleTest BadArguments;

const PageState kStaleStates[] = {PAGE_RELEASED, PAGE_DECOMMITTED, PAGE_READ_ONLY};

Bytes GoodGif() {
    return MakeSimpleGif(5, 3, Bytes{0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2}, 2);
}

TEST_F(BadArguments, ConvertBufToBmpRecordThatCannotBeWritten) {
    const Bytes gif = GoodGif();
    EXPECT_EQ(LoadedFilter().convertBufToBmp(nullptr, gif.data(), uint32_t(gif.size())),
              FLT_ERR_ARGS);
    for (PageState state : kStaleStates) {
        SCOPED_TRACE(PageStateName(state));
        Bytes contents(sizeof(BmpResult), 0x5A);
        StalePage page = MakeStalePage(state, contents);
        ASSERT_NE(page.address, nullptr);
        int64_t bitmaps = LiveModuleGdiObjects();
        EXPECT_EQ(LoadedFilter().convertBufToBmp(reinterpret_cast<BmpResult*>(page.address),
                                                 gif.data(), uint32_t(gif.size())),
                  FLT_ERR_FAULT);
        EXPECT_EQ(LiveModuleGdiObjects(), bitmaps);
        if (state == PAGE_READ_ONLY) {
            EXPECT_EQ(std::memcmp(page.address, contents.data(), contents.size()), 0);
        }
        FreeStalePage(&page);
    }
}

TEST_F(BadArguments, ConvertBufToBmpBufferThatCannotBeRead) {
    const Bytes gif = GoodGif();
    const ConvertOutcome good = ConvertAndRead(gif);
    ASSERT_EQ(good.status, FLT_OK);
    for (PageState state : kStaleStates) {
        SCOPED_TRACE(PageStateName(state));
        StalePage page = MakeStalePage(state, gif);
        ASSERT_NE(page.address, nullptr);
        ConvertOutcome outcome = ConvertAndRead(page.address, uint32_t(gif.size()));
        if (state == PAGE_READ_ONLY) {
            EXPECT_TRUE(outcome == good) << "a read-only buffer is all a conversion needs";
        } else {
            EXPECT_EQ(outcome.status, FLT_ERR_FAULT);
            EXPECT_FALSE(outcome.bitmapReturned);
            EXPECT_EQ(outcome.width, 0);
        }
        FreeStalePage(&page);
    }
    HBITMAP foreign = reinterpret_cast<HBITMAP>(0x4321);
    BmpResult record = {foreign, 7, 8, 9};
    EXPECT_EQ(LoadedFilter().convertBufToBmp(&record, nullptr, uint32_t(gif.size())), FLT_ERR_ARGS);
    EXPECT_EQ(record.bitmap, foreign) << "a refused call leaves the record alone";
    EXPECT_EQ(record.width, 7);
}

// Buffers that end at a no-access page, with a size that claims more.
TEST_F(BadArguments, SizesLargerThanTheBuffer) {
    struct Case {
        const char* what;
        Bytes bytes;
        uint32_t extra; // claimed beyond the mapped bytes
        FilterStatus convert, info;
    };
    const Case cases[] = {
        // The walk stops at the trailer, so a complete stream never reads past it.
        {"a complete stream, 4096 bytes more", GoodGif(), 4096, FLT_OK, FLT_OK},
        {"a complete stream, the largest size", GoodGif(), 0, FLT_OK, FLT_OK},
        {"a stream stopping in a comment, 64 bytes more", StreamStoppingInAComment(), 64,
         FLT_ERR_FAULT, FLT_OK},
        {"a stream stopping in a comment, the largest size", StreamStoppingInAComment(), 0,
         FLT_ERR_FAULT, FLT_OK},
    };
    const ConvertOutcome good = ConvertAndRead(GoodGif());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EdgeBuffer edge = MapEdgeBuffer(c.bytes.size());
        ASSERT_NE(edge.bytes, nullptr);
        std::memcpy(edge.bytes, c.bytes.data(), c.bytes.size());
        uint32_t size = c.extra ? uint32_t(c.bytes.size()) + c.extra : 0xFFFFFFFFu;
        ConvertOutcome converted = ConvertAndRead(edge.bytes, size);
        EXPECT_EQ(converted.status, c.convert);
        if (c.convert == FLT_OK) {
            EXPECT_TRUE(converted == good);
        } else {
            EXPECT_FALSE(converted.bitmapReturned);
        }
        // GetImageInfo has no guard; only the complete stream is safe to hand it with a
        // size that runs on, and then it answers without reading past the trailer.
        if (c.info == FLT_OK && c.convert == FLT_OK) {
            int32_t canvas[2] = {0, 0};
            EXPECT_EQ(LoadedFilter().getImageInfo(edge.bytes, size, canvas, nullptr), c.info);
            EXPECT_EQ(canvas[0], 5);
        }
        UnmapEdgeBuffer(&edge);
    }
}

// What GetImageInfo is defined to answer without reading the buffer at all.
TEST_F(BadArguments, GetImageInfoAnswersWithoutReading) {
    StalePage released = MakeStalePage(PAGE_RELEASED, GoodGif());
    StalePage decommitted = MakeStalePage(PAGE_DECOMMITTED, GoodGif());
    ASSERT_NE(released.address, nullptr);
    ASSERT_NE(decommitted.address, nullptr);
    int32_t canvas[2] = {0x5A, 0x5A};
    int32_t resolution = 0x5A;
    struct Case {
        const char* what;
        const uint8_t* buffer;
        uint32_t size;
        bool outputs;
        FilterStatus status;
    };
    const Case cases[] = {
        {"null buffer", nullptr, 100, true, FLT_ERR_ARGS},
        {"12 bytes of a released page", released.address, 12, true, FLT_ERR_ARGS},
        {"size 0 at a decommitted page", decommitted.address, 0, true, FLT_ERR_ARGS},
        {"no outputs, released page", released.address, 4096, false, FLT_OK},
        {"no outputs, decommitted page", decommitted.address, 0xFFFFFFFFu, false, FLT_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LoadedFilter().getImageInfo(c.buffer, c.size, c.outputs ? canvas : nullptr,
                                              c.outputs ? &resolution : nullptr),
                  c.status);
        EXPECT_EQ(canvas[0], 0x5A) << "outputs untouched";
        EXPECT_EQ(resolution, 0x5A);
    }
    StalePage readOnly = MakeStalePage(PAGE_READ_ONLY, GoodGif());
    ASSERT_NE(readOnly.address, nullptr);
    EXPECT_EQ(LoadedFilter().getImageInfo(readOnly.address, uint32_t(GoodGif().size()), canvas,
                                          &resolution),
              FLT_OK);
    EXPECT_EQ(canvas[0], 5);
    EXPECT_EQ(canvas[1], 3);
    FreeStalePage(&readOnly);
    FreeStalePage(&released);
    FreeStalePage(&decommitted);
}

TEST_F(BadArguments, ImportGRSourceAndResult) {
    const std::string path = WriteHostileFile("arguments", GoodGif());
    const ImportOutcome good = ImportFile(path);
    ASSERT_EQ(good.status, FLT_OK);
    const Bytes source = SourceFor(path);
    const ImportSource* validSource = reinterpret_cast<const ImportSource*>(source.data());
    ImportResult record = {};
    EXPECT_EQ(LoadedFilter().importGR(0, validSource, &record, 0), FLT_ERR_ARGS);
    EXPECT_EQ(LoadedFilter().importGR(1, nullptr, &record, 0), FLT_ERR_ARGS);
    EXPECT_EQ(LoadedFilter().importGR(1, validSource, nullptr, 0), FLT_ERR_ARGS);
    EXPECT_EQ(record.metafile, nullptr);
    for (PageState state : kStaleStates) {
        SCOPED_TRACE(PageStateName(state));
        StalePage sourcePage = MakeStalePage(state, source);
        StalePage resultPage = MakeStalePage(state, Bytes(sizeof(ImportResult), 0x5A));
        ASSERT_NE(sourcePage.address, nullptr);
        ASSERT_NE(resultPage.address, nullptr);
        ImportResult* staleResult = reinterpret_cast<ImportResult*>(resultPage.address);
        const ImportSource* staleSource = reinterpret_cast<const ImportSource*>(sourcePage.address);
        if (state == PAGE_READ_ONLY) {
            // A source that may only be read is all an import needs of it.
            ImportResult written = {};
            EXPECT_EQ(LoadedFilter().importGR(1, staleSource, &written, 0), FLT_OK);
            ReleaseHostMetafile(written.metafile);
        } else {
            EXPECT_EQ(LoadedFilter().importGR(1, staleSource, &record, 0), FLT_ERR_FAULT);
        }
        // A released page may be handed out again by the import's own allocations (the
        // bitmap's pixels) before the record is written; then it is no longer stale.
        if (state != PAGE_RELEASED) {
            EXPECT_EQ(LoadedFilter().importGR(1, validSource, staleResult, 0), FLT_ERR_FAULT);
        }
        EXPECT_TRUE(CanOpenForWriting(path)) << "the file is closed again";
        FreeStalePage(&sourcePage);
        FreeStalePage(&resultPage);
    }
    // The first 12 bytes of the source and the fourth argument are never read.
    Bytes pathOnly(path.begin(), path.end());
    pathOnly.push_back(0);
    EdgeBuffer edge = MapEdgeBuffer(pathOnly.size());
    ASSERT_NE(edge.bytes, nullptr);
    std::memcpy(edge.bytes, pathOnly.data(), pathOnly.size());
    StalePage released = MakeStalePage(PAGE_RELEASED);
    ImportResult written = {};
    EXPECT_EQ(LoadedFilter().importGR(1, reinterpret_cast<const ImportSource*>(edge.bytes - 12),
                                      &written,
                                      uint32_t(reinterpret_cast<uintptr_t>(released.address))),
              FLT_OK);
    ReleaseHostMetafile(written.metafile);
    UnmapEdgeBuffer(&edge);
    std::remove(path.c_str());
}

// A path that runs into a no-access page without its terminating zero.
TEST_F(BadArguments, ImportGRPathWithoutItsEnd) {
    const std::string path = WriteHostileFile("unterminated", GoodGif());
    EdgeBuffer edge = MapEdgeBuffer(12 + path.size());
    ASSERT_NE(edge.bytes, nullptr);
    std::memset(edge.bytes, 0xEE, 12);
    std::memcpy(edge.bytes + 12, path.data(), path.size());
    ImportResult record = {};
    EXPECT_EQ(
        LoadedFilter().importGR(1, reinterpret_cast<const ImportSource*>(edge.bytes), &record, 0),
        FLT_ERR_FAULT);
    EXPECT_EQ(record.metafile, nullptr);
    EXPECT_TRUE(CanOpenForWriting(path));
    UnmapEdgeBuffer(&edge);
    std::remove(path.c_str());
}

TEST_F(BadArguments, GetFilterInfoHandlePlace) {
#ifndef _WIN32
    const int64_t globalBlocks = PlatformLiveGlobalBlocks();
#endif
    EXPECT_EQ(LoadedFilter().getFilterInfo(0, nullptr, nullptr, 0), 0);
    for (PageState state : kStaleStates) {
        SCOPED_TRACE(PageStateName(state));
        Bytes contents(sizeof(HGLOBAL), 0x5A);
        StalePage page = MakeStalePage(state, contents);
        ASSERT_NE(page.address, nullptr);
        EXPECT_EQ(
            LoadedFilter().getFilterInfo(0, nullptr, reinterpret_cast<HGLOBAL*>(page.address), 0),
            0);
        if (state == PAGE_READ_ONLY) {
            EXPECT_EQ(std::memcmp(page.address, contents.data(), contents.size()), 0);
        }
        FreeStalePage(&page);
    }
#ifndef _WIN32
    EXPECT_EQ(PlatformLiveGlobalBlocks(), globalBlocks) << "a block not handed over is freed";
#endif
    // The other three arguments are never read.
    StalePage released = MakeStalePage(PAGE_RELEASED);
    HGLOBAL block = nullptr;
    EXPECT_EQ(LoadedFilter().getFilterInfo(0xFFFFFFFFu, released.address, &block, 0xFFFFFFFFu), 2);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST_F(BadArguments, GetFilterPrefReadsNothing) {
    StalePage released = MakeStalePage(PAGE_RELEASED);
    StalePage decommitted = MakeStalePage(PAGE_DECOMMITTED);
    ASSERT_NE(decommitted.address, nullptr);
    EXPECT_EQ(
        LoadedFilter().getFilterPref(released.address, decommitted.address, nullptr, 0xFFFFFFFFu),
        FLT_OK);
    FreeStalePage(&decommitted);
}

} // namespace
