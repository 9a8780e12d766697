// The GIF set of the giflib cross-check: where it is and how its files are read.
#ifndef TESTS_SUPPORT_ORACLE_FILES_H
#define TESTS_SUPPORT_ORACLE_FILES_H

#include <cstdint>
#include <string>
#include <vector>

// The .gif files of the set, sorted: in GIF_ORACLE_DIR when that is set, else where
// CTest's set-up step writes them.
std::vector<std::string> OracleGifPaths();

// The whole file, or nothing when it cannot be read.
std::vector<uint8_t> ReadOracleFile(const std::string& path);

#endif
