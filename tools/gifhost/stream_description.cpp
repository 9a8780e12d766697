// `gifhost info`'s description of a stream: the decoding core's walk (frames, their
// offsets, where it ends) and a pass of the tool's own for what the core skips.
#include "tools/gifhost/stream_description.h"

#include "gif/gif_stream.h"
#include "tools/gifhost/json_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Describes a GIF byte buffer and renders that description as text lines or JSON members.
// DescribeStream runs the decoding core's walk first, then a second pass over the same bytes for
// comments, loop count and delays; the two are joined by frame index, so they must meet the images
// in the same order. The core's frames point into the caller's buffer, so what is needed from them
// is copied before the stream is released. DescriptionLines and DescriptionJson only read the
// finished StreamDescription. Multi-byte GIF numbers are little-endian: bytes 0x2C 0x01 give 300.
uint32_t U16At(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | uint32_t(bytes[at + 1]) << 8;
}

// What the core does not record, found by a pass of the tool's own under the core's
// rules (zero bytes between blocks skipped; a graphic control read at fixed offsets
// from its block-size byte; a byte that starts no block ends the walk): the comments,
// the loop count and each frame's delay. The pass stops where the core's walk stopped,
// and at any block that does not fit; the core found the same frames before it.
struct ToolPass {
    std::vector<uint32_t> delays; // of the frames walked whole, in order
    uint32_t brokenLabel;         // label of the extension the pass stopped in, or 0x100
    // Starts as cut short at offset 0; only the pass's clean endings turn cutShort off.
    StreamPass walk;
};

// Steps over a sub-block chain at *pos, appending its data to data when given. False
// when it runs past the end.
bool Chain(const std::vector<uint8_t>& bytes, size_t* pos, std::string* data) {
    // A chain is length-prefixed runs closed by a zero length: 02 41 42 01 43 00 appends "ABC" and
    // leaves *pos just after the 00. On failure, data keeps the sub-blocks that did fit.
    for (;;) {
        if (*pos >= bytes.size())
            return false;
        const size_t length = bytes[(*pos)++];
        if (length == 0)
            return true;
        // The length byte has just been read, so *pos is at most bytes.size() and the subtraction
        // cannot wrap; adding length to *pos first would need a separate overflow check.
        if (bytes.size() - *pos < length)
            return false;
        if (data)
            data->append(reinterpret_cast<const char*>(bytes.data() + *pos), length);
        *pos += length;
    }
}

// Handles one block per turn, from pos up to stop. Comments and the loop count go straight into
// out, while delays and offsets are returned. Each break for a block that does not fit leaves
// walk.stop at that block's first byte and cutShort true.
ToolPass WalkWhatTheCoreSkips(const std::vector<uint8_t>& bytes, size_t pos, size_t stop,
                              StreamDescription* out) {
    ToolPass pass = {{}, 0x100, {{}, 0, true}};
    // Delay of the latest graphic control, held until the next image takes it; if several controls
    // come before one image, the last wins.
    uint32_t delay = 0;
    for (;;) {
        // pos can lie past the end here, for instance when the global colour table is longer than
        // the data, so both limits are tested before any byte is read. Reaching stop with data
        // still left is not a cut-short walk.
        if (pos >= stop || pos >= bytes.size()) {
            pass.walk.stop = pos;
            pass.walk.cutShort = pos >= bytes.size();
            break;
        }
        pass.walk.stop = pos;
        const uint32_t introducer = bytes[pos++];
        if (introducer == 0x00)
            continue;
        if (introducer == 0x21) {
            if (pos >= bytes.size())
                break; // cut short
            const uint32_t label = bytes[pos++];
            // Set before the chain is walked and put back to 0x100 once it is complete, so a label
            // remains only if this extension is the one that broke. BreakReason uses it to tell a
            // comment from other extensions.
            pass.brokenLabel = label;
            const size_t blockSize = pos;
            std::string data;
            if (!Chain(bytes, &pos, &data))
                break;
            pass.brokenLabel = 0x100;
            // From the block-size byte, +1 is the packed flags and +2 and +3 are the delay, so the
            // byte at +3 has to exist. The data string is not used here because the offsets are
            // fixed whatever the sub-block lengths say.
            if (label == 0xF9 && blockSize + 3 < bytes.size()) {
                delay = U16At(bytes, blockSize + 2);
            } else if (label == 0xFE) {
                // Only comments whose chain is complete get here; one cut off by the end of the
                // stream is not listed.
                out->comments.push_back(data);
            } else if (label == 0xFF && data.size() >= 14 &&
                       (data.compare(0, 11, "NETSCAPE2.0") == 0 ||
                        data.compare(0, 11, "ANIMEXTS1.0") == 0) &&
                       data[11] == 1) {
                // data has the length bytes removed, so the 11-byte identifier is followed
                // directly by sub-block id 1 and the count, low byte first: 05 01 gives 261. A
                // later loop extension replaces an earlier one's count.
                out->loopCount = int(uint8_t(data[12]) | uint32_t(uint8_t(data[13])) << 8);
            }
            continue;
        }
        if (introducer == 0x3B || introducer != 0x2C) {
            pass.walk.cutShort = false; // the trailer, or a byte that starts no block
            break;
        }
        // pos is already past the 0x2C; frame offsets are reported from the separator itself.
        const size_t separator = pos - 1;
        if (bytes.size() - pos < 9)
            break;
        // The last of the nine descriptor bytes. Its top bit announces a local colour table and
        // its low three bits give the size: 0x87 means 3 << 8 = 768 bytes, or 256 colours.
        const uint32_t packed = bytes[pos + 8];
        pos += 9;
        if (packed & 0x80)
            pos += size_t(3) << ((packed & 7) + 1);
        // The table's length was added unchecked, so this catches both a table that runs past the
        // end and a missing code-size byte.
        if (pos >= bytes.size())
            break;
        pos++; // the LZW minimum code size
        if (!Chain(bytes, &pos, nullptr))
            break;
        // Recorded only after the image data is complete, which keeps delays and frameOffsets the
        // same length and free of a broken last image.
        pass.delays.push_back(delay);
        pass.walk.frameOffsets.push_back(separator);
        // A graphic control applies to one image only, so the next image starts again from 0.
        delay = 0;
    }
    return pass;
}

// Turns the core's brokenPart into words. Where a sub-block chain is involved, atEnd separates
// data that simply ran out from a sub-block whose length byte promises more than is left.
const char* BreakReason(const GifStream& stream, const std::vector<uint8_t>& bytes,
                        const ToolPass& pass) {
    const bool atEnd = stream.end >= bytes.size();
    switch (stream.brokenPart) {
    case GIF_WALK_IN_SCREEN:
        return "the stream ends inside the logical screen descriptor";
    case GIF_WALK_IN_GLOBAL_TABLE:
        return "the stream ends inside the global colour table";
    case GIF_WALK_BEFORE_TRAILER:
        return "the stream ends without a trailer";
    case GIF_WALK_IN_EXTENSION:
        // The introducer is the very last byte, so no label was read and brokenLabel is still
        // 0x100. The !atEnd test has to come first, as it guards the read of bytes[stream.end].
        if (!atEnd && bytes[stream.end] == 0x21 && stream.end + 1 == bytes.size())
            return "the stream ends after an extension introducer";
        if (pass.brokenLabel == 0xFE)
            return atEnd ? "the stream ends inside the comment"
                         : "a sub-block of the comment runs past the end of the stream";
        return atEnd ? "the stream ends inside the extension"
                     : "a sub-block of the extension runs past the end of the stream";
    case GIF_WALK_IN_IMAGE_DESCRIPTOR:
        return "the stream ends inside an image descriptor";
    case GIF_WALK_IN_LOCAL_TABLE:
        return "the stream ends inside a local colour table";
    case GIF_WALK_IN_IMAGE_DATA:
        break;
    }
    return atEnd ? "the stream ends inside the image data"
                 : "a sub-block of the image data runs past the end of the stream";
}

// Needs the screen size and all frames filled in. On a 100 x 100 screen, a frame at left 90 and 20
// wide has its right edge at 110, so the canvas becomes 110 wide and the frame is listed.
void GrowCanvas(StreamDescription* d) {
    d->canvasWidth = d->screenWidth;
    d->canvasHeight = d->screenHeight;
    for (size_t i = 0; i < d->frames.size(); i++) {
        const FrameDescription& f = d->frames[i];
        const uint32_t right = f.left + f.width, bottom = f.top + f.height;
        // Compared with the logical screen, not with the canvas grown so far: a frame that fits
        // only because an earlier one grew the canvas is still listed.
        if (right > d->screenWidth || bottom > d->screenHeight)
            d->growingFrames.push_back(i);
        d->canvasWidth = right > d->canvasWidth ? right : d->canvasWidth;
        d->canvasHeight = bottom > d->canvasHeight ? bottom : d->canvasHeight;
    }
}

// mingw's formatting here is its own C99 one (gnu_printf), which knows %zu; clang
// checks printf formats as C99 on every target.
#if defined(__MINGW32__) && !defined(__clang__)
#define CHECKED_FORMAT __attribute__((format(gnu_printf, 1, 2)))
#else
#define CHECKED_FORMAT __attribute__((format(printf, 1, 2)))
#endif

// Declared apart from its definition because GCC does not accept the attribute in this position on
// a definition.
std::string Format(const char* format, ...) CHECKED_FORMAT;

std::string Format(const char* format, ...) {
    // vsnprintf cuts longer results to 511 characters, so text of unbounded length, such as
    // comments, is appended outside Format by the callers.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Printable text of a comment: bytes outside printable ASCII as \xNN.
std::string Printable(const std::string& text) {
    std::string out;
    for (char ch : text) {
        const unsigned char u = static_cast<unsigned char>(ch);
        // The backslash is escaped too, as \x5C, so that an escape in the output cannot be
        // confused with the same characters in the comment.
        out += u >= 0x20 && u < 0x7F && ch != '\\' ? std::string(1, ch) : Format("\\x%02X", u);
    }
    return out;
}

// The signature, comments and reasons: a GIF's text is Latin-1.
std::string GifText(const std::string& text) {
    return JsonText(text, JSON_BYTES_AS_LATIN1);
}

// The GIF field has three bits, so the reserved values are 4 to 7.
const char* DisposalName(int disposal) {
    switch (disposal) {
    case 0:
        return "none given";
    case 1:
        return "leave in place";
    case 2:
        return "restore to background";
    case 3:
        return "restore to previous";
    default:
        return "reserved";
    }
}

} // namespace

// Finds the first block from the header alone: 6 signature bytes and 7 of screen descriptor make
// 13, plus the global table if bytes[10] has its top bit set. With bytes[10] = 0xF7 the table is
// 768 bytes and the pass starts at 781. Under 13 bytes, the pass ends at once as cut short. The
// signature is not checked.
StreamPass PassOverStream(const std::vector<uint8_t>& bytes) {
    StreamDescription unused;
    size_t start = 13;
    if (bytes.size() >= 13 && (bytes[10] & 0x80))
        start += size_t(3) << ((bytes[10] & 7) + 1);
    return WalkWhatTheCoreSkips(bytes, start, bytes.size(), &unused).walk;
}

int DescribeStream(const std::vector<uint8_t>& bytes, StreamDescription* out) {
    *out = StreamDescription{};
    // Has to be set before the tool's pass, which writes loopCount only when it meets a loop
    // extension; the zero from the reset would read as looping for ever.
    out->loopCount = -1;
    // The frames, their offsets and where the walk ends are the core's own.
    GifStream stream;
    // The core takes a 32-bit size, so a larger buffer is described only up to that limit instead
    // of having its size wrap round.
    const uint32_t size = bytes.size() > UINT32_MAX ? UINT32_MAX : uint32_t(bytes.size());
    ParseGifStream(bytes.empty() ? nullptr : bytes.data(), size, GIF_RECORD_FRAMES, &stream);
    if (stream.ending == GIF_WALK_NOT_A_GIF) {
        ReleaseGifStream(&stream);
        return 0;
    }
    out->signature.assign(reinterpret_cast<const char*>(bytes.data()), 6);
    size_t afterTables = 6;
    // A stream shorter than signature plus screen descriptor keeps zeros for all the screen
    // fields.
    if (bytes.size() >= 13) {
        out->screenWidth = U16At(bytes, 6);
        out->screenHeight = U16At(bytes, 8);
        out->background = bytes[11];
        out->aspect = bytes[12];
        out->globalTableEntries = uint32_t(stream.globalCount);
        afterTables = 13 + 3 * size_t(stream.globalCount);
    }
    // For a cut-short stream the pass gets the whole buffer, so that it enters the broken block
    // and leaves its label for BreakReason. Otherwise it stops where the core did and adds nothing
    // from beyond that point.
    const size_t stop = stream.ending == GIF_WALK_CUT_SHORT ? bytes.size() : stream.end;
    const ToolPass pass = WalkWhatTheCoreSkips(bytes, afterTables, stop, out);

    const GifFrame* frame = stream.frames;
    for (uint32_t i = 0; i < stream.frameCount && frame; i++, frame = frame->next) {
        FrameDescription f = {};
        // descriptor points into bytes just after the 0x2C separator, hence the 1 taken off. This
        // holds only while bytes is the buffer that was parsed.
        f.offset = size_t(frame->descriptor - bytes.data()) - 1;
        f.left = uint32_t(FrameLeft(frame));
        f.top = uint32_t(FrameTop(frame));
        f.width = uint32_t(FrameWidth(frame));
        f.height = uint32_t(FrameHeight(frame));
        f.localTableEntries = uint32_t(frame->localPaletteCount);
        f.interlaced = frame->interlaced ? 1 : 0;
        f.disposal = frame->disposalMethod;
        f.transparentIndex = frame->transparentIndex;
        // Matched by index; a frame that the core recorded but the pass did not walk whole has no
        // entry and gets 0.
        f.delay = i < pass.delays.size() ? pass.delays[i] : 0;
        f.lzwCodeSize = frame->lzwCodeSize;
        out->frames.push_back(f);
    }
    switch (stream.ending) {
    case GIF_WALK_TRAILER:
        out->ended = 1;
        break;
    case GIF_WALK_NO_BLOCK:
        out->ended = 1;
        out->stopsAtNonBlock = 1;
        out->stopOffset = stream.end;
        out->stopByte = bytes[stream.end];
        break;
    // ended stays 0 from the reset in this case and the next, which is how the renderers know to
    // show breakOffset and breakReason.
    case GIF_WALK_NO_MEMORY:
        out->breakOffset = stream.end;
        out->breakReason = "there is no memory to record the image here";
        break;
    default:
        out->breakOffset = stream.end;
        out->breakReason = BreakReason(stream, bytes, pass);
        break;
    }
    // Comes after the last use of stream, its frame list and brokenPart; the early return above
    // releases it as well.
    ReleaseGifStream(&stream);
    GrowCanvas(out);
    return 1;
}

// Order of the lines: screen, loops, comments, frames, canvas growth, then how the walk ended if
// not at the trailer. Optional facts add no line when absent.
std::vector<std::string> DescriptionLines(const StreamDescription& d) {
    std::vector<std::string> lines;
    std::string screen =
        Format("%s, logical screen %u x %u, ", d.signature.c_str(), d.screenWidth, d.screenHeight);
    screen += d.globalTableEntries ? Format("global colour table of %u entries, background "
                                            "index %u",
                                            d.globalTableEntries, d.background)
                                   : std::string("no global colour table");
    if (d.aspect)
        screen += Format(", aspect ratio byte %u", d.aspect);
    lines.push_back(screen);
    if (d.loopCount >= 0)
        lines.push_back(d.loopCount == 0 ? std::string("loops for ever")
                                         : Format("loops %d times", d.loopCount));
    for (const std::string& comment : d.comments)
        lines.push_back("comment: \"" + Printable(comment) + "\"");
    for (size_t i = 0; i < d.frames.size(); i++) {
        const FrameDescription& f = d.frames[i];
        // Frames are numbered from 1 in the text, though the vectors index them from 0; the canvas
        // line adds the same 1.
        std::string line = Format("frame %zu at byte %zu: %u x %u at (%u, %u), ", i + 1, f.offset,
                                  f.width, f.height, f.left, f.top);
        line += f.localTableEntries
                    ? Format("local colour table of %u entries", f.localTableEntries)
                    : std::string("no local colour table");
        line += f.interlaced ? ", interlaced" : "";
        line += Format(", disposal %d (%s)", f.disposal, DisposalName(f.disposal));
        line += f.transparentIndex >= 0 ? Format(", transparent index %d", f.transparentIndex)
                                        : std::string(", no transparency");
        line += Format(", delay %u/100 s, LZW minimum code size %u", f.delay, f.lzwCodeSize);
        lines.push_back(line);
    }
    if (!d.growingFrames.empty()) {
        std::string line = Format("canvas grown from the logical screen to %u x %u by frame",
                                  d.canvasWidth, d.canvasHeight);
        line += d.growingFrames.size() > 1 ? "s" : "";
        // With growingFrames {1, 2} the line ends "by frames 2, 3, which reach past it".
        for (size_t i = 0; i < d.growingFrames.size(); i++)
            line += Format("%s %zu", i ? "," : "", d.growingFrames[i] + 1);
        lines.push_back(line + (d.growingFrames.size() > 1 ? ", which reach past it"
                                                           : ", which reaches past it"));
    }
    // A stop at a non-block byte counts as ended, so this line and the next never appear together.
    if (d.stopsAtNonBlock)
        lines.push_back(Format("the walk stops at byte %zu: 0x%02X starts no block, so what "
                               "follows is not read",
                               d.stopOffset, d.stopByte));
    if (!d.ended)
        lines.push_back(Format("the stream breaks at byte %zu: ", d.breakOffset) + d.breakReason);
    return lines;
}

// Returns bare members so that a caller can place them inside an object of its own, as PrintReport
// does with jsonFields. Strings go through GifText, which does the quoting; the numbers need none.
std::string DescriptionJson(const StreamDescription& d) {
    std::string json = "\"signature\":" + GifText(d.signature);
    json += Format(",\"screen\":{\"width\":%u,\"height\":%u}", d.screenWidth, d.screenHeight);
    json += Format(",\"globalTable\":%u,\"background\":%u,\"aspect\":%u", d.globalTableEntries,
                   d.background, d.aspect);
    // null means no loop extension, as 0 already means looping for ever. transparentIndex below
    // keeps its -1 instead.
    json += d.loopCount >= 0 ? Format(",\"loopCount\":%d", d.loopCount) : ",\"loopCount\":null";
    json += ",\"comments\":[";
    for (size_t i = 0; i < d.comments.size(); i++)
        json += (i ? "," : "") + GifText(d.comments[i]);
    json += "],\"frames\":[";
    for (size_t i = 0; i < d.frames.size(); i++) {
        const FrameDescription& f = d.frames[i];
        json += Format("%s{\"offset\":%zu,\"left\":%u,\"top\":%u,\"width\":%u,\"height\":%u,"
                       "\"localTable\":%u,\"interlaced\":%s,\"disposal\":%d,"
                       "\"transparentIndex\":%d,\"delay\":%u,\"lzwMinimumCodeSize\":%u}",
                       i ? "," : "", f.offset, f.left, f.top, f.width, f.height,
                       f.localTableEntries, f.interlaced ? "true" : "false", f.disposal,
                       f.transparentIndex, f.delay, f.lzwCodeSize);
    }
    json += Format("],\"canvas\":{\"width\":%u,\"height\":%u,\"grownBy\":[", d.canvasWidth,
                   d.canvasHeight);
    // Frame numbers from 1, as in the text, not positions in the "frames" array.
    for (size_t i = 0; i < d.growingFrames.size(); i++)
        json += Format("%s%zu", i ? "," : "", d.growingFrames[i] + 1);
    json += "]}";
    // "stopsAt" and "breaksAt" are both written every time; both are null when the walk ended at
    // the trailer.
    json += d.stopsAtNonBlock
                ? Format(",\"stopsAt\":{\"offset\":%zu,\"byte\":%u}", d.stopOffset, d.stopByte)
                : std::string(",\"stopsAt\":null");
    json += d.ended ? std::string(",\"breaksAt\":null")
                    : Format(",\"breaksAt\":{\"offset\":%zu,\"reason\":", d.breakOffset) +
                          GifText(d.breakReason) + "}";
    return json;
}
