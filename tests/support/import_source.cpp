// The host's ImportSource record.
#include "tests/support/import_source.h"

#include <cstring>

// Puts path behind 12 filler bytes: "a.gif" gives 12 + 5 + 1 = 18 bytes.
Bytes SourceFor(const std::string& path) {
    Bytes source(12 + path.size() + 1, 0xEE);
    std::memcpy(source.data() + 12, path.c_str(), path.size() + 1);
    return source;
}
