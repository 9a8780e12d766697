// The ImportSource record a host hands to ImportGR, as test bytes.
#ifndef TESTS_SUPPORT_IMPORT_SOURCE_H
#define TESTS_SUPPORT_IMPORT_SOURCE_H

#include "tests/support/gif_builder.h"

#include <string>

// 12 bytes of the host's own (0xEE), then path and its terminating zero.
Bytes SourceFor(const std::string& path);

#endif
