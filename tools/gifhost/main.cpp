// gifhost: a stand-in for the host editor. It loads the filter module the way a host
// does and reports what the filter says of GIF files.
#include "host/filter_module.h"
#include "tools/gifhost/status_names.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifndef GIFHOST_SAMPLE
#define GIFHOST_SAMPLE "tests/data/sample.gif"
#endif

namespace {

const char kUsage[] =
    "usage: gifhost [--module PATH] [info] [FILE.gif ...]\n"
    "\n"
    "Loads the GIF import filter as a host does and prints, for each file, what\n"
    "GetImageInfo reports: the status by name and number, the canvas width and\n"
    "height in pixels and the resolution in dots per inch.\n"
    "With no file it reads the project's sample, " GIFHOST_SAMPLE ".\n"
    "\n"
    "  info           the default command\n"
    "  --module PATH  load the filter from PATH instead of the one beside gifhost\n"
    "  --help         this text\n"
    "\n"
    "Exit status: 0 when every file succeeded, 1 when any failed, 2 on a usage or\n"
    "loading error.\n";

// Reads a whole file; returns 0 with a reason in error when it cannot.
int ReadWholeFile(const char* path, std::vector<uint8_t>* bytes, std::string* error) {
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        *error = std::string("cannot open: ") + std::strerror(errno);
        return 0;
    }
    bytes->clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + n);
    int failed = std::ferror(file);
    std::fclose(file);
    if (failed) {
        *error = "read error";
        return 0;
    }
    if (bytes->size() > 0xFFFFFFFFu) {
        *error = "file larger than 4 GiB";
        return 0;
    }
    return 1;
}

int InfoOfFile(const FilterModule* module, const char* path) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(path, &bytes, &error)) {
        std::printf("%s: %s\n", path, error.c_str());
        return 0;
    }
    int32_t canvas[2] = {0, 0};
    int32_t resolution = 0;
    FilterStatus status = module->getImageInfo(bytes.empty() ? nullptr : bytes.data(),
                                               uint32_t(bytes.size()), canvas, &resolution);
    if (status == FLT_OK) {
        std::printf("%s: %s (%u) canvas %d x %d, %d dpi\n", path, StatusName(status),
                    unsigned(status), int(canvas[0]), int(canvas[1]), int(resolution));
        return 1;
    }
    std::printf("%s: %s (%u) %s\n", path, StatusName(status), unsigned(status),
                StatusMeaning(status));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const char* modulePath = DefaultFilterModulePath();
    std::vector<const char*> files;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(arg, "--module") == 0) {
            if (i + 1 >= argc) {
                std::fputs("gifhost: --module needs a path\n", stderr);
                return 2;
            }
            modulePath = argv[++i];
            continue;
        }
        if (std::strcmp(arg, "info") == 0 && files.empty())
            continue;
        if (arg[0] == '-' && arg[1] != '\0') {
            std::fprintf(stderr, "gifhost: unknown option %s\n%s", arg, kUsage);
            return 2;
        }
        files.push_back(arg);
    }
    if (files.empty())
        files.push_back(GIFHOST_SAMPLE);

    FilterModule module;
    char error[256];
    if (!LoadFilterModule(modulePath, &module, error)) {
        std::fprintf(stderr, "gifhost: %s\n", error);
        return 2;
    }
    int allGood = 1;
    for (const char* path : files)
        allGood &= InfoOfFile(&module, path);
    UnloadFilterModule(&module);
    return allGood ? 0 : 1;
}
