// Cross-check against giflib on the GIF set of make_oracle_gifs.sh (our writer's seeds
// and their gifsicle re-encodings): frame records, every frame's decoded indices and
// the composed canvas must equal what giflib and a composition over its frames give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "gif/compositor.h"
#include "gif/gif_stream.h"
#include "gif/lzw_decoder.h"
#include "tests/support/giflib_reference.h"
#include "tests/support/gifimport_pipeline.h"
#include "tests/support/oracle_files.h"
#include "tests/support/gif_builder.h"
#include "tests/support/test_heap.h"

namespace {

// One file of the set, read by both decoders.
struct OracleFile {
    Bytes bytes;
    GiflibSource source;
    GifFileType* gif;
    bool parsed;
    GifStream stream;
    const uint8_t* globalPalette;
    int32_t globalCount;
    GifFrame* frames;
};

void OpenOracleFile(const Bytes& bytes, OracleFile* file) {
    file->bytes = bytes;
    file->source = {file->bytes.data(), file->bytes.size(), 0};
    file->gif = SlurpWithGiflib(&file->source);
    file->parsed = ParseGifStream(file->bytes.data(), uint32_t(file->bytes.size()),
                                  GIF_RECORD_FRAMES, &file->stream) == GIF_STATUS_OK;
    file->globalPalette = file->stream.globalPalette;
    file->globalCount = file->stream.globalCount;
    file->frames = file->stream.frames;
}

void CloseOracleFile(OracleFile* file) {
    ReleaseGifStream(&file->stream);
    file->frames = nullptr;
    CloseGiflibFile(file->gif);
    file->gif = nullptr;
}

// Opens a file of the set with both decoders. When either refuses it, reports that,
// closes the file and returns false.
bool OpenSetFile(const std::string& path, OracleFile* file) {
    OpenOracleFile(ReadOracleFile(path), file);
    if (file->gif && file->parsed)
        return true;
    ADD_FAILURE() << (file->gif ? "our parser" : "giflib") << " refuses the file";
    CloseOracleFile(file);
    return false;
}

// Where two buffers of rows of width bytes first differ (ours first, then giflib's), and
// in how many bytes; empty when they are equal.
std::string Difference(const uint8_t* ours, const uint8_t* theirs, size_t size, size_t width) {
    size_t first = size, count = 0;
    for (size_t i = 0; i < size; i++) {
        if (ours[i] != theirs[i]) {
            if (first == size)
                first = i;
            count++;
        }
    }
    if (count == 0)
        return "";
    char text[160];
    std::snprintf(text, sizeof text,
                  "%zu of %zu bytes differ; first at row %zu byte %zu: %d against %d", count, size,
                  first / width, first % width, ours[first], theirs[first]);
    return text;
}

// Decodes frame into an exactly sized index buffer that starts as fill, with the row
// cursor set up as the compositor sets it.
Bytes DecodeOurs(const GifFrame* frame, uint8_t fill) {
    const int32_t width = FrameWidth(frame), height = FrameHeight(frame);
    Bytes indices(size_t(width) * size_t(height), fill);
    RowCursor cursor = StartRowCursor(indices.data(), width, height, frame->interlaced);
    DecodeFrame(frame, &cursor);
    return indices;
}

// Every file of the set, opened; fails the calling test when the set is missing.
std::vector<std::string> RequireOracleSet() {
    std::vector<std::string> paths = OracleGifPaths();
    EXPECT_FALSE(paths.empty()) << "no GIFs in the oracle set: run make_oracle_gifs.sh "
                                   "(CTest does it first)";
    return paths;
}

std::string BaseName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// The code reader at the start of the frame's image data, for minimum code sizes up to 11.
void StartCodeReader(const GifFrame* frame, LzwDecoder* decoder) {
    std::memset(decoder, 0, sizeof *decoder);
    decoder->minCodeSize = frame->lzwCodeSize;
    decoder->codeWidth = frame->lzwCodeSize + 1u;
    decoder->endCode = (1 << frame->lzwCodeSize) + 1;
    decoder->input = frame->imageData;
}

bool BeginsWithClearCode(const GifFrame* frame) {
    if (frame->lzwCodeSize > 11)
        return false;
    LzwDecoder decoder;
    StartCodeReader(frame, &decoder);
    return ReadCode(&decoder) == 1u << frame->lzwCodeSize;
}

// True when the frame's codes go on after the table has filled all 4096 codes, with no
// clear code: the frozen-table case. Walks the codes with ReadCode and the code-width
// rule of GIF, without expanding strings.
bool ContinuesPastFullTable(const GifFrame* frame) {
    const uint32_t minCodeSize = frame->lzwCodeSize;
    if (minCodeSize < 2 || minCodeSize > 8)
        return false;
    LzwDecoder decoder;
    StartCodeReader(frame, &decoder);
    const uint32_t clearCode = 1u << minCodeSize, endCode = clearCode + 1;
    uint32_t nextFree = clearCode + 2;
    bool afterClear = true; // the start reads as if a clear code came first
    for (;;) {
        const uint32_t code = ReadCode(&decoder);
        if (code == endCode)
            return false;
        if (code == clearCode) {
            decoder.codeWidth = minCodeSize + 1;
            nextFree = clearCode + 2;
            afterClear = true;
            continue;
        }
        if (afterClear) {
            afterClear = false;
            continue;
        }
        if (nextFree == 4096)
            return true;
        nextFree++;
        if (nextFree == 1u << decoder.codeWidth && decoder.codeWidth < 12)
            decoder.codeWidth++;
    }
}

// The premise of the comparison: giflib hands out interlaced frames in display row
// order, as our index buffer holds them. Ten rows, sent in the interlaced order, each
// holding its display row number.
TEST(GiflibOracle, GiflibStoresInterlacedFramesInDisplayOrder) {
    const uint32_t w = 3, h = 10;
    const uint32_t sentOrder[h] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    Bytes sent, display;
    for (uint32_t k = 0; k < h; k++) {
        for (uint32_t x = 0; x < w; x++) {
            sent.push_back(uint8_t(sentOrder[k] * 16 + x));
            display.push_back(uint8_t(k * 16 + x));
        }
    }
    OracleFile file;
    OpenOracleFile(MakeSimpleGif(w, h, sent, 8, true), &file);
    ASSERT_NE(file.gif, nullptr);
    ASSERT_EQ(file.gif->ImageCount, 1);
    ASSERT_TRUE(file.gif->SavedImages[0].ImageDesc.Interlace);
    EXPECT_EQ(Difference(file.gif->SavedImages[0].RasterBits, display.data(), display.size(), w),
              "");
    CloseOracleFile(&file);
}

TEST(GiflibOracle, FrameRecordsMatchGiflib) {
    for (const std::string& path : RequireOracleSet()) {
        SCOPED_TRACE(BaseName(path));
        OracleFile file;
        if (!OpenSetFile(path, &file))
            continue;
        const ColorMapObject* global = file.gif->SColorMap;
        EXPECT_EQ(file.globalCount, global ? global->ColorCount : 0);
        if (global && file.globalCount == global->ColorCount) {
            EXPECT_EQ(std::memcmp(file.globalPalette, global->Colors, 3 * size_t(file.globalCount)),
                      0);
        }
        int index = 0;
        for (const GifFrame* frame = file.frames; frame && index < file.gif->ImageCount;
             frame = frame->next, index++) {
            SCOPED_TRACE("frame " + std::to_string(index));
            const GifImageDesc& desc = file.gif->SavedImages[index].ImageDesc;
            EXPECT_EQ(FrameLeft(frame), desc.Left);
            EXPECT_EQ(FrameTop(frame), desc.Top);
            EXPECT_EQ(FrameWidth(frame), desc.Width);
            EXPECT_EQ(FrameHeight(frame), desc.Height);
            EXPECT_EQ(frame->interlaced != 0, desc.Interlace);
            const int localCount = desc.ColorMap ? desc.ColorMap->ColorCount : 0;
            EXPECT_EQ(frame->localPaletteCount, localCount);
            if (desc.ColorMap && frame->localPaletteCount == localCount) {
                EXPECT_EQ(std::memcmp(frame->localPalette, desc.ColorMap->Colors,
                                      3 * size_t(frame->localPaletteCount)),
                          0);
            }
            int disposal = 0, transparent = -1;
            GiflibFrameControl(file.gif, index, &disposal, &transparent);
            EXPECT_EQ(frame->disposalMethod, disposal);
            EXPECT_EQ(frame->transparentIndex, transparent);
        }
        int ourCount = 0;
        for (const GifFrame* frame = file.frames; frame; frame = frame->next)
            ourCount++;
        EXPECT_EQ(ourCount, file.gif->ImageCount);
        CloseOracleFile(&file);
    }
}

// Each frame is decoded twice, into buffers that start as 0x00 and as 0xFF, so that a
// byte the decoder leaves unwritten differs from giflib in at least one of them.
TEST(GiflibOracle, FrameIndicesMatchGiflib) {
    for (const std::string& path : RequireOracleSet()) {
        SCOPED_TRACE(BaseName(path));
        OracleFile file;
        if (!OpenSetFile(path, &file))
            continue;
        int index = 0;
        for (const GifFrame* frame = file.frames; frame && index < file.gif->ImageCount;
             frame = frame->next, index++) {
            SCOPED_TRACE("frame " + std::to_string(index));
            const SavedImage& image = file.gif->SavedImages[index];
            const size_t width = size_t(image.ImageDesc.Width);
            const size_t size = width * size_t(image.ImageDesc.Height);
            for (uint8_t fill : {uint8_t(0x00), uint8_t(0xFF)}) {
                Bytes ours = DecodeOurs(frame, fill);
                if (ours.size() != size) {
                    ADD_FAILURE() << "frame size differs from giflib's";
                    break;
                }
                EXPECT_EQ(Difference(ours.data(), image.RasterBits, size, width), "");
            }
        }
        CloseOracleFile(&file);
    }
}

// The canvas starts as 0x5A in both, so that a padding byte our compositor writes shows.
TEST(GiflibOracle, ComposedCanvasMatchesCompositionOverGiflibFrames) {
    for (const std::string& path : RequireOracleSet()) {
        SCOPED_TRACE(BaseName(path));
        OracleFile file;
        if (!OpenSetFile(path, &file))
            continue;
        int32_t width = 0, height = 0;
        GiflibCanvasSize(file.gif, &width, &height);
        const size_t stride = ReferenceCanvasStride(width);
        Bytes reference(stride * size_t(height), 0x5A);
        const int drawn = ComposeGiflibFrames(file.gif, width, height, reference.data());

        const int64_t liveBefore = TestHeapLiveBlocks();
        ComposedPicture ours;
        GifStatus status =
            ComposeWithGifimport(file.bytes.data(), uint32_t(file.bytes.size()), 0x5A, &ours);
        EXPECT_EQ(TestHeapLiveBlocks(), liveBefore);
        EXPECT_EQ(status, drawn ? GIF_STATUS_OK : GIF_STATUS_FORMAT);
        EXPECT_EQ(ours.width, width);
        EXPECT_EQ(ours.height, height);
        EXPECT_EQ(ours.stride, stride);
        if (ours.canvas && ours.width == width && ours.height == height && ours.stride == stride) {
            EXPECT_EQ(Difference(ours.canvas, reference.data(), reference.size(), stride), "");
        }
        ReleasePicture(&ours);
        CloseOracleFile(&file);
    }
}

// The set reaches what the comparison is for: if a gifsicle release stopped producing
// one of these, the cross-check would silently lose it.
TEST(GiflibOracle, SetHoldsEveryKindOfFrame) {
    std::set<std::string> kinds;
    std::set<int> codeSizes;
    for (const std::string& path : RequireOracleSet()) {
        OracleFile file;
        if (!OpenSetFile(path, &file))
            continue;
        size_t withClear = 0, withoutClear = 0;
        for (const GifFrame* frame = file.frames; frame; frame = frame->next)
            (BeginsWithClearCode(frame) ? withClear : withoutClear)++;
        if (withoutClear && !withClear)
            kinds.insert("no leading clear code in any frame");
        if (withoutClear && withClear)
            kinds.insert("frames with and without a leading clear code");
        if (!file.globalPalette)
            kinds.insert(NeedsDefaultPalette(file.frames) ? "fallback palette"
                                                          : "local tables only");
        const bool fromGifsicle = BaseName(path).find("--") != std::string::npos;
        for (const GifFrame* frame = file.frames; frame; frame = frame->next) {
            const bool whole = FrameWidth(frame) == (file.bytes[6] | file.bytes[7] << 8) &&
                               FrameHeight(frame) == (file.bytes[8] | file.bytes[9] << 8);
            codeSizes.insert(frame->lzwCodeSize);
            if (frame->interlaced)
                kinds.insert("interlaced");
            if (frame->localPaletteCount)
                kinds.insert("local table");
            if (frame->transparentIndex >= 0 && !whole && fromGifsicle)
                kinds.insert("gifsicle sub-rectangle with transparency");
            if (frame->next && frame->disposalMethod == 2)
                kinds.insert("disposal 2 before the last");
            if (frame->next && frame->disposalMethod == 3)
                kinds.insert("disposal 3 before the last");
            if (FrameWidth(frame) == 1 || FrameHeight(frame) == 1)
                kinds.insert("one pixel wide or high");
            if (frame->interlaced && FrameHeight(frame) < 8)
                kinds.insert("interlaced, under 8 rows");
            if (fromGifsicle && ContinuesPastFullTable(frame))
                kinds.insert("gifsicle codes past a full table");
        }
        CloseOracleFile(&file);
    }
    for (const char* kind :
         {"fallback palette", "local tables only", "interlaced", "local table",
          "gifsicle sub-rectangle with transparency", "disposal 2 before the last",
          "disposal 3 before the last", "one pixel wide or high", "interlaced, under 8 rows",
          "gifsicle codes past a full table", "no leading clear code in any frame",
          "frames with and without a leading clear code"})
        EXPECT_EQ(kinds.count(kind), 1u) << kind;
    for (int size : {2, 4, 8})
        EXPECT_EQ(codeSizes.count(size), 1u) << "LZW minimum code size " << size;
}

} // namespace
