// Streams made to have frames that later frames hide, and the pixel-by-pixel search for
// those frames that FindHiddenFrames is compared against. Shared by the core's tests and
// the covered-frames fuzz target.
#ifndef TESTS_SUPPORT_COVERED_STREAMS_H
#define TESTS_SUPPORT_COVERED_STREAMS_H

#include "tests/support/decoder_comparison.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A whole stream built from the choices in data (read byte by byte, zeros once it runs
// out): a small logical screen, an optional global table, and up to eight frames of which
// most span the screen or one of its halves or quarters with every index drawn, so that
// they hide the frames before them; others are transparent, have indices beyond their
// palette, are interlaced, have disposal 2 or 3, lie partly past the screen, or have data
// cut short, too long, without a clear code or with a minimum code size the palette does
// not match.
std::vector<uint8_t> CoveredStreamFromChoices(const uint8_t* data, size_t size);

// Which frames of the parsed stream are hidden, found pixel by pixel: a frame before
// the last that is drawn or filled white (as ComposeFrames would with these arguments),
// every pixel of whose rectangle, clipped to the canvas, a later frame writes whatever
// lay there. One byte per frame in file order.
std::vector<uint8_t> HiddenFramesByPixels(const GifFrame* frames, int32_t canvasWidth,
                                          int32_t canvasHeight, const uint8_t* palette,
                                          int32_t count, int32_t fillFlag);

// Parses the stream and, when it parses with at least one frame and its canvas has at
// most maxCanvasPixels pixels, compares FindHiddenFrames with HiddenFramesByPixels under
// the arguments the conversion passes (with and without the fill flag). Returns 1 when
// they agree or the stream was not compared, else 0 with the difference; *hidden
// (optional) receives how many frames were hidden with the conversion's arguments.
int CompareHiddenFrames(const uint8_t* buffer, size_t size, uint64_t maxCanvasPixels,
                        Difference* difference, int* hidden);

#endif
