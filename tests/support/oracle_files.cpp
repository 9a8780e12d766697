// Finding and reading the GIF set of the giflib cross-check.
#include "tests/support/oracle_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

std::vector<std::string> OracleGifPaths() {
    const char* dir = std::getenv("GIF_ORACLE_DIR");
    std::vector<std::string> paths;
    std::error_code error;
    // With the error_code overload, a directory that cannot be opened gives an end iterator
    // instead of an exception, so the result is an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(dir ? dir : ORACLE_GIF_DIR, error))
        if (entry.path().extension() == ".gif")
            paths.push_back(entry.path().string());
    // Directory iteration has no specified order; sorting makes each run take the files in the
    // same sequence.
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<uint8_t> ReadOracleFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    uint8_t chunk[65536];
    size_t n;
    // A chunk may come back short, so only the n bytes read are appended.
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(file);
    return bytes;
}
