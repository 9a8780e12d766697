// Decoding benchmark: on the same GIF files held in memory, our path from GIF bytes to a
// composed 24-bit canvas against giflib (DGifSlurp and the same composition rules) and
// stb_image (every frame composed, the last one kept). Rates count decoded frame pixels.
#include <benchmark/benchmark.h>
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gif/gif_stream.h"
#include "tests/support/giflib_reference.h"
#include "tests/support/gifimport_pipeline.h"

namespace {

// One benchmark file: its bytes, and the pixels of all its frames (width x height summed
// over the frames), the work that every decoder does alike.
struct BenchFile {
    std::string name;
    std::vector<uint8_t> bytes;
    int64_t framePixels;
    int32_t frameCount;
    int32_t canvasWidth;
    int32_t canvasHeight;
    bool stbDecodes;
};

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + n);
    std::fclose(file);
    return true;
}

// Counts the frames and their pixels with our parser.
bool MeasureFrames(BenchFile* file) {
    GifStream stream;
    const bool ok = ParseGifStream(file->bytes.data(), uint32_t(file->bytes.size()),
                                   GIF_RECORD_FRAMES, &stream) == GIF_STATUS_OK;
    file->framePixels = 0;
    file->frameCount = 0;
    for (const GifFrame* frame = stream.frames; frame; frame = frame->next) {
        file->framePixels += int64_t(FrameWidth(frame)) * FrameHeight(frame);
        file->frameCount++;
    }
    file->canvasWidth = stream.canvas.width;
    file->canvasHeight = stream.canvas.height;
    ReleaseGifStream(&stream);
    return ok && file->frameCount > 0;
}

// giflib's picture: DGifSlurp, then the reference composition onto a malloc canvas.
int ComposeWithGiflib(const BenchFile* file, uint8_t** canvas, int32_t* width, int32_t* height) {
    GiflibSource source = {file->bytes.data(), file->bytes.size(), 0};
    GifFileType* gif = SlurpWithGiflib(&source);
    *canvas = nullptr;
    if (!gif)
        return 0;
    GiflibCanvasSize(gif, width, height);
    size_t bytes = ReferenceCanvasStride(*width) * size_t(*height);
    *canvas = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    int drawn = *canvas ? ComposeGiflibFrames(gif, *width, *height, *canvas) : 0;
    CloseGiflibFile(gif);
    return drawn;
}

// Once, before timing: our canvas must equal giflib's, pixel bytes and padding alike
// (both start zeroed here).
bool SameAsGiflib(const BenchFile* file) {
    ComposedPicture ours;
    GifStatus status =
        ComposeWithGifimport(file->bytes.data(), uint32_t(file->bytes.size()), 0, &ours);
    uint8_t* reference = nullptr;
    int32_t width = 0, height = 0;
    GiflibSource source = {file->bytes.data(), file->bytes.size(), 0};
    GifFileType* gif = SlurpWithGiflib(&source);
    bool same = false;
    if (gif && status == GIF_STATUS_OK) {
        GiflibCanvasSize(gif, &width, &height);
        size_t bytes = ReferenceCanvasStride(width) * size_t(height);
        reference = static_cast<uint8_t*>(std::calloc(1, bytes ? bytes : 1));
        same = reference && ComposeGiflibFrames(gif, width, height, reference) &&
               width == ours.width && height == ours.height &&
               std::memcmp(reference, ours.canvas, bytes) == 0;
    }
    std::free(reference);
    CloseGiflibFile(gif);
    ReleasePicture(&ours);
    return same;
}

void Finish(benchmark::State& state, const BenchFile* file) {
    state.SetBytesProcessed(int64_t(state.iterations()) * file->framePixels * 3);
    state.counters["frames"] = file->frameCount;
}

void RunGifimport(benchmark::State& state, const BenchFile* file) {
    for (auto _ : state) {
        ComposedPicture picture;
        GifStatus status =
            ComposeWithGifimport(file->bytes.data(), uint32_t(file->bytes.size()), -1, &picture);
        benchmark::DoNotOptimize(picture.canvas);
        ReleasePicture(&picture);
        if (status != GIF_STATUS_OK) {
            state.SkipWithError("gifimport failed");
            break;
        }
    }
    Finish(state, file);
}

void RunGiflib(benchmark::State& state, const BenchFile* file) {
    for (auto _ : state) {
        uint8_t* canvas = nullptr;
        int32_t width = 0, height = 0;
        int drawn = ComposeWithGiflib(file, &canvas, &width, &height);
        benchmark::DoNotOptimize(canvas);
        std::free(canvas);
        if (!drawn) {
            state.SkipWithError("giflib failed");
            break;
        }
    }
    Finish(state, file);
}

// True when stb_image decodes the file at all: it refuses some valid files (those whose
// image data has no leading clear code: "no clear code"), which are timed without it.
bool StbDecodes(const BenchFile* file) {
    int* delays = nullptr;
    int width = 0, height = 0, layers = 0, channels = 0;
    stbi_uc* pixels = stbi_load_gif_from_memory(file->bytes.data(), int(file->bytes.size()),
                                                &delays, &width, &height, &layers, &channels, 3);
    // On such data it answers with a buffer of no frames rather than with null.
    const bool decoded = pixels && layers > 0;
    stbi_image_free(pixels);
    stbi_image_free(delays);
    return decoded;
}

// stb_image hands out every frame as a full RGBA canvas in one buffer, converted to RGB
// at the end; the last frame is the picture.
void RunStb(benchmark::State& state, const BenchFile* file) {
    for (auto _ : state) {
        int* delays = nullptr;
        int width = 0, height = 0, layers = 0, channels = 0;
        stbi_uc* pixels =
            stbi_load_gif_from_memory(file->bytes.data(), int(file->bytes.size()), &delays, &width,
                                      &height, &layers, &channels, 3);
        if (!pixels) {
            state.SkipWithError("stb_image failed");
            break;
        }
        const stbi_uc* last = pixels + size_t(layers - 1) * size_t(width) * size_t(height) * 3;
        benchmark::DoNotOptimize(last);
        stbi_image_free(pixels);
        stbi_image_free(delays);
    }
    Finish(state, file);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s [benchmark options] GIF_DIR\n", argv[0]);
        return 2;
    }
    // Table order; a missing file is reported and left out.
    static const char* const kNames[] = {"photo",   "interlaced", "animation", "bilevel", "flat",
                                         "sprites", "noclear",    "overlay",   "ticker"};
    std::vector<BenchFile> files;
    files.reserve(sizeof kNames / sizeof kNames[0]);
    for (const char* name : kNames) {
        BenchFile file;
        file.name = name;
        if (!ReadWholeFile(std::string(argv[1]) + "/" + name + ".gif", &file.bytes) ||
            !MeasureFrames(&file)) {
            std::fprintf(stderr, "%s: missing or not a GIF, left out\n", name);
            continue;
        }
        file.stbDecodes = StbDecodes(&file);
        std::printf("%-10s %8zu bytes, canvas %d x %d, frames %d, frame pixels %lld; "
                    "gifimport %s giflib%s\n",
                    name, file.bytes.size(), file.canvasWidth, file.canvasHeight, file.frameCount,
                    static_cast<long long>(file.framePixels),
                    SameAsGiflib(&file) ? "equals" : "DIFFERS FROM",
                    file.stbDecodes ? "" : "; stb_image refuses it");
        files.push_back(file);
    }
    std::fflush(stdout);
    for (const BenchFile& file : files) {
        benchmark::RegisterBenchmark((file.name + "/gifimport").c_str(), RunGifimport, &file)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((file.name + "/giflib").c_str(), RunGiflib, &file)
            ->Unit(benchmark::kMillisecond);
        if (file.stbDecodes)
            benchmark::RegisterBenchmark((file.name + "/stb").c_str(), RunStb, &file)
                ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
