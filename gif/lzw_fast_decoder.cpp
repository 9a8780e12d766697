// The fast LZW decoder. Every string that the table holds, in data that keeps to the
// rules, has appeared whole in the output: a new entry is the previous code's string
// followed by the first index of the current one, and those lie side by side. So an
// entry is just where that string starts in the output and how long it is, and
// expanding a code is one short copy from earlier output.
#include "gif/lzw_fast_decoder.h"

#include "gif/lzw_limits.h"

#include <cstddef>
#include <cstring>

namespace {

// Stripped code bytes held at once, and zero bytes after them for the last code.
const size_t kWindowBytes = 4096;
const size_t kWindowSlack = 8;
const size_t kMaxSubBlock = 255;

// The one-index string of every literal: byte i is i, with slack after the last.
struct IdentityBytes {
    uint8_t bytes[256 + kCopyStep];
};

constexpr IdentityBytes MakeIdentityBytes() {
    IdentityBytes identity{};
    for (int i = 0; i < 256; i++)
        identity.bytes[i] = uint8_t(i);
    return identity;
}

constexpr IdentityBytes kIdentity = MakeIdentityBytes();

// The string table: for each code, where its string starts (in the output, in the
// identity bytes for a literal, or in a two-byte string of its own) and its length. The
// extra last slot takes the entry that a full table never makes.
struct StringTable {
    const uint8_t* start[kLzwTableCodes + 1];
    uint16_t length[kLzwTableCodes + 1];
};

// The image data's bytes without their sub-block length bytes, a window at a time.
// bitPos counts from the first byte of the window; codes are packed lowest bit first.
struct CodeWindow {
    const uint8_t* input; // length byte of the next sub-block not yet taken
    uint32_t ended;       // the block terminator has been taken
    size_t have;          // data bytes in the window
    size_t bitPos;        // next unread bit
    size_t fastEnd;       // below this bit position a whole 12-bit code is in the window
    uint8_t bytes[kWindowBytes + kWindowSlack];
};

uint32_t LoadU32(const uint8_t* bytes) {
    // Byte by byte so that the value does not depend on the machine's byte order; the
    // compiler makes one unaligned load of it on little-endian targets.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

// Keeps the unread bytes, then appends sub-blocks until the window is nearly full or
// the terminator comes. Zero bytes follow the data, so that a code cut short by the
// terminator reads its missing high bits as zeros.
void RefillWindow(CodeWindow* window) {
    const size_t skip = window->bitPos >> 3;
    const size_t keep = window->have - skip;
    std::memmove(window->bytes, window->bytes + skip, keep);
    window->have = keep;
    window->bitPos &= 7;
    while (!window->ended && window->have + kMaxSubBlock <= kWindowBytes) {
        const size_t length = *window->input++;
        if (length == 0) {
            window->ended = 1;
            break;
        }
        std::memcpy(window->bytes + window->have, window->input, length);
        window->input += length;
        window->have += length;
    }
    std::memset(window->bytes + window->have, 0, kWindowSlack);
    const size_t bits = window->have * 8;
    window->fastEnd = bits >= kLzwMaxCodeWidth ? bits - (kLzwMaxCodeWidth - 1) : 0;
}

// A code near the end of the window: refills first, and at the end of the data gives
// what is left (missing high bits zero) and then the end code.
uint32_t ReadCodeAtWindowEnd(CodeWindow* window, uint32_t width, uint32_t endCode) {
    while (window->bitPos + width > window->have * 8) {
        if (window->ended) {
            if (window->bitPos >= window->have * 8)
                return endCode;
            break;
        }
        RefillWindow(window);
    }
    const uint32_t value = LoadU32(window->bytes + (window->bitPos >> 3)) >> (window->bitPos & 7);
    window->bitPos += width;
    return value & ((1u << width) - 1);
}

// Copies length bytes of a string to out, where length plus a step fits before the end
// of the output and the source ends at or before out: kHead bytes first (8 for indices,
// as most strings of photographs are that short; 16 for words of four bytes), then a
// step at a time. A short first copy also makes it less likely that its load straddles
// the stores of the strings just written, which the processor cannot forward.
template <size_t kHead> void CopyString(uint8_t* out, const uint8_t* from, size_t length) {
    static_assert(kHead <= kCopyStep, "the first copy reads within the source's slack");
    uint8_t head[kHead];
    std::memcpy(head, from, kHead);
    std::memcpy(out, head, kHead);
    for (size_t done = kHead; done < length; done += kCopyStep) {
        uint8_t step[kCopyStep];
        std::memcpy(step, from + done, kCopyStep);
        std::memcpy(out + done, step, kCopyStep);
    }
}

// Copies length bytes one by one, for the last strings before the end of the output. A
// source that runs into out, by at most the bytes already copied, is copied right.
void CopyStringExactly(uint8_t* out, const uint8_t* from, size_t length) {
    for (size_t i = 0; i < length; i++)
        out[i] = from[i];
}

// The literals' strings, one unit each, then the clear and end codes with no string, so
// that one test against the next free code sorts out every code that has a string to
// copy.
template <size_t kUnit>
void StartStringTable(StringTable* table, const uint8_t* literals, uint32_t clearCode) {
    for (uint32_t code = 0; code < clearCode; code++) {
        table->start[code] = literals + kUnit * (code & 0xFF);
        table->length[code] = 1;
    }
    for (uint32_t code = clearCode; code <= clearCode + 1; code++) {
        table->start[code] = literals;
        table->length[code] = 0;
    }
}

void StartCodeWindow(CodeWindow* window, const uint8_t* imageData) {
    window->input = imageData;
    window->ended = 0;
    window->have = 0;
    window->bitPos = 0;
    RefillWindow(window);
}

// A decode through a strip: the strip's bytes, where the units not yet handed on start
// and how many units of the frame have been handed on, and whether the frame's end lies
// in the strip (then end marks it; otherwise the units go on past the strip).
struct StripState {
    uint8_t* base;
    uint8_t* limit;
    uint8_t* handedTo;
    size_t handed;
    int fitted;
    const UnitRuns* runs;
};

// Hands on the units of the strip from handedTo up to o.
template <size_t kUnit> void HandOn(StripState* strip, uint8_t* o) {
    const size_t count = size_t(o - strip->handedTo) / kUnit;
    if (count)
        strip->runs->take(strip->runs->context, strip->handedTo, strip->handed, count);
    strip->handed += count;
    strip->handedTo = o;
}

// Makes room in the strip for the strings to come: hands on every unit written, then
// moves the output that the live table entries still point into (everything since the
// last clear code, or only up to the string of the last entry once the table is full)
// to the strip's start, and the entries with it. Returns the new output position, or
// null when those strings leave no room for the longest string: the data is then left
// to the stepwise decoder, which keeps its strings in the table itself.
template <size_t kUnit>
__attribute__((noinline)) uint8_t*
MakeStripRoom(StripState* strip, StringTable* table, uint8_t* o, size_t firstTableCode,
              size_t nextFree, int full, size_t stringRoom, size_t capacity, uint8_t** end) {
    HandOn<kUnit>(strip, o);
    const size_t lastEntry = full ? kLzwTableCodes - 1 : nextFree;
    uint8_t* const from = const_cast<uint8_t*>(table->start[firstTableCode]);
    // A full table's strings end with its last entry; later output is not referred to,
    // unless that entry's last unit is still to come at o.
    uint8_t* keepEnd = o;
    if (full) {
        uint8_t* const last =
            const_cast<uint8_t*>(table->start[lastEntry]) + kUnit * table->length[lastEntry];
        if (last < o)
            keepEnd = last;
    }
    const size_t keep = size_t(keepEnd - from);
    if (keep + stringRoom > size_t(strip->limit - strip->base))
        return nullptr;
    std::memmove(strip->base, from, keep);
    const ptrdiff_t shift = from - strip->base;
    for (size_t code = firstTableCode; code <= lastEntry; code++)
        table->start[code] -= shift;
    o = strip->base + keep;
    if (full)
        table->start[kLzwTableCodes] = o;
    strip->handedTo = o;
    const size_t left = capacity - strip->handed;
    if (left <= size_t(strip->limit - o) / kUnit) {
        strip->fitted = 1;
        *end = o + kUnit * left;
    }
    return o;
}

// The decoder over output units of kUnit bytes: one index, one canvas pixel of three
// bytes, or one word of four. literals holds the unit of every literal one after another,
// with a copy step of readable bytes after the last; capacity and *produced count units.
// With kStrip the output is the strip of strip->base to strip->limit, handed on in runs
// and reused; otherwise out holds the whole frame and room bytes after it.
// The loop over the codes is one piece on purpose: its state (bit position, width, mask,
// next free code, output position) stays in registers, and the hottest path, a code in
// the table, is a test, one copy and a table store. Split into calls, that state would
// pass through memory on every code.
template <size_t kUnit, bool kStrip>
FastDecoding DecodeUnits(const GifFrame* frame, const uint8_t* literals, uint8_t* out,
                         size_t capacity, size_t room, size_t* produced, StripState* strip) {
    *produced = 0;
    const uint32_t minCodeSize = frame->lzwCodeSize;
    if (minCodeSize > kLzwMaxMinCodeSize)
        return FAST_DECODED; // codes of such a size do not fit the 12-bit table: no indices
    // Below 2 the first code after a clear makes no entry: left to the stepwise decoder.
    if (minCodeSize < 2)
        return FAST_DECLINED;

    const uint32_t clearCode = 1u << minCodeSize;
    const uint32_t endCode = clearCode + 1;
    const uint32_t firstTableCode = clearCode + 2;
    StringTable table;
    StartStringTable<kUnit>(&table, literals, clearCode);
    CodeWindow window;
    StartCodeWindow(&window, frame->imageData);
    const uint8_t* const bytes = window.bytes;
    size_t bitPos = window.bitPos;
    size_t fastEnd = window.fastEnd;

    size_t width = minCodeSize + 1;
    uint32_t mask = (1u << width) - 1;
    // Counted in size_t, as they index the table.
    size_t codeLimit = size_t(1) << width; // the width grows when the next free code reaches it
    size_t nextFree = firstTableCode;
    size_t entryStep = 1; // 0 once the table is full: no entries until a clear code

    // Everything below counts bytes: a string of length units takes kUnit x length.
    uint8_t* o = out;
    // A string of any length, with the copy's slack. A buffer with kDecodeRoom after its
    // indices needs no exact copies: that is what the room is for.
    const size_t stringRoom = StringRoom(kUnit);
    static_assert(kUnit != 1 || StringRoom(kUnit) <= kDecodeRoom,
                  "kDecodeRoom holds a string of indices and its copy step");
    // Copies may write up to limit, room bytes past the end. Below roomy such a string
    // fits before the limit; elsewhere one of n bytes does while n <= slackEnd - o. Only
    // the last strings of a frame need the exact tests, and none in a buffer with room.
    // A copy into the room means more indices than the frame holds, which the tests
    // against the end and the end of the loop tell. Through a strip, the end is the
    // frame's once it lies in the strip; until then a string that does not fit makes
    // room first.
    uint8_t* end;
    const uint8_t* limit;
    if (kStrip) {
        strip->handedTo = out;
        strip->handed = 0;
        limit = strip->limit;
        strip->fitted = capacity <= size_t(limit - out) / kUnit;
        end = strip->fitted ? out + kUnit * capacity : strip->limit - kCopyStep;
    } else {
        end = out + kUnit * capacity;
        limit = end + room;
    }
    const uint8_t* const roomy = size_t(limit - out) > stringRoom ? limit - stringRoom : out;
    const uint8_t* const slackEnd = size_t(limit - out) > kCopyStep ? limit - kCopyStep : out;

    // Both lambdas are inlined always: clang left the code reader a call of its own at
    // every code, with the bit position, its end and the width in memory behind the
    // references, which made the whole decode some 70 % more instructions; through a
    // strip, room making kept the output position in memory the same way.
    auto readCode = [&]() __attribute__((always_inline)) {
        if (bitPos < fastEnd) {
            const uint32_t value = LoadU32(bytes + (bitPos >> 3)) >> (bitPos & 7);
            bitPos += width;
            return size_t(value & mask);
        }
        window.bitPos = bitPos;
        const uint32_t value = ReadCodeAtWindowEnd(&window, uint32_t(width), endCode);
        bitPos = window.bitPos;
        fastEnd = window.fastEnd;
        return size_t(value);
    };
    // Through a strip whose end is not the frame's: room for the next string, or 0 when
    // the strings the table refers to fill the strip.
    auto makeRoom = [&]() __attribute__((always_inline)) {
        o = MakeStripRoom<kUnit>(strip, &table, o, firstTableCode, nextFree, entryStep == 0,
                                 stringRoom, capacity, &end);
        return int(o != nullptr);
    };

    // A leading clear code is optional: data without one is read as if it came first.
    // Starting on a clear code runs the reset, which the state above already matches.
    size_t code = clearCode;

    for (;;) {
        // The entry of the next free code is always ready: the previous string followed
        // by the first index of whatever comes next, which starts right after it. The
        // entries from there on are not read: they hold nothing of this table yet.
        size_t length; // in units
        if (code < nextFree) {
            length = table.length[code];
            if (length == 0) {
                if (code == endCode)
                    break;
                // A clear code: the table starts again. There might be a run of them:
                // they act as one.
                width = minCodeSize + 1;
                mask = (1u << width) - 1;
                codeLimit = size_t(1) << width;
                nextFree = firstTableCode;
                entryStep = 1;
                do {
                    code = readCode();
                } while (code == clearCode);
                if (code == endCode)
                    break;
                // No string can follow a clear code yet: a table code there is index 0.
                if (code >= firstTableCode)
                    code = 0;
                if (o >= end) {
                    if (!kStrip || strip->fitted)
                        return FAST_DECLINED;
                    // No entry is live after a clear code but the one made ready here.
                    table.start[firstTableCode] = o;
                    if (!makeRoom())
                        return FAST_DECLINED;
                }
                std::memcpy(o, literals + kUnit * (code & 0xFF), kUnit);
                table.start[nextFree] = o;
                table.length[nextFree] = 2;
                o += kUnit;
                code = readCode();
                continue;
            }
            const size_t n = kUnit * length;
            if (o < roomy || ptrdiff_t(n) <= slackEnd - o) {
                CopyString<kUnit == 4 ? kCopyStep : 8>(o, table.start[code], n);
            } else if (kStrip && !strip->fitted) {
                if (!makeRoom())
                    return FAST_DECLINED;
                CopyString<kUnit == 4 ? kCopyStep : 8>(o, table.start[code], n);
            } else {
                if (ptrdiff_t(n) > end - o)
                    return FAST_DECLINED; // more indices than the frame holds
                CopyStringExactly(o, table.start[code], n);
            }
        } else if (code == nextFree && entryStep) {
            length = table.length[code];
            const size_t n = kUnit * length;
            // The previous string and its own first unit: the source runs one unit into
            // out, the first one written, so the last unit is written again after it.
            if (o < roomy || ptrdiff_t(n) <= slackEnd - o) {
                CopyString<kUnit == 4 ? kCopyStep : 8>(o, table.start[code], n);
                std::memcpy(o + n - kUnit, o, kUnit);
            } else if (kStrip && !strip->fitted) {
                if (!makeRoom())
                    return FAST_DECLINED;
                CopyString<kUnit == 4 ? kCopyStep : 8>(o, table.start[code], n);
                std::memcpy(o + n - kUnit, o, kUnit);
            } else {
                if (ptrdiff_t(n) > end - o)
                    return FAST_DECLINED;
                CopyStringExactly(o, table.start[code], n);
            }
        } else {
            return FAST_DECLINED; // beyond the table: the old code's string is no longer at hand
        }

        // The entry made ready for this code now stands, unless the table is full.
        nextFree += entryStep;
        if (nextFree == codeLimit) {
            if (width < kLzwMaxCodeWidth) {
                width++;
                mask = (1u << width) - 1;
                codeLimit <<= 1;
            } else {
                entryStep = 0; // a full table stays frozen at 12 bits until a clear code
                codeLimit = 0;
            }
        }
        // A full table keeps readying its spare last slot, which no code reads.
        table.start[nextFree] = o;
        table.length[nextFree] = uint16_t(length + 1);
        o += kUnit * length;
        code = readCode();
    }
    if (kStrip) {
        if (strip->fitted && o > end)
            return FAST_DECLINED;
        HandOn<kUnit>(strip, o);
        *produced = strip->handed;
        return FAST_DECODED;
    }
    if (o > end)
        return FAST_DECLINED;
    *produced = size_t(o - out) / kUnit;
    return FAST_DECODED;
}

} // namespace

FastDecoding DecodeFrameInDataOrder(const GifFrame* frame, uint8_t* out, size_t capacity,
                                    size_t room, size_t* produced) {
    return DecodeUnits<1, false>(frame, kIdentity.bytes, out, capacity, room, produced, nullptr);
}

FastDecoding DecodeFrameToPixels(const GifFrame* frame, const uint8_t* literalPixels, uint8_t* out,
                                 size_t capacity, size_t* produced) {
    return DecodeUnits<3, false>(frame, literalPixels, out, capacity, 0, produced, nullptr);
}

FastDecoding DecodeFrameThroughStrip(const GifFrame* frame, const uint8_t* literalWords,
                                     uint8_t* strip, size_t stripBytes, size_t capacity,
                                     const UnitRuns* runs, size_t* produced) {
    StripState state = {strip, strip + stripBytes, strip, 0, 0, runs};
    if (literalWords)
        return DecodeUnits<4, true>(frame, literalWords, strip, capacity, 0, produced, &state);
    return DecodeUnits<1, true>(frame, kIdentity.bytes, strip, capacity, 0, produced, &state);
}
