// What the platform tests share: the Win32 calls under test (the system's under Wine,
// our platform layer natively), 24-bit DIB helpers, and a fixture that checks natively
// that every test leaves as many live objects and file handles as it found.
#ifndef TESTS_SUPPORT_PLATFORM_API_H
#define TESTS_SUPPORT_PLATFORM_API_H

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include "platform/platform_testing.h"
#include "platform/win32_subset.h"
#endif

#include <gtest/gtest.h>

#include "tests/support/dib_section.h"
#include "tests/support/live_objects.h"

#include <cstddef>
#include <cstdint>
#include <vector>

typedef std::vector<uint8_t> Bytes;

// Writes a different blue, green, red value into every pixel of a width x height 24-bit
// DIB, leaving the row padding alone: (x + 1, y + 1, tag) while x and y fit in a byte.
void FillPixels(uint8_t* bits, int32_t width, int32_t height, uint8_t tag);

// The bytes of a metafile, as GetMetaFileBitsEx gives them.
Bytes MetafileBytes(HMETAFILE metafile);

// Checks, natively, that a test leaves the live objects as it found them and clears any
// failure it left armed.
class PlatformTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    LiveObjects before_ = {};
};

#endif
