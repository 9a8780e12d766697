// Runs the decoding core and the reference decoder and compositor on the same input and
// compares everything they leave behind: index buffers, cursors, canvases (padding
// included) and statuses. Shared by the differential test and the differential fuzz
// target.
#ifndef TESTS_REFERENCE_DECODER_COMPARISON_H
#define TESTS_REFERENCE_DECODER_COMPARISON_H

#include "gif/gif_stream.h"

#include <cstddef>
#include <cstdint>

// The first difference found, in words; what[0] is 0 while none has been found.
struct Difference {
    char what[200];
};

// Decodes frame with DecodeFrame and with ReferenceDecodeFrame, each over its own
// index buffer of frame width x height bytes, the two filled beforehand with different
// bytes, and compares the indices and the cursors afterwards. Returns 1 when they agree;
// otherwise 0 with the difference in *difference.
int CompareFrameDecoding(const GifFrame* frame, Difference* difference);

// Parses the stream of size bytes and, when it parses with at least one frame and its
// canvas (logical screen grown to the frames) has at most maxCanvasPixels pixels,
// composes it with ComposeFrames and with ReferenceComposeFrames onto two canvases
// filled beforehand with the same byte, with the fallback palette where the stream has
// no global one, and compares the statuses and every canvas byte. Each frame's decoding
// is compared as by CompareFrameDecoding, and its drawing by PutFrameOnCanvas against
// ReferencePutFrameOnCanvas over a patterned canvas, with the global or fallback palette
// and with a null one. Returns 1 when everything agrees or the stream was not compared;
// otherwise 0 with the difference in *difference. *compared (optional) is set to 1 when
// the stream was compared.
int CompareStreamDecoding(const uint8_t* buffer, size_t size, uint64_t maxCanvasPixels,
                          Difference* difference, int* compared);

#endif
