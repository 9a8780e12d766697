// Decodes one GIF file once with our core, for instruction counts under callgrind:
// run with --collect-atstart=no --toggle-collect='GifimportComposeOnce*' so that only
// the parse, decode and compose are counted, not the file reading. Prints the frame
// pixels of the file, the denominator of instructions per pixel.
#include <cstdio>
#include <vector>

#include "gif/gif_stream.h"
#include "tests/support/gifimport_pipeline.h"

// Out of line and outside any namespace, so that callgrind finds it by this name.
__attribute__((noinline)) GifStatus GifimportComposeOnce(const uint8_t* bytes, uint32_t size) {
    ComposedPicture picture;
    GifStatus status = ComposeWithGifimport(bytes, size, -1, &picture);
    ReleasePicture(&picture);
    return status;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.gif\n", argv[0]);
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (std::FILE* file = std::fopen(argv[1], "rb")) {
        uint8_t chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + n);
        std::fclose(file);
    }
    GifStream stream;
    long long pixels = 0;
    ParseGifStream(bytes.data(), uint32_t(bytes.size()), GIF_RECORD_FRAMES, &stream);
    for (const GifFrame* frame = stream.frames; frame; frame = frame->next)
        pixels += static_cast<long long>(FrameWidth(frame)) * FrameHeight(frame);
    ReleaseGifStream(&stream);

    GifStatus status = GifimportComposeOnce(bytes.data(), uint32_t(bytes.size()));
    std::printf("frame pixels %lld status %u\n", pixels, unsigned(status));
    return status == GIF_STATUS_OK ? 0 : 1;
}
