// Bytes to a file, for every program of the tests, the fuzz targets, the benchmark and
// make_sample: the one writer, which says when it failed.
#ifndef TESTS_SUPPORT_BYTE_FILES_H
#define TESTS_SUPPORT_BYTE_FILES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Writes size bytes at data to the file at path, replacing it. False when the file
// cannot be opened, written whole or closed.
bool WriteBytesToFile(const std::string& path, const uint8_t* data, size_t size);
bool WriteBytesToFile(const std::string& path, const std::vector<uint8_t>& bytes);

#endif
