// What a GIF stream holds, block by block, for `gifhost info`: the header and logical
// screen, the colour tables, every frame with its graphic control, the loop count and
// comments, the canvas the frames grow, and where the walk stops if the stream breaks.
// The frames, their offsets and where the walk ends are the decoding core's (the
// filter's own walk); comments, the loop count and delays come from a pass of the tool's
// under the same rules.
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
    int ended;                          // the walk ended at the trailer or a non-block byte
    int stopsAtNonBlock;                // at a byte that starts no block, which follows:
    size_t stopOffset;
    uint32_t stopByte;
    size_t breakOffset; // where the walk stopped when not ended
    std::string breakReason;
};

// The tool's own pass over a GIF's blocks by itself, from after the global colour table:
// the offsets of the image separators of the images it walks whole, and where it stops.
// It must find the frames the core's walk finds and stop where that walk ends; a test
// holds the two together.
struct StreamPass {
    std::vector<size_t> frameOffsets;
    size_t stop;   // the trailer or the byte that starts no block; where a cut-short walk gave up
    bool cutShort; // the blocks run past the end before the walk ends
};
StreamPass PassOverStream(const std::vector<uint8_t>& bytes);

// Walks bytes and describes what it finds. Returns 0 when they do not begin with a GIF
// signature (nothing described); 1 otherwise, with ended 0 and the offset and reason of
// the break when the stream is cut short before the walk ends.
int DescribeStream(const std::vector<uint8_t>& bytes, StreamDescription* out);

// The description as text lines, for the report under the file's line.
std::vector<std::string> DescriptionLines(const StreamDescription& description);

// The description as JSON members ("name":value, ...), without braces.
std::string DescriptionJson(const StreamDescription& description);

#endif
