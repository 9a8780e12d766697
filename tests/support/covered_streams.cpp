// Streams with hidden frames, built from a run of choices, and the search for hidden
// frames done the slow way: one flag per canvas pixel.
#include "tests/support/covered_streams.h"

#include "gif/compositor.h"
#include "gif/gif_memory.h"
#include "gif/hidden_frames.h"
#include "tests/support/gif_builder.h"

#include <algorithm>

namespace {

// The choices, one byte each, zero once they run out.
struct Choices {
    const uint8_t* data;
    size_t size;
    size_t at;
    uint32_t Below(uint32_t bound) {
        const uint32_t byte = at < size ? data[at++] : 0;
        return bound ? byte % bound : 0;
    }
};

// Indices below bound from a small generator seeded by two choices: runs of one index
// or noise, so that strings are long or short.
Bytes ChosenIndices(Choices* choices, size_t count, uint32_t bound) {
    uint32_t state = choices->Below(256) * 256 + choices->Below(256) + 1;
    const uint32_t maxRun = 1 + choices->Below(2) * 30;
    Bytes indices(count);
    for (size_t at = 0; at < count;) {
        state = state * 1103515245u + 12345u;
        const uint8_t value = uint8_t((state >> 16) % bound);
        for (uint32_t run = 1 + (state >> 8) % maxRun; run > 0 && at < count; run--)
            indices[at++] = value;
    }
    return indices;
}

// Image data for a frame of count pixels with indices below bound.
Bytes ChosenImageData(Choices* choices, uint32_t minCodeSize, size_t count) {
    const uint32_t kind = choices->Below(8);
    size_t pixels = count;
    if (kind == 4)
        pixels = count / 2; // cut short: the rest is index 0
    else if (kind == 5)
        pixels = count + 1 + choices->Below(30); // more than the frame holds
    const uint32_t bound = minCodeSize >= 8 ? 256 : 1u << minCodeSize;
    if (minCodeSize >= 2 && minCodeSize <= 8 && kind != 7) {
        std::vector<LzwCode> codes =
            LzwEncodeCodes(ChosenIndices(choices, pixels, bound), minCodeSize);
        if (kind == 6)
            codes.erase(codes.begin()); // no leading clear code
        return PackCodes(codes);
    }
    // Literals at the widths the decoder reads them, for any minimum code size.
    const uint32_t size = minCodeSize % 12;
    const uint32_t clear = 1u << size;
    std::vector<uint32_t> values = {clear};
    const Bytes indices = ChosenIndices(choices, std::min<size_t>(pixels, 300), clear);
    for (uint8_t index : indices)
        values.push_back(index);
    values.push_back(clear + 1);
    return PackCodes(LzwCodesAtWidths(values, size));
}

// What drawing or filling a frame does, as the compositor's rules say it.
struct PixelRole {
    int32_t left, top, right, bottom; // the pixels written: right and bottom exclusive
    bool writes;
    bool covers; // every pixel written whatever lay beneath
};

PixelRole RoleByRules(const GifFrame* frame, int32_t canvasWidth, int32_t canvasHeight,
                      const uint8_t* palette, int32_t count, int32_t fillFlag) {
    PixelRole role = {0, 0, 0, 0, false, false};
    const bool last = frame->next == nullptr;
    const int32_t left = FrameLeft(frame), top = FrameTop(frame);
    const int32_t width = FrameWidth(frame), height = FrameHeight(frame);
    if (!last && frame->disposalMethod == 3)
        return role;
    if (!last && frame->disposalMethod == 2) {
        if (fillFlag) {
            role = {left,
                    top,
                    std::min(left + width, canvasWidth),
                    std::min(top + height, canvasHeight),
                    false,
                    false};
            role.writes = role.covers = role.right > role.left && role.bottom > role.top;
        }
        return role;
    }
    uint32_t entries = uint32_t(count);
    if (frame->localPaletteCount != 0)
        entries = uint32_t(frame->localPaletteCount);
    else if (!palette)
        entries = 0;
    if (entries == 0 || width == 0 || height == 0 || left + width > canvasWidth ||
        top + height > canvasHeight)
        return role;
    role = {left, top, left + width, top + height, true, false};
    // The largest index the data can give: a literal is below 2^minimum code size and
    // one byte; above 11 only index 0 comes out.
    const uint32_t size = frame->lzwCodeSize;
    const uint32_t largest = size > 11 ? 0 : std::min(255u, (1u << size) - 1);
    const int32_t transparent = frame->transparentIndex;
    role.covers = largest < entries && !(transparent >= 0 && uint32_t(transparent) <= largest);
    return role;
}

} // namespace

std::vector<uint8_t> CoveredStreamFromChoices(const uint8_t* data, size_t size) {
    Choices choices = {data, size, 0};
    Bytes out;
    const uint32_t width = 1 + choices.Below(40);
    const uint32_t height = 1 + choices.Below(40);
    const uint32_t globalBits = choices.Below(9); // 0: no global table
    PutHeader(out, width, height, uint8_t(globalBits ? 0x80 | (globalBits - 1) : 0));
    if (globalBits)
        PutColourTable(out, 1u << globalBits);
    const uint32_t frames = 1 + choices.Below(8);
    for (uint32_t f = 0; f < frames; f++) {
        // The screen, one of its halves or quarters, or any rectangle up to 4 pixels past
        // the screen (which grows the canvas).
        const uint32_t halfWidth = (width + 1) / 2, halfHeight = (height + 1) / 2;
        uint32_t left = 0, top = 0, w = width, h = height;
        const uint32_t shape = choices.Below(10);
        if (shape == 3 || shape == 4) {
            left = shape == 4 ? halfWidth : 0;
            w = shape == 4 ? width - halfWidth : halfWidth;
        } else if (shape == 5 || shape == 6) {
            top = shape == 6 ? halfHeight : 0;
            h = shape == 6 ? height - halfHeight : halfHeight;
        } else if (shape == 7) {
            const uint32_t quarter = choices.Below(4);
            left = quarter & 1 ? halfWidth : 0;
            top = quarter & 2 ? halfHeight : 0;
            w = quarter & 1 ? width - halfWidth : halfWidth;
            h = quarter & 2 ? height - halfHeight : halfHeight;
        } else if (shape >= 8) {
            left = choices.Below(width + 4);
            top = choices.Below(height + 4);
            w = choices.Below(width + 4);
            h = choices.Below(height + 4);
        }
        const bool local = choices.Below(4) == 0;
        const uint32_t localBits = 1 + choices.Below(8);
        const uint32_t paletteBits = local ? localBits : globalBits ? globalBits : 8;
        const uint32_t entries = 1u << paletteBits;
        static const uint8_t kDisposals[8] = {0, 1, 1, 1, 2, 2, 3, 0};
        const uint32_t disposal = kDisposals[choices.Below(8)];
        // No transparency, a transparent index of the palette, one beyond it, or no
        // graphic control at all.
        const uint32_t transparency = choices.Below(6);
        if (transparency != 5) {
            uint32_t index = 0;
            if (transparency == 3)
                index = choices.Below(entries);
            else if (transparency == 4 && entries < 256)
                index = entries + choices.Below(256 - entries);
            const bool flagged = transparency == 3 || (transparency == 4 && entries < 256);
            PutGraphicControl(out, uint8_t((disposal << 2) | (flagged ? 1 : 0)), uint8_t(index));
        }
        const bool interlaced = choices.Below(4) == 0;
        PutImageDescriptor(out, left, top, w, h,
                           uint8_t((local ? 0x80 | (localBits - 1) : 0) | (interlaced ? 0x40 : 0)));
        if (local)
            PutColourTable(out, entries);
        // The palette's own size (every index drawn), a larger one (indices beyond the
        // palette), or any size from 0 to 13.
        const uint32_t sizeKind = choices.Below(10);
        uint32_t minCodeSize = std::max(2u, paletteBits);
        if (sizeKind == 7 || sizeKind == 8)
            minCodeSize = std::min(8u, paletteBits + 1 + choices.Below(3));
        else if (sizeKind == 9)
            minCodeSize = choices.Below(14);
        out.push_back(uint8_t(minCodeSize));
        PutSubBlocks(out, ChosenImageData(&choices, minCodeSize, size_t(w) * h),
                     1 + choices.Below(255));
    }
    out.push_back(0x3B);
    return out;
}

std::vector<uint8_t> HiddenFramesByPixels(const GifFrame* frames, int32_t canvasWidth,
                                          int32_t canvasHeight, const uint8_t* palette,
                                          int32_t count, int32_t fillFlag) {
    std::vector<PixelRole> roles;
    for (const GifFrame* frame = frames; frame; frame = frame->next)
        roles.push_back(RoleByRules(frame, canvasWidth, canvasHeight, palette, count, fillFlag));
    std::vector<uint8_t> hidden(roles.size(), 0);
    if (canvasWidth <= 0 || canvasHeight <= 0)
        return hidden;
    std::vector<uint8_t> written(size_t(canvasWidth) * size_t(canvasHeight), 0);
    for (size_t i = roles.size(); i-- > 0;) {
        const PixelRole& role = roles[i];
        if (i + 1 < roles.size() && role.writes) {
            bool all = true;
            for (int32_t y = role.top; y < role.bottom && all; y++)
                for (int32_t x = role.left; x < role.right && all; x++)
                    all = written[size_t(y) * size_t(canvasWidth) + size_t(x)] != 0;
            hidden[i] = all ? 1 : 0;
        }
        if (role.covers)
            for (int32_t y = role.top; y < role.bottom; y++)
                for (int32_t x = role.left; x < role.right; x++)
                    written[size_t(y) * size_t(canvasWidth) + size_t(x)] = 1;
    }
    return hidden;
}

int CompareHiddenFrames(const uint8_t* buffer, size_t size, uint64_t maxCanvasPixels,
                        Difference* difference, int* hidden) {
    difference->what[0] = 0;
    if (hidden)
        *hidden = 0;
    GifStream stream;
    if (size > UINT32_MAX ||
        ParseGifStream(buffer, uint32_t(size), GIF_RECORD_FRAMES, &stream) != GIF_STATUS_OK ||
        !stream.frames) {
        ReleaseGifStream(&stream);
        return 1;
    }
    const uint8_t* palette = stream.globalPalette;
    int32_t count = stream.globalCount;
    const GifFrame* frames = stream.frames;
    const CanvasSize canvas = stream.canvas;
    if (uint64_t(canvas.width) * uint64_t(canvas.height) > maxCanvasPixels) {
        ReleaseGifStream(&stream);
        return 1;
    }
    // As the conversion does it: the fill flag with a global table, the fallback palette
    // without one.
    const int32_t conversionFill = palette ? 1 : 0;
    uint8_t* fallback = nullptr;
    if (count == 0 && NeedsDefaultPalette(frames)) {
        fallback = BuildDefaultPalette();
        palette = fallback;
        count = fallback ? 256 : 0;
    }
    int same = 1;
    for (int32_t fillFlag : {conversionFill, 1 - conversionFill}) {
        const std::vector<uint8_t> want =
            HiddenFramesByPixels(frames, canvas.width, canvas.height, palette, count, fillFlag);
        uint8_t* const got =
            FindHiddenFrames(frames, canvas.width, canvas.height, palette, count, fillFlag);
        int found = 0;
        for (size_t i = 0; i < want.size() && same; i++) {
            const uint8_t flag = got ? got[i] : 0; // null: none hidden
            found += flag;
            if (flag != want[i])
                same = Differ(difference,
                              "FindHiddenFrames says frame %zu of %zu is %s on a %d x %d canvas "
                              "(fill flag %d), pixel by pixel it is %s",
                              i, want.size(), flag ? "hidden" : "seen", canvas.width, canvas.height,
                              int(fillFlag), want[i] ? "hidden" : "seen");
        }
        if (hidden && fillFlag == conversionFill)
            *hidden = found;
        GifMemFree(got);
        if (!same)
            break;
    }
    GifMemFree(fallback);
    ReleaseGifStream(&stream);
    return same;
}
