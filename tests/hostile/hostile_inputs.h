// A mix of GIF streams for the long-run and many-thread tests: well-formed ones that
// exercise every part of the decoder and compositor, and damaged ones, each with the
// status that its conversion must give.
#ifndef TESTS_HOSTILE_HOSTILE_INPUTS_H
#define TESTS_HOSTILE_HOSTILE_INPUTS_H

#include "gifimport.h"
#include "tests/support/gif_builder.h"

#include <vector>

struct MixedGif {
    const char* what;
    Bytes bytes;
    FilterStatus convertStatus; // the import of such a file gives FLT_OK or FLT_ERR_ARGS
};

std::vector<MixedGif> MixedGifs();

#endif
