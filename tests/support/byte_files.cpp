/*
 * Writes bytes through binary stdio; the vector overload hands its storage to the pointer one.
 */
#include "tests/support/byte_files.h"

#include <cstdio>

bool WriteBytesToFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    // fclose stands first so it runs even after a short write; its flush can fail too.
    return std::fclose(file) == 0 && written;
}

bool WriteBytesToFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    return WriteBytesToFile(path, bytes.data(), bytes.size());
}
