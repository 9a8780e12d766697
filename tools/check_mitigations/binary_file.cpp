// Reading a binary whole and its little-endian fields.
#include <fstream>
#include <iterator>

#include "tools/check_mitigations/mitigations.h"

// Loads a file into a byte vector and decodes little-endian integers from it, which both format
// readers build on.
int ReadWholeFile(const std::string& path, FileBytes* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return 0;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

uint64_t ReadLittle(const FileBytes& bytes, uint64_t offset, unsigned size) {
    // Subtracting only after the first test keeps an offset past the end from wrapping round the
    // size check.
    if (offset > bytes.size() || bytes.size() - offset < size)
        return 0;
    uint64_t value = 0;
    for (unsigned i = size; i > 0; i--)
        value = value << 8 | *ByteAt(bytes, offset + i - 1);
    return value;
}
