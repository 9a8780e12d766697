// gifhost info's description against the decoding core's walk, over the regression
// inputs and the giflib cross-check's GIF set: the tool's own pass (for comments, the
// loop count and delays) must find the frames the core finds and stop where its walk
// ends, and the description must list exactly the core's frames.
#include "gif/gif_stream.h"
#include "tests/support/oracle_files.h"
#include "tests/support/gif_builder.h"
#include "tools/gifhost/stream_description.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::string> RegressionPaths() {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(GIFIMPORT_REGRESS_DIR))
        if (entry.path().extension() == ".gif")
            paths.push_back(entry.path().string());
    return paths;
}

// The core's walk, the tool's pass and the description over one file.
void ExpectTheSameWalk(const std::vector<uint8_t>& bytes) {
    GifStream stream;
    const GifStatus status = ParseGifStream(bytes.empty() ? nullptr : bytes.data(),
                                            uint32_t(bytes.size()), GIF_RECORD_FRAMES, &stream);
    StreamDescription description;
    const int described = DescribeStream(bytes, &description);
    if (stream.ending == GIF_WALK_NOT_A_GIF) {
        EXPECT_EQ(described, 0);
        ReleaseGifStream(&stream);
        return;
    }
    ASSERT_NE(status, GIF_STATUS_MEMORY);
    std::vector<size_t> coreFrames;
    const GifFrame* frame = stream.frames;
    for (uint32_t i = 0; i < stream.frameCount; i++, frame = frame->next)
        coreFrames.push_back(size_t(frame->descriptor - bytes.data()) - 1);

    const StreamPass pass = PassOverStream(bytes);
    EXPECT_EQ(pass.frameOffsets, coreFrames);
    EXPECT_EQ(pass.cutShort, stream.ending == GIF_WALK_CUT_SHORT);
    if (stream.ending != GIF_WALK_CUT_SHORT) {
        EXPECT_EQ(pass.stop, stream.end);
    }

    ASSERT_EQ(described, 1);
    std::vector<size_t> listed;
    for (const FrameDescription& f : description.frames)
        listed.push_back(f.offset);
    EXPECT_EQ(listed, coreFrames);
    EXPECT_EQ(description.ended != 0, stream.ending != GIF_WALK_CUT_SHORT);
    if (stream.ending == GIF_WALK_CUT_SHORT) {
        EXPECT_EQ(description.breakOffset, stream.end);
    }
    ReleaseGifStream(&stream);
}

TEST(StreamDescription, FollowsTheCoresWalkOnTheRegressionInputs) {
    const std::vector<std::string> paths = RegressionPaths();
    ASSERT_FALSE(paths.empty());
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        ExpectTheSameWalk(ReadOracleFile(path));
    }
}

TEST(StreamDescription, FollowsTheCoresWalkOnTheGiflibSet) {
    const std::vector<std::string> paths = OracleGifPaths();
    ASSERT_FALSE(paths.empty()) << "the GIF set is missing";
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        ExpectTheSameWalk(ReadOracleFile(path));
    }
}

// Where the core's rules are its own: zero bytes between blocks, a graphic control
// whose block size is not 4, a byte that starts no block, and cuts of every kind.
TEST(StreamDescription, FollowsTheCoresWalkOnHandPickedStreams) {
    Bytes image;
    PutImageDescriptor(image, 0, 0, 2, 2, 0);
    image.push_back(2);
    PutSubBlocks(image, LzwEncode(Bytes(4, 1), 2));
    auto stream = [](const Bytes& body, bool trailer) {
        Bytes bytes;
        PutHeader(bytes, 2, 2, 0x81);
        PutColourTable(bytes, 4);
        bytes.insert(bytes.end(), body.begin(), body.end());
        if (trailer)
            bytes.push_back(0x3B);
        return bytes;
    };
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& part : parts)
            out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    // Delay 0x0102 and disposal 2 at fixed offsets from a block size of 3.
    const Bytes shortControl = {0x21, 0xF9, 0x03, 0x08, 0x02, 0x01, 0x00, 0x00};
    Bytes comment;
    PutExtension(comment, 0xFE, Bytes{'h', 'i'});
    struct Case {
        const char* what;
        Bytes bytes;
        size_t frames;
        bool ended;
    };
    const Bytes twoImages = stream(join({image, image}), true);
    std::vector<Case> cases = {
        {"a zero byte before the first block", stream(join({{0x00}, image}), true), 1, true},
        {"zero bytes between images", stream(join({image, {0, 0}, image}), true), 2, true},
        {"a control with block size 3", stream(join({shortControl, image}), true), 1, true},
        {"a byte that starts no block", stream(join({image, {0x0A}, image}), true), 1, true},
        {"a comment, then no trailer", stream(join({image, comment}), false), 1, false},
    };
    for (size_t cut = 13; cut < twoImages.size(); cut++)
        cases.push_back({"a cut", Bytes(twoImages.begin(), twoImages.begin() + long(cut)), 0,
                         false}); // the frames before the cut are the core's

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.bytes.size()) + " bytes");
        ExpectTheSameWalk(c.bytes);
        StreamDescription description;
        ASSERT_EQ(DescribeStream(c.bytes, &description), 1);
        EXPECT_EQ(description.ended != 0, c.ended);
        if (std::string(c.what) != "a cut") {
            EXPECT_EQ(description.frames.size(), c.frames);
        }
    }
    StreamDescription described;
    ASSERT_EQ(DescribeStream(stream(join({shortControl, image}), true), &described), 1);
    ASSERT_EQ(described.frames.size(), 1u);
    EXPECT_EQ(described.frames[0].disposal, 2);
    EXPECT_EQ(described.frames[0].delay, 0x0102u);
}

} // namespace
