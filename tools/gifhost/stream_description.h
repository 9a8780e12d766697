// What a GIF stream holds, block by block, for `gifhost info`: the header and logical
// screen, the colour tables, every frame with its graphic control, the loop count and
// comments, the canvas the frames grow, and where the walk stops if the stream breaks.
// A walk of the tool's own, read-only, apart from the filter.
#ifndef TOOLS_GIFHOST_STREAM_DESCRIPTION_H
#define TOOLS_GIFHOST_STREAM_DESCRIPTION_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FrameDescription {
    size_t offset; // of the image separator
    uint32_t left, top, width, height;
    uint32_t localTableEntries; // 0: none
    int interlaced;
    int disposal;         // 0 when no graphic control came before the frame
    int transparentIndex; // -1: none
    uint32_t delay;       // hundredths of a second
    uint32_t lzwCodeSize;
};

struct StreamDescription {
    std::string signature; // "GIF87a" or "GIF89a"
    uint32_t screenWidth, screenHeight;
    uint32_t globalTableEntries; // 0: none
    uint32_t background;
    uint32_t aspect;
    int loopCount; // -1: no loop extension; 0: for ever
    std::vector<std::string> comments;
    std::vector<FrameDescription> frames;
    uint32_t canvasWidth, canvasHeight; // the screen grown until every frame fits
    std::vector<size_t> growingFrames;  // indices of frames that reach past the screen
    int ended;                          // the trailer was reached
    size_t breakOffset;                 // where the walk stopped when not ended
    std::string breakReason;
};

// Walks bytes and describes what it finds. Returns 0 when they do not begin with a GIF
// header (nothing described); 1 otherwise, with ended 0 and the offset and reason of the
// break when the stream is cut short or malformed before its trailer.
int DescribeStream(const std::vector<uint8_t>& bytes, StreamDescription* out);

// The description as text lines, for the report under the file's line.
std::vector<std::string> DescriptionLines(const StreamDescription& description);

// The description as JSON members ("name":value, ...), without braces.
std::string DescriptionJson(const StreamDescription& description);

#endif
