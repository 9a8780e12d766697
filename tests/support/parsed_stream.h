// A GIF stream written by a test and walked by the core into frame records, held
// together: the bytes stay in place while the records point into them. The walk must
// succeed (the test fails otherwise).
#ifndef TESTS_SUPPORT_PARSED_STREAM_H
#define TESTS_SUPPORT_PARSED_STREAM_H

#include "gif/gif_stream.h"
#include "tests/support/gif_builder.h"

#include <gtest/gtest.h>

#include <utility>

struct ParsedStream {
    Bytes bytes;
    GifStream stream = {};
    const uint8_t* palette = nullptr; // the global colour table, or null
    int32_t count = 0;                // its entries
    GifFrame* frames = nullptr;

    explicit ParsedStream(Bytes written) : bytes(std::move(written)) {
        EXPECT_EQ(ParseGifStream(bytes.data(), uint32_t(bytes.size()), GIF_RECORD_FRAMES, &stream),
                  GIF_STATUS_OK);
        palette = stream.globalPalette;
        count = stream.globalCount;
        frames = stream.frames;
    }
    ~ParsedStream() {
        ReleaseGifStream(&stream);
    }
    ParsedStream(const ParsedStream&) = delete;
    ParsedStream& operator=(const ParsedStream&) = delete;

    // Frame n (0 the first) of the list, or null.
    GifFrame* Frame(int n) const {
        GifFrame* frame = frames;
        for (; n > 0 && frame; n--)
            frame = frame->next;
        return frame;
    }
};

#endif
