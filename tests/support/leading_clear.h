// Rewrites a GIF stream so that chosen frames' image data does not begin with a clear
// code, the way some encoders write it: a test input for decoders that must read such
// data as if the clear code were there.
#ifndef TESTS_SUPPORT_LEADING_CLEAR_H
#define TESTS_SUPPORT_LEADING_CLEAR_H

#include "tests/support/gif_builder.h"

#include <cstddef>

// Copies gif to *out with the leading clear code taken out of frames 0, step, 2 x step
// and so on (step 1: every frame): the rest of each code stream is moved up by the
// clear code's width and packed again into sub-blocks of 255 bytes. Frames whose data
// begins otherwise are copied as they are. Returns the number of frames changed, or -1
// when the stream's block structure cannot be walked (out is then unspecified).
int StripLeadingClearCodes(const Bytes& gif, size_t step, Bytes* out);

#endif
