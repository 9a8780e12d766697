// Runs the decoding core's fast paths and its straightforward forms (the stepwise
// decoder, and the reference compositor of tests/support, since the product has no
// straightforward compositor) on the same input and compares everything they leave
// behind: indices, canvases (padding included) and statuses. Shared by the differential
// test and the differential fuzz target.
#ifndef TESTS_SUPPORT_DECODER_COMPARISON_H
#define TESTS_SUPPORT_DECODER_COMPARISON_H

#include "gif/frame_decoding.h"
#include "gif/gif_stream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The first difference found, in words; what[0] is 0 while none has been found.
struct Difference {
    char what[200];
};

// Writes the difference in words (printf's format) and returns 0, for a comparison that
// stops at its first difference.
int Differ(Difference* difference, const char* format, ...);

// Decodes frame (of at least one pixel) through DecodeFrameInto into a target of kind,
// with a strip of stripBytes and drawsOver as given, over buffers filled first with a
// byte no decoder writes there, and gives its indices in display order in *indices: as
// the pieces drew them, or read back from the canvas run, each unit of which must be an
// index's literal unit. 0 with the difference when a unit is no index's, a piece lies
// outside the frame, a pixel is drawn again with another index without drawsOver, some
// pixel is not drawn, or a buffer is written past its end.
int DecodeThroughTarget(const GifFrame* frame, FrameTargetKind kind, size_t stripBytes,
                        int drawsOver, std::vector<uint8_t>* indices, Difference* difference);

// "DecodeFrameInto pixels" and so on, for messages.
const char* TargetName(FrameTargetKind kind);

// Decodes frame with the stepwise decoder (DecodeFrame) and through DecodeFrameInto into
// each of its targets (indices, table words, canvas pixels), through the product's strip
// and a small one, rows held back and drawn over, over buffers filled beforehand with
// different bytes, and compares the indices in display order. Returns 1
// when they agree (or the frame has no pixel); otherwise 0 with the difference in
// *difference.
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
