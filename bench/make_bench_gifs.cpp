// Writes the benchmark's GIF files (tests/support/bench_gifs.h) into a folder, and the
// small picture of the fixed-cost figures.
#include <cstdio>
#include <string>

#include "tests/support/bench_gifs.h"
#include "tests/support/byte_files.h"

namespace {

bool Write(const std::string& dir, const char* name, const Bytes& bytes) {
    std::string path = dir + "/" + name + ".gif";
    if (WriteBytesToFile(path, bytes))
        return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    for (const BenchGif& gif : BenchGifs())
        ok = ok && Write(dir, gif.name, gif.bytes);
    ok = ok && Write(dir, "icon", BenchIcon());
    return ok ? 0 : 1;
}
